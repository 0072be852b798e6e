/*
 * Converts a bitmap into the pixel format and palette of another bitmap. Direct formats go through
 * convertFormat. An indexed target whose palette equals a fresh bitmap's own palette of that
 * format goes through ReduceColorDepth. Any other palette is matched pixel by pixel to its nearest
 * entry, caching each colour's answer.
 */
#include "core/image/PaletteMapping.h"

#include "core/image/ColorReduction.h"

#include <cstdint>
#include <unordered_map>

namespace core {
namespace {

// Strict < keeps the lowest index on ties, and an empty palette yields 0.
unsigned nearestIn(const std::vector<Color>& palette, Color c)
{
    unsigned best = 0;
    int bestDistance = INT32_MAX;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = int(red(palette[i])) - red(c);
        const int dg = int(green(palette[i])) - green(c);
        const int db = int(blue(palette[i])) - blue(c);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = unsigned(i);
        }
    }
    return best;
}

} // namespace

Bitmap convertLike(const Bitmap& source, const Bitmap& like)
{
    const PixelFormat format = like.format();
    Bitmap out;
    // Any bitmap's own transparent colour is overwritten at the end by that of like.
    if (!isIndexed(format)) {
        out = convertFormat(source, format);
    } else if (like.palette() == Bitmap(1, 1, format).palette()) {
        // The fixed tables, also for a source of the same depth with another.
        const ReduceTarget target = format == PixelFormat::Bpp1   ? ReduceTarget::Monochrome
                                    : format == PixelFormat::Bpp4 ? ReduceTarget::Colors16
                                                                  : ReduceTarget::Colors256;
        out = ReduceColorDepth(target, source);
    } else {
        out = Bitmap(source.width(), source.height(), format);
        out.setPalette(like.palette());
        // Pictures repeat their colours: each is looked up once.
        std::unordered_map<Color, unsigned> found;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                // The top byte is dropped so pixels that differ only there share one cache entry
                // and one lookup.
                const Color c = source.pixel(x, y) & 0xFFFFFF;
                auto it = found.find(c);
                if (it == found.end())
                    it = found.emplace(c, nearestIn(like.palette(), c)).first;
                out.setIndex(x, y, it->second);
            }
    }
    out.setTransparentColor(like.transparentColor());
    return out;
}

} // namespace core
