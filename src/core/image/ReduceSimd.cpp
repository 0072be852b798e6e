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

GLINTOR_AVX2 inline __m256i k16(int v) { return _mm256_set1_epi16(short(v)); }

// Sixteen B,G,R,X pixels as 16-bit channel values, in the order
// 0, 8, 1, 9, 2, 10, 3, 11 | 4, 12, 5, 13, 6, 14, 7, 15 (pixel pairs that
// two blends make; inOrder() is the way back).
GLINTOR_AVX2 inline Channels channels16(const std::uint8_t* p)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i low = _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA);  // G,B of each pixel
    const __m256i high = _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA); // X,R
    const __m256i ff = k16(0xFF);
    return {_mm256_and_si256(high, ff), _mm256_srli_epi16(low, 8), _mm256_and_si256(low, ff)};
}

// Sixteen 16-bit values (below 256) in the order of channels16() as
// sixteen bytes in pixel order.
GLINTOR_AVX2 inline __m128i inOrder(__m256i v)
{
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
}

// The same rule as the tables, in 16-bit lanes. The cube per channel:
// level (v + 25) / 51. Ramp grey k is (510k + 41) / 82, the palette's own
// formula, within half a step of 6.22k; the one nearest to s/3 = (r+g+b)/3
// is within 0.66 steps of 41s/765, so it is k0 = floor(41s / 765) or k0 + 1
// (both kept within 1..40). Along the ramp, (v - s/3)^2 orders the greys as
// the full distance does (it differs by the same r^2+g^2+b^2 - s^2/3 for
// all), so k0 + 1 is nearer exactly when s is past the midpoint of their
// greys, 2s > 3(v0 + v1); equals keep the lower index. The cube wins ties.
// A cube entry is never further than 3 * 25^2 = 1875, so a grey channel
// difference is capped at 44 (44^2 > 1875): such a grey loses either way,
// and the sums fit 16 bits.
GLINTOR_AVX2 inline __m256i level(__m256i v) { return _mm256_mulhi_epu16(_mm256_add_epi16(v, k16(25)), k16(1286)); }
GLINTOR_AVX2 inline __m256i sq(__m256i v) { return _mm256_mullo_epi16(v, v); }
GLINTOR_AVX2 inline __m256i capped(__m256i a, __m256i b)
{
    const __m256i d = _mm256_min_epi16(_mm256_abs_epi16(_mm256_sub_epi16(a, b)), k16(44));
    return _mm256_mullo_epi16(d, d);
}
GLINTOR_AVX2 inline __m256i rampGrey(__m256i k)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(k, k16(510)), k16(41)), k16(3197)), 2);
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
    const __m256i k0 = _mm256_max_epi16(_mm256_min_epi16(first, k16(40)), k16(1));
    const __m256i k1 = _mm256_min_epi16(_mm256_add_epi16(first, k16(1)), k16(40));
    const __m256i v0 = rampGrey(k0), v1 = rampGrey(k1);
    const __m256i both = _mm256_add_epi16(v0, v1);
    const __m256i second = _mm256_cmpgt_epi16(_mm256_add_epi16(s, s), _mm256_add_epi16(_mm256_add_epi16(both, both), both));
    const __m256i bestK = _mm256_blendv_epi8(k0, k1, second);
    const __m256i bestV = _mm256_blendv_epi8(v0, v1, second);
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
// a >= b, unsigned: nothing is left of b - a.
GLINTOR_AVX2 inline __m256i notLess(__m256i a, __m256i b)
{
    return _mm256_cmpeq_epi16(_mm256_subs_epu16(b, a), _mm256_setzero_si256());
}

GLINTOR_AVX2 __m256i standard16(const Channels& c)
{
    __m256i distLow = _mm256_setzero_si256(), distHigh = distLow, distSilver = distLow;
    __m256i bitsLow = distLow, bitsHigh = distLow;
    const __m256i* ch[3] = {&c.r, &c.g, &c.b};
    for (int i = 0; i < 3; ++i) {
        // Per channel the distance to the nearer level of each cube (no
        // blends: the nearer is the smaller difference), then squared.
        const __m256i v = *ch[i];
        const __m256i toLow = _mm256_min_epi16(v, _mm256_abs_epi16(_mm256_sub_epi16(v, k16(128))));
        const __m256i toHigh = _mm256_min_epi16(v, _mm256_sub_epi16(k16(255), v));
        const __m256i toSilver = _mm256_sub_epi16(v, k16(192));
        distLow = _mm256_adds_epu16(distLow, sq(toLow));
        distHigh = _mm256_adds_epu16(distHigh, sq(toHigh));
        distSilver = _mm256_adds_epu16(distSilver, sq(toSilver));
        // Above 64 the first cube's level is 128 (64 ties and takes 0); from
        // 128 on the second cube's is 255, bit 7 of the channel.
        bitsLow = _mm256_or_si256(bitsLow, _mm256_andnot_si256(_mm256_cmpeq_epi16(toLow, v), k16(1 << i)));
        bitsHigh = _mm256_or_si256(bitsHigh, _mm256_and_si256(_mm256_srli_epi16(v, 7 - i), k16(1 << i)));
    }
    const __m256i indexHigh = _mm256_or_si256(bitsHigh, _mm256_and_si256(_mm256_add_epi16(bitsHigh, k16(7)), k16(8)));
    const __m256i lowKept = notLess(distSilver, distLow);
    const __m256i best = _mm256_blendv_epi8(distSilver, distLow, lowKept);
    const __m256i index = _mm256_blendv_epi8(k16(8), bitsLow, lowKept);
    return _mm256_blendv_epi8(indexHigh, index, notLess(distHigh, best));
}

// Two indices per byte, the left pixel in the high nibble: sixteen bytes
// in pixel order into eight.
GLINTOR_AVX2 inline __m128i nibbles(__m128i bytes)
{
    const __m128i pairs = _mm_maddubs_epi16(bytes, _mm_set1_epi16(0x0110)); // 16 * left + right
    return _mm_packus_epi16(pairs, pairs);
}

template <bool Eight>
GLINTOR_AVX2 void reduceRows(const PixelRows32& src, Bitmap& dst, int top)
{
    const int n = src.width();
    const int blocks = n / 16 * 16;
    const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(top + y);
        // Flat areas: sixteen pixels of the colour of the pixel before them
        // cost a compare (the first pixel alone first, which is all a photo
        // pays) and take its index.
        for (int x = 0; x < blocks; x += 16) {
            const std::uint8_t* p = in + 4 * x;
            std::uint32_t first, before = 0;
            std::memcpy(&first, p, 4);
            if (x > 0)
                std::memcpy(&before, p - 4, 4);
            if (x > 0 && ((first ^ before) & 0xFFFFFF) == 0) {
                const __m256i want = _mm256_set1_epi32(int(first & 0xFFFFFF));
                const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), mask);
                const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), mask);
                if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi32(a, want), _mm256_cmpeq_epi32(b, want))) ==
                    -1) {
                    if constexpr (Eight) {
                        std::memset(out + x, out[x - 1], 16);
                    } else {
                        const unsigned last = out[x / 2 - 1] & 15u;
                        std::memset(out + x / 2, int(last << 4 | last), 8);
                    }
                    continue;
                }
            }
            if constexpr (Eight)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), inOrder(halftone16(channels16(p))));
            else
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x / 2), nibbles(inOrder(standard16(channels16(p)))));
        }
        for (int x = blocks; x < n; ++x) {
            const std::uint8_t* p = in + 4 * x;
            const Color c = rgb(p[2], p[1], p[0]);
            dst.setIndex(x, top + y, Eight ? nearestHalftoneColor(c) : nearestStandardColor(c));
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
    if (dst.format() == PixelFormat::Bpp8)
        reduceRows<true>(src, dst, top);
    else
        reduceRows<false>(src, dst, top);
    return true;
}

#else

bool reduceAvx2(const PixelRows32&, Bitmap&, int) { return false; }

#endif

} // namespace core::detail
