// Any bytes as a .cur or .ani file, then the cursor drawn into a picture
// partly off its edge.
#include "core/Error.h"
#include "core/formats/CursorFile.h"
#include "core/image/CursorDraw.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const core::CursorImage cursor = core::readCursor(std::span<const std::uint8_t>(data, size));
        core::Bitmap target(40, 40, core::PixelFormat::Bpp8);
        core::drawCursor(target, cursor, 20, -10);
    } catch (const core::EOpenFile&) {
    }
    return 0;
}
