/*
 * Turns a box of changed pixels into GIF image data. Each pixel in the box is Fixed, Unchanged or
 * must be Transparent. compressDelta picks a transparent index that no Fixed pixel uses, and
 * applyRule decides which Unchanged runs take that index. compressIndices then compresses the
 * result against the global palette, or against a smaller local table when that comes out shorter.
 * With thorough set and Unchanged pixels present, every rule in kRules is tried and the result
 * with the fewest bytes, table counted, is kept. changedBox finds the box by comparing two
 * pictures row by row.
 */
#include "core/gif/FrameDelta.h"

#include "core/gif/GifBlocks.h"
#include "core/gif/LzwAdaptive.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace core::gif {

namespace {

// LZW minimum code size for indices 0..maxValue, never below 2. For example, maxValue 3 gives
// BitsForColors(4) = 2 and maxValue 4 gives 3.
int codeSizeFor(unsigned maxValue) { return std::max(2, BitsForColors(int(maxValue) + 1)); }

// Unchanged pixels in runs (in storage order) of at least `run` become
// transparent; runs of the box's commonest colour only when longer still,
// as that colour's own strings are the ones the changed parts use most.
struct RunRule {
    std::size_t run;
    std::size_t runOfCommonest;
};
// Tried in this order, and without thorough only {16, 128} is used. The last rule's 2^30 keeps
// runs made only of the commonest colour out of the transparent index.
constexpr RunRule kRules[] = {{16, 128}, {8, 64}, {32, 1u << 30}};

// The box's indices with the transparent index t put in by the rule; false
// when no pixel takes it.
bool applyRule(const DeltaPixels& p, const RunRule& rule, unsigned t, std::uint8_t commonest,
               std::vector<std::uint8_t>& out)
{
    const std::size_t n = p.index.size();
    // Starts as a copy, so Fixed pixels and runs the rule rejects keep their own index.
    out = p.index;
    bool usesT = false;
    for (std::size_t i = 0; i < n;) {
        if (p.kind[i] == DeltaPixels::Fixed) {
            ++i;
            continue;
        }
        std::size_t j = i;
        bool must = false, common = true;
        // Walks the maximal run of non-Fixed pixels from i. common stays true only when every
        // pixel in it, Transparent ones included, holds the commonest index.
        for (; j < n && p.kind[j] != DeltaPixels::Fixed; ++j) {
            must |= p.kind[j] == DeltaPixels::Transparent;
            common &= p.index[j] == commonest;
        }
        // A run with a pixel that must be transparent goes all the way: it
        // stays one run.
        if (must || j - i >= (common ? rule.runOfCommonest : rule.run)) {
            // With {16, 128}, a mixed run of 20 pixels gets t, while a run of 20 pixels all of the
            // commonest index keeps its indices, since 20 < 128.
            std::fill(out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(j), std::uint8_t(t));
            usesT = true;
        }
        i = j;
    }
    return usesT;
}

// Compresses indices into `global`, or into a table of the indices used
// when that is shorter, table included.
DeltaImage compressIndices(std::vector<std::uint8_t>& indices, std::optional<std::uint8_t> t, const GifPalette& global)
{
    const std::size_t n = indices.size();
    std::bitset<256> used;
    for (std::size_t i = 0; i < n; ++i)
        used.set(indices[i]);
    unsigned globalMax = 0, count = 0;
    std::uint8_t local[256];
    GifPalette table;
    for (unsigned i = 0; i < 256; ++i)
        if (used.test(i)) {
            globalMax = i;
            if (!(t && i == *t)) {
                local[i] = std::uint8_t(count);
                table.entries[count++] = i < unsigned(global.count) ? global.entries[i] : 0;
            }
        }
    DeltaImage out;
    out.data.reserve(n / 4 + 64);
    out.maxIndex = std::uint8_t(globalMax);
    out.transparentIndex = t;
    const int globalBits = codeSizeFor(globalMax);
    // One extra slot for t, which is placed last, after the renumbered colours.
    const unsigned localCount = count + (t ? 1 : 0);
    const int localBits = codeSizeFor(localCount - 1);
    // The global-index encoding is always made first and stays the answer unless the local one
    // beats it.
    compressFrameAdaptive(out.data, indices.data(), n, globalBits);
    // For example, indices {0, 200} need 8 bits globally but only 2 with a two-entry local table.
    if (localBits < globalBits) {
        if (t)
            local[*t] = std::uint8_t(count);
        table.count = int(localCount);
        thread_local std::vector<std::uint8_t> renumbered;
        renumbered.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            renumbered[i] = local[indices[i]];
        std::vector<std::uint8_t> data;
        compressFrameAdaptive(data, renumbered.data(), n, localBits);
        // The local table is written as 2^bits entries of 3 bytes. For example, localCount 3 gives
        // BitsForColors(3) = 2, so 12 bytes.
        const std::size_t tableBytes = std::size_t(3) << BitsForColors(int(localCount));
        if (data.size() + tableBytes < out.data.size()) {
            out.data = std::move(data);
            out.localTable = table;
            // maxIndex and the transparent index are renumbered to the local table.
            out.maxIndex = std::uint8_t(localCount - 1);
            if (t)
                out.transparentIndex = std::uint8_t(count);
        }
    }
    return out;
}

std::size_t bytesOf(const DeltaImage& d)
{
    // Counts a local table the same way compressIndices does, so results are compared fairly.
    return d.data.size() + (d.localTable ? std::size_t(3) << BitsForColors(d.localTable->count) : 0);
}

} // namespace

std::optional<DeltaImage> compressDelta(const DeltaPixels& p, const GifPalette& global, bool thorough)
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
        // Transparent pixels carry no meaningful index, so they do not count toward the commonest
        // colour. On a tie, max_element picks the lowest index.
        if (p.kind[i] != DeltaPixels::Transparent)
            ++uses[p.index[i]];
    }
    const std::uint8_t commonest = std::uint8_t(std::max_element(uses, uses + 256) - uses);
    // t is the lowest index no Fixed pixel uses, or 256 when all 256 are taken.
    unsigned t = 0;
    while (t < 256 && fixedUse.test(t))
        ++t;
    thread_local std::vector<std::uint8_t> indices;
    // Either there is no free index, or there is nothing to make transparent. The indices are then
    // compressed as they are, and a Transparent pixel cannot be stored at all.
    if (t == 256 || (!unchanged && !transparent)) {
        if (transparent)
            return std::nullopt;
        indices = p.index;
        return compressIndices(indices, std::nullopt, global);
    }
    std::optional<DeltaImage> best;
    for (const RunRule& rule : kRules) {
        const bool usesT = applyRule(p, rule, t, commonest, indices);
        DeltaImage d = compressIndices(indices, usesT ? std::optional<std::uint8_t>(std::uint8_t(t)) : std::nullopt, global);
        // A strict comparison, so on a tie the earlier rule wins.
        if (!best || bytesOf(d) < bytesOf(*best))
            best = std::move(d);
        // Only Unchanged runs differ between rules. Transparent runs are filled by every rule, so
        // a second try without Unchanged pixels would give the same bytes.
        if (!thorough || !unchanged)
            break;
    }
    return best;
}

std::optional<Rect> changedBox(const std::uint32_t* before, const std::uint32_t* after, int width, int height)
{
    const std::size_t w = std::size_t(width);
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* a = before + std::size_t(y) * w;
        const std::uint32_t* b = after + std::size_t(y) * w;
        // Whole rows are compared first, 4 bytes per pixel, so identical rows cost one memcmp.
        if (std::memcmp(a, b, w * 4) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = 0;
        // Scans only up to the current left or right bound, since nothing beyond it can widen the
        // box. For example, with width 10 and a first row differing at 3..5 and a later row
        // differing only at 8, left stays 3 and right becomes 8, giving width 6.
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
