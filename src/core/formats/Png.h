#pragma once
// PNG pictures as icon and cursor files embed them, read through libpng.

#include "core/image/Bitmap.h"

#include <cstdint>
#include <span>

namespace core {

bool isPng(std::span<const std::uint8_t> data);

// Any PNG as a 32-bit bitmap with alpha in the X byte. 16-bit samples are
// scaled to 8 bits. Throws EInvalidImage.
Bitmap readPng(std::span<const std::uint8_t> data);

} // namespace core
