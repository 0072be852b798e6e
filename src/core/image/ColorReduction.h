#pragma once
// Colour-depth reduction and drawing a bitmap into another pixel format.
//
// Indexed targets take the fixed tables: 1 bit black/white (exactly white
// stays white, every other colour turns black), 4 bit the 16 standard
// colours, 8 bit the halftone palette. Nearest colour is the smallest squared
// RGB distance, ties to the lowest index, with no dithering. 15 and 16 bit
// targets keep the top 5 (6) bits of each channel.

#include "core/image/Bitmap.h"
#include "core/image/PixelRows.h"

#include <cstdint>

namespace core {

enum class ReduceTarget {
    Monochrome, // 1 bit
    Colors16,   // 4 bit, the 16 standard colours
    Colors256,  // 8 bit, the halftone palette
    AsIs,       // unchanged
};

// A new bitmap of the target's format holding the source's pixels. AsIs is a
// plain copy; the other targets always carry their fixed table, also when
// the source already has their depth with a palette of its own.
Bitmap ReduceColorDepth(ReduceTarget target, const Bitmap& source);

// The source drawn into a new bitmap of `format` (indexed formats get their
// fixed table, as above). The same format is a copy that keeps the source's
// own palette. The transparent colour is not carried over: only pixels are.
Bitmap convertFormat(const Bitmap& source, PixelFormat format);

// Draws 32-bit rows into a target of their width, from its row `top` on,
// by the rules above, in one pass and without a copy of the rows: how a
// capture turns the screen's pixels into its bitmap, band by band as they
// arrive. A 32-bit target gets them with a zero X byte. Every byte of the
// rows drawn is written (row padding zero), so the target may come from
// Bitmap::unfilled. Throws EInvalidImage when the rows do not fit.
void convertPixels(const PixelRows32& source, Bitmap& target, int top = 0);

// The nearest-colour rules on single colours, for callers that map colours
// one at a time (and for tests).
unsigned nearestStandardColor(Color c); // index into standardColors()
unsigned nearestHalftoneColor(Color c); // index into halftonePalette()
inline unsigned monochromeIndex(Color c) { return (c & 0xFFFFFF) == kWhite ? 1u : 0u; }

} // namespace core
