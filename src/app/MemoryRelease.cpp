#include "app/MemoryRelease.h"

#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>

namespace {
bool enabled = true;
bool pending = false;
} // namespace

void releaseFreedMemory()
{
    if (enabled)
        malloc_trim(0);
}

void releaseFreedMemorySoon()
{
    if (!enabled || pending)
        return;
    if (!QCoreApplication::instance()) {
        releaseFreedMemory();
        return;
    }
    pending = true;
    // Windows close and bitmaps go in the events that follow: one release
    // after them all.
    QTimer::singleShot(0, [] {
        pending = false;
        releaseFreedMemory();
    });
}

void setFreedMemoryRelease(bool on) { enabled = on; }
