#pragma once
// Little helpers to write small Windows image files in tests.

#include "core/image/Color.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

inline void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// An info header with its colour table (or masks) and pixel bytes: a DIB.
struct Dib {
    std::uint32_t headerSize = 40; // 12 writes a core header
    std::int32_t width = 2;
    std::int32_t height = 2;
    unsigned planes = 1;
    unsigned bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks; // written after a 40-byte header
    std::vector<core::Color> palette;
    Bytes pixels;

    Bytes bytes() const
    {
        Bytes b;
        put32(b, headerSize);
        if (headerSize == 12) {
            put16(b, unsigned(width));
            put16(b, unsigned(height));
            put16(b, planes);
            put16(b, bits);
        } else {
            put32(b, std::uint32_t(width));
            put32(b, std::uint32_t(height));
            put16(b, planes);
            put16(b, bits);
            put32(b, compression);
            put32(b, std::uint32_t(pixels.size()));
            put32(b, 0);
            put32(b, 0);
            put32(b, colorsUsed);
            put32(b, 0);
            b.resize(headerSize, 0);
        }
        for (std::uint32_t m : masks)
            put32(b, m);
        for (core::Color c : palette) {
            b.push_back(core::blue(c));
            b.push_back(core::green(c));
            b.push_back(core::red(c));
            if (headerSize != 12)
                b.push_back(0);
        }
        append(b, pixels);
        return b;
    }

    // The same with a "BM" file header in front.
    Bytes file(std::optional<std::uint32_t> offBits = std::nullopt) const
    {
        const Bytes dib = bytes();
        Bytes b{'B', 'M'};
        put32(b, std::uint32_t(14 + dib.size()));
        put32(b, 0);
        put32(b, offBits ? *offBits : std::uint32_t(14 + dib.size() - pixels.size()));
        append(b, dib);
        return b;
    }
};

} // namespace fixtures
