// Any bytes as a .bmp file: a picture or EInvalidImage, nothing else. Both
// the file reader and the DIB reader of icons are exercised.
#include "core/Error.h"
#include "core/formats/Bmp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const core::Bitmap b = core::readBmp(bytes);
        // Whatever was read must write back.
        (void)core::encodeBmp(b);
    } catch (const core::EInvalidImage&) {
    }
    if (size > 14) {
        try {
            (void)core::readDib(bytes.subspan(14), core::DibKind::Icon);
        } catch (const core::EInvalidImage&) {
        }
    }
    return 0;
}
