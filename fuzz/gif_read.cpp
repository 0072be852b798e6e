// The GIF reader and the frame composition on arbitrary bytes. A frame that
// was read must also survive a trip through the writer with its colours.

#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"

#include <cstddef>
#include <cstdint>

using namespace core::gif;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GifImage img;
    // Keeps each input fast; the limits themselves are what is exercised.
    img.setMemoryBudget(std::size_t(256) << 10);
    int progressCalls = 0;
    img.events.progress = [&](int, int, int, bool& keepOn) { keepOn = ++progressCalls < 5000; };
    if (!img.loadFromBytes(std::span<const std::uint8_t>(data, size)))
        return 0;

    // Two passes of the player over every frame, then jumps.
    img.setLoop(true);
    img.setAnimate(true);
    for (int i = 0; i < 2 * img.frameCount() + 2 && i < 24; ++i)
        img.timerTick();
    img.setAnimate(false);
    img.setCurrentFrame(img.frameCount());
    img.setCurrentFrame(1);

    if (img.frameCount() > 0) {
        TFrameInfo f = img.getFrameInfo(1);
        const core::Bitmap original = f.Bitmap->copy();
        std::vector<std::uint8_t> out;
        if (original.width() * std::size_t(original.height()) <= 1 << 16 &&
            WriteBitmapAsGIF(out, *f.Bitmap, f.Interlaced, f.Transparent, f.TransparentColor)) {
            GifImage again;
            if (!again.loadFromBytes(out) || again.frameCount() != 1)
                __builtin_trap();
            const core::Bitmap& back = again.frame(1).FrameBitmap;
            for (int y = 0; y < original.height(); ++y)
                for (int x = 0; x < original.width(); ++x)
                    if (back.pixel(x, y) != original.pixel(x, y))
                        __builtin_trap();
        }
    }
    return 0;
}
