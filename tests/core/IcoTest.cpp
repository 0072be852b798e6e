/*
 * Checks the 32 x 32, 16-colour icon writer byte by byte, then the icon reader, against files
 * built by the shared byte fixtures. A written file is a 6-byte header and one 16-byte directory
 * entry (22 bytes), then a 40-byte header, a 64-byte table of 16 colours, 32 colour rows of 16
 * bytes and 32 mask rows of 4 bytes. The helpers `maskBit` and `colorIndex` find pixels at those
 * fixed offsets, so they hold only for that layout. The reading tests cover choosing among several
 * entries, PNG entries, turning the result into a 16-colour bitmap, and refusing damaged files.
 */
#include "ByteFixtures.h"

#include "core/Error.h"
#include "core/formats/ByteIO.h"
#include "core/formats/Ico.h"
#include "core/image/Palettes.h"

#include <gtest/gtest.h>
#include <png.h>

using namespace core;
using fixtures::Bytes;

namespace {

const Color kRed = rgb(255, 0, 0), kGreen = rgb(0, 128, 0), kNavy = rgb(0, 0, 128);

// 32 x 32, 4 bit with the standard colours: index (x + y) % 16.
Bitmap diagonal()
{
    // Diagonal stripes give each of the 16 indices 64 pixels, and exactly one pixel in the bottom
    // row (x = 15) carries index 15.
    Bitmap b(32, 32, PixelFormat::Bpp4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            b.setIndex(x, y, unsigned(x + y) % 16);
    return b;
}

bool maskBit(const Bytes& ico, int x, int y)
{
    // The mask begins after the colour rows: 22 + 40 + 64 + 512 = 638.
    const std::size_t maskStart = 22 + 40 + 64 + 16 * 32;
    // Rows are stored bottom-up, so y = 0 is the last row. Each mask row is 32 bits in 4 bytes,
    // and the leftmost pixel is the highest bit. For example (9, 0) reads bit 6 of byte 638 + 31 *
    // 4 + 1.
    return (ico[maskStart + std::size_t(31 - y) * 4 + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
}

unsigned colorIndex(const Bytes& ico, int x, int y)
{
    const std::uint8_t b = ico[22 + 40 + 64 + std::size_t(31 - y) * 16 + std::size_t(x / 2)];
    // Two pixels share a byte: even x is the high nibble, odd x the low one.
    return (x & 1) ? (b & 15u) : (b >> 4);
}

Bytes pngBytes(int w, int h, const std::vector<std::uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the needed size. The second call writes into a
    // buffer of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

Bitmap solid(int w, int h, PixelFormat f, Color c)
{
    Bitmap b(w, h, f);
    b.fill(c);
    return b;
}

} // namespace

TEST(Ico, WritesTheStandardIconLayout)
{
    const Bytes ico = encodeIcon(diagonal());
    // 744 = 40 + 64 + 32 * 16 + 32 * 4. The bytes 0xE8, 2 in the entry below are 744 in
    // little-endian order.
    ASSERT_EQ(ico.size(), 22u + 744u);
    const Bytes head(ico.begin(), ico.begin() + 22);
    EXPECT_EQ(head, (Bytes{0, 0, 1, 0, 1, 0,                              // reserved, type 1, one image
                           32, 32, 4, 0, 0, 0, 0, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0})); // 744 bytes at 22
    EXPECT_EQ(le32(&ico[22]), 40u);
    EXPECT_EQ(le32(&ico[26]), 32u);
    // The height field is doubled because the image holds colour rows and then mask rows.
    EXPECT_EQ(le32(&ico[30]), 64u); // colour rows and mask rows
    EXPECT_EQ(le16(&ico[34]), 1);
    EXPECT_EQ(le16(&ico[36]), 4);
    EXPECT_EQ(le32(&ico[38]), 0u);
    for (std::size_t i = 0; i < 16; ++i) {
        const Color c = standardColors()[i];
        // Table entries are stored as blue, green, red and a zero byte.
        EXPECT_EQ(Bytes(ico.begin() + 62 + 4 * i, ico.begin() + 66 + 4 * i), (Bytes{blue(c), green(c), red(c), 0}));
    }
    // Rows bottom-up; the bottom-left colour (index 15) is the transparent one.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 31}, std::pair{31, 31}, std::pair{16, 15}}) {
        EXPECT_EQ(colorIndex(ico, x, y), unsigned(x + y) % 16) << x << "," << y;
        EXPECT_EQ(maskBit(ico, x, y), (x + y) % 16 == 15) << x << "," << y;
    }
}

TEST(Ico, MaskColourIsTheTransparentOneElseBottomLeftElseWhiteForMonochrome)
{
    Bitmap marked = diagonal();
    // Once the transparent colour is set, index 3 is masked. The bottom-left pixel, index 15, then
    // is not.
    marked.setTransparentColor(standardColors()[3]);
    Bitmap mono(32, 32, PixelFormat::Bpp1);
    // In a 1-bit picture only white pixels are masked, whatever colour the corner has.
    mono.setIndex(0, 31, 0); // black bottom-left does not matter
    mono.setIndex(4, 4, 1);
    struct Case {
        const char* what;
        const Bitmap* bitmap;
        int x, y;
        bool transparent;
    };
    const Bitmap plain = diagonal();
    for (const Case& c : {Case{"set colour", &marked, 3, 0, true}, Case{"set colour", &marked, 0, 31, false},
                          Case{"bottom-left", &plain, 15, 0, true}, Case{"mono white", &mono, 4, 4, true},
                          Case{"mono black", &mono, 0, 31, false}}) {
        const Bytes ico = encodeIcon(*c.bitmap);
        EXPECT_EQ(maskBit(ico, c.x, c.y), c.transparent) << c.what;
    }
    // Monochrome pixels take black and white of the 16 colours.
    const Bytes ico = encodeIcon(mono);
    EXPECT_EQ(colorIndex(ico, 4, 4), 15u);
    EXPECT_EQ(colorIndex(ico, 0, 31), 0u);
}

TEST(Ico, RefusesAnythingButThirtyTwoSquareWithSixteenColours)
{
    const std::string message = "Image must be 32x32 pixels and at most 16 colors in order to save as a standard icon.";
    // The second value is the colour count passed to the encoder. A 32 x 32 8-bit picture is
    // refused too, because it claims 256 colours.
    for (const auto& [bitmap, count] : {std::pair{Bitmap(33, 32, PixelFormat::Bpp4), 16},
                                        std::pair{Bitmap(32, 16, PixelFormat::Bpp1), 2},
                                        std::pair{Bitmap(32, 32, PixelFormat::Bpp8), 256},
                                        std::pair{Bitmap(), 0}}) {
        try {
            encodeIcon(bitmap, count);
            ADD_FAILURE() << bitmap.width() << "x" << bitmap.height() << " accepted";
        } catch (const EIcon& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // A display-format duplicate that shows 16 colours is mapped to them.
    Bitmap duplicate = solid(32, 32, PixelFormat::Bpp32, kRed);
    duplicate.setPixel(0, 31, kWhite);
    duplicate.setPixel(1, 1, rgb(250, 10, 5));
    const Bytes ico = encodeIcon(duplicate, 16);
    EXPECT_EQ(colorIndex(ico, 1, 1), 9u); // red
    EXPECT_THROW(encodeIcon(duplicate), EIcon);
    // A 4-bit picture with a table of its own is written in the standard one.
    Bitmap own(32, 32, PixelFormat::Bpp4);
    // The reversed table maps index i to standard colour 15 - i. Pixel (3, 3), index 6, is
    // therefore written as 9. The untouched pixels, index 0, are written as 15.
    own.setPalette(std::vector<Color>(standardColors().rbegin(), standardColors().rend()));
    own.setIndex(3, 3, 6);
    EXPECT_EQ(colorIndex(encodeIcon(own), 3, 3), 9u);
    EXPECT_EQ(colorIndex(encodeIcon(own), 4, 4), 15u);
}

TEST(Ico, OpenedIconIsSixteenColoursWithTransparentPixelsWhite)
{
    Bitmap picture = diagonal();
    picture.setPixel(7, 3, kNavy); // not the transparent colour
    // Navy is mapped into the standard 16 on writing. Every pixel then reads back as itself, and
    // the masked index-15 pixels read as white.
    const Bitmap opened = iconToBitmap(readIcon(encodeIcon(picture)));
    ASSERT_EQ(opened.format(), PixelFormat::Bpp4);
    ASSERT_EQ(opened.width(), 32);
    EXPECT_EQ(opened.palette(), std::vector<Color>(standardColors().begin(), standardColors().end()));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(opened.pixel(x, y), picture.pixel(x, y)) << x << "," << y; // white stays white
    // Colour under the mask that is not black still comes out white.
    Bitmap colour = solid(32, 32, PixelFormat::Bpp24, kGreen);
    Bitmap mask(32, 32, PixelFormat::Bpp1);
    mask.fill(kWhite);
    const Bitmap under = iconToBitmap(readIcon(fixtures::iconFile(1, {{fixtures::iconImage(colour, mask)}})));
    // Every pixel is masked here, so the green colour data is ignored and the pixel reads as
    // white.
    EXPECT_EQ(under.pixel(9, 9), kWhite);
}

TEST(Ico, PicksTheEntryNearestThirtyTwoAtTheDeepestColours)
{
    using fixtures::iconImage;
    const Bitmap noMask;
    const Bytes small = iconImage(solid(16, 16, PixelFormat::Bpp24, kRed), noMask);
    const Bytes shallow = iconImage(solid(32, 32, PixelFormat::Bpp4, kNavy), noMask);
    const Bytes deep = iconImage(solid(32, 32, PixelFormat::Bpp24, kGreen), noMask);
    const Bytes large = iconImage(solid(48, 48, PixelFormat::Bpp24, kRed), noMask);
    // 30 bytes cut the entry inside its 40-byte header, so it cannot be decoded.
    const Bytes broken(deep.begin(), deep.begin() + 30);

    // Both 32 x 32 entries match the size best, so the 24-bit entry wins over the 4-bit one.
    CursorImage best = readIcon(fixtures::iconFile(1, {{small, 16, 16}, {shallow}, {deep}, {large, 48, 48}}));
    EXPECT_EQ(best.color.pixel(0, 0), kGreen);
    // A hot spot is placed at the centre of a 32-pixel icon: 32 / 2.
    EXPECT_EQ(best.hotX, 16); // icons have the centre
    // 48 is as far from 32 as 16, and scales down better.
    best = readIcon(fixtures::iconFile(1, {{small, 16, 16}, {large, 48, 48}}));
    EXPECT_EQ(best.color.width(), 48);
    // A broken entry gives way to the next best.
    best = readIcon(fixtures::iconFile(1, {{broken}, {shallow}}));
    EXPECT_EQ(best.color.pixel(0, 0), kNavy);
    // A 48 x 48 icon opens at 32 x 32.
    EXPECT_EQ(iconToBitmap(readIcon(fixtures::iconFile(1, {{large, 48, 48}}))).width(), 32);
}

TEST(Ico, ReadsPngEntriesWithAlpha)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 64 * 64; ++i)
        rgba.insert(rgba.end(), {0, 0, 255, std::uint8_t(i < 64 * 32 ? 255 : 0)}); // top half opaque blue
    // Width and height 0 in the directory entry. The PNG itself is 64 x 64 and keeps its alpha.
    const CursorImage icon = readIcon(fixtures::iconFile(1, {{pngBytes(64, 64, rgba), 0, 0}}));
    ASSERT_TRUE(icon.hasAlpha);
    EXPECT_EQ(icon.color.width(), 64);
    const Bitmap opened = iconToBitmap(icon);
    EXPECT_EQ(opened.pixel(5, 5), rgb(0, 0, 255));
    // The bitmap opens at 32 x 32, as the 48-pixel case above does. Row 25 therefore comes from
    // source rows 50 and 51, which are transparent, and so it reads as white.
    EXPECT_EQ(opened.pixel(5, 25), kWhite);
}

TEST(Ico, RefusesBrokenFiles)
{
    const Bytes entry = fixtures::iconImage(solid(32, 32, PixelFormat::Bpp4, kNavy), Bitmap());
    Bytes cutDirectory = fixtures::iconFile(1, {{entry}});
    // Fifteen bytes keep the 6-byte header but only 9 of the entry's 16 bytes.
    cutDirectory.resize(15);
    Bytes outside = fixtures::iconFile(1, {{entry}});
    // Byte 21 is the highest byte of the entry's 4-byte data offset (bytes 18 to 21).
    outside[21] = 0xFF; // offset far past the end
    const Bytes bmp = encodeBmp(solid(2, 2, PixelFormat::Bpp24, kRed));
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // Only part of each message is matched, so the exact wording can differ around it.
    for (const Case& c : {Case{"empty", {}, "Not an icon file"}, Case{"bitmap", bmp, "Not an icon file"},
                          Case{"type 3", {0, 0, 3, 0, 1, 0}, "Not an icon file"},
                          Case{"no image", {0, 0, 1, 0, 0, 0}, "holds no image"},
                          Case{"cut directory", cutDirectory, "directory is truncated"},
                          Case{"offset outside", outside, "data is truncated"}}) {
        try {
            readIcon(c.file);
            ADD_FAILURE() << c.what << " decoded";
        } catch (const EInvalidImage& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}
