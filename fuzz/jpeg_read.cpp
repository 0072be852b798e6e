// Any bytes through the JPEG reader: it must refuse cleanly or give a picture.
#include "core/Error.h"
#include "core/formats/Jpeg.h"

#include <cstddef>
#include <cstdint>

namespace {

// The frame size the header claims, found by walking the markers; 0 when
// there is none. Big pictures in tiny files make libjpeg fill in millions of
// missing pixels, which only slows the search down (the size limit itself is
// covered by the tests), so the target skips them as libjpeg's own fuzzers do.
std::uint64_t claimedPixels(const std::uint8_t* d, std::size_t n)
{
    std::size_t i = 2;
    while (i + 9 < n) {
        if (d[i] != 0xFF) {
            ++i;
            continue;
        }
        const std::uint8_t m = d[i + 1];
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return std::uint64_t((d[i + 5] << 8) | d[i + 6]) * std::uint64_t((d[i + 7] << 8) | d[i + 8]);
        if (m == 0xFF || m == 0x01 || (m >= 0xD0 && m <= 0xD9)) {
            i += m == 0xFF ? 1 : 2;
            continue;
        }
        i += 2 + std::size_t((d[i + 2] << 8) | d[i + 3]);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (claimedPixels(data, size) > (std::uint64_t(1) << 22))
        return 0;
    try {
        const core::Bitmap b = core::readJpeg({data, size});
        if (b.empty() || b.height() * b.stride() != b.byteCount())
            __builtin_trap();
    } catch (const core::EInvalidImage&) {
    }
    return 0;
}
