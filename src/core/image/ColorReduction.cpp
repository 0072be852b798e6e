#include "core/image/ColorReduction.h"

#include "core/Error.h"
#include "core/image/Palettes.h"
#include "core/image/ReduceSimd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {
namespace {

// Inside this file pixels travel as 0x00RRGGBB words, the byte order of a
// 32-bit row, so the common 32- and 24-bit sources need no shuffling.
constexpr unsigned chR(std::uint32_t v) { return (v >> 16) & 0xFF; }
constexpr unsigned chG(std::uint32_t v) { return (v >> 8) & 0xFF; }
constexpr unsigned chB(std::uint32_t v) { return v & 0xFF; }

// Candidates are compared by a key (distance << 8 | index): the smallest
// key is the nearest colour, and among equals the lowest index.
//
// The halftone palette is a 6x6x6 cube plus a grey ramp. The cube is a
// product set, so its nearest entry is the nearest level per channel (level
// midpoints fall between integers: no ties). A ramp grey v is at distance
// r^2+g^2+b^2 + (3v^2 - 2v(r+g+b)), so the best ramp grey depends only on
// s = r+g+b. Per channel one 64-bit entry carries both parts: the cube key
// part in the low word, the square (<< 8) in the high word; the three sums
// cannot carry from one word into the other.
struct HalftoneTables {
    std::array<std::uint64_t, 256> r{}, g{}, b{};
    std::array<std::int32_t, 766> grey{}; // (3v^2 - 2vs) << 8 | index of the best ramp grey v

    HalftoneTables()
    {
        const auto& pal = halftonePalette();
        for (int v = 0; v < 256; ++v) {
            const int level = (v + 25) / 51; // 25 -> 0, 26 -> 1: nearest of 0, 51, ..., 255
            const auto err = std::uint64_t((v - 51 * level) * (v - 51 * level));
            const std::uint64_t square = std::uint64_t(v * v) << 8;
            const std::size_t i = std::size_t(v);
            r[i] = (square << 32) | (err << 8) | std::uint64_t(36 * level);
            g[i] = (square << 32) | (err << 8) | std::uint64_t(6 * level);
            b[i] = (square << 32) | (err << 8) | std::uint64_t(level);
        }
        for (int s = 0; s < 766; ++s) {
            std::int32_t best = INT32_MAX;
            unsigned index = 0;
            for (unsigned i = 216; i < 256; ++i) {
                const std::int32_t v = red(pal[i]);
                const std::int32_t term = 3 * v * v - 2 * v * s;
                if (term < best) { // strictly: ties keep the lower index
                    best = term;
                    index = i;
                }
            }
            grey[std::size_t(s)] = best * 256 + std::int32_t(index);
        }
    }

    std::uint8_t nearest(unsigned cr, unsigned cg, unsigned cb) const
    {
        const std::uint64_t sum = r[cr] + g[cg] + b[cb];
        const auto cube = std::uint32_t(sum);
        const auto ramp = std::uint32_t(std::int32_t(sum >> 32) + grey[cr + cg + cb]);
        return std::uint8_t(std::min(cube, ramp));
    }
};

// Built at start-up: a function-local static would cost a guard check on
// every pixel of the inner loops.
const HalftoneTables kHalftone;

// The 16 standard colours are the cube {0,128}^3 (indices 0-7, index = r +
// 2g + 4b bits), silver (8) and the cube {0,255}^3 (black 0, the rest 8 +
// bits). Each cube is solved per channel; in the first a channel at 64 is a
// tie and takes 0, which gives the lowest index. Keys are distance << 4 |
// index; the first cube and silver share a 64-bit entry per channel.
struct StandardTables {
    std::array<std::uint64_t, 256> lowAndSilver[3]{};
    std::array<std::uint32_t, 256> high[3]{};

    StandardTables()
    {
        for (int v = 0; v < 256; ++v) {
            const std::size_t i = std::size_t(v);
            const auto errLow = std::uint64_t(v > 64 ? (v - 128) * (v - 128) : v * v);
            const auto errHigh = std::uint32_t(v >= 128 ? (255 - v) * (255 - v) : v * v);
            const auto errSilver = std::uint64_t((v - 192) * (v - 192));
            for (unsigned ch = 0; ch < 3; ++ch) {
                lowAndSilver[ch][i] = (errSilver << 36) | (errLow << 4) | (std::uint64_t(v > 64) << ch);
                high[ch][i] = (errHigh << 4) | (std::uint32_t(v >= 128) << ch);
            }
        }
    }

    std::uint8_t nearest(unsigned cr, unsigned cg, unsigned cb) const
    {
        const std::uint64_t ls = lowAndSilver[0][cr] + lowAndSilver[1][cg] + lowAndSilver[2][cb];
        const auto low = std::uint32_t(ls & 0xFFFFFFFFu);
        const auto silver = std::uint32_t(ls >> 32) | 8u;
        std::uint32_t high = this->high[0][cr] + this->high[1][cg] + this->high[2][cb];
        high |= ((high & 7u) + 7u) & 8u; // any channel set: index 8 + bits; none: black, 0
        return std::uint8_t(std::min({low, silver, high}) & 15u);
    }
};

const StandardTables kStandard;

constexpr std::uint32_t toWord(Color c) { return toXrgb(c); }

// What a target stores for one colour: an index or a packed pixel value.
std::uint32_t codeFor(PixelFormat target, std::uint32_t v)
{
    switch (target) {
    case PixelFormat::Bpp1:
        return (v & 0xFFFFFF) == 0xFFFFFF ? 1u : 0u;
    case PixelFormat::Bpp4:
        return kStandard.nearest(chR(v), chG(v), chB(v));
    case PixelFormat::Bpp8:
        return kHalftone.nearest(chR(v), chG(v), chB(v));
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

// Unpacks a row of a 15-, 16- or 24-bit source into 0x00RRGGBB words.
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

// The common case in one pass, without row buffers: a 24- or 32-bit
// picture (a capture) into 4 or 8 bits.
template <int SourceBytes, PixelFormat Target, class Source>
void reduceDirect(const Source& src, Bitmap& dst, int top = 0)
{
    const int n = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(top + y);
        std::uint32_t last = ~0u;
        std::uint8_t code = 0;
        auto at = [&](int x) {
            std::uint32_t v;
            if constexpr (SourceBytes == 4) {
                std::memcpy(&v, in + 4 * x, 4);
                v &= 0xFFFFFF;
            } else {
                v = std::uint32_t(in[3 * x]) | (std::uint32_t(in[3 * x + 1]) << 8) | (std::uint32_t(in[3 * x + 2]) << 16);
            }
            if (v != last) {
                last = v;
                code = std::uint8_t(codeFor(Target, v));
            }
            return code;
        };
        // Runs of the last colour go eight pixels at a time.
        auto sameRun = [&](int x) {
#if defined(__SSE2__)
            if constexpr (SourceBytes == 4) {
                const __m128i mask = _mm_set1_epi32(0xFFFFFF), want = _mm_set1_epi32(int(last));
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x + 16));
                const __m128i eq = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(a, mask), want),
                                                 _mm_cmpeq_epi32(_mm_and_si128(b, mask), want));
                return _mm_movemask_epi8(eq) == 0xFFFF;
            }
#endif
            std::uint32_t diff = 0;
            for (int i = 0; i < 8; ++i) {
                std::uint32_t v;
                if constexpr (SourceBytes == 4)
                    std::memcpy(&v, in + 4 * (x + i), 4);
                else
                    v = std::uint32_t(in[3 * (x + i)]) | (std::uint32_t(in[3 * (x + i) + 1]) << 8) |
                        (std::uint32_t(in[3 * (x + i) + 2]) << 16);
                // Masked before the compare: `last` starts as ~0u, which no
                // colour matches (a white run must not take the initial code).
                diff |= (v & 0xFFFFFF) ^ last;
            }
            return diff == 0;
        };
        int x = 0;
        if constexpr (Target == PixelFormat::Bpp8) {
            while (x + 8 <= n) {
                if (sameRun(x)) {
                    std::memset(out + x, code, 8);
                    x += 8;
                } else {
                    for (const int end = x + 8; x < end; ++x)
                        out[x] = at(x);
                }
            }
            for (; x < n; ++x)
                out[x] = at(x);
        } else {
            while (x + 8 <= n) {
                if (sameRun(x)) {
                    std::memset(out + (x >> 1), (code << 4) | code, 4);
                    x += 8;
                } else {
                    for (const int end = x + 8; x < end; x += 2)
                        out[x >> 1] = std::uint8_t((at(x) << 4) | at(x + 1));
                }
            }
            for (; x + 1 < n; x += 2)
                out[x >> 1] = std::uint8_t((at(x) << 4) | at(x + 1));
            if (n & 1)
                out[n >> 1] = std::uint8_t(at(n - 1) << 4);
        }
    }
}

// A 32-bit bitmap's rows, for reading only.
PixelRows32 rowsOf(const Bitmap& b)
{
    return PixelRows32(const_cast<std::uint8_t*>(b.data()), b.stride(), b.width(), b.height());
}

// 32-bit rows with the X byte cleared.
void copyRows32(const PixelRows32& src, Bitmap& dst, int top)
{
    const int n = src.width();
#if defined(__SSE2__)
    // A screen's worth goes straight to memory: read back into the cache
    // first, as plain stores would, it costs half as much again.
    const bool stream = std::size_t(n) * std::size_t(src.height()) * 4 >= (std::size_t(256) << 10);
#endif
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(top + y);
        int x = 0;
#if defined(__SSE2__)
        const __m128i mask = _mm_set1_epi32(0xFFFFFF);
        if (stream) {
            for (; x < n && (reinterpret_cast<std::uintptr_t>(out + 4 * x) & 15) != 0; ++x) {
                std::uint32_t v;
                std::memcpy(&v, in + 4 * x, 4);
                v &= 0xFFFFFF;
                std::memcpy(out + 4 * x, &v, 4);
            }
            for (; x + 4 <= n; x += 4)
                _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                                 _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x)), mask));
        }
        for (; x + 4 <= n; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                             _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x)), mask));
#endif
        for (; x < n; ++x) {
            std::uint32_t v;
            std::memcpy(&v, in + 4 * x, 4);
            v &= 0xFFFFFF;
            std::memcpy(out + 4 * x, &v, 4);
        }
    }
#if defined(__SSE2__)
    if (stream)
        _mm_sfence();
#endif
}

// Monochrome: a bit per pixel, set for exact white, eight pixels a byte.
void monochromeRows32(const PixelRows32& src, Bitmap& dst, int top)
{
    const int n = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(top + y);
        int x = 0;
#if defined(__SSE2__)
        // The compare sets pixel i's mask bit i; rows want it at 7 - i.
        static constexpr std::uint8_t kReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
        const __m128i mask = _mm_set1_epi32(0xFFFFFF);
        for (; x + 8 <= n; x += 8) {
            const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x)), mask);
            const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x + 16)), mask);
            const int low = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, mask)));
            const int high = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, mask)));
            out[x >> 3] = std::uint8_t(kReversed[low] << 4 | kReversed[high]);
        }
#endif
        for (; x < n; x += 8) {
            unsigned byte = 0;
            for (int i = 0; i < 8 && x + i < n; ++i) {
                std::uint32_t v;
                std::memcpy(&v, in + 4 * (x + i), 4);
                byte |= unsigned((v & 0xFFFFFF) == 0xFFFFFF) << (7 - i);
            }
            out[x >> 3] = std::uint8_t(byte);
        }
    }
}

// An indexed picture into 24 or 32 bits in one pass: each entry's pixel
// bytes from a table (an index past the palette reads black). Every byte of
// dst is written, padding included.
template <PixelFormat Source, int Bytes>
void expandIndexed(const Bitmap& src, Bitmap& dst)
{
    std::uint32_t table[256] = {};
    const auto& pal = src.palette();
    for (std::size_t i = 0; i < pal.size() && i < 256; ++i) {
        const std::uint32_t v = toXrgb(pal[i]); // bytes B, G, R, 0
        table[i] = std::endian::native == std::endian::little ? v : __builtin_bswap32(v);
    }
    const int n = src.width();
    const std::size_t used = std::size_t(n) * Bytes;
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(y);
        auto entry = [in](int x) -> unsigned {
            if constexpr (Source == PixelFormat::Bpp8)
                return in[x];
            else if constexpr (Source == PixelFormat::Bpp4)
                return x & 1 ? in[x >> 1] & 0x0Fu : in[x >> 1] >> 4u;
            else
                return (in[x >> 3] >> (7 - (x & 7))) & 1u;
        };
        // Four bytes a pixel; at 24 bits the fourth is the next pixel's
        // first, rewritten, so the last pixel is stored apart.
        const int whole = Bytes == 4 ? n : n - 1;
        for (int x = 0; x < whole; ++x)
            std::memcpy(out + Bytes * x, &table[entry(x)], 4);
        if constexpr (Bytes == 3)
            std::memcpy(out + 3 * (n - 1), &table[entry(n - 1)], 3);
        std::memset(out + used, 0, dst.stride() - used);
    }
}

bool expandIndexed(const Bitmap& src, Bitmap& dst)
{
    const bool four = dst.format() == PixelFormat::Bpp32;
    switch (src.format()) {
    case PixelFormat::Bpp1:
        four ? expandIndexed<PixelFormat::Bpp1, 4>(src, dst) : expandIndexed<PixelFormat::Bpp1, 3>(src, dst);
        return true;
    case PixelFormat::Bpp4:
        four ? expandIndexed<PixelFormat::Bpp4, 4>(src, dst) : expandIndexed<PixelFormat::Bpp4, 3>(src, dst);
        return true;
    case PixelFormat::Bpp8:
        four ? expandIndexed<PixelFormat::Bpp8, 4>(src, dst) : expandIndexed<PixelFormat::Bpp8, 3>(src, dst);
        return true;
    default:
        return false;
    }
}

// Draws every pixel of src into a new bitmap of the target format with its
// fixed table.
Bitmap mapInto(const Bitmap& src, PixelFormat target)
{
    if (!src.empty() && isIndexed(src.format()) && (target == PixelFormat::Bpp24 || target == PixelFormat::Bpp32)) {
        Bitmap dst = Bitmap::unfilled(src.width(), src.height(), target);
        expandIndexed(src, dst);
        return dst;
    }
    if (src.empty())
        return Bitmap(src.width(), src.height(), target);
    Bitmap dst = Bitmap::unfilled(src.width(), src.height(), target);
    if (src.format() == PixelFormat::Bpp32) {
        convertPixels(rowsOf(src), dst); // defines every byte itself
        return dst;
    }
    // Every path below writes every whole byte of a row's pixels; the rest
    // of each row (a last byte shared by pixels, and the padding) starts at
    // zero.
    const std::size_t whole = std::size_t(src.width()) * std::size_t(storageBits(target)) / 8;
    for (int y = 0; y < dst.height(); ++y)
        std::memset(dst.row(y) + whole, 0, dst.stride() - whole);
    if (src.format() == PixelFormat::Bpp24 && (target == PixelFormat::Bpp8 || target == PixelFormat::Bpp4)) {
        if (target == PixelFormat::Bpp8)
            reduceDirect<3, PixelFormat::Bpp8>(src, dst);
        else
            reduceDirect<3, PixelFormat::Bpp4>(src, dst);
        return dst;
    }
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

unsigned nearestStandardColor(Color c) { return kStandard.nearest(red(c), green(c), blue(c)); }
unsigned nearestHalftoneColor(Color c) { return kHalftone.nearest(red(c), green(c), blue(c)); }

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

void convertPixels(const PixelRows32& source, Bitmap& target, int top)
{
    if (source.width() != target.width() || top < 0 || source.height() > target.height() - top)
        throw EInvalidImage("The pixels do not fit the picture");
    if (source.width() == 0 || source.height() == 0)
        return;
    // Every byte of these rows ends up defined, the row padding zero: the
    // partly used last byte and the padding are cleared first, as some
    // paths fill that byte a nibble at a time.
    const std::size_t whole = std::size_t(target.width()) * std::size_t(storageBits(target.format())) / 8;
    for (int y = top; y < top + source.height(); ++y)
        std::memset(target.row(y) + whole, 0, target.stride() - whole);
    switch (target.format()) {
    case PixelFormat::Bpp32:
        copyRows32(source, target, top);
        return;
    case PixelFormat::Bpp1:
        monochromeRows32(source, target, top);
        return;
    case PixelFormat::Bpp8:
        if (!detail::reduceWide(source, target, top))
            reduceDirect<4, PixelFormat::Bpp8>(source, target, top);
        return;
    case PixelFormat::Bpp4:
        if (!detail::reduceWide(source, target, top))
            reduceDirect<4, PixelFormat::Bpp4>(source, target, top);
        return;
    case PixelFormat::None:
        throw EInvalidImage("Unsupported pixel format");
    default:
        break;
    }
    const int n = source.width();
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(n)), codes(static_cast<std::size_t>(n));
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* in = source.row(y);
        for (int x = 0; x < n; ++x) {
            std::uint32_t v;
            std::memcpy(&v, in + 4 * x, 4);
            colors[std::size_t(x)] = v & 0xFFFFFF;
        }
        mapRowTo(target.format(), colors.data(), codes.data(), n);
        writeRow(target.format(), codes.data(), n, target.row(top + y));
    }
}

} // namespace core
