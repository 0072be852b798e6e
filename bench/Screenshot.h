#pragma once
// A screenshot-like 32-bit picture for the benchmarks: a photo wallpaper,
// windows with flat title bars, grey tool bars, text on white, small icons
// and a photo in one window.

#include "core/image/Bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace bench {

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
    photo(0, 0, w, h); // the wallpaper
    const int windows = 6;
    for (int i = 0; i < windows; ++i) {
        const int ww = w / 3 + int(rng() % unsigned(w / 4)), wh = h / 3 + int(rng() % unsigned(h / 4));
        const int x0 = int(rng() % unsigned(w - ww)), y0 = int(rng() % unsigned(h - wh));
        rect(x0, y0, ww, wh, 0xF0F0F0);      // frame
        rect(x0, y0, ww, 24, 0x2B5797 + unsigned(i) * 0x010203); // title bar
        rect(x0 + 2, y0 + 24, ww - 4, 28, 0xD4D0C8); // tool bar
        for (int k = 0; k < 8; ++k)          // icons of a few colours
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    put(x0 + 6 + k * 22 + x, y0 + 30 + y, (x ^ y) & 4 ? 0xC00000u >> (k % 3 * 8) : 0x808080);
        if (i == windows - 1) {
            photo(x0 + 2, y0 + 54, ww - 4, wh - 56); // a picture viewer
            continue;
        }
        rect(x0 + 2, y0 + 54, ww - 4, wh - 56, 0xFFFFFF); // client area
        for (int line = y0 + 60; line + 12 < y0 + wh; line += 16) // text
            for (int x = x0 + 8; x < x0 + ww - 8; ++x)
                for (int y = 0; y < 11; ++y)
                    if (rng() % 5 == 0)
                        put(x, line + y, rng() % 3 ? 0x000000 : 0x7F7F7F); // glyphs with grey smoothing
    }
    return b;
}

// One picture per size for the whole run.
inline const core::Bitmap& screen(int w, int h)
{
    static std::map<std::pair<int, int>, core::Bitmap> cache;
    auto it = cache.find({w, h});
    if (it == cache.end())
        it = cache.emplace(std::pair{w, h}, screenshotLike(w, h)).first;
    return it->second;
}

// Full HD and 4K, timed by the wall clock (the external commands run in
// other processes).
inline void screenSizes(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace bench
