/*
 * Keeps the global desktop pointer and the Desktop base class's shared logic. This covers choosing
 * which monitors form the capture screen, caching that screen's rectangle and region, blacking out
 * whatever a read takes from outside the region, and grabbing an area into a bitmap. Until
 * chooseCaptureScreen is called, screenRect and screenRegion recompute from the current monitors
 * on every call. After it is called, they return the cached result until refreshCaptureScreen runs
 * again.
 */
#include "platform/Desktop.h"

#include "core/image/ColorReduction.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace platform {
namespace {
// Not owned; setDesktop(nullptr) makes the next desktop() call trip the assert.
Desktop* current = nullptr;
}

Desktop& desktop()
{
    assert(current && "no desktop installed");
    return *current;
}

void setDesktop(Desktop* d) { current = d; }

core::PixelFormat displayPixelFormat()
{
    // Any depth not listed, such as 32, maps to Bpp32.
    switch (desktop().displayBitsPerPixel()) {
    case 1:
        return core::PixelFormat::Bpp1;
    case 4:
        return core::PixelFormat::Bpp4;
    case 8:
        return core::PixelFormat::Bpp8;
    case 15:
        return core::PixelFormat::Bpp15;
    case 16:
        return core::PixelFormat::Bpp16;
    case 24:
        return core::PixelFormat::Bpp24;
    default:
        return core::PixelFormat::Bpp32;
    }
}

// Relies on monitors() never being empty.
QRect Desktop::primaryMonitor() { return monitors().front().rect; }

void Desktop::chooseCaptureScreen(CaptureScreen which)
{
    choice_ = which;
    chosen_ = true;
    refreshCaptureScreen();
}

void Desktop::refreshCaptureScreen()
{
    const std::vector<Monitor> all = monitors();
    // Starts from the primary monitor. That stays the result for Primary, and for UnderPointer
    // when the pointer is unknown or lies on no monitor.
    QRegion shown(all.front().rect);
    if (choice_ == CaptureScreen::All) {
        for (const Monitor& m : all)
            shown += m.rect;
    } else if (choice_ == CaptureScreen::UnderPointer && knowsPointer()) {
        const QPoint pointer = cursorPos();
        const auto under = std::find_if(all.begin(), all.end(), [&](const Monitor& m) { return m.rect.contains(pointer); });
        if (under != all.end())
            shown = QRegion(under->rect);
    }
    shown_ = shown;
    // With All and monitors that leave gaps, the region is smaller than this bounding rectangle.
    screen_ = shown.boundingRect();
}

QRect Desktop::screenRect()
{
    if (!chosen_)
        refreshCaptureScreen();
    return screen_;
}

QRegion Desktop::screenRegion()
{
    if (!chosen_)
        refreshCaptureScreen();
    return shown_;
}

void Desktop::readScreen(const QRect& area, const ScreenBand& use, Bands bands)
{
    // dark is the part of the requested area that no chosen monitor shows.
    const QRegion dark = QRegion(area).subtracted(screenRegion());
    if (dark.isEmpty()) {
        readPixels(area, use, bands);
        return;
    }
    // What lies beyond the monitors of the screen is black, whatever the
    // desktop holds there (another monitor, or none).
    readPixels(area, [&](const core::PixelRows32& rows, int top) {
        // The band in desktop coordinates: for an area at (100,50), the band with top 64 and 32
        // rows covers desktop rows 114 to 145.
        const QRect band(area.x(), area.y() + top, rows.width(), rows.height());
        for (const QRect& r : dark.intersected(band)) {
            // Four bytes per pixel: a dark rectangle starting 10 pixels into the band and 20 wide
            // clears 80 bytes from byte 40 of each row.
            const std::size_t left = std::size_t(r.x() - band.x()) * 4, bytes = std::size_t(r.width()) * 4;
            for (int y = r.y() - band.y(); y < r.y() - band.y() + r.height(); ++y)
                std::memset(rows.row(y) + left, 0, bytes);
        }
        use(rows, top);
    }, bands);
}

// The base class returns null, meaning the feature is unsupported; desktops that can watch keys or
// show backdrops override these.
std::unique_ptr<Desktop::KeyWatch> Desktop::watchKey(int, std::function<void()>) { return nullptr; }

std::unique_ptr<Desktop::Backdrop> Desktop::showBackdrop(WindowId, const QImage&) { return nullptr; }

core::Bitmap Desktop::grabScreen(const QRect& area)
{
    // Every row is read in full: clearing the bitmap first would only add
    // a pass over all of it.
    core::Bitmap out = core::Bitmap::unfilled(std::max(area.width(), 0), std::max(area.height(), 0), core::PixelFormat::Bpp32);
    if (!out.empty())
        readScreen(area, [&](const core::PixelRows32& rows, int top) { core::convertPixels(rows, out, top); },
                   Bands::One);
    return out;
}

} // namespace platform
