#pragma once
// A palette for a run of frames (a screen recording) whose entries never
// change once given, so that one colour on the screen keeps one index from
// the first frame to the last and flat areas do not flicker.
//
// While the frames use at most 256 colours every colour gets an entry of its
// own: the pictures are kept exactly. The first time a frame brings more new
// colours than there is room for, the room left is shared out by median cut
// over that frame's new colours (an eighth kept back for later frames), and
// from then on a colour without an entry of its own takes the nearest entry.
// That choice is remembered per 6-6-6 bit cell of colour space, and once
// made it stays.
//
// Pixels are 0x00RRGGBB words (a 32-bit row's B,G,R,X bytes read as a
// little-endian word, X cleared).

#include "core/image/Color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace core {

class StablePalette {
public:
    StablePalette();
    ~StablePalette();
    StablePalette(const StablePalette&) = delete;
    StablePalette& operator=(const StablePalette&) = delete;

    // Learning one frame: see() the pixels that will be drawn (any others
    // may be included: colours already known cost nothing), then
    // endFrame() gives the new colours their entries.
    void see(const std::uint32_t* pixels, std::size_t count);
    void endFrame();

    // The index for a pixel. Exact colours first; the rest through the cell
    // table, with an ordered dither by position when asked for.
    std::uint8_t indexOf(std::uint32_t pixel, int x, int y)
    {
        const int exact = findExact(pixel);
        if (exact >= 0)
            return std::uint8_t(exact);
        return nearest(dither_ ? dithered(pixel, x, y) : pixel);
    }

    // Every colour seen so far has an entry of its own.
    bool exact() const { return !adaptive_; }
    int size() const { return count_; }
    // Entry i as 0x00BBGGRR.
    Color entry(int i) const { return fromXrgb(entries_[std::size_t(i)]); }

    // Ordered dithering for colours without an entry of their own; off at
    // first. Stays the same pattern from frame to frame, so still areas stay
    // still.
    void setDither(bool on) { dither_ = on; }

private:
    static constexpr int kCells = 1 << 18;
    static constexpr unsigned kExactSlots = 1024;
    static constexpr std::uint16_t kUnset = 0xFFFF;

    static unsigned cellOf(std::uint32_t px) { return ((px >> 6) & 0x3F000) | ((px >> 4) & 0xFC0) | ((px >> 2) & 0x3F); }
    static unsigned exactSlot(std::uint32_t px) { return (px * 0x9E3779B1u) >> 22; }

    int findExact(std::uint32_t px) const
    {
        for (unsigned h = exactSlot(px);; h = (h + 1) & (kExactSlots - 1)) {
            const std::uint32_t k = exactKeys_[h];
            if (k == px + 1)
                return exactValues_[h];
            if (k == 0)
                return -1;
        }
    }
    void addExact(std::uint32_t px);
    // The exact table again from entries 0..count-1.
    void rebuildExact();
    std::uint8_t nearest(std::uint32_t px)
    {
        std::uint16_t& c = cells_[cellOf(px)];
        if (c == kUnset)
            c = std::uint16_t(searchNearest(px));
        return std::uint8_t(c);
    }
    static std::uint32_t dithered(std::uint32_t px, int x, int y);
    int searchNearest(std::uint32_t px) const;
    // New entries for the colours of these cells, at most budget of them.
    void splitNewColors(const std::vector<std::uint32_t>& cells, int budget);
    // The mean colour of a cell's pixels in the frame being learnt.
    std::uint32_t meanOf(std::uint32_t cell) const;

    std::array<std::uint32_t, 256> entries_{};
    int count_ = 0;
    // Entries before the frame being learnt; those after it are the
    // frame's own until endFrame().
    int committed_ = 0;
    bool adaptive_ = false;
    bool dither_ = false;

    std::array<std::uint32_t, 256> uses_{}; // runs of each new colour in the frame being learnt
    std::array<std::uint32_t, kExactSlots> exactKeys_{}; // pixel + 1; 0 is empty
    std::array<std::uint8_t, kExactSlots> exactValues_{};
    // Per cell: the entry its colours take (adaptive colours only).
    std::unique_ptr<std::uint16_t[]> cells_;

    // The frame being learnt: whether its new colours overflow, and per
    // cell their weight and sums, for the median cut.
    bool overflow_ = false;
    struct CellSums {
        std::uint32_t count = 0;
        std::uint64_t r = 0, g = 0, b = 0;
    };
    std::unique_ptr<std::int32_t[]> cellSlot_; // cell -> index into sums_, -1 when untouched
    std::vector<CellSums> sums_;
    std::vector<std::uint32_t> touched_;
    std::uint32_t last_ = 0xFFFFFFFF;
};

} // namespace core
