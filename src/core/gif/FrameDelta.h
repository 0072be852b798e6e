#pragma once
// A frame stored as what changed since the frame before: the bounding box
// of the changed pixels, with the pixels inside it that did not change
// written as the transparent index where that makes the image data shorter.
// Shared by the screen recorder and the writer's frame optimisation.

#include "core/gif/GifBlocks.h"
#include "core/image/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace core::gif {

// The pixels of a box, in the order they are stored, before compression.
struct DeltaPixels {
    enum Kind : std::uint8_t {
        Fixed = 0,       // must show its index
        Unchanged = 1,   // shows the same as its index or as transparent
        Transparent = 2, // must be transparent
    };
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> index; // palette index of each pixel (Transparent: any)
    std::vector<std::uint8_t> kind;

    void resize(int w, int h)
    {
        width = w;
        height = h;
        index.resize(std::size_t(w) * std::size_t(h));
        kind.resize(index.size());
    }
};

// One image's data, ready to be written after its descriptor.
struct DeltaImage {
    std::optional<std::uint8_t> transparentIndex;
    // A table of the image's own when that is shorter than indices into
    // the global one (the bytes of the table counted).
    std::optional<GifPalette> localTable;
    std::vector<std::uint8_t> data; // code size byte, sub-blocks, terminator
    // The highest index the data holds: the table it refers to must have
    // an entry for it.
    std::uint8_t maxIndex = 0;
};

// Compresses the box, its indices into `global`. The transparent index is
// the lowest one no Fixed pixel uses; Unchanged pixels take it where they
// lie in a long enough run and keep their own elsewhere (short runs inside
// changed areas compress better as they are). Without a free index the
// Unchanged pixels keep their own and nothing is transparent; then a
// Transparent pixel cannot be stored and the answer is none. `thorough`
// tries a few lengths of run and keeps the shortest result.
std::optional<DeltaImage> compressDelta(const DeltaPixels& pixels, const GifPalette& global, bool thorough = false);

// The smallest rectangle holding every pixel where the two pictures (one
// 32-bit word a pixel, rows of `width` words) differ; none when they are
// equal.
std::optional<Rect> changedBox(const std::uint32_t* before, const std::uint32_t* after, int width, int height);

} // namespace core::gif
