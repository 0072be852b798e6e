/*
 * Unit tests for core::Bitmap and the halftone palette. They cover row padding, pixel round trips
 * in each format, copy versus share semantics, crop and cut, size limits, colour counts, and the
 * palette's layout. Several tests loop over tables of cases and stream the format or case into
 * failure messages, so a failure names the failing case.
 */
#include "core/Error.h"
#include "core/image/Bitmap.h"
#include "core/image/Palettes.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace core;

// Rows are padded to four bytes. For example, 33 one-bit pixels need 5 bytes and get 8. Nine 4-bit
// pixels need 5 bytes and get 8. Three 24-bit pixels need 9 bytes and get 12.
TEST(Bitmap, RowsArePaddedToFourBytes)
{
    struct Case {
        PixelFormat format;
        int width;
        std::size_t stride;
    };
    for (const Case c : {Case{PixelFormat::Bpp1, 1, 4}, Case{PixelFormat::Bpp1, 33, 8}, Case{PixelFormat::Bpp4, 9, 8},
                         Case{PixelFormat::Bpp8, 5, 8}, Case{PixelFormat::Bpp15, 3, 8}, Case{PixelFormat::Bpp16, 2, 4},
                         Case{PixelFormat::Bpp24, 3, 12}, Case{PixelFormat::Bpp24, 1, 4}, Case{PixelFormat::Bpp32, 3, 12}}) {
        Bitmap b(c.width, 2, c.format);
        EXPECT_EQ(b.stride(), c.stride) << int(c.format) << " x " << c.width;
        // The buffer holds exactly two padded rows.
        EXPECT_EQ(b.byteCount(), 2 * c.stride);
    }
}

TEST(Bitmap, PixelsRoundTripInEveryFormat)
{
    const Color samples[] = {rgb(0, 0, 0), rgb(255, 255, 255), rgb(0x80, 0x00, 0x80), rgb(0xC0, 0xC0, 0xC0)};
    for (PixelFormat f : {PixelFormat::Bpp4, PixelFormat::Bpp24, PixelFormat::Bpp32}) {
        Bitmap b(7, 3, f);
        for (int i = 0; i < 4; ++i)
            b.setPixel(i + 2, 1, samples[i]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(b.pixel(i + 2, 1), samples[i]) << int(f);
        // A pixel that was never set is expected to be black.
        EXPECT_EQ(b.pixel(0, 0), kBlack);
    }
    Bitmap mono(10, 1, PixelFormat::Bpp1);
    mono.setIndex(9, 0, 1);
    EXPECT_EQ(mono.pixel(9, 0), kWhite);
    // Bits are packed most significant first: pixel 9 is bit 1 of byte 1, which is 0x40.
    EXPECT_EQ(mono.row(0)[1], 0x40);

    // 5-6-5 and 5-5-5 keep the top bits and widen them back.
    Bitmap b16(1, 1, PixelFormat::Bpp16), b15(1, 1, PixelFormat::Bpp15);
    b16.setPixel(0, 0, rgb(0xFF, 0x84, 0x10));
    b15.setPixel(0, 0, rgb(0xFF, 0x84, 0x10));
    // For 0xFF, 0x84, 0x10, 16-bit keeps 31, 33 and 2 as 5-6-5 fields.
    EXPECT_EQ(b16.row(0)[0] | (b16.row(0)[1] << 8), (31 << 11) | (33 << 5) | 2);
    // Green 33 widens back as 33<<2 | 33>>4, which is 132 + 2 = 0x86. This is why the 16-bit
    // result differs from the input.
    EXPECT_EQ(b16.pixel(0, 0), rgb(0xFF, 0x86, 0x10));
    // In 5-5-5, green keeps 16, which widens to 128 + 4 = 0x84, exactly the input.
    EXPECT_EQ(b15.pixel(0, 0), rgb(0xFF, 0x84, 0x10));
}

TEST(Bitmap, CopiesAreIndependent)
{
    Bitmap a(2, 2, PixelFormat::Bpp24);
    a.setTransparentColor(kWhite);
    Bitmap b = a.copy();
    b.setPixel(0, 0, kWhite);
    EXPECT_EQ(a.pixel(0, 0), kBlack);
    // copy() also carries the transparent colour.
    EXPECT_EQ(b.transparentColor(), kWhite);
}

// A shared bitmap holds its pixels once; whichever side is changed first,
// by any kind of write, gets bytes of its own and the other keeps the old.
TEST(Bitmap, SharedPixelsAreHeldOnceUntilEitherChanges)
{
    struct Write {
        const char* name;
        void (*apply)(Bitmap&);
    };
    // Each write touches pixel 1,1 or the size, so whichever bitmap was not written must still
    // read black at 1,1 and width 3. Byte 4 of row 1 lies inside pixel 1 in 24-bit.
    const Write writes[] = {
        {"setPixel", [](Bitmap& b) { b.setPixel(1, 1, kWhite); }},
        {"row", [](Bitmap& b) { b.row(1)[4] = 0xFF; }},
        {"data", [](Bitmap& b) { b.data()[b.stride() + 4] = 0xFF; }},
        {"fill", [](Bitmap& b) { b.fill(kWhite); }},
        {"crop", [](Bitmap& b) { b.crop({1, 1, 2, 2}); }},
        {"cut", [](Bitmap& b) { b.cut({-1, -1, 5, 5}); }},
    };
    for (const Write& w : writes)
        for (const bool writeTheShare : {false, true}) {
            Bitmap original(3, 3, PixelFormat::Bpp24);
            original.setPixel(0, 0, rgb(1, 2, 3));
            Bitmap shared = original.share();
            EXPECT_TRUE(shared.sharesPixelsWith(original));
            // std::as_const is needed here: calling the non-const data() is itself a write, as the
            // "data" case shows, and would split the pixels.
            EXPECT_EQ(std::as_const(shared).data(), std::as_const(original).data()) << "held once";
            Bitmap& written = writeTheShare ? shared : original;
            const Bitmap& kept = writeTheShare ? original : shared;
            w.apply(written);
            EXPECT_FALSE(written.sharesPixelsWith(kept)) << w.name;
            EXPECT_EQ(kept.width(), 3) << w.name;
            EXPECT_EQ(kept.pixel(0, 0), rgb(1, 2, 3)) << w.name;
            EXPECT_EQ(kept.pixel(1, 1), kBlack) << w.name << (writeTheShare ? ": the original" : ": the share")
                                                << " changed";
        }

    // The palette and transparent colour are each one's own.
    Bitmap indexed(2, 2, PixelFormat::Bpp8);
    Bitmap other = indexed.share();
    other.setTransparentColor(kWhite);
    other.setPalette({kWhite});
    EXPECT_FALSE(indexed.transparentColor());
    EXPECT_EQ(indexed.palette().size(), 256u);
    // Changing the palette and transparent colour does not split the shared pixels.
    EXPECT_TRUE(other.sharesPixelsWith(indexed));
}

TEST(Bitmap, CropInPlaceKeepsTheChosenPixels)
{
    for (PixelFormat f : {PixelFormat::Bpp1, PixelFormat::Bpp4, PixelFormat::Bpp8, PixelFormat::Bpp24, PixelFormat::Bpp32}) {
        Bitmap b(37, 9, f);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 37; ++x)
                if (isIndexed(f))
                    b.setIndex(x, y, unsigned(x * 7 + y) % (f == PixelFormat::Bpp1 ? 2 : 16));
                else
                    b.setPixel(x, y, rgb(std::uint8_t(x), std::uint8_t(y), 7));
        Bitmap ref = b.copy();
        // A left edge of 3 is not byte-aligned for 1- and 4-bit rows, so rows must be shifted, not
        // just sliced.
        b.crop({3, 2, 20, 5});
        ASSERT_EQ(b.width(), 20);
        ASSERT_EQ(b.height(), 5);
        // The cropped bitmap gets the tighter stride for its new width.
        EXPECT_EQ(b.stride(), Bitmap::strideFor(20, f));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(b.pixel(x, y), ref.pixel(x + 3, y + 2)) << int(f) << " at " << x << "," << y;
    }
    Bitmap b(10, 10, PixelFormat::Bpp24);
    // A 10x10 bitmap cropped from 8,8 keeps only 2x2.
    b.crop({8, 8, 50, 50}); // clipped to the bitmap
    EXPECT_EQ(b.width(), 2);
    // 5,5 lies outside the remaining 2x2, so nothing is left.
    b.crop({5, 5, 1, 1}); // outside: nothing left
    EXPECT_TRUE(b.empty());
}

// Cutting to a rectangle that may reach past the edges: the part inside
// moves to the corner, the rest is black; inside the bitmap, in place.
TEST(Bitmap, CutTakesTheRectangleWithBlackOutside)
{
    const Rect cases[] = {
        {3, 2, 20, 5},     // inside
        {-5, -3, 12, 8},   // past the left and top edges
        {30, 6, 15, 9},    // past the right and bottom edges
        {-4, -2, 45, 14},  // past every edge, larger than the bitmap
        {40, 20, 6, 4},    // wholly outside: all black
        {1, 1, 35, 7},     // most of it
        {0, 0, 37, 9},     // the whole bitmap
    };
    for (PixelFormat f : {PixelFormat::Bpp1, PixelFormat::Bpp4, PixelFormat::Bpp8, PixelFormat::Bpp15,
                          PixelFormat::Bpp16, PixelFormat::Bpp24, PixelFormat::Bpp32}) {
        for (const Rect& r : cases) {
            Bitmap b(37, 9, f);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 37; ++x)
                    if (isIndexed(f))
                        b.setIndex(x, y, 1 + unsigned(x * 7 + y) % (f == PixelFormat::Bpp1 ? 1 : 15));
                    else
                        b.setPixel(x, y, rgb(std::uint8_t(8 * x + 8), std::uint8_t(8 * y + 8), 0x80));
            const Bitmap ref = b.copy();
            const std::uint8_t* before = b.data();
            b.cut(r);
            ASSERT_EQ(b.width(), r.width);
            ASSERT_EQ(b.height(), r.height);
            ASSERT_EQ(b.stride(), Bitmap::strideFor(r.width, f));
            // The buffer may be larger than the new rows need, since an in-place cut keeps the old
            // allocation.
            ASSERT_GE(b.byteCount(), b.stride() * std::size_t(r.height));
            const bool inside = r.left >= 0 && r.top >= 0 && r.left + r.width <= 37 && r.top + r.height <= 9;
            // Only large inside cuts are required to stay in place. For example, 35x7 gives 490 >
            // 333 and is checked, while 20x5 gives 200 and is not.
            if (inside && r.width * r.height * 2 > 37 * 9) {
                EXPECT_EQ(b.data(), before) << "a second buffer was made";
            }
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x) {
                    const int sx = r.left + x, sy = r.top + y;
                    // Source pixels outside the bitmap are expected as black.
                    const Color want = sx >= 0 && sy >= 0 && sx < 37 && sy < 9 ? ref.pixel(sx, sy) : kBlack;
                    ASSERT_EQ(b.pixel(x, y), want) << int(f) << " cut to " << r.left << "," << r.top << " at " << x
                                                   << "," << y;
                }
        }
    }

    // Nothing to take: an empty bitmap of the same format.
    Bitmap b(10, 10, PixelFormat::Bpp8);
    b.cut({2, 2, 0, 5});
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.format(), PixelFormat::Bpp8);
    // An oversized cut throws, as the constructor does.
    EXPECT_THROW(b.cut({0, 0, 70000, 70000}), EInvalidImage);
}

TEST(Bitmap, RefusesSizesPastTheLimit)
{
    EXPECT_THROW(Bitmap(70000, 70000, PixelFormat::Bpp24), EInvalidImage);
    EXPECT_THROW(Bitmap(-1, 5, PixelFormat::Bpp24), EInvalidImage);
    // A 2^21-pixel row is refused even at one bit and one row, so the limit is not on bytes alone.
    EXPECT_FALSE(Bitmap::fits(1 << 21, 1, PixelFormat::Bpp1));
    // 8192x8192 at 32 bits, 256 MiB, is accepted, but one more row is not.
    EXPECT_TRUE(Bitmap::fits(8192, 8192, PixelFormat::Bpp32));
    EXPECT_FALSE(Bitmap::fits(8192, 8193, PixelFormat::Bpp32));
}

TEST(Bitmap, ColorCountFollowsBitsPerPixel)
{
    struct Case {
        PixelFormat format;
        int count;
    };
    for (const Case c : {Case{PixelFormat::Bpp1, 2}, Case{PixelFormat::Bpp4, 16}, Case{PixelFormat::Bpp8, 256},
                         Case{PixelFormat::Bpp15, 65536}, Case{PixelFormat::Bpp16, 65536},
                         Case{PixelFormat::Bpp24, 16777216}, Case{PixelFormat::Bpp32, 16777216}})
        EXPECT_EQ(colorCount(Bitmap(4, 4, c.format)), c.count) << int(c.format);
    // A default bitmap has no colours.
    EXPECT_EQ(colorCount(Bitmap()), 0);
}

TEST(Palettes, HalftoneIsACubeAndDistinctGreys)
{
    const auto& p = halftonePalette();
    EXPECT_EQ(p[0], kBlack);
    EXPECT_EQ(p[215], kWhite);
    // Indexes run 36*r + 6*g + b over the levels 0, 51, …, 255: r=5 and b=1 give 255, 0, 51.
    EXPECT_EQ(p[36 * 5 + 6 * 0 + 1], rgb(255, 0, 51));
    std::set<Color> seen(p.begin(), p.end());
    // All 256 entries differ, so the greys repeat no cube colour.
    EXPECT_EQ(seen.size(), 256u);
    for (int i = 216; i < 256; ++i) {
        EXPECT_EQ(red(p[i]), green(p[i]));
        EXPECT_EQ(red(p[i]), blue(p[i]));
        // For i=216 the comparison is with entry 0, black, so the first grey must be brighter than
        // black, and each later grey brighter than the one before.
        EXPECT_GT(red(p[i]), red(p[i - 1 == 215 ? 0 : i - 1]));
    }
}
