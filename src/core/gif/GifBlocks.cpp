/*
 * Writes the blocks of a GIF89a stream byte by byte onto the caller's vector. 16-bit fields are
 * little-endian and clamped. A file takes putHeader, then putColorTable when the header announced
 * a global table, optionally putLoop, and for each frame putGraphicControl and putImageDescriptor
 * before a local table and the image data. putEnd closes the file with the credit comment and the
 * trailer byte 0x3B.
 */
#include "core/gif/GifBlocks.h"

#include <algorithm>

namespace core::gif {

const char* const kCreditComment = "Glintor32 GIF component\r\n"
                                   "GIF89a writer with LZW compression\r\n"
                                   "Written by the Glintor32 developers\r\n"
                                   "Copyright Tarvolin";

// For example, 3 colours give 2 (a 4-entry table) and 256 give 8. A count of 0 or 1 gives 1, and
// 257 or more give 0.
int BitsForColors(int count)
{
    for (int bits = 1; bits <= 8; ++bits)
        if (count <= (1 << bits))
            return bits;
    return 0;
}

std::uint16_t clamp16(long long v) { return std::uint16_t(std::clamp<long long>(v, 0, 65535)); }

void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putHeader(std::vector<std::uint8_t>& out, int width, int height, int globalBits)
{
    const char* header = "GIF89a";
    out.insert(out.end(), header, header + 6);
    put16(out, clamp16(width));
    put16(out, clamp16(height));
    // Packed field: the high bit announces a global table and the low three bits hold bits - 1, so
    // bits 8 gives 0x87. Bits 0 announces no table.
    out.push_back(globalBits > 0 ? std::uint8_t(0x80 + globalBits - 1) : 0);
    out.push_back(0); // background colour index
    out.push_back(0); // pixel aspect ratio
}

void putColorTable(std::vector<std::uint8_t>& out, const GifPalette& pal, int bits)
{
    for (int i = 0; i < (1 << bits); ++i) {
        // Pads with zeros so the table always holds exactly 2^bits entries, as the packed size
        // field requires.
        const Color c = i < pal.count ? pal.entries[std::size_t(i)] : 0;
        out.push_back(red(c));
        out.push_back(green(c));
        out.push_back(blue(c));
    }
}

void putLoop(std::vector<std::uint8_t>& out, int loopCount)
{
    // Extension introducer, application label, block length 11 and the 11-byte identifier, then a
    // 3-byte sub-block whose first byte is 1. The 16-bit loop count and the terminator follow.
    static const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C',
                                        'A',  'P',  'E',  '2', '.', '0', 0x03, 0x01};
    out.insert(out.end(), std::begin(loop), std::end(loop));
    put16(out, clamp16(loopCount));
    out.push_back(0);
}

void putComment(std::vector<std::uint8_t>& out, const std::string& text)
{
    out.push_back(0x21);
    out.push_back(0xFE);
    // For example, 300 characters become a 255-byte sub-block and a 45-byte one before the zero
    // terminator. Empty text writes only the terminator.
    for (std::size_t i = 0; i < text.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, text.size() - i);
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), text.begin() + std::ptrdiff_t(i), text.begin() + std::ptrdiff_t(i + n));
    }
    out.push_back(0);
}

void putGraphicControl(std::vector<std::uint8_t>& out, int disposal, long long delayCs,
                       std::optional<std::uint8_t> transparentIndex)
{
    std::uint8_t packed = 0;
    // Disposal sits in bits 2..4 of the packed byte and bit 0 flags a transparent index. For
    // example, disposal 2 with transparency gives 0x09.
    if (disposal >= 1 && disposal <= 3)
        packed = std::uint8_t(disposal << 2);
    if (transparentIndex)
        packed |= 0x01;
    out.insert(out.end(), {0x21, 0xF9, 0x04, packed});
    put16(out, clamp16(delayCs));
    out.push_back(transparentIndex ? *transparentIndex : 0);
    out.push_back(0);
}

void putImageDescriptor(std::vector<std::uint8_t>& out, int left, int top, int width, int height, int localBits,
                        bool interlaced)
{
    out.push_back(0x2C);
    put16(out, clamp16(left));
    put16(out, clamp16(top));
    put16(out, clamp16(width));
    put16(out, clamp16(height));
    // Bit 0x80 announces a local table of 2^localBits entries, and 0x40 marks the rows as
    // interlaced.
    std::uint8_t desc = localBits > 0 ? std::uint8_t(0x80 + localBits - 1) : 0;
    if (interlaced)
        desc |= 0x40;
    out.push_back(desc);
}

void putEnd(std::vector<std::uint8_t>& out)
{
    putComment(out, kCreditComment);
    out.push_back(0x3B);
}

} // namespace core::gif
