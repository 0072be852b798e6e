// Any bytes as an .ico file, then the conversion an opened icon goes
// through and, for a standard icon, the writer.
#include "core/Error.h"
#include "core/formats/Ico.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const core::CursorImage icon = core::readIcon(std::span<const std::uint8_t>(data, size));
        const core::Bitmap opened = core::iconToBitmap(icon);
        (void)core::encodeIcon(opened);
    } catch (const core::EInvalidImage&) {
    }
    return 0;
}
