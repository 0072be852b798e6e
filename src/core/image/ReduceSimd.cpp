#include "core/image/ReduceSimd.h"

#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"

#include <atomic>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define GLINTOR_AVX2_PATH 1
#include <immintrin.h>
#endif

namespace core::detail {

namespace {
std::atomic<bool> avx2Allowed{true};
} // namespace

void allowAvx2(bool allow) { avx2Allowed = allow; }

#ifdef GLINTOR_AVX2_PATH
namespace {

#define GLINTOR_AVX2 __attribute__((target("avx2")))

struct Channels {
    __m256i r, g, b;
};

// Eight B,G,R,X pixels split into channels.
GLINTOR_AVX2 inline Channels channels(const std::uint8_t* p)
{
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i ff = _mm256_set1_epi32(0xFF);
    return {_mm256_and_si256(_mm256_srli_epi32(px, 16), ff), _mm256_and_si256(_mm256_srli_epi32(px, 8), ff),
            _mm256_and_si256(px, ff)};
}


GLINTOR_AVX2 inline __m256i k16(int v) { return _mm256_set1_epi16(short(v)); }

// Two runs of eight 32-bit values as sixteen 16-bit ones, in order.
GLINTOR_AVX2 inline __m256i pack16(__m256i x, __m256i y)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(x, y), 0xD8); // packing interleaves the halves
}

// Sixteen pixels as 16-bit channel values.
GLINTOR_AVX2 inline Channels channels16(const std::uint8_t* p)
{
    const Channels a = channels(p), b = channels(p + 32);
    return {pack16(a.r, b.r), pack16(a.g, b.g), pack16(a.b, b.b)};
}

// The same rule as the tables, in 16-bit lanes. The cube per channel:
// level (v + 25) / 51. Ramp grey k is (510k + 41) / 82, the palette's own
// formula, within half a step of 6.22k; the one nearest to s/3 = (r+g+b)/3
// is within 0.66 steps of 41s/765, so it is k = floor(41s / 765) or the
// next, tried in rising order so that equals keep the lower index. The cube wins ties. A cube entry is never further
// than 3 * 25^2 = 1875, so a grey channel difference is capped at 44
// (44^2 > 1875): such a grey loses either way, and the sums fit 16 bits.
GLINTOR_AVX2 inline __m256i level(__m256i v) { return _mm256_mulhi_epu16(_mm256_add_epi16(v, k16(25)), k16(1286)); }
GLINTOR_AVX2 inline __m256i sq(__m256i v) { return _mm256_mullo_epi16(v, v); }
GLINTOR_AVX2 inline __m256i capped(__m256i a, __m256i b)
{
    const __m256i d = _mm256_min_epi16(_mm256_abs_epi16(_mm256_sub_epi16(a, b)), k16(44));
    return _mm256_mullo_epi16(d, d);
}

GLINTOR_AVX2 __m256i halftone16(const Channels& c)
{
    const __m256i lr = level(c.r), lg = level(c.g), lb = level(c.b);
    const __m256i cubeDist = _mm256_add_epi16(_mm256_add_epi16(sq(_mm256_sub_epi16(c.r, _mm256_mullo_epi16(lr, k16(51)))),
                                                               sq(_mm256_sub_epi16(c.g, _mm256_mullo_epi16(lg, k16(51))))),
                                              sq(_mm256_sub_epi16(c.b, _mm256_mullo_epi16(lb, k16(51)))));
    const __m256i cube =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(lr, k16(36)), _mm256_mullo_epi16(lg, k16(6))), lb);

    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(c.r, c.g), c.b);
    const __m256i first = _mm256_srli_epi16(_mm256_mulhi_epu16(s, k16(7025)), 1);
    // Along the ramp, (v - s/3)^2 orders the greys as the full distance
    // does (it differs by the same r^2+g^2+b^2 - s^2/3 for all), and |3v - s|
    // orders them alike.
    __m256i best = k16(0x7FFF), bestK = k16(1), bestV = k16(0);
    for (int d = 0; d < 2; ++d) {
        const __m256i k = _mm256_max_epi16(_mm256_min_epi16(_mm256_add_epi16(first, k16(d)), k16(40)), k16(1));
        const __m256i v = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(k, k16(510)), k16(41)), k16(3197)), 2);
        const __m256i off = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(v, v), v), s));
        const __m256i closer = _mm256_cmpgt_epi16(best, off);
        best = _mm256_blendv_epi8(best, off, closer);
        bestK = _mm256_blendv_epi8(bestK, k, closer);
        bestV = _mm256_blendv_epi8(bestV, v, closer);
    }
    const __m256i greyDist = _mm256_add_epi16(_mm256_add_epi16(capped(c.r, bestV), capped(c.g, bestV)), capped(c.b, bestV));
    const __m256i greyWins = _mm256_cmpgt_epi16(cubeDist, greyDist);
    return _mm256_blendv_epi8(cube, _mm256_add_epi16(bestK, k16(215)), greyWins);
}

// The 16 colours, in 16-bit lanes: the first cube ({0,128}^3, index bits
// r, g, b; 64 ties and takes 0), silver (8), the second cube ({0,255}^3,
// black 0, else 8 + bits), each cube solved per channel. Sums saturate at
// 65535: the winner is always nearer than grey 128 is, at most 3 * 128^2 =
// 49152, so only losers are cut. A later candidate wins only when strictly
// nearer: silver's index is above the first cube's, and the second cube on
// a tie has the higher index, or black as the first cube has then too.
// a < b, unsigned: min(a, b) is a and they differ.
GLINTOR_AVX2 inline __m256i less(__m256i a, __m256i b)
{
    return _mm256_andnot_si256(_mm256_cmpeq_epi16(a, b), _mm256_cmpeq_epi16(_mm256_min_epu16(a, b), a));
}

GLINTOR_AVX2 __m256i standard16(const Channels& c)
{
    __m256i distLow = _mm256_setzero_si256(), distHigh = distLow, distSilver = distLow;
    __m256i bitsLow = distLow, bitsHigh = distLow;
    const __m256i* ch[3] = {&c.r, &c.g, &c.b};
    for (int i = 0; i < 3; ++i) {
        const __m256i v = *ch[i];
        const __m256i zeroDist = sq(v);
        const __m256i low = _mm256_cmpgt_epi16(v, k16(64));
        const __m256i high = _mm256_cmpgt_epi16(v, k16(127));
        distLow = _mm256_adds_epu16(distLow, _mm256_blendv_epi8(zeroDist, sq(_mm256_sub_epi16(v, k16(128))), low));
        distHigh = _mm256_adds_epu16(distHigh, _mm256_blendv_epi8(zeroDist, sq(_mm256_sub_epi16(k16(255), v)), high));
        distSilver = _mm256_adds_epu16(distSilver, sq(_mm256_sub_epi16(v, k16(192))));
        bitsLow = _mm256_or_si256(bitsLow, _mm256_and_si256(low, k16(1 << i)));
        bitsHigh = _mm256_or_si256(bitsHigh, _mm256_and_si256(high, k16(1 << i)));
    }
    const __m256i indexHigh = _mm256_or_si256(bitsHigh, _mm256_and_si256(_mm256_add_epi16(bitsHigh, k16(7)), k16(8)));
    const __m256i silverNearer = less(distSilver, distLow);
    const __m256i best = _mm256_blendv_epi8(distLow, distSilver, silverNearer);
    const __m256i index = _mm256_blendv_epi8(bitsLow, k16(8), silverNearer);
    return _mm256_blendv_epi8(index, indexHigh, less(distHigh, best));
}

// Two indices per byte, the left pixel in the high nibble: sixteen 16-bit
// indices into eight bytes.
GLINTOR_AVX2 inline __m128i nibbles(__m256i index)
{
    const __m256i pairs =
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(0xFFFF)), 4), _mm256_srli_epi32(index, 16));
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
    return _mm_packus_epi16(words, words);
}

GLINTOR_AVX2 void reduceRows(const PixelRows32& src, Bitmap& dst, int top)
{
    const bool eight = dst.format() == PixelFormat::Bpp8;
    const int n = src.width();
    const int blocks = n / 16 * 16;
    const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(top + y);
        // Flat areas: sixteen pixels of the colour last seen cost a compare.
        std::uint32_t lastColour = ~0u;
        unsigned lastIndex = 0;
        for (int x = 0; x < blocks; x += 16) {
            const std::uint8_t* p = in + 4 * x;
            const __m256i want = _mm256_set1_epi32(int(lastColour));
            const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), mask);
            const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), mask);
            if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi32(a, want), _mm256_cmpeq_epi32(b, want))) == -1) {
                if (eight)
                    std::memset(out + x, int(lastIndex), 16);
                else
                    std::memset(out + x / 2, int(lastIndex << 4 | lastIndex), 8);
                continue;
            }
            if (eight) {
                const __m256i index = halftone16(channels16(p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 _mm_packus_epi16(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1)));
                lastIndex = out[x + 15];
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x / 2), nibbles(standard16(channels16(p))));
                lastIndex = out[x / 2 + 7] & 15u;
            }
            std::memcpy(&lastColour, p + 60, 4);
            lastColour &= 0xFFFFFF;
        }
        for (int x = blocks; x < n; ++x) {
            const std::uint8_t* p = in + 4 * x;
            const Color c = rgb(p[2], p[1], p[0]);
            dst.setIndex(x, top + y, eight ? nearestHalftoneColor(c) : nearestStandardColor(c));
        }
    }
}

// The ramp formula above must be the palette's.
bool rampMatchesPalette()
{
    const auto& pal = halftonePalette();
    for (int k = 1; k <= 40; ++k)
        if (red(pal[std::size_t(215 + k)]) != (510 * k + 41) / 82)
            return false;
    return true;
}

} // namespace

bool reduceAvx2(const PixelRows32& src, Bitmap& dst, int top)
{
    static const bool usable = __builtin_cpu_supports("avx2") && rampMatchesPalette();
    if (!usable || !avx2Allowed ||
        (dst.format() != PixelFormat::Bpp8 && dst.format() != PixelFormat::Bpp4))
        return false;
    reduceRows(src, dst, top);
    return true;
}

#else

bool reduceAvx2(const PixelRows32&, Bitmap&, int) { return false; }

#endif

} // namespace core::detail
