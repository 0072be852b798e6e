#pragma once
// Drawing a picture into a bitmap of another format that keeps its own
// palette, as the graphics system does when one image is drawn over another.

#include "core/image/Bitmap.h"

namespace core {

// The source's pixels (at its own size) in the pixel format and palette of
// `like`. Direct formats and the fixed tables follow convertFormat; any other
// palette takes, per pixel, its nearest entry (smallest squared RGB distance,
// ties to the lowest index). The transparent colour of `like` is kept.
Bitmap convertLike(const Bitmap& source, const Bitmap& like);

} // namespace core
