// The writer's frame optimisation: the animation is written as the writer
// always writes it, read back and composed frame by frame as a reader shows
// it, and written again with every frame after the first reduced to what
// changed on the canvas.

#include "core/formats/FileIO.h"
#include "core/gif/FrameDelta.h"
#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace core::gif {
namespace {

// A canvas pixel: its colour (0x00RRGGBB), or transparent.
constexpr std::uint32_t kClear = 0x01000000;

// One image of the optimised file, its pixels as canvas values.
struct Planned {
    int frame = 0; // 1-based, the frame it stands for
    Rect box;
    std::uint8_t disposal = 0;
    std::vector<std::uint32_t> value; // in storage order
    DeltaPixels pixels;               // kinds (indices filled later)
};

// The canvas after each frame of a read image, one frame at a time.
class Composer {
public:
    explicit Composer(GifImage& g) : g_(g), n_(std::size_t(g.imageWidth()) * std::size_t(g.imageHeight())) {}

    // The canvas with frame k drawn (k = 1, 2, ... in turn).
    void canvas(int k, std::vector<std::uint32_t>& out)
    {
        if (k > 1)
            g_.setCurrentFrame(k);
        const Bitmap& c = g_.composite();
        const Bitmap* mask = g_.compositeMask();
        out.resize(n_);
        std::size_t i = 0;
        for (int y = 0; y < c.height(); ++y) {
            const std::uint8_t* row = c.row(y);
            const std::uint8_t* m = mask ? mask->row(y) : nullptr;
            for (int x = 0; x < c.width(); ++x, ++i) {
                if (m && (m[x >> 3] >> (7 - (x & 7))) & 1) {
                    out[i] = kClear;
                } else {
                    std::uint32_t v;
                    std::memcpy(&v, row + 4 * std::size_t(x), 4);
                    out[i] = v & 0xFFFFFF;
                }
            }
        }
    }

private:
    GifImage& g_;
    std::size_t n_;
};

// Rows of a box in storage order.
std::vector<int> storageRows(int height, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    static constexpr int start[4] = {0, 4, 2, 1};
    static constexpr int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.push_back(y);
    return rows;
}

Rect unite(const Rect& a, const Rect& b)
{
    if (a.width <= 0)
        return b;
    if (b.width <= 0)
        return a;
    const int l = std::min(a.left, b.left), t = std::min(a.top, b.top);
    const int r = std::max(a.left + a.width, b.left + b.width), btm = std::max(a.top + a.height, b.top + b.height);
    return Rect{l, t, r - l, btm - t};
}

// Walks the frames of the file, calling `take` with each image of the
// optimised file. False when a frame cannot be reduced this way.
bool plan(const std::vector<std::uint8_t>& file, const std::function<void(const GifImage&, Planned&)>& take)
{
    GifImage g;
    if (!g.loadFromBytes(std::span<const std::uint8_t>(file)))
        return false;
    const int w = g.imageWidth(), h = g.imageHeight(), n = g.frameCount();
    const std::size_t size = std::size_t(w) * std::size_t(h);
    Composer composer(g);
    std::vector<std::uint32_t> shown(size, kClear), now, next;
    composer.canvas(1, now);
    Planned p;
    for (int k = 1; k <= n; ++k) {
        if (k < n)
            composer.canvas(k + 1, next);
        const TGIFFrame& f = g.frame(k);
        Rect box;
        if (k == 1) {
            // The first frame as it was: where it was, transparent where it
            // was, so that the canvas starts out the same.
            box = Rect{std::min(f.Left, w - 1), std::min(f.Top, h - 1), 0, 0};
            box.width = std::max(1, std::min(f.Width, w - box.left));
            box.height = std::max(1, std::min(f.Height, h - box.top));
        } else if (const std::optional<Rect> changed = changedBox(shown.data(), now.data(), w, h)) {
            box = *changed;
        }
        // What turns transparent in the next frame must be taken away with
        // this one: disposal 2 over a box that covers it.
        Rect clearing;
        if (k < n)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
                    if (now[i] != kClear && next[i] == kClear)
                        clearing = unite(clearing, Rect{x, y, 1, 1});
                }
        box = unite(box, clearing);
        if (box.width <= 0)
            box = Rect{0, 0, 1, 1}; // nothing changed: one pixel that shows what is there
        p.frame = k;
        p.box = box;
        p.disposal = clearing.width > 0 ? kDisposeBackground : kDisposeNone;
        p.pixels.resize(box.width, box.height);
        p.value.resize(p.pixels.index.size());
        std::size_t o = 0;
        for (int row : storageRows(box.height, f.Interlaced)) {
            const std::size_t at = std::size_t(box.top + row) * std::size_t(w) + std::size_t(box.left);
            for (int x = 0; x < box.width; ++x, ++o) {
                const std::uint32_t v = now[at + std::size_t(x)], before = shown[at + std::size_t(x)];
                p.value[o] = v;
                if (v == kClear) {
                    if (before != kClear && k > 1)
                        return false; // cannot happen: the frame before was disposed of
                    p.pixels.kind[o] = DeltaPixels::Transparent;
                } else {
                    p.pixels.kind[o] = v == before && k > 1 ? DeltaPixels::Unchanged : DeltaPixels::Fixed;
                }
            }
        }
        take(g, p);
        // The canvas as the optimised file leaves it.
        shown.swap(now);
        if (p.disposal == kDisposeBackground)
            for (int y = box.top; y < box.top + box.height; ++y)
                std::fill_n(shown.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(w) + std::size_t(box.left)),
                            box.width, kClear);
        now.swap(next);
    }
    return true;
}

// The order of the global table. An image's codes start as short as its
// highest index allows, so the table is filled in steps of 3, 7, 15 ...
// 255 entries (one left for the transparent index): at each step, while
// they fit, the colours of the image that needs the fewest new ones (the
// larger image first among equals). The colours left follow, the most used
// first.
std::vector<std::uint32_t> paletteOrder(const std::unordered_map<std::uint32_t, std::size_t>& pixels,
                                        const std::vector<std::vector<std::uint32_t>>& imageColors,
                                        const std::vector<std::size_t>& imageSizes)
{
    std::vector<std::uint32_t> order;
    std::unordered_map<std::uint32_t, bool> placed;
    auto byUse = [&](std::uint32_t a, std::uint32_t b) {
        const std::size_t ua = pixels.at(a), ub = pixels.at(b);
        return ua != ub ? ua > ub : a < b;
    };
    std::vector<bool> done(imageColors.size(), false);
    for (std::size_t limit = 3; limit <= 255; limit = limit * 2 + 1) {
        for (;;) {
            std::size_t best = imageColors.size(), bestNew = 0;
            for (std::size_t i = 0; i < imageColors.size(); ++i) {
                if (done[i])
                    continue;
                std::size_t fresh = 0;
                for (std::uint32_t c : imageColors[i])
                    fresh += placed.count(c) ? 0 : 1;
                if (order.size() + fresh > limit)
                    continue;
                if (best == imageColors.size() || fresh < bestNew ||
                    (fresh == bestNew && imageSizes[i] > imageSizes[best])) {
                    best = i;
                    bestNew = fresh;
                }
            }
            if (best == imageColors.size())
                break;
            done[best] = true;
            std::vector<std::uint32_t> fresh;
            for (std::uint32_t c : imageColors[best])
                if (!placed.count(c))
                    fresh.push_back(c);
            std::sort(fresh.begin(), fresh.end(), byUse);
            for (std::uint32_t c : fresh) {
                placed[c] = true;
                order.push_back(c);
            }
        }
    }
    std::vector<std::uint32_t> rest;
    for (const auto& [c, n] : pixels)
        if (!placed.count(c))
            rest.push_back(c);
    std::sort(rest.begin(), rest.end(), byUse);
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

} // namespace

bool WriteOptimizedGIF(std::vector<std::uint8_t>& stream, TAnimationInfo& info)
{
    std::vector<std::uint8_t> plain;
    if (!WriteGIF(plain, info))
        return false;
    auto keepPlain = [&] {
        stream.insert(stream.end(), plain.begin(), plain.end());
        return true;
    };

    // First pass: the colours the images need, and which colours each
    // later image shows (unchanged pixels in long runs will mostly turn
    // transparent, so they are left out).
    std::unordered_map<std::uint32_t, std::size_t> pixels;
    std::vector<std::vector<std::uint32_t>> imageColors;
    std::vector<std::size_t> imageSizes;
    int width = 0, height = 0, frames = 0;
    bool ok = plan(plain, [&](const GifImage& g, Planned& p) {
        width = g.imageWidth();
        height = g.imageHeight();
        ++frames;
        std::vector<std::uint32_t> shows;
        for (std::size_t i = 0; i < p.value.size();) {
            if (p.value[i] == kClear) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            if (p.pixels.kind[i] == DeltaPixels::Unchanged)
                while (j < p.value.size() && p.pixels.kind[j] == DeltaPixels::Unchanged)
                    ++j;
            for (std::size_t k = i; k < j; ++k) {
                ++pixels[p.value[k]];
                if (p.pixels.kind[k] == DeltaPixels::Fixed || j - i < 16)
                    shows.push_back(p.value[k]);
            }
            i = j;
        }
        if (p.frame > 1) {
            std::sort(shows.begin(), shows.end());
            shows.erase(std::unique(shows.begin(), shows.end()), shows.end());
            imageColors.push_back(std::move(shows));
            imageSizes.push_back(p.value.size());
        }
    });
    if (!ok || frames != info.FrameCount)
        return keepPlain();
    const std::vector<std::uint32_t> colors = paletteOrder(pixels, imageColors, imageSizes);
    const bool global = colors.size() <= 256;
    GifPalette globalTable;
    std::unordered_map<std::uint32_t, std::uint8_t> globalIndex;
    if (global)
        for (std::uint32_t c : colors) {
            globalIndex[c] = std::uint8_t(globalTable.count);
            globalTable.entries[std::size_t(globalTable.count++)] = fromXrgb(c);
        }

    // The images first: the global table must also hold the highest
    // transparent index they use.
    std::vector<std::uint8_t> images;
    int globalTop = globalTable.count - 1;
    ok = plan(plain, [&](const GifImage& g, Planned& p) {
        if (!ok)
            return;
        GifPalette table = globalTable;
        std::unordered_map<std::uint32_t, std::uint8_t> local;
        const std::unordered_map<std::uint32_t, std::uint8_t>* index = &globalIndex;
        if (!global) {
            // The image's own colours; unchanged pixels may go transparent
            // when there are too many for one table.
            table = GifPalette();
            for (int pass = 0; pass < 2 && (pass == 0 || table.count > 256); ++pass) {
                table = GifPalette();
                local.clear();
                for (std::size_t i = 0; i < p.value.size(); ++i) {
                    if (p.pixels.kind[i] == DeltaPixels::Transparent)
                        continue;
                    if (pass == 1 && p.pixels.kind[i] == DeltaPixels::Unchanged) {
                        p.pixels.kind[i] = DeltaPixels::Transparent;
                        continue;
                    }
                    if (local.emplace(p.value[i], std::uint8_t(table.count)).second) {
                        if (table.count < 256)
                            table.entries[std::size_t(table.count)] = fromXrgb(p.value[i]);
                        ++table.count;
                    }
                }
            }
            if (table.count > 256) {
                ok = false;
                return;
            }
            index = &local;
        }
        for (std::size_t i = 0; i < p.value.size(); ++i)
            p.pixels.index[i] = p.pixels.kind[i] == DeltaPixels::Transparent ? 0 : index->at(p.value[i]);
        std::optional<DeltaImage> image = compressDelta(p.pixels, table, true);
        if (!image) {
            ok = false;
            return;
        }
        const TGIFFrame& f = g.frame(p.frame);
        if (!f.Comment.empty())
            putComment(images, f.Comment);
        putGraphicControl(images, p.disposal, f.Delay / 10, image->transparentIndex);
        int localBits = 0;
        const GifPalette* own = image->localTable ? &*image->localTable : (global ? nullptr : &table);
        if (own)
            localBits = BitsForColors(std::max({own->count, int(image->maxIndex) + 1, 2}));
        else
            globalTop = std::max(globalTop, int(image->maxIndex));
        putImageDescriptor(images, p.box.left, p.box.top, p.box.width, p.box.height, localBits, f.Interlaced);
        if (own)
            putColorTable(images, *own, localBits);
        images.insert(images.end(), image->data.begin(), image->data.end());
    });
    if (!ok)
        return keepPlain();
    std::vector<std::uint8_t> out;
    const int globalBits = global ? BitsForColors(std::max(globalTop + 1, 2)) : 0;
    putHeader(out, width, height, globalBits);
    if (global)
        putColorTable(out, globalTable, globalBits);
    if (frames > 1)
        putLoop(out, info.LoopCount);
    out.insert(out.end(), images.begin(), images.end());
    putEnd(out);
    if (out.size() >= plain.size())
        return keepPlain();
    stream.insert(stream.end(), out.begin(), out.end());
    return true;
}

bool SaveGIFToFile(const std::string& fileName, TAnimationInfo& info, bool optimizeFrames)
{
    if (!optimizeFrames)
        return SaveGIFToFile(fileName, info);
    std::vector<std::uint8_t> bytes;
    if (!WriteOptimizedGIF(bytes, info))
        return false;
    writeFileAtomically(fileName, bytes);
    return true;
}

} // namespace core::gif
