#pragma once
// Between core::Bitmap and Qt's images.

#include "core/image/Bitmap.h"

#include <QImage>

// A QImage over the bitmap's own rows where Qt has the same layout (no copy:
// the bitmap must outlive the view and stay unchanged); 4-bit bitmaps, which
// Qt lacks, are widened to 8 bits.
QImage imageView(const core::Bitmap& bitmap);

// The part of a 4-bit bitmap under area (which lies inside it), widened to
// 8 bits: a copy of that part alone.
QImage widenedPart(const core::Bitmap& bitmap, const QRect& area);

// The same picture with the bitmap's transparent colour made fully
// transparent: still a view for indexed bitmaps (the colour table carries
// it), a copy for the others; a plain view when it has none.
QImage imageWithTransparency(const core::Bitmap& bitmap);

// A bitmap holding an image's pixels in the nearest model format: indexed
// formats keep their palette, 16-bit formats theirs, everything else 32 bit.
core::Bitmap bitmapFromImage(const QImage& image);
