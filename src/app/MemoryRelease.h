#pragma once
// Big pictures come and go (captures, opened files, closed windows). The C
// library keeps the memory of freed blocks for reuse rather than giving it
// back, so that a program which once held twenty screens would keep their
// memory until it exits. After such memory is freed, the program asks the
// library to hand what is free back to the system.

// Hands back the memory freed so far, once the current event is handled:
// calls made while one is pending join it.
void releaseFreedMemorySoon();

// At once.
void releaseFreedMemory();

// For measurements of what the release gains: off, freed memory stays with
// the process as the C library decides. On by default.
void setFreedMemoryRelease(bool on);
