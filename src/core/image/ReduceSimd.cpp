#include "core/image/ReduceSimd.h"

#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define GLINTOR_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace core::detail {

namespace {
std::atomic<int> widest{512};
} // namespace

void limitVectorBits(int bits) { widest = bits; }

#ifdef GLINTOR_X86_VECTORS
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
#pragma GCC unroll 3 // else the channels go through the stack and the bits through variable shifts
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

// Flat areas: a block of pixels of the colour of the pixel before it takes
// that pixel's index. Its first pixel is compared alone first, which is all
// a photo pays: true when it has the colour of the pixel before, with that
// colour.
inline bool continuesRow(const std::uint8_t* p, int x, std::uint32_t& colour)
{
    if (x == 0)
        return false;
    std::uint32_t first, before;
    std::memcpy(&first, p, 4);
    std::memcpy(&before, p - 4, 4);
    colour = first & 0xFFFFFF;
    return ((first ^ before) & 0xFFFFFF) == 0;
}

// The index of the pixel before x, for `pixels` more (a multiple of 8).
template <bool Eight>
inline void repeatLast(std::uint8_t* out, int x, int pixels)
{
    if constexpr (Eight) {
        std::memset(out + x, out[x - 1], std::size_t(pixels));
    } else {
        const unsigned last = out[x / 2 - 1] & 15u;
        std::memset(out + x / 2, int(last << 4 | last), std::size_t(pixels / 2));
    }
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
        for (int x = 0; x < blocks; x += 16) {
            const std::uint8_t* p = in + 4 * x;
            std::uint32_t first;
            if (continuesRow(p, x, first)) {
                const __m256i want = _mm256_set1_epi32(int(first));
                const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), mask);
                const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), mask);
                if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi32(a, want), _mm256_cmpeq_epi32(b, want))) ==
                    -1) {
                    repeatLast<Eight>(out, x, 16);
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

// ---- AVX-512 (with VBMI): thirty-two pixels at a time --------------------

#define GLINTOR_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Per 16-bit lane k (k < 64), what the halftone rule reads from tables: the
// ramp grey k (used for k = 1..40), and for f = floor(41s / 765) the
// midpoint test's bound 3(v0 + v1) of its two candidate greys (see
// halftone16). Each is two registers, for one two-register permute.
struct HalftoneLanes {
    alignas(64) std::uint16_t ramp[64]{};
    alignas(64) std::uint16_t bound[64]{};

    HalftoneLanes()
    {
        const auto& pal = halftonePalette();
        for (int k = 1; k <= 40; ++k)
            ramp[k] = red(pal[std::size_t(215 + k)]);
        for (int f = 0; f < 64; ++f) {
            const int k0 = std::clamp(f, 1, 40), k1 = std::min(f + 1, 40);
            bound[f] = std::uint16_t(3 * (ramp[k0] + ramp[k1]));
        }
    }
};

const HalftoneLanes kLanes;

struct Wide {
    __m512i r, g, b;
};

GLINTOR_AVX512 inline __m512i w16(int v) { return _mm512_set1_epi16(short(v)); }

// The byte permute that takes channel `ch` of pixel k (byte 4k + ch of the
// 128 bytes of two registers) to the low byte of 16-bit lane k; the high
// bytes are zeroed by the permute's mask.
GLINTOR_AVX512 inline __m512i pick(int ch)
{
    alignas(64) static constexpr std::uint16_t kFour[32] = {0,  4,  8,  12, 16, 20, 24, 28, 32,  36,  40,
                                                            44, 48, 52, 56, 60, 64, 68, 72, 76,  80,  84,
                                                            88, 92, 96, 100, 104, 108, 112, 116, 120, 124};
    return _mm512_add_epi16(_mm512_load_si512(kFour), w16(ch));
}

// Lanes at or past the end of the row read as black and are not stored.
// Whole blocks are loaded plainly: masked loads cost a fifth more time.
GLINTOR_AVX512 inline Wide channels32(const std::uint8_t* p, __mmask32 lanes, const __m512i picks[3])
{
    const bool whole = lanes == ~__mmask32(0);
    const __m512i a = whole ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi32(__mmask16(lanes), p);
    const __m512i b = whole ? _mm512_loadu_si512(p + 64) : _mm512_maskz_loadu_epi32(__mmask16(lanes >> 16), p + 64);
    constexpr __mmask64 low = 0x5555555555555555ull;
    return {_mm512_maskz_permutex2var_epi8(low, a, picks[2], b), _mm512_maskz_permutex2var_epi8(low, a, picks[1], b),
            _mm512_maskz_permutex2var_epi8(low, a, picks[0], b)};
}

// The halftone rule of halftone16 with its greys read from tables: the
// midpoint bound by f, the better candidate k = clamp(f + second, 1, 40)
// and its grey by k. Squares of differences up to 255 fit 16 bits
// unsigned; their sums saturate, which only cuts greys that lose anyway.
GLINTOR_AVX512 inline __m512i halftone32(const Wide& c, const __m512i tables[4])
{
    const __m512i lr = _mm512_mulhi_epu16(_mm512_add_epi16(c.r, w16(25)), w16(1286));
    const __m512i lg = _mm512_mulhi_epu16(_mm512_add_epi16(c.g, w16(25)), w16(1286));
    const __m512i lb = _mm512_mulhi_epu16(_mm512_add_epi16(c.b, w16(25)), w16(1286));
    const __m512i er = _mm512_sub_epi16(c.r, _mm512_mullo_epi16(lr, w16(51)));
    const __m512i eg = _mm512_sub_epi16(c.g, _mm512_mullo_epi16(lg, w16(51)));
    const __m512i eb = _mm512_sub_epi16(c.b, _mm512_mullo_epi16(lb, w16(51)));
    const __m512i cubeDist = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(er, er), _mm512_mullo_epi16(eg, eg)), _mm512_mullo_epi16(eb, eb));
    const __m512i cube =
        _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(lr, w16(36)), _mm512_mullo_epi16(lg, w16(6))), lb);

    const __m512i s = _mm512_add_epi16(_mm512_add_epi16(c.r, c.g), c.b);
    const __m512i f = _mm512_srli_epi16(_mm512_mulhi_epu16(s, w16(7025)), 1);
    const __mmask32 second =
        _mm512_cmpgt_epi16_mask(_mm512_add_epi16(s, s), _mm512_permutex2var_epi16(tables[2], f, tables[3]));
    const __m512i k =
        _mm512_max_epi16(_mm512_min_epi16(_mm512_mask_add_epi16(f, second, f, w16(1)), w16(40)), w16(1));
    const __m512i v = _mm512_permutex2var_epi16(tables[0], k, tables[1]);
    const __m512i dr = _mm512_sub_epi16(c.r, v), dg = _mm512_sub_epi16(c.g, v), db = _mm512_sub_epi16(c.b, v);
    const __m512i greyDist = _mm512_adds_epu16(
        _mm512_adds_epu16(_mm512_mullo_epi16(dr, dr), _mm512_mullo_epi16(dg, dg)), _mm512_mullo_epi16(db, db));
    // The cube wins ties.
    return _mm512_mask_add_epi16(cube, _mm512_cmplt_epu16_mask(greyDist, cubeDist), k, w16(215));
}

// The 16 colours as standard16 has them: per channel the distance to the
// nearer level of each cube and to silver, the channel's bit of each cube's
// index from masks, which also pick the nearer level.
struct Standard32 {
    __m512i distLow, distHigh, distSilver, bitsLow, bitsHigh;
    __mmask32 anyHigh;
};

GLINTOR_AVX512 inline void addChannel(Standard32& d, __m512i v, int bit)
{
    const __mmask32 low = _mm512_cmpgt_epu16_mask(v, w16(64)), high = _mm512_cmpgt_epu16_mask(v, w16(127));
    const __m512i toLow = _mm512_mask_abs_epi16(v, low, _mm512_sub_epi16(v, w16(128)));
    const __m512i toHigh = _mm512_mask_sub_epi16(v, high, w16(255), v);
    const __m512i toSilver = _mm512_sub_epi16(v, w16(192));
    d.distLow = _mm512_adds_epu16(d.distLow, _mm512_mullo_epi16(toLow, toLow));
    d.distHigh = _mm512_adds_epu16(d.distHigh, _mm512_mullo_epi16(toHigh, toHigh));
    d.distSilver = _mm512_adds_epu16(d.distSilver, _mm512_mullo_epi16(toSilver, toSilver));
    d.bitsLow = _mm512_mask_add_epi16(d.bitsLow, low, d.bitsLow, w16(bit));
    d.bitsHigh = _mm512_mask_add_epi16(d.bitsHigh, high, d.bitsHigh, w16(bit));
    d.anyHigh |= high;
}

GLINTOR_AVX512 inline __m512i standard32(const Wide& c)
{
    const __m512i zero = _mm512_setzero_si512();
    Standard32 d{zero, zero, zero, zero, zero, 0};
    addChannel(d, c.r, 1);
    addChannel(d, c.g, 2);
    addChannel(d, c.b, 4);
    const __m512i indexHigh = _mm512_mask_add_epi16(d.bitsHigh, d.anyHigh, d.bitsHigh, w16(8));
    const __mmask32 lowKept = _mm512_cmple_epu16_mask(d.distLow, d.distSilver);
    const __m512i best = _mm512_min_epu16(d.distLow, d.distSilver);
    const __m512i index = _mm512_mask_blend_epi16(lowKept, w16(8), d.bitsLow);
    return _mm512_mask_blend_epi16(_mm512_cmplt_epu16_mask(d.distHigh, best), index, indexHigh);
}

// Rows as reduceRows does, thirty-two pixels at a time; the end of a row
// goes through the same code with the lanes past it masked off.
template <bool Eight>
GLINTOR_AVX512 void reduceRows512(const PixelRows32& src, Bitmap& dst, int top)
{
    const __m512i picks[3] = {pick(0), pick(1), pick(2)};
    const __m512i tables[4] = {_mm512_load_si512(kLanes.ramp), _mm512_load_si512(kLanes.ramp + 32),
                               _mm512_load_si512(kLanes.bound), _mm512_load_si512(kLanes.bound + 32)};
    const __m512i rgb = _mm512_set1_epi32(0xFFFFFF);
    const int n = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(top + y);
        for (int x = 0; x < n; x += 32) {
            const std::uint8_t* p = in + 4 * x;
            const __mmask32 lanes = n - x >= 32 ? ~__mmask32(0) : (__mmask32(1) << (n - x)) - 1;
            std::uint32_t first;
            if (lanes == ~__mmask32(0) && continuesRow(p, x, first)) {
                const __m512i want = _mm512_set1_epi32(int(first));
                const __mmask16 differ = _mm512_test_epi32_mask(_mm512_xor_si512(_mm512_loadu_si512(p), want), rgb) |
                                         _mm512_test_epi32_mask(_mm512_xor_si512(_mm512_loadu_si512(p + 64), want), rgb);
                if (differ == 0) {
                    repeatLast<Eight>(out, x, 32);
                    continue;
                }
            }
            // Whole blocks are narrowed in registers and stored plainly: the
            // masked narrowing stores are much slower.
            const Wide c = channels32(p, lanes, picks);
            if constexpr (Eight) {
                const __m512i indices = halftone32(c, tables);
                if (lanes == ~__mmask32(0))
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm512_maskz_cvtepi16_epi8(lanes, indices));
                else
                    _mm512_mask_cvtepi16_storeu_epi8(out + x, lanes, indices);
            } else {
                // Pixel pairs as 32-bit lanes: 16 * left + right, one byte a
                // pair.
                const __m512i packed = _mm512_madd_epi16(standard32(c), _mm512_set1_epi32(0x00010010));
                const unsigned bytes = unsigned(std::min(n - x, 32) + 1) / 2;
                if (bytes == 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x / 2), _mm512_maskz_cvtepi32_epi8(0xFFFF, packed));
                else
                    _mm512_mask_cvtepi32_storeu_epi8(out + x / 2, __mmask16((1u << bytes) - 1), packed);
            }
        }
    }
}

bool hasAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

} // namespace

bool reduceWide(const PixelRows32& src, Bitmap& dst, int top)
{
    static const bool avx2 = __builtin_cpu_supports("avx2") && rampMatchesPalette();
    static const bool avx512 = hasAvx512();
    const int bits = widest;
    if (dst.format() != PixelFormat::Bpp8 && dst.format() != PixelFormat::Bpp4)
        return false;
    const bool eight = dst.format() == PixelFormat::Bpp8;
    if (avx512 && bits >= 512) {
        eight ? reduceRows512<true>(src, dst, top) : reduceRows512<false>(src, dst, top);
        return true;
    }
    if (avx2 && bits >= 256) {
        eight ? reduceRows<true>(src, dst, top) : reduceRows<false>(src, dst, top);
        return true;
    }
    return false;
}

#else

bool reduceWide(const PixelRows32&, Bitmap&, int) { return false; }

#endif

} // namespace core::detail
