#pragma once
// The blocks of a GIF89a file as bytes: what the writer, the frame
// optimiser and the screen recorder put on their streams alike.

#include "core/image/Color.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core::gif {

// The credit comment that ends every file written.
extern const char* const kCreditComment;

// A palette being built: entries in order of first appearance.
struct GifPalette {
    std::array<Color, 256> entries{};
    int count = 0; // 257 after an overflow
};

// Colour-table size exponent for a number of colours: 1 up to 2 colours ...
// 8 up to 256; 0 above.
int BitsForColors(int count);

// Numbers that do not fit a 16-bit field are clamped, never wrapped: a loop
// count of 65536 must not become "for ever", a long delay must not become 0.
std::uint16_t clamp16(long long v);

void put16(std::vector<std::uint8_t>& out, std::uint16_t v);
// "GIF89a" and the logical screen descriptor; a global table of 2^bits
// entries follows it when bits > 0 (put it with putColorTable).
void putHeader(std::vector<std::uint8_t>& out, int width, int height, int globalBits);
// The first 2^bits entries of the palette, zero past its count.
void putColorTable(std::vector<std::uint8_t>& out, const GifPalette& pal, int bits);
// The looping application extension.
void putLoop(std::vector<std::uint8_t>& out, int loopCount);
// A comment extension in sub-blocks of 255 bytes.
void putComment(std::vector<std::uint8_t>& out, const std::string& text);
// The graphic control extension: disposal 1..3 (others write 0), the delay
// in hundredths, the transparent index when there is one.
void putGraphicControl(std::vector<std::uint8_t>& out, int disposal, long long delayCs,
                       std::optional<std::uint8_t> transparentIndex);
// The image descriptor; localBits > 0 announces a local table of 2^bits.
void putImageDescriptor(std::vector<std::uint8_t>& out, int left, int top, int width, int height, int localBits,
                        bool interlaced);
// The credit comment and the trailer.
void putEnd(std::vector<std::uint8_t>& out);

} // namespace core::gif
