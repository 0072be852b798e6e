#pragma once
// Freezing the screen: the whole screen, or a part of it, taken in the
// capture colour depth, with the mouse cursor drawn in when asked.

#include "capture/Pipeline.h"
#include "core/image/Bitmap.h"
#include "core/image/Cursor.h"
#include "core/image/PixelRows.h"

#include <QPoint>
#include <QRect>

#include <optional>

namespace capture {

// The pointer as the capture draws it: where it is and what it shows.
struct Pointer {
    QPoint position; // on the screen
    core::CursorImage cursor;
};

// The pointer to draw into a capture: none unless the options include the
// cursor (or when the desktop cannot tell its shape).
std::optional<Pointer> pointerFor(const CaptureOptions& options);

// The pixels of an area of the screen in a new bitmap of the given format,
// converted straight from the screen's memory (no copy of the screen is
// made), with the pointer drawn in when there is one. Outside the screen is
// black.
core::Bitmap takePixels(const QRect& area, core::PixelFormat depth, const std::optional<Pointer>& pointer);

// Waits the delay, then fills Target with the whole screen in the capture
// colour depth, the cursor drawn in when the options ask for it.
void CopyScreen(core::Bitmap& Target, const CaptureOptions& options);

// Draws the cursor into the rows at its own size, its hot spot on `at`
// (in the rows' coordinates, which may lie outside them: rows that are a
// band of a picture get the part of the cursor that falls on them), as the
// screen shows it.
void StampCursor(const core::PixelRows32& rows, const core::CursorImage& cursor, QPoint at);

} // namespace capture
