#pragma once
// Where the GIF control draws its canvas: the destination rectangle for
// centring, stretching (with or without keeping the aspect ratio) and
// tiling. Pure geometry, shared by the control and its tests.

#include "core/image/Bitmap.h"

#include <vector>

namespace core::gif {

struct LayoutOptions {
    bool stretch = false;
    bool stretchRatio = false;
    bool tile = false;
    bool center = false;
};

// Drawn scaled: stretching asked for and the control's size differs from
// the image's.
bool isStretched(const LayoutOptions& o, int clientW, int clientH, int imageW, int imageH);

// The rectangle the canvas is drawn into, in client coordinates.
Rect destRect(const LayoutOptions& o, int clientW, int clientH, int imageW, int imageH);

// The copies a tiled, unscaled canvas is drawn as: rows 0..H/IH and columns
// 0..W/IW, each IW x IH.
std::vector<Rect> tileRects(int clientW, int clientH, int imageW, int imageH);

} // namespace core::gif
