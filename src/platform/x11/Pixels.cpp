/*
 * Checks that the root window's pixel layout is readable, sizes ZPixmap rows, rewrites pixels in
 * place as B,G,R,X bytes and converts XFixes cursor words to straight alpha. toBlueGreenRed relies
 * on requireCapturable having passed, since each channel's shift comes from its mask. Nothing here
 * talks to the server.
 */
#include "platform/x11/Pixels.h"

#include "core/Error.h"

#include <algorithm>
#include <bit>
#include <string>

namespace platform::x11 {
namespace {

bool isByteMask(std::uint32_t mask)
{
    // Accepts eight contiguous set bits anywhere: 0xFF0000 shifts right 16 to 0xFF, while 0xF0F0
    // shifts right 4 to 0xF0F and fails. Zero is rejected first because countr_zero(0) is 32.
    return mask != 0 && (mask >> std::countr_zero(mask)) == 0xFF;
}

std::uint32_t readWord(const std::uint8_t* p, bool msbFirst)
{
    if (msbFirst)
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::uint8_t unpremultiply(std::uint32_t channel, std::uint32_t alpha)
{
    // Rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha must be
    // nonzero, and a channel above alpha clamps to 255.
    return std::uint8_t(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

} // namespace

void requireCapturable(const PixelLayout& l)
{
    const bool ok = (l.depth == 24 || l.depth == 32) && l.bitsPerPixel == 32 && l.trueColor &&
                    isByteMask(l.redMask) && isByteMask(l.greenMask) && isByteMask(l.blueMask) &&
                    ((l.redMask & l.greenMask) | (l.greenMask & l.blueMask) | (l.redMask & l.blueMask)) == 0;
    if (!ok)
        throw core::Exception("The screen cannot be captured: its pixel format (depth " + std::to_string(l.depth) +
                              ", " + std::to_string(l.bitsPerPixel) +
                              " bits per pixel) is not supported; a 24 or 32 bit deep true-colour display is needed");
}

std::size_t zpixmapStride(const PixelLayout& l, int width)
{
    const std::size_t pad = std::size_t(std::max(l.scanlinePad, 8));
    const std::size_t bits = std::size_t(std::max(width, 0)) * std::size_t(l.bitsPerPixel);
    // Rounds the row's bits up to the pad and turns them into bytes. Width 3 at 32 bits per pixel
    // with pad 32 is 96 bits, 3 pad units, 12 bytes. A pad under 8 counts as 8.
    return (bits + pad - 1) / pad * (pad / 8);
}

bool isBlueGreenRedX(const PixelLayout& l)
{
    return !l.msbFirst && l.bitsPerPixel == 32 && l.redMask == 0xFF0000 && l.greenMask == 0x00FF00 &&
           l.blueMask == 0x0000FF;
}

void toBlueGreenRed(const PixelLayout& l, std::uint8_t* pixels, std::size_t stride, int width, int height)
{
    const int rs = std::countr_zero(l.redMask), gs = std::countr_zero(l.greenMask),
              bs = std::countr_zero(l.blueMask);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* p = pixels + std::size_t(row) * stride;
        for (int col = 0; col < width; ++col, p += 4) {
            // The whole word is read before its bytes are overwritten, which lets the rewrite work
            // in place.
            const std::uint32_t v = readWord(p, l.msbFirst);
            // Each mask is eight bits, so the low byte after shifting is the channel.
            p[0] = std::uint8_t(v >> bs);
            p[1] = std::uint8_t(v >> gs);
            p[2] = std::uint8_t(v >> rs);
            p[3] = 0;
        }
    }
}

core::CursorImage cursorFromArgb(int width, int height, int hotX, int hotY, const std::uint32_t* argb)
{
    core::CursorImage cursor;
    cursor.color = core::Bitmap(width, height, core::PixelFormat::Bpp32);
    cursor.hasAlpha = true;
    cursor.hotX = hotX;
    cursor.hotY = hotY;
    for (int y = 0; y < cursor.color.height(); ++y) {
        std::uint8_t* dst = cursor.color.row(y);
        for (int x = 0; x < width; ++x, dst += 4) {
            const std::uint32_t p = argb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            const std::uint32_t a = p >> 24;
            if (a == 0)
                continue; // fully transparent: stays 0,0,0,0
            dst[0] = unpremultiply(p & 0xFF, a);
            dst[1] = unpremultiply((p >> 8) & 0xFF, a);
            dst[2] = unpremultiply((p >> 16) & 0xFF, a);
            dst[3] = std::uint8_t(a);
        }
    }
    return cursor;
}

} // namespace platform::x11
