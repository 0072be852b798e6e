/*
 * Builds each fixed table once as a function-local static, so every caller shares the same array;
 * the monochrome palette is a new vector per call.
 */
#include "core/image/Palettes.h"

namespace core {

const std::array<Color, 16>& standardColors()
{
    static const std::array<Color, 16> colors = {
        rgb(0x00, 0x00, 0x00), rgb(0x80, 0x00, 0x00), rgb(0x00, 0x80, 0x00), rgb(0x80, 0x80, 0x00),
        rgb(0x00, 0x00, 0x80), rgb(0x80, 0x00, 0x80), rgb(0x00, 0x80, 0x80), rgb(0x80, 0x80, 0x80),
        rgb(0xC0, 0xC0, 0xC0), rgb(0xFF, 0x00, 0x00), rgb(0x00, 0xFF, 0x00), rgb(0xFF, 0xFF, 0x00),
        rgb(0x00, 0x00, 0xFF), rgb(0xFF, 0x00, 0xFF), rgb(0x00, 0xFF, 0xFF), rgb(0xFF, 0xFF, 0xFF),
    };
    return colors;
}

const std::array<Color, 256>& halftonePalette()
{
    static const std::array<Color, 256> palette = [] {
        std::array<Color, 256> p{};
        // Fills indices 0..215; for example r=1, g=2, b=3 lands at 51 as rgb(51, 102, 153).
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p[36 * r + 6 * g + b] = rgb(std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51));
        // k * 255 / 41 rounded never lands on a multiple of 51 for k = 1..40.
        for (int k = 1; k <= 40; ++k) {
            // Rounded k*255/41, filling indices 216..255; k=1 gives 551/82 = 6, k=40 gives 249.
            const auto v = std::uint8_t((k * 255 * 2 + 41) / 82);
            p[215 + k] = rgb(v, v, v);
        }
        return p;
    }();
    return palette;
}

std::vector<Color> monochromePalette() { return {kBlack, kWhite}; }

} // namespace core
