#pragma once
// The reduction of 32-bit pictures eight pixels at a time with AVX2, where
// the processor has it. Same answers as the table rules in
// ColorReduction.cpp, computed without tables.

#include "core/image/Bitmap.h"
#include "core/image/PixelRows.h"

namespace core::detail {

// Draws the 32-bit rows into dst, from its row top on (4 bit: 16 colours, 8 bit: halftone) of
// the same size. False, with nothing done, when the processor cannot.
bool reduceAvx2(const PixelRows32& src, Bitmap& dst, int top = 0);

// Tests switch the fast path off to check the table path on machines that
// have AVX2; on by default.
void allowAvx2(bool allow);

} // namespace core::detail
