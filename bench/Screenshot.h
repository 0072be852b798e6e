#pragma once
// The pictures the benchmarks work on.

#include "core/image/Bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace bench {

// A screenshot-like 32-bit picture: a photo wallpaper, a large editor
// window with lines of coloured, smoothed text, and a picture viewer window
// showing a photo, both with flat title bars, tool bars, icons and a scroll
// bar.
inline core::Bitmap screenshotLike(int w, int h)
{
    core::Bitmap b(w, h, core::PixelFormat::Bpp32);
    std::mt19937 rng(42);
    auto put = [&](int x, int y, std::uint32_t xrgb) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            std::memcpy(b.row(y) + 4 * x, &xrgb, 4);
    };
    auto photo = [&](int x0, int y0, int pw, int ph) {
        for (int y = y0; y < y0 + ph; ++y)
            for (int x = x0; x < x0 + pw; ++x) {
                const unsigned n = rng() % 12;
                const unsigned r = (x * 3 + y) / 9 % 200 + n, g = (y * 2 + 40) % 220 + n, bl = (x + y * 5) / 13 % 180 + n;
                put(x, y, (r << 16) | (g << 8) | bl);
            }
    };
    auto rect = [&](int x0, int y0, int rw, int rh, std::uint32_t c) {
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x)
                put(x, y, c);
    };
    // Frame, title bar, tool bar with icons, scroll bar; returns the client area.
    auto window = [&](int x0, int y0, int ww, int wh, std::uint32_t title) {
        rect(x0, y0, ww, wh, 0xF0F0F0);
        rect(x0, y0, ww, 24, title);
        rect(x0 + 2, y0 + 24, ww - 4, 28, 0xD4D0C8);
        for (int k = 0; k < 12; ++k)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    put(x0 + 6 + k * 24 + x, y0 + 30 + y, (x ^ y) & 4 ? 0xC00000u >> (k % 3 * 8) : 0x808080);
        rect(x0 + ww - 18, y0 + 54, 16, wh - 56, 0xE8E8E8);
        rect(x0 + ww - 16, y0 + 80, 12, wh / 5, 0xC1C1C1);
    };
    photo(0, 0, w, h); // the wallpaper

    // The editor: words of 7-pixel glyphs in a few token colours on white,
    // with grey smoothing at glyph edges, ragged lines and blank lines.
    const int ex = w / 40, ey = h / 30, ew = w * 7 / 10, eh = h * 9 / 10;
    window(ex, ey, ew, eh, 0x2B5797);
    rect(ex + 2, ey + 54, ew - 22, eh - 56, 0xFFFFFF);
    const std::uint32_t ink[] = {0x000000, 0x000000, 0x0000FF, 0x008000, 0xA31515};
    for (int line = ey + 60; line + 16 < ey + eh; line += 16) {
        if (rng() % 5 == 0)
            continue;
        int x = ex + 10 + int(rng() % 5) * 28;
        const int end = ex + 10 + int(rng() % unsigned(ew - 40));
        while (x < end) {
            const std::uint32_t colour = ink[rng() % 5];
            for (int c = int(2 + rng() % 8); c > 0 && x < end; --c, x += 7)
                for (int y = 2; y < 13; ++y)
                    for (int i = 0; i < 6; ++i)
                        if (rng() % 3 == 0)
                            put(x + i, line + y, rng() % 4 ? colour : 0x9A9A9A);
            x += 7; // a space
        }
    }
    // The picture viewer, in front on the right.
    const int vx = w / 2, vy = h / 5, vw = w * 9 / 20, vh = h * 3 / 5;
    window(vx, vy, vw, vh, 0x3C6EB4);
    photo(vx + 2, vy + 54, vw - 22, vh - 56);
    return b;
}

// A photo-like 32-bit picture: smooth gradients under fine noise, so that
// hardly two neighbours share a colour.
inline core::Bitmap photoLike(int w, int h)
{
    core::Bitmap b(w, h, core::PixelFormat::Bpp32);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned n = rng() % 24;
            const unsigned r = (x * 255 / w + n) & 255, g = (y * 255 / h + n / 2) & 255,
                           bl = ((x + y) * 128 / (w + h) + 60 + n) & 255;
            const std::uint32_t xrgb = (r << 16) | (g << 8) | bl;
            std::memcpy(b.row(y) + 4 * x, &xrgb, 4);
        }
    return b;
}

// One picture of each kind and size for the whole run.
template <core::Bitmap (*Make)(int, int)>
inline const core::Bitmap& cached(int w, int h)
{
    static std::map<std::pair<int, int>, core::Bitmap> cache;
    auto it = cache.find({w, h});
    if (it == cache.end())
        it = cache.emplace(std::pair{w, h}, Make(w, h)).first;
    return it->second;
}
inline const core::Bitmap& screen(int w, int h) { return cached<screenshotLike>(w, h); }
inline const core::Bitmap& photo(int w, int h) { return cached<photoLike>(w, h); }

// Full HD and 4K, timed by the wall clock (the external commands run in
// other processes).
inline void screenSizes(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace bench
