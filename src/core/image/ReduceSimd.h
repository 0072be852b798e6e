#pragma once
// The reduction of 32-bit pictures in wide vectors, where the processor has
// them: thirty-two pixels at a time with AVX-512 (and VBMI), else sixteen
// with AVX2. Same answers as the table rules in ColorReduction.cpp.

#include "core/image/Bitmap.h"
#include "core/image/PixelRows.h"

namespace core::detail {

// Draws the 32-bit rows into dst, from its row top on (4 bit: 16 colours, 8 bit: halftone) of
// the same size. False, with nothing done, when the processor cannot.
bool reduceWide(const PixelRows32& src, Bitmap& dst, int top = 0);

// The widest vectors the paths may use: 512 (the default), 256 (AVX2 only)
// or 0 (the tables), so that tests check the narrower paths on machines
// that have the wider ones.
void limitVectorBits(int bits);

} // namespace core::detail
