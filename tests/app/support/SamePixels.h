#pragma once
// Whether two bitmaps are the same picture, byte for byte.

#include "core/image/Bitmap.h"

#include <cstring>

inline bool samePixels(const core::Bitmap& a, const core::Bitmap& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), a.stride()) != 0)
            return false;
    return true;
}
