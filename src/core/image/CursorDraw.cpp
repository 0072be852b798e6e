/*
 * Draws a cursor picture, scaled to a given size, onto a bitmap. stampCursor scales the hot spot
 * and shifts the position by it, then calls drawCursor. drawCursor clips to the target and samples
 * the cursor nearest-neighbour. Each pixel is either blended by its alpha or built from the AND
 * mask and XOR colour, and on an indexed target it becomes the nearest palette entry.
 */
#include "core/image/CursorDraw.h"

#include <algorithm>
#include <cstdint>

namespace core {
namespace {

// Smallest squared RGB distance, ties to the lowest index.
unsigned nearestIndex(const std::vector<Color>& palette, Color c)
{
    unsigned best = 0;
    // -1 means no candidate yet. Strict < keeps the lowest index among equal distances, an exact
    // match ends the search, and an empty palette yields 0.
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = long(red(c)) - red(palette[i]), dg = long(green(c)) - green(palette[i]),
                   db = long(blue(c)) - blue(palette[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = unsigned(i);
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

std::uint8_t blend(std::uint8_t over, std::uint8_t under, unsigned alpha)
{
    // Rounds to nearest: over 255, under 0, alpha 128 gives (32640 + 127) / 255 = 128.
    return std::uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}

} // namespace

void drawCursor(Bitmap& target, const CursorImage& cursor, int x, int y, int width, int height)
{
    const Bitmap& color = cursor.color;
    if (color.empty() || target.empty() || width <= 0 || height <= 0)
        return;
    const bool alpha = cursor.hasAlpha && color.format() == PixelFormat::Bpp32;
    // A mask of another size is ignored, so every pixel acts as AND bit 0.
    const bool masked = !alpha && cursor.mask.width() == color.width() && cursor.mask.height() == color.height();
    // Only the part inside the target is visited.
    const long long x0 = std::max<long long>(0, -(long long)x), y0 = std::max<long long>(0, -(long long)y);
    const long long x1 = std::min<long long>(width, (long long)target.width() - x);
    const long long y1 = std::min<long long>(height, (long long)target.height() - y);
    for (long long dy = y0; dy < y1; ++dy) {
        // Nearest-neighbour rows: at twice the height, dy 0 and 1 both read source row 0.
        const int sy = int(dy * color.height() / height);
        const int ty = int(y + dy);
        for (long long dx = x0; dx < x1; ++dx) {
            const int sx = int(dx * color.width() / width);
            const int tx = int(x + dx);
            const Color src = color.pixel(sx, sy);
            const Color under = target.pixel(tx, ty);
            Color out;
            if (alpha) {
                const unsigned a = color.row(sy)[4 * sx + 3];
                out = rgb(blend(red(src), red(under), a), blend(green(src), green(under), a),
                          blend(blue(src), blue(under), a));
            } else {
                const bool keep = masked && cursor.mask.index(sx, sy) != 0;
                // AND bit set gives the screen XOR the colour; clear gives the colour over black,
                // which is the colour itself.
                out = ((keep ? under : kBlack) ^ src) & 0xFFFFFF;
            }
            if (isIndexed(target.format()))
                target.setIndex(tx, ty, nearestIndex(target.palette(), out));
            else
                target.setPixel(tx, ty, out);
        }
    }
}

void stampCursor(Bitmap& target, const CursorImage& cursor, int x, int y, int width, int height)
{
    const int w = cursor.color.width(), h = cursor.color.height();
    if (w <= 0 || h <= 0)
        return;
    // The hot spot is scaled in 64 bits: hotX 8 on a 32-wide cursor drawn 64 wide becomes 16.
    const int hotX = int(std::int64_t(cursor.hotX) * width / w);
    const int hotY = int(std::int64_t(cursor.hotY) * height / h);
    drawCursor(target, cursor, x - hotX, y - hotY, width, height);
}

} // namespace core
