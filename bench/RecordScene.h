#pragma once
// The changing screen the recording benchmarks record: a photo wallpaper,
// a terminal printing a line every 100 ms (scrolling once full), a window
// dragged across at 72 pixels a second and a progress bar along the bottom,
// both starting again every `seconds`.

#include "Screenshot.h"

#include "core/image/Bitmap.h"
#include "core/image/PixelRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

class RecordScene {
public:
    RecordScene(int width, int height, double seconds)
        : width_(width), height_(height), seconds_(seconds), wallpaper_(screenshotLike(width, height))
    {
    }

    // The screen at time t (seconds) drawn into rows of the screen's size.
    void draw(double t, const core::PixelRows32& out) const
    {
        for (int y = 0; y < height_; ++y)
            std::memcpy(out.row(y), wallpaper_.row(y), std::size_t(width_) * 4);
        terminal(t, out);
        window(t, out);
        const int filled = int(double(width_) * std::fmod(t, seconds_) / seconds_);
        rect(out, 0, height_ - 12, filled, 12, 0x3080F0);
    }

    // Where the screen may change from time t0 to t1: the terminal, the
    // window's old and new places, the progress bar.
    std::vector<core::Rect> changes(double t0, double t1) const
    {
        const core::Rect a = windowAt(t0), b = windowAt(t1);
        const int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
        const core::Rect moved{left, top, std::max(a.left + a.width, b.left + b.width) - left,
                               std::max(a.top + a.height, b.top + b.height) - top};
        return {core::Rect{76, 56, 808, 648}, clip(moved), core::Rect{0, height_ - 12, width_, 12}};
    }

    const core::Bitmap& wallpaper() const { return wallpaper_; }

private:
    core::Rect clip(core::Rect r) const
    {
        const int right = std::min(r.left + r.width, width_), bottom = std::min(r.top + r.height, height_);
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.width = std::max(0, right - r.left);
        r.height = std::max(0, bottom - r.top);
        return r;
    }

    void rect(const core::PixelRows32& out, int x0, int y0, int w, int h, std::uint32_t c) const
    {
        for (int y = std::max(0, y0); y < std::min(height_, y0 + h); ++y) {
            std::uint32_t* row = reinterpret_cast<std::uint32_t*>(out.row(y));
            for (int x = std::max(0, x0); x < std::min(width_, x0 + w); ++x)
                row[x] = c;
        }
    }

    // 100 columns by 40 lines of 8x16 cells.
    void terminal(double t, const core::PixelRows32& out) const
    {
        const int x0 = 80, y0 = 60, cols = 100, rows = 40;
        rect(out, x0 - 4, y0 - 4, cols * 8 + 8, rows * 16 + 8, 0x101010);
        const int printed = int(t * 10) + 1;
        const int first = std::max(0, printed - rows);
        for (int line = first; line < printed; ++line) {
            const int length = 20 + int((unsigned(line) * 2654435761u) >> 27) * 2;
            for (int col = 0; col < std::min(length, cols); ++col) {
                const unsigned glyph = (unsigned(line) * 131u + unsigned(col) * 17u) * 2654435761u;
                if ((glyph >> 8) % 6 == 0)
                    continue; // a space
                for (int gy = 3; gy < 13; ++gy)
                    for (int gx = 1; gx < 7; ++gx)
                        if ((glyph >> ((gy * 7 + gx) % 29)) & 1) {
                            std::uint32_t* row =
                                reinterpret_cast<std::uint32_t*>(out.row(y0 + (line - first) * 16 + gy));
                            row[x0 + col * 8 + gx] = line % 7 == 0 ? 0x60E060 : 0xD0D0D0;
                        }
            }
        }
    }

    // Across again every `seconds`.
    core::Rect windowAt(double t) const
    {
        t = std::fmod(t, seconds_);
        return core::Rect{980 + int(t * 60), 200 + int(t * 40), 420, 300};
    }

    void window(double t, const core::PixelRows32& out) const
    {
        const core::Rect w = windowAt(t);
        rect(out, w.left, w.top, 420, 24, 0x2B5797);
        rect(out, w.left, w.top + 24, 420, 276, 0xF0F0F0);
        for (int k = 0; k < 8; ++k)
            rect(out, w.left + 20 + k * 48, w.top + 60 + (k % 3) * 60, 32, 32, 0x203040u * unsigned(k + 1));
    }

    int width_, height_;
    double seconds_;
    core::Bitmap wallpaper_;
};

} // namespace bench
