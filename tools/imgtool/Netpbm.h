#pragma once
// Binary PPM (P6, maxval 255) and PBM (P4) files for the tool's inputs and
// outputs.

#include "core/image/Bitmap.h"

#include <functional>
#include <string>

namespace imgtool {

// Reads a P6 file into a 24-bit bitmap; throws std::runtime_error.
core::Bitmap readPpm(const std::string& path);
// Writes any bitmap as P6 (its colours).
void writePpm(const std::string& path, const core::Bitmap& bitmap);
// Writes a 1-bit picture as P4; set(x, y) true gives a black (1) pixel.
void writePbm(const std::string& path, int width, int height, const std::function<bool(int, int)>& set);

} // namespace imgtool
