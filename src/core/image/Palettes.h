#pragma once
// The fixed colour tables every caller shares.

#include "core/image/Color.h"

#include <array>
#include <vector>

namespace core {

// The 16 standard colours in table order: black, maroon, green, olive, navy,
// purple, teal, grey, silver, red, lime, yellow, blue, fuchsia, aqua, white.
const std::array<Color, 16>& standardColors();

// The 256-colour halftone palette: indices 0-215 the 6x6x6 cube with levels
// 0, 51, 102, 153, 204, 255 (index 36r + 6g + b), then 40 grey levels strictly
// between black and white that repeat none of the cube's greys.
const std::array<Color, 256>& halftonePalette();

std::vector<Color> monochromePalette();

} // namespace core
