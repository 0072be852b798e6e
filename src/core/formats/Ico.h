#pragma once
// Icon files: reading any .ico (or .cur) file, the conversion an opened icon
// goes through, and writing the standard 32 x 32, 16-colour icon.

#include "core/image/Bitmap.h"
#include "core/image/Cursor.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

// The image of an icon or cursor file that best matches the standard size
// 32 x 32 at the display's 32 bits per pixel, at its own size: BMP entries
// with their AND mask, PNG entries with alpha. Cursor entries carry their hot
// spot; icons have it in the centre. Throws EInvalidImage.
CursorImage readIcon(std::span<const std::uint8_t> data);

// An opened icon: a 32 x 32, 4-bit bitmap with the 16 standard colours, the
// icon drawn at the standard size, its transparent pixels white.
Bitmap iconToBitmap(const CursorImage& icon);

// readFile + readIcon + iconToBitmap (EOpenFile for a missing file).
Bitmap loadIcon(const std::string& path);

// The standard icon file of a 32 x 32 picture with at most 16 colours:
// 6-byte header, one 16-byte entry, a 40-byte info header with height 64, the
// 16 standard colours, 4-bit rows and the 1-bit mask. The mask is 1 where a
// pixel has the bitmap's transparent colour, else its bottom-left pixel's
// colour (white for a monochrome bitmap). colorCount is the count the
// document shows; other pictures are refused with EIcon.
std::vector<std::uint8_t> encodeIcon(const Bitmap& bitmap, int colorCount);
// The same refusal on its own, for callers that check before asking for a
// file name.
void checkStandardIcon(const Bitmap& bitmap, int colorCount);
std::vector<std::uint8_t> encodeIcon(const Bitmap& bitmap);
// encodeIcon written over writeFileAtomically (EWriteFile on failure).
void saveIcon(const std::string& path, const Bitmap& bitmap, int colorCount);

} // namespace core
