#include "platform/Desktop.h"

#include "core/image/ColorReduction.h"

#include <algorithm>
#include <cassert>

namespace platform {
namespace {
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

std::unique_ptr<Desktop::KeyWatch> Desktop::watchKey(int, std::function<void()>) { return nullptr; }

core::Bitmap Desktop::grabScreen(const QRect& area)
{
    core::Bitmap out(std::max(area.width(), 0), std::max(area.height(), 0), core::PixelFormat::Bpp32);
    if (!out.empty())
        readScreen(area, [&](const core::PixelRows32& rows, int top) { core::convertPixels(rows, out, top); });
    return out;
}

} // namespace platform
