#include "core/gif/FrameDelta.h"

#include "core/gif/GifBlocks.h"
#include "core/gif/Lzw.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace core::gif {

namespace {

int codeSizeFor(unsigned maxValue) { return std::max(2, BitsForColors(int(maxValue) + 1)); }

// Unchanged pixels in runs (in storage order) of at least this many become
// transparent; runs of the box's commonest colour only when much longer, as
// that colour's own strings are the ones the changed parts use most.
constexpr std::size_t kTransparentRun = 16;
constexpr std::size_t kTransparentRunOfCommonest = 128;

} // namespace

std::optional<DeltaImage> compressDelta(DeltaPixels& p, const GifPalette& global)
{
    const std::size_t n = p.index.size();
    std::bitset<256> fixedUse;
    bool unchanged = false, transparent = false;
    std::size_t uses[256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        if (p.kind[i] == DeltaPixels::Fixed)
            fixedUse.set(p.index[i]);
        else if (p.kind[i] == DeltaPixels::Unchanged)
            unchanged = true;
        else
            transparent = true;
        if (p.kind[i] != DeltaPixels::Transparent)
            ++uses[p.index[i]];
    }
    const std::uint8_t commonest = std::uint8_t(std::max_element(uses, uses + 256) - uses);
    unsigned t = 0;
    while (t < 256 && fixedUse.test(t))
        ++t;
    bool usesT = false;
    if (t == 256) {
        if (transparent)
            return std::nullopt;
    } else if (unchanged || transparent) {
        for (std::size_t i = 0; i < n;) {
            if (p.kind[i] == DeltaPixels::Fixed) {
                ++i;
                continue;
            }
            std::size_t j = i;
            bool must = false, common = true;
            for (; j < n && p.kind[j] != DeltaPixels::Fixed; ++j) {
                must |= p.kind[j] == DeltaPixels::Transparent;
                common &= p.index[j] == commonest;
            }
            if (must || j - i >= (common ? kTransparentRunOfCommonest : kTransparentRun)) {
                // A run with a pixel that must be transparent goes all the
                // way: it stays one run.
                for (std::size_t k = i; k < j; ++k)
                    if (must || p.kind[k] == DeltaPixels::Unchanged || p.kind[k] == DeltaPixels::Transparent)
                        p.index[k] = std::uint8_t(t);
                usesT = true;
            }
            i = j;
        }
    }

    // The indices used, and the same renumbered for a table of their own.
    std::bitset<256> used;
    for (std::size_t i = 0; i < n; ++i)
        used.set(p.index[i]);
    unsigned globalMax = 0, count = 0;
    std::uint8_t local[256];
    GifPalette table;
    for (unsigned i = 0; i < 256; ++i)
        if (used.test(i)) {
            globalMax = i;
            if (!(usesT && i == t)) {
                local[i] = std::uint8_t(count);
                table.entries[count++] = i < unsigned(global.count) ? global.entries[i] : 0;
            }
        }
    DeltaImage out;
    if (usesT)
        out.transparentIndex = std::uint8_t(t);
    const int globalBits = codeSizeFor(globalMax);
    const unsigned localCount = count + (usesT ? 1 : 0);
    const int localBits = codeSizeFor(localCount - 1);
    compressFrame(out.data, p.index.data(), n, globalBits);
    if (localBits < globalBits) {
        if (usesT)
            local[t] = std::uint8_t(count);
        table.count = int(localCount);
        std::vector<std::uint8_t> renumbered(n);
        for (std::size_t i = 0; i < n; ++i)
            renumbered[i] = local[p.index[i]];
        std::vector<std::uint8_t> data;
        compressFrame(data, renumbered.data(), n, localBits);
        const std::size_t tableBytes = std::size_t(3) << BitsForColors(int(localCount));
        if (data.size() + tableBytes < out.data.size()) {
            out.data = std::move(data);
            out.localTable = table;
            if (usesT)
                out.transparentIndex = std::uint8_t(count);
            std::copy(renumbered.begin(), renumbered.end(), p.index.begin());
        }
    }
    return out;
}

std::optional<Rect> changedBox(const std::uint32_t* before, const std::uint32_t* after, int width, int height)
{
    const std::size_t w = std::size_t(width);
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* a = before + std::size_t(y) * w;
        const std::uint32_t* b = after + std::size_t(y) * w;
        if (std::memcmp(a, b, w * 4) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = 0;
        while (x < left && a[x] == b[x])
            ++x;
        left = std::min(left, x);
        int r = width - 1;
        while (r > right && a[r] == b[r])
            --r;
        right = std::max(right, r);
    }
    if (top < 0)
        return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

} // namespace core::gif
