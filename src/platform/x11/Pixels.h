#pragma once
// Turning pixel data that the X server sends into core pictures. No X
// headers here: the layouts are described by plain numbers, so that every
// layout can be tested without a server that has it.

#include "core/image/Bitmap.h"
#include "core/image/Cursor.h"

#include <cstddef>
#include <cstdint>

namespace platform::x11 {

// How a ZPixmap image of the root window is laid out.
struct PixelLayout {
    int depth = 0;
    int bitsPerPixel = 0;
    int scanlinePad = 32;       // bits each row is padded to
    bool msbFirst = false;      // byte order of the pixel words
    bool trueColor = true;      // TrueColor or DirectColor visual
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
};

// Throws core::Exception when pixels in this layout cannot be captured:
// only 24 and 32 bit deep true-colour displays with 32 bit pixels and
// 8 bits per channel are read.
void requireCapturable(const PixelLayout& layout);

// Bytes one row of a ZPixmap image of this width takes.
std::size_t zpixmapStride(const PixelLayout& layout, int width);

// Whether ZPixmap pixels of this layout already are B,G,R,X bytes (the
// usual layout, handed on as it comes).
bool isBlueGreenRedX(const PixelLayout& layout);

// Rewrites a width x height ZPixmap image (rows stride bytes apart) in place
// as B,G,R and a zero fourth byte. The layout must be capturable.
void toBlueGreenRed(const PixelLayout& layout, std::uint8_t* pixels, std::size_t stride, int width, int height);

// A cursor image as XFixes reports it (ARGB words, colour premultiplied by
// alpha) as a 32 bit picture with straight alpha in its fourth byte.
core::CursorImage cursorFromArgb(int width, int height, int hotX, int hotY, const std::uint32_t* argb);

} // namespace platform::x11
