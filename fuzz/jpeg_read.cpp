// Any bytes through the JPEG reader: it must refuse cleanly or give a picture.
#include "core/Error.h"
#include "core/formats/Jpeg.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const core::Bitmap b = core::readJpeg({data, size});
        if (b.empty() || b.height() * b.stride() != b.byteCount())
            __builtin_trap();
    } catch (const core::EInvalidImage&) {
    }
    return 0;
}
