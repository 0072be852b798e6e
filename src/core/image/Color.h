#pragma once
// Colours travel through the program as 0x00BBGGRR values.

#include <cstdint>

namespace core {

using Color = std::uint32_t;

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr std::uint8_t red(Color c) { return std::uint8_t(c); }
constexpr std::uint8_t green(Color c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t blue(Color c) { return std::uint8_t(c >> 16); }

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;

// A 32-bit pixel as stored in memory (bytes B, G, R, X) read as a
// little-endian word: 0xXXRRGGBB.
constexpr Color fromXrgb(std::uint32_t xrgb)
{
    return rgb(std::uint8_t(xrgb >> 16), std::uint8_t(xrgb >> 8), std::uint8_t(xrgb));
}
constexpr std::uint32_t toXrgb(Color c)
{
    return (std::uint32_t(red(c)) << 16) | (std::uint32_t(green(c)) << 8) | blue(c);
}

} // namespace core
