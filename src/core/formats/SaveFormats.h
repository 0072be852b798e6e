#pragma once
// The bitmap save in the colour formats the save options offer.

#include "core/image/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// In the order of the save options' "Color Format" list.
enum class BmpSaveFormat {
    Monochrome, // 1 bit, black and white
    Colors16,   // 4 bit, the 16 standard colours
    Colors256,  // 8 bit, the halftone palette
    Bits16,     // 16 bit 5-6-5 with bit-field masks
    AsIs,       // the bitmap's own format
};

// The bitmap drawn into the chosen format, as the file will hold it.
Bitmap bitmapForSave(const Bitmap& bitmap, BmpSaveFormat format);

// The .bmp file of the bitmap in the chosen format.
std::vector<std::uint8_t> encodeBmpAs(const Bitmap& bitmap, BmpSaveFormat format);
// The same written with writeFileAtomically (EWriteFile; an existing file
// stays untouched when the save fails).
void saveBmpAs(const std::string& path, const Bitmap& bitmap, BmpSaveFormat format);

} // namespace core
