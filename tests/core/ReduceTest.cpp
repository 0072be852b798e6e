#include "core/Error.h"
#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"
#include "core/image/ReduceSimd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <span>

using namespace core;

namespace {

// The vector paths for 32-bit pictures, widest first, down to the tables
// (each where the processor has it; a narrower one stands in otherwise).
constexpr int kVectorBits[] = {512, 256, 0};

// The rule itself, by scanning the table: smallest squared distance, ties to
// the lowest index.
unsigned bruteNearest(std::span<const Color> table, Color c)
{
    unsigned best = 0;
    int bestDist = INT32_MAX;
    for (unsigned i = 0; i < table.size(); ++i) {
        const int dr = int(red(c)) - red(table[i]), dg = int(green(c)) - green(table[i]),
                  db = int(blue(c)) - blue(table[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// What a pixel of `c` becomes in `format`, read back as a colour.
Color expected(PixelFormat format, Color c)
{
    switch (format) {
    case PixelFormat::Bpp1: return (c == kWhite) ? kWhite : kBlack;
    case PixelFormat::Bpp4: return standardColors()[bruteNearest(standardColors(), c)];
    case PixelFormat::Bpp8: return halftonePalette()[bruteNearest(halftonePalette(), c)];
    default: {
        Bitmap one(1, 1, format);
        one.setPixel(0, 0, c);
        return one.pixel(0, 0);
    }
    }
}

// A photo-like picture: smooth gradients with noise, some exact greys, white
// and palette colours, on an odd width so row padding and partial bytes show.
Bitmap photo(PixelFormat format, int w = 37, int h = 23)
{
    std::mt19937 rng(7);
    Bitmap b(w, h, format);
    if (isIndexed(format)) {
        const unsigned n = 1u << storageBits(format);
        std::vector<Color> pal;
        for (unsigned i = 0; i < n; ++i)
            pal.push_back(rng() & 0xFFFFFF);
        pal[0] = kWhite;
        pal.resize(pal.size() - 1); // one index past the palette reads black
        b.setPalette(pal);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.setIndex(x, y, unsigned(rng()) % n);
        return b;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int noise = int(rng() % 24);
            Color c = rgb(std::uint8_t(x * 255 / w), std::uint8_t((y * 255 / h + noise) & 255), std::uint8_t(noise * 9));
            if (x % 11 == 0)
                c = rgb(std::uint8_t(y * 11), std::uint8_t(y * 11), std::uint8_t(y * 11));
            if (x == y)
                c = kWhite;
            if (x == 3)
                c = standardColors()[std::size_t(y % 16)];
            if (y % 3 == 0) // runs of one colour across blocks of eight
                c = rgb(std::uint8_t(x / 13 * 70), 200, std::uint8_t(y));
            b.setPixel(x, y, c);
        }
    return b;
}

constexpr PixelFormat kFormats[] = {PixelFormat::Bpp1,  PixelFormat::Bpp4,  PixelFormat::Bpp8, PixelFormat::Bpp15,
                                    PixelFormat::Bpp16, PixelFormat::Bpp24, PixelFormat::Bpp32};

} // namespace

// The fast rules against the table scan: every colour for the 16 colours;
// for the halftone palette (a scan of 256 entries per colour is too slow to
// do 2^24 times in a test) every colour near the grey diagonal, where the
// cube and the ramp compete, a lattice over the whole cube that includes
// every level midpoint, and random colours.
TEST(Reduce, NearestColourMatchesTheTableScan)
{
    const auto& standard = standardColors();
    const auto& halftone = halftonePalette();
    std::size_t checked = 0, wrong = 0;
    Color firstWrong = 0;
    auto check = [&](int r, int g, int b) {
        const Color c = rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
        ++checked;
        if (nearestHalftoneColor(c) != bruteNearest(halftone, c) && !wrong++)
            firstWrong = c;
    };
    for (unsigned v = 0; v < (1u << 24); ++v)
        ASSERT_EQ(nearestStandardColor(v), bruteNearest(standard, v)) << std::hex << v;

    for (int r = 0; r < 256; ++r)
        for (int dg = -12; dg <= 12; ++dg)
            for (int db = -12; db <= 12; ++db)
                if (r + dg >= 0 && r + dg < 256 && r + db >= 0 && r + db < 256)
                    check(r, r + dg, r + db);
    std::vector<int> lattice;
    for (int level = 0; level <= 255; level += 51)
        for (int d : {-1, 0, 1, 13, 25, 26, 38})
            if (level + d >= 0 && level + d < 256)
                lattice.push_back(level + d);
    for (int r : lattice)
        for (int g : lattice)
            for (int b : lattice)
                check(r, g, b);
    std::mt19937 rng(1);
    for (int i = 0; i < 500000; ++i) {
        const unsigned v = rng();
        check(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255));
    }
    EXPECT_GT(checked, 500000u);
    EXPECT_EQ(wrong, 0u) << "first wrong colour " << std::hex << firstWrong;

    // Ties go to the lowest index: mid-grey 160 is as far from grey (7) as
    // from silver (8); 64 is halfway between 0 and 128 in every channel.
    EXPECT_EQ(nearestStandardColor(rgb(160, 160, 160)), 7u);
    EXPECT_EQ(nearestStandardColor(rgb(161, 161, 161)), 8u);
    EXPECT_EQ(nearestStandardColor(rgb(64, 64, 64)), 0u);
}

// Whole pictures of every colour and of runs, through each vector path for
// 32-bit pictures and through the tables, against the single colour rules
// checked above.
TEST(Reduce, PicturesOfEveryColourFollowTheRules)
{
    Bitmap all(4096, 4096, PixelFormat::Bpp32);
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const std::uint32_t v = std::uint32_t(y) << 12 | std::uint32_t(x);
            std::memcpy(all.row(y) + 4 * x, &v, 4); // B,G,R from the low bytes
        }
    // Runs of one colour of many lengths, as flat areas of a screen have.
    std::mt19937 rng(5);
    Bitmap runs(1001, 40, PixelFormat::Bpp32);
    for (int y = 0; y < runs.height(); ++y)
        for (int x = 0; x < runs.width();) {
            // Rows that start white catch a run check that mistakes white
            // for "no colour yet".
            const Color c = x == 0 && y % 2 ? kWhite : rng() & 0xFFFFFF;
            for (int end = std::min(runs.width(), x + 1 + int(rng() % 40)); x < end; ++x)
                runs.setPixel(x, y, c);
        }
    const Bitmap runs24 = convertFormat(runs, PixelFormat::Bpp24);
    // Rows that end inside a block of the widest path, after an odd and an
    // even number of its pixels (at 40 the 4-bit rows have no padding).
    Bitmap narrow(13, 50, PixelFormat::Bpp32), unpadded(40, 50, PixelFormat::Bpp32);
    for (Bitmap* b : {&narrow, &unpadded})
        for (int y = 0; y < b->height(); ++y)
            for (int x = 0; x < b->width(); ++x)
                b->setPixel(x, y, rng() & 0xFFFFFF);
    for (const Bitmap* picture : std::initializer_list<const Bitmap*>{&all, &runs, &runs24, &narrow, &unpadded})
        for (int bits : kVectorBits) {
            detail::limitVectorBits(bits);
            const Bitmap h = ReduceColorDepth(ReduceTarget::Colors256, *picture);
            const Bitmap s = ReduceColorDepth(ReduceTarget::Colors16, *picture);
            detail::limitVectorBits(512);
            std::size_t wrong = 0;
            for (int y = 0; y < picture->height(); ++y)
                for (int x = 0; x < picture->width(); ++x) {
                    const Color c = picture->pixel(x, y);
                    wrong += h.index(x, y) != nearestHalftoneColor(c);
                    wrong += s.index(x, y) != nearestStandardColor(c);
                }
            EXPECT_EQ(wrong, 0u) << "vectors of " << bits << " bits on " << picture->width() << " x "
                                  << picture->bitsPerPixel();
        }
}

TEST(Reduce, MonochromeKeepsOnlyExactWhite)
{
    Bitmap src(6, 1, PixelFormat::Bpp32);
    const Color in[] = {kWhite, rgb(0xC0, 0xC0, 0xC0), rgb(0xFE, 0xFF, 0xFF), rgb(0x80, 0x80, 0x80), kBlack, kWhite};
    for (int x = 0; x < 6; ++x)
        src.setPixel(x, 0, in[x]);
    src.row(0)[3] = 0xAB; // the X byte is no part of the colour
    const Bitmap mono = ReduceColorDepth(ReduceTarget::Monochrome, src);
    ASSERT_EQ(mono.format(), PixelFormat::Bpp1);
    EXPECT_EQ(mono.palette(), monochromePalette());
    const unsigned out[] = {1, 0, 0, 0, 0, 1};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(mono.index(x, 0), out[x]) << x;

    // White survives a 5-6-5 source, which widens 31/63 back to 255.
    Bitmap w16(1, 1, PixelFormat::Bpp16);
    w16.setPixel(0, 0, kWhite);
    EXPECT_EQ(ReduceColorDepth(ReduceTarget::Monochrome, w16).index(0, 0), 1u);
}

// Every source format into every target format, pixel by pixel against the
// rules (also a photo turned into 16 colours shows only those 16).
TEST(Reduce, ConversionMapsEveryPixelByTheRules)
{
    for (PixelFormat from : kFormats) {
        const Bitmap src = photo(from);
        for (PixelFormat to : kFormats) {
            const Bitmap out = from == to ? ReduceColorDepth(ReduceTarget::AsIs, src) : convertFormat(src, to);
            ASSERT_EQ(out.format(), to);
            ASSERT_EQ(out.width(), src.width());
            ASSERT_EQ(out.height(), src.height());
            for (int y = 0; y < src.height(); ++y) {
                for (int x = 0; x < src.width(); ++x)
                    ASSERT_EQ(out.pixel(x, y), from == to ? src.pixel(x, y) : expected(to, src.pixel(x, y)))
                        << int(from) << " -> " << int(to) << " at " << x << "," << y;
                // Row padding stays zero, so files written from it are stable.
                const std::size_t used = (std::size_t(src.width()) * std::size_t(storageBits(to)) + 7) / 8;
                for (std::size_t i = used; i < out.stride(); ++i)
                    ASSERT_EQ(out.row(y)[i], 0) << int(from) << " -> " << int(to);
            }
        }
    }
}

// Rows held elsewhere (a screen's shared memory): wider strides, and X bytes
// and padding holding anything, convert exactly as the bitmap does.
TEST(Reduce, ForeignRowsConvertAsTheSameBitmapDoes)
{
    const Bitmap src = photo(PixelFormat::Bpp32);
    const std::size_t stride = std::size_t(src.width()) * 4 + 12;
    std::vector<std::uint8_t> held(stride * std::size_t(src.height()), 0xCC);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            std::memcpy(held.data() + std::size_t(y) * stride + 4 * std::size_t(x), src.row(y) + 4 * x, 3);
            held[std::size_t(y) * stride + 4 * std::size_t(x) + 3] = std::uint8_t(0xA5 + x);
        }
    const PixelRows32 rows(held.data(), stride, src.width(), src.height());
    for (PixelFormat to : kFormats) {
        for (int bits : kVectorBits) {
            detail::limitVectorBits(bits);
            // Every byte is written: a target full of leftovers comes out
            // as a cleared one does.
            Bitmap out = Bitmap::unfilled(src.width(), src.height(), to);
            std::memset(out.data(), 0xA7, out.byteCount());
            // In bands, as a screen arrives.
            for (int top = 0, h = 1; top < src.height(); top += h, h += 3) {
                h = std::min(h, src.height() - top);
                convertPixels(PixelRows32(rows.row(top), stride, src.width(), h), out, top);
            }
            detail::limitVectorBits(512);
            const Bitmap want = convertFormat(src, to);
            for (int y = 0; y < src.height(); ++y)
                ASSERT_EQ(std::memcmp(out.row(y), want.row(y), out.stride()), 0)
                    << "format " << int(to) << ", vectors of " << bits << " bits, row " << y;
        }
    }
    Bitmap wider(src.width() + 1, src.height(), PixelFormat::Bpp8), same(src.width(), src.height(), PixelFormat::Bpp8);
    EXPECT_THROW(convertPixels(rows, wider), EInvalidImage);
    EXPECT_THROW(convertPixels(rows, same, 1), EInvalidImage);
    EXPECT_THROW(convertPixels(rows, same, -1), EInvalidImage);
}

TEST(Reduce, TargetsCarryTheirFixedTables)
{
    // An 8-bit picture with a palette of its own still becomes halftone.
    Bitmap own(2, 1, PixelFormat::Bpp8);
    own.setPalette({rgb(10, 200, 30), rgb(250, 250, 250)});
    own.setIndex(1, 0, 1);
    own.setTransparentColor(rgb(10, 200, 30));
    const Bitmap reduced = ReduceColorDepth(ReduceTarget::Colors256, own);
    EXPECT_TRUE(std::equal(reduced.palette().begin(), reduced.palette().end(), halftonePalette().begin()));
    EXPECT_EQ(reduced.pixel(0, 0), rgb(0, 204, 51));
    EXPECT_EQ(reduced.pixel(1, 0), expected(PixelFormat::Bpp8, rgb(250, 250, 250)));
    const Bitmap sixteen = ReduceColorDepth(ReduceTarget::Colors16, own);
    EXPECT_TRUE(std::equal(sixteen.palette().begin(), sixteen.palette().end(), standardColors().begin()));

    // Drawing into the same format is a copy with the palette kept, without
    // the transparent colour; AsIs keeps everything.
    const Bitmap same = convertFormat(own, PixelFormat::Bpp8);
    EXPECT_EQ(same.palette(), own.palette());
    EXPECT_FALSE(same.transparentColor());
    EXPECT_EQ(ReduceColorDepth(ReduceTarget::AsIs, own).transparentColor(), own.transparentColor());

    // An empty picture stays empty.
    EXPECT_TRUE(ReduceColorDepth(ReduceTarget::Colors16, Bitmap()).empty());
}
