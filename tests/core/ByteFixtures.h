#pragma once
// Little helpers to write small Windows image files in tests.

#include "core/formats/Bmp.h"
#include "core/formats/ByteIO.h"
#include "core/image/Bitmap.h"
#include "core/image/Color.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

using core::putLe16;
using core::putLe32;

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
        putLe32(b, headerSize);
        if (headerSize == 12) {
            putLe16(b, unsigned(width));
            putLe16(b, unsigned(height));
            putLe16(b, planes);
            putLe16(b, bits);
        } else {
            putLe32(b, std::uint32_t(width));
            putLe32(b, std::uint32_t(height));
            putLe16(b, planes);
            putLe16(b, bits);
            putLe32(b, compression);
            putLe32(b, std::uint32_t(pixels.size()));
            putLe32(b, 0);
            putLe32(b, 0);
            putLe32(b, colorsUsed);
            putLe32(b, 0);
            b.resize(headerSize, 0);
        }
        for (std::uint32_t m : masks)
            putLe32(b, m);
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
        putLe32(b, std::uint32_t(14 + dib.size()));
        putLe32(b, 0);
        putLe32(b, offBits ? *offBits : std::uint32_t(14 + dib.size() - pixels.size()));
        append(b, dib);
        return b;
    }
};

// An image of an icon or cursor file: the bitmap's DIB with the height
// doubled, then the AND mask (1 = transparent; empty for none).
inline Bytes iconImage(const core::Bitmap& color, const core::Bitmap& mask)
{
    const Bytes file = core::encodeBmp(color);
    Bytes dib(file.begin() + 14, file.end());
    const std::uint32_t doubled = std::uint32_t(2 * color.height());
    std::memcpy(&dib[8], &doubled, 4);
    const std::size_t stride = std::size_t((color.width() + 31) / 32) * 4;
    for (int y = color.height() - 1; y >= 0; --y)
        for (std::size_t i = 0; i < stride; ++i)
            dib.push_back(mask.empty() ? 0 : mask.row(y)[i]);
    return dib;
}

struct IconEntry {
    Bytes data;
    unsigned width = 32;
    unsigned height = 32;
    unsigned hotX = 0;
    unsigned hotY = 0;
};

// An .ico (type 1) or .cur (type 2) file.
inline Bytes iconFile(unsigned type, const std::vector<IconEntry>& entries)
{
    Bytes b;
    putLe16(b, 0);
    putLe16(b, type);
    putLe16(b, unsigned(entries.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const IconEntry& e : entries) {
        b.push_back(std::uint8_t(e.width));
        b.push_back(std::uint8_t(e.height));
        putLe16(b, 0);
        putLe16(b, type == 2 ? e.hotX : 1);
        putLe16(b, type == 2 ? e.hotY : 32);
        putLe32(b, std::uint32_t(e.data.size()));
        putLe32(b, offset);
        offset += std::uint32_t(e.data.size());
    }
    for (const IconEntry& e : entries)
        append(b, e.data);
    return b;
}

} // namespace fixtures
