#pragma once
// A cursor picture: a colour image with an AND mask, or a 32-bit image whose
// fourth byte is alpha, and the hot spot. Alpha is straight: the colour is
// not premultiplied by it, whatever the source delivered.

#include "core/image/Bitmap.h"

namespace core {

struct CursorImage {
    Bitmap color;          // the XOR image (any format)
    Bitmap mask;           // 1-bit AND mask of the same size; empty with alpha
    bool hasAlpha = false; // color is 32 bit and its X byte is alpha
    int hotX = 0;
    int hotY = 0;
};

} // namespace core
