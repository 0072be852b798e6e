#pragma once
// JPEG reading and writing over libjpeg.

#include "core/image/Bitmap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

// Whether the bytes start like a JPEG file (SOI and a marker).
bool isJpeg(std::span<const std::uint8_t> data);

// The decoder's default output: a 24-bit bitmap, or an 8-bit bitmap with a
// grey palette for a grey-scale file; CMYK and YCCK files are turned into
// RGB. Throws EInvalidImage ("Invalid JPEG image") for a file libjpeg
// cannot read, and ("The image is too large") for a picture over Bitmap's
// size limit, before decoding it.
// Damage that libjpeg only warns about (data cut short, stray bytes) still
// gives the picture, with what is missing filled in by libjpeg.
Bitmap readJpeg(std::span<const std::uint8_t> data);
// The same from a file; EOpenFile when it cannot be read.
Bitmap loadJpeg(const std::string& path);

struct JpegOptions {
    int quality = 75;         // 1 to 100; values outside are brought into range
    bool greyscale = false;   // grey-scale colour space
    bool progressive = false; // libjpeg's simple progression script
};

// libjpeg's default compression settings, the quality with baseline tables,
// and the options; the bitmap is compressed as 24-bit pixels. Throws
// EInvalidImage for an empty picture or one libjpeg refuses ("Cannot write
// the JPEG image": over 65500 pixels a side).
std::vector<std::uint8_t> encodeJpeg(const Bitmap& bitmap, const JpegOptions& options = {});
// Encodes, then writes with writeFileAtomically (EWriteFile on failure; an
// existing file stays untouched).
void saveJpeg(const std::string& path, const Bitmap& bitmap, const JpegOptions& options = {});

} // namespace core
