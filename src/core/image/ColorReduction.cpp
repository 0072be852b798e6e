#include "core/image/ColorReduction.h"

#include "core/Error.h"
#include "core/image/Palettes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace core {
namespace {

// Inside this file pixels travel as 0x00RRGGBB words, the byte order of a
// 32-bit row, so the common 32- and 24-bit sources need no shuffling.
constexpr unsigned chR(std::uint32_t v) { return (v >> 16) & 0xFF; }
constexpr unsigned chG(std::uint32_t v) { return (v >> 8) & 0xFF; }
constexpr unsigned chB(std::uint32_t v) { return v & 0xFF; }

// The halftone palette is a 6x6x6 cube plus a grey ramp. The cube is a
// product set, so its nearest entry is the nearest level per channel (level
// midpoints fall between integers: no ties). A ramp grey v is at distance
// r^2+g^2+b^2 + (3v^2 - 2v(r+g+b)), so the best ramp grey depends only on
// r+g+b. The cube wins ties: its indices are lower.
struct HalftoneTables {
    std::array<std::uint8_t, 256> cubeR{}, cubeG{}, cubeB{}; // index contribution per channel
    std::array<std::int32_t, 256> cubeErr{};                 // squared distance to the nearest level
    std::array<std::int32_t, 256> square{};
    std::array<std::int32_t, 766> greyTerm{};  // 3v^2 - 2vs of the best ramp grey for the sum s
    std::array<std::uint8_t, 766> greyIndex{}; // its palette index

    HalftoneTables()
    {
        const auto& pal = halftonePalette();
        for (int v = 0; v < 256; ++v) {
            const int level = (v + 25) / 51; // 25 -> 0, 26 -> 1: nearest of 0, 51, ..., 255
            cubeR[std::size_t(v)] = std::uint8_t(36 * level);
            cubeG[std::size_t(v)] = std::uint8_t(6 * level);
            cubeB[std::size_t(v)] = std::uint8_t(level);
            cubeErr[std::size_t(v)] = (v - 51 * level) * (v - 51 * level);
            square[std::size_t(v)] = v * v;
        }
        for (int s = 0; s < 766; ++s) {
            std::int32_t best = INT32_MAX;
            for (unsigned i = 216; i < 256; ++i) {
                const std::int32_t g = red(pal[i]);
                const std::int32_t term = 3 * g * g - 2 * g * s;
                if (term < best) { // strictly: ties keep the lower index
                    best = term;
                    greyIndex[std::size_t(s)] = std::uint8_t(i);
                }
            }
            greyTerm[std::size_t(s)] = best;
        }
    }

    std::uint8_t nearest(std::uint32_t v) const
    {
        const unsigned r = chR(v), g = chG(v), b = chB(v);
        const std::int32_t cube = cubeErr[r] + cubeErr[g] + cubeErr[b];
        const unsigned s = r + g + b;
        const std::int32_t grey = square[r] + square[g] + square[b] + greyTerm[s];
        return grey < cube ? greyIndex[s] : std::uint8_t(cubeR[r] + cubeG[g] + cubeB[b]);
    }
};

const HalftoneTables& halftoneTables()
{
    static const HalftoneTables t;
    return t;
}

// The 16 standard colours are the cube {0,128}^3 (indices 0-7, index = r +
// 2g + 4b bits), the cube {0,255}^3 (black 0, the rest 8 + bits) and silver
// (8). Each cube is solved per channel; within the first cube a channel at
// 64 is a tie and takes 0, which gives the lowest index. The three
// candidates are then compared with ties to the lowest index.
struct StandardTables {
    std::array<std::uint8_t, 256> bitA{}, bitB{};
    std::array<std::int32_t, 256> errA{}, errB{}, errSilver{};

    StandardTables()
    {
        for (int v = 0; v < 256; ++v) {
            const std::size_t i = std::size_t(v);
            bitA[i] = v > 64;
            errA[i] = v > 64 ? (v - 128) * (v - 128) : v * v;
            bitB[i] = v >= 128;
            errB[i] = v >= 128 ? (255 - v) * (255 - v) : v * v;
            errSilver[i] = (v - 192) * (v - 192);
        }
    }

    std::uint8_t nearest(std::uint32_t v) const
    {
        const unsigned r = chR(v), g = chG(v), b = chB(v);
        unsigned index = bitA[r] | (bitA[g] << 1) | (bitA[b] << 2);
        std::int32_t dist = errA[r] + errA[g] + errA[b];
        const std::int32_t silver = errSilver[r] + errSilver[g] + errSilver[b];
        if (silver < dist) {
            dist = silver;
            index = 8;
        }
        const unsigned bits = bitB[r] | (bitB[g] << 1) | (bitB[b] << 2);
        const unsigned indexB = bits ? 8 + bits : 0;
        const std::int32_t distB = errB[r] + errB[g] + errB[b];
        if (distB < dist || (distB == dist && indexB < index))
            index = indexB;
        return std::uint8_t(index);
    }
};

const StandardTables& standardTables()
{
    static const StandardTables t;
    return t;
}

constexpr std::uint32_t toWord(Color c) { return toXrgb(c); }

// What a target stores for one colour: an index or a packed pixel value.
std::uint32_t codeFor(PixelFormat target, std::uint32_t v)
{
    switch (target) {
    case PixelFormat::Bpp1:
        return (v & 0xFFFFFF) == 0xFFFFFF ? 1u : 0u;
    case PixelFormat::Bpp4:
        return standardTables().nearest(v);
    case PixelFormat::Bpp8:
        return halftoneTables().nearest(v);
    case PixelFormat::Bpp15:
        return ((chR(v) >> 3) << 10) | ((chG(v) >> 3) << 5) | (chB(v) >> 3);
    case PixelFormat::Bpp16:
        return ((chR(v) >> 3) << 11) | ((chG(v) >> 2) << 5) | (chB(v) >> 3);
    default:
        return v & 0xFFFFFF;
    }
}

// Maps a row of colours to codes. Screens are mostly runs of one colour, so
// the previous pixel's answer is kept.
template <PixelFormat Target>
void mapRow(const std::uint32_t* in, std::uint32_t* out, int n)
{
    std::uint32_t last = ~0u, lastCode = 0;
    for (int x = 0; x < n; ++x) {
        const std::uint32_t v = in[x];
        if (v != last) {
            last = v;
            lastCode = codeFor(Target, v);
        }
        out[x] = lastCode;
    }
}

void mapRowTo(PixelFormat target, const std::uint32_t* in, std::uint32_t* out, int n)
{
    switch (target) {
    case PixelFormat::Bpp1: return mapRow<PixelFormat::Bpp1>(in, out, n);
    case PixelFormat::Bpp4: return mapRow<PixelFormat::Bpp4>(in, out, n);
    case PixelFormat::Bpp8: return mapRow<PixelFormat::Bpp8>(in, out, n);
    case PixelFormat::Bpp15: return mapRow<PixelFormat::Bpp15>(in, out, n);
    case PixelFormat::Bpp16: return mapRow<PixelFormat::Bpp16>(in, out, n);
    default: std::memcpy(out, in, std::size_t(n) * 4); return;
    }
}

// Unpacks a row of a direct-colour source into 0x00RRGGBB words.
void readDirectRow(const Bitmap& src, int y, std::uint32_t* out)
{
    const std::uint8_t* r = src.row(y);
    const int n = src.width();
    switch (src.format()) {
    case PixelFormat::Bpp15:
        for (int x = 0; x < n; ++x) {
            const unsigned v = unsigned(r[2 * x]) | (unsigned(r[2 * x + 1]) << 8);
            const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
            out[x] = (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8) | ((b5 << 3) | (b5 >> 2));
        }
        break;
    case PixelFormat::Bpp16:
        for (int x = 0; x < n; ++x) {
            const unsigned v = unsigned(r[2 * x]) | (unsigned(r[2 * x + 1]) << 8);
            const unsigned r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
            out[x] = (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | ((b5 << 3) | (b5 >> 2));
        }
        break;
    case PixelFormat::Bpp24:
        for (int x = 0; x < n; ++x)
            out[x] = (std::uint32_t(r[3 * x + 2]) << 16) | (std::uint32_t(r[3 * x + 1]) << 8) | r[3 * x];
        break;
    case PixelFormat::Bpp32:
        for (int x = 0; x < n; ++x) {
            std::uint32_t v;
            std::memcpy(&v, r + 4 * x, 4);
            out[x] = v & 0xFFFFFF;
        }
        break;
    default:
        break;
    }
}

// Turns a row of an indexed source into codes through a per-entry table.
void readIndexedRow(const Bitmap& src, int y, const std::array<std::uint32_t, 256>& codes, std::uint32_t* out)
{
    const std::uint8_t* r = src.row(y);
    const int n = src.width();
    switch (src.format()) {
    case PixelFormat::Bpp1:
        for (int x = 0; x < n; ++x)
            out[x] = codes[(r[x >> 3] >> (7 - (x & 7))) & 1u];
        break;
    case PixelFormat::Bpp4:
        for (int x = 0; x < n; ++x)
            out[x] = codes[(x & 1) ? (r[x >> 1] & 0x0Fu) : (r[x >> 1] >> 4)];
        break;
    default:
        for (int x = 0; x < n; ++x)
            out[x] = codes[r[x]];
        break;
    }
}

// Packs a row of codes into a target row (padding stays zero).
void writeRow(PixelFormat target, const std::uint32_t* codes, int n, std::uint8_t* r)
{
    switch (target) {
    case PixelFormat::Bpp1:
        for (int x = 0; x < n; x += 8) {
            unsigned byte = 0;
            const int end = std::min(n - x, 8);
            for (int i = 0; i < end; ++i)
                byte |= codes[x + i] << (7 - i);
            r[x >> 3] = std::uint8_t(byte);
        }
        break;
    case PixelFormat::Bpp4:
        for (int x = 0; x + 1 < n; x += 2)
            r[x >> 1] = std::uint8_t((codes[x] << 4) | codes[x + 1]);
        if (n & 1)
            r[n >> 1] = std::uint8_t(codes[n - 1] << 4);
        break;
    case PixelFormat::Bpp8:
        for (int x = 0; x < n; ++x)
            r[x] = std::uint8_t(codes[x]);
        break;
    case PixelFormat::Bpp15:
    case PixelFormat::Bpp16:
        for (int x = 0; x < n; ++x) {
            r[2 * x] = std::uint8_t(codes[x]);
            r[2 * x + 1] = std::uint8_t(codes[x] >> 8);
        }
        break;
    case PixelFormat::Bpp24:
        for (int x = 0; x < n; ++x) {
            r[3 * x] = std::uint8_t(codes[x]);
            r[3 * x + 1] = std::uint8_t(codes[x] >> 8);
            r[3 * x + 2] = std::uint8_t(codes[x] >> 16);
        }
        break;
    case PixelFormat::Bpp32:
        std::memcpy(r, codes, std::size_t(n) * 4); // X stays 0: codes carry no top byte
        break;
    case PixelFormat::None:
        break;
    }
}

// Draws every pixel of src into a new bitmap of the target format with its
// fixed table.
Bitmap mapInto(const Bitmap& src, PixelFormat target)
{
    Bitmap dst(src.width(), src.height(), target);
    if (src.empty())
        return dst;
    const int n = src.width();
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(n)), codes(static_cast<std::size_t>(n));
    if (isIndexed(src.format())) {
        // An index past the palette reads black, as Bitmap::pixel has it.
        std::array<std::uint32_t, 256> table{};
        const auto& pal = src.palette();
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = codeFor(target, toWord(i < pal.size() ? pal[i] : kBlack));
        for (int y = 0; y < src.height(); ++y) {
            readIndexedRow(src, y, table, codes.data());
            writeRow(target, codes.data(), n, dst.row(y));
        }
    } else {
        for (int y = 0; y < src.height(); ++y) {
            readDirectRow(src, y, colors.data());
            mapRowTo(target, colors.data(), codes.data(), n);
            writeRow(target, codes.data(), n, dst.row(y));
        }
    }
    return dst;
}

PixelFormat formatOf(ReduceTarget target)
{
    switch (target) {
    case ReduceTarget::Monochrome: return PixelFormat::Bpp1;
    case ReduceTarget::Colors16: return PixelFormat::Bpp4;
    case ReduceTarget::Colors256: return PixelFormat::Bpp8;
    case ReduceTarget::AsIs: break;
    }
    return PixelFormat::None;
}

} // namespace

unsigned nearestStandardColor(Color c) { return standardTables().nearest(toWord(c)); }
unsigned nearestHalftoneColor(Color c) { return halftoneTables().nearest(toWord(c)); }

Bitmap ReduceColorDepth(ReduceTarget target, const Bitmap& source)
{
    if (target == ReduceTarget::AsIs)
        return source.copy();
    return mapInto(source, formatOf(target));
}

Bitmap convertFormat(const Bitmap& source, PixelFormat format)
{
    if (format == PixelFormat::None)
        throw EInvalidImage("Unsupported pixel format");
    if (format == source.format()) {
        Bitmap b = source.copy();
        b.setTransparentColor(std::nullopt);
        return b;
    }
    return mapInto(source, format);
}

} // namespace core
