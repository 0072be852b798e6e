#pragma once
// Windows bitmap files: reading every common variant, writing a bitmap in its
// own format.

#include "core/image/Bitmap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

// What a device-independent bitmap (info header, colour table, pixels) holds.
struct Dib {
    Bitmap color;          // the file's own format where the model has it
    Bitmap mask;           // 1-bit AND mask (icon mode only), 1 = transparent
    bool hasAlpha = false; // color is 32 bit and its X byte is alpha
};

enum class DibKind {
    Plain, // a bitmap on its own
    Icon,  // icon or cursor image: height doubled, AND mask after the colours
};

// A DIB without file header: the info header, then the colour table, then the
// pixels (and, for icons, the mask). Throws EInvalidImage.
Dib readDib(std::span<const std::uint8_t> data, DibKind kind = DibKind::Plain);

// A whole .bmp file. The bitmap keeps the file's bits per pixel where the
// model has them (1, 4, 8, 15, 16, 24, 32); 2 bits become 4, unusual bit
// fields 24 (or 32 with alpha in the X byte), 64 bits 32. Throws
// EInvalidImage with a message for the user.
Bitmap readBmp(std::span<const std::uint8_t> data);
// readFile + readBmp (EOpenFile for a missing file).
Bitmap loadBmp(const std::string& path);

// The bitmap in its own format: "BM" file header, 40-byte info header, the
// colour table for indexed formats, rows bottom-up. 16 bit is written as
// 5-6-5 with the bit-field masks F800, 07E0, 001F; 15 bit as plain 5-5-5.
// Throws EInvalidImage for an empty bitmap.
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);
// encodeBmp written over writeFileAtomically (EWriteFile on failure).
void saveBmp(const std::string& path, const Bitmap& bitmap);

} // namespace core
