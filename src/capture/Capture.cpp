#include "capture/Capture.h"

#include "core/image/ColorReduction.h"
#include "core/image/CursorDraw.h"
#include "platform/Desktop.h"

#include <cstring>

namespace capture {

std::optional<Pointer> pointerFor(const CaptureOptions& options)
{
    if (!options.includeCursor)
        return std::nullopt;
    platform::Desktop& desktop = platform::desktop();
    const QPoint position = desktop.cursorPos();
    auto cursor = desktop.currentCursor();
    if (!cursor)
        return std::nullopt;
    return Pointer{position, std::move(*cursor)};
}

core::Bitmap takePixels(const QRect& area, core::PixelFormat depth, const std::optional<Pointer>& pointer)
{
    // The bitmap gets its format before any pixel arrives: the conversion
    // is the copy, and writes every row in full.
    core::Bitmap out = core::Bitmap::unfilled(std::max(area.width(), 0), std::max(area.height(), 0), depth);
    if (out.empty())
        return out;
    platform::desktop().readScreen(area, [&](const core::PixelRows32& rows, int top) {
        // Drawn into the screen's pixels, so the cursor takes the capture's
        // colours as the rest of the picture does.
        if (pointer)
            StampCursor(rows, pointer->cursor, pointer->position - area.topLeft() - QPoint(0, top));
        core::convertPixels(rows, out, top);
    });
    return out;
}

void CopyScreen(core::Bitmap& Target, const CaptureOptions& options)
{
    sleepDelay(options);
    const auto pointer = pointerFor(options);
    platform::Desktop& desktop = platform::desktop();
    desktop.freezeScreen();
    Target = takePixels(desktop.screenRect(), options.depth, pointer);
}

void StampCursor(const core::PixelRows32& rows, const core::CursorImage& cursor, QPoint at)
{
    const int w = cursor.color.width(), h = cursor.color.height();
    const QRect spot =
        QRect(at.x() - cursor.hotX, at.y() - cursor.hotY, w, h).intersected(QRect(0, 0, rows.width(), rows.height()));
    if (spot.isEmpty())
        return;
    // The few rows under the cursor go through a small bitmap, where the
    // core draws it.
    core::Bitmap patch(spot.width(), spot.height(), core::PixelFormat::Bpp32);
    const std::size_t bytes = std::size_t(spot.width()) * 4, left = std::size_t(spot.x()) * 4;
    for (int y = 0; y < spot.height(); ++y)
        std::memcpy(patch.row(y), rows.row(spot.y() + y) + left, bytes);
    core::stampCursor(patch, cursor, at.x() - spot.x(), at.y() - spot.y(), w, h);
    for (int y = 0; y < spot.height(); ++y)
        std::memcpy(rows.row(spot.y() + y) + left, patch.row(y), bytes);
}

} // namespace capture
