/*
 * Tests the BMP writer and reader together: each pixel format is encoded with encodeBmp and read
 * back with readBmp, the header fields the writer sets are checked at their byte offsets, and
 * fixtures::Dib builds files the writer never makes, for header variants, run-length coding and
 * refusals. patterned gives every format the same 13 x 5 picture, and refusal turns an
 * EInvalidImage into its message so that each broken file can be checked for a phrase.
 */
#include "ByteFixtures.h"

#include "core/Error.h"
#include "core/formats/Bmp.h"
#include "core/formats/ByteIO.h"
#include "core/formats/FileIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace core;
using fixtures::Bytes;

namespace {

// Thirteen columns leave a part-filled last byte at 1 and 4 bits (13 and 52 bits) and padding at
// every depth. An index is (x*7 + y*3) modulo the palette size; for example, x=2, y=1 gives 17 %
// 11 = 6.
Bitmap patterned(PixelFormat f)
{
    Bitmap b(13, 5, f);
    if (isIndexed(f)) {
        std::vector<Color> pal;
        // Two entries for 1 bit; otherwise eleven, which fit both the 4- and the 8-bit index
        // range.
        for (unsigned i = 0; i < (f == PixelFormat::Bpp1 ? 2u : 11u); ++i)
            pal.push_back(rgb(std::uint8_t(i * 23), std::uint8_t(255 - i * 20), std::uint8_t(i * 7 + 1)));
        b.setPalette(pal);
    }
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            if (isIndexed(f))
                b.setIndex(x, y, unsigned(x * 7 + y * 3) % unsigned(b.palette().size()));
            else
                b.setPixel(x, y, rgb(std::uint8_t(x * 19), std::uint8_t(y * 50), std::uint8_t(x * y * 11)));
            if (f == PixelFormat::Bpp32)
                b.row(y)[4 * x + 3] = std::uint8_t(x * 20); // the X byte travels too
        }
    return b;
}

// Gives the EInvalidImage message, or "decoded" if the file was read; other exceptions pass
// through to the test.
std::string refusal(const Bytes& bytes)
{
    try {
        readBmp(bytes);
    } catch (const EInvalidImage& e) {
        return e.what();
    }
    return "decoded";
}

} // namespace

TEST(Bmp, EveryFormatRoundTripsWithItsBitsPerPixel)
{
    struct Case {
        PixelFormat format;
        int colors;
    };
    for (const Case c : {Case{PixelFormat::Bpp1, 2}, Case{PixelFormat::Bpp4, 16}, Case{PixelFormat::Bpp8, 256},
                         Case{PixelFormat::Bpp15, 65536}, Case{PixelFormat::Bpp16, 65536},
                         Case{PixelFormat::Bpp24, 16777216}, Case{PixelFormat::Bpp32, 16777216}}) {
        SCOPED_TRACE(int(c.format));
        const Bitmap original = patterned(c.format);
        Bytes file = encodeBmp(original);
        // Bytes 2..5 of the file header hold the whole file size.
        ASSERT_EQ(le32(&file[2]), file.size());
        // Files may carry anything in the bits past a row's last pixel: the
        // picture read keeps them at zero.
        const std::size_t bits = std::size_t(13) * std::size_t(original.bitsPerPixel());
        for (std::size_t row = 0; row < 5; ++row) {
            std::uint8_t* r = &file[le32(&file[10]) + row * original.stride()];
            if (bits % 8)
                r[bits / 8] |= std::uint8_t(0xFF >> (bits % 8));
            std::fill(r + (bits + 7) / 8, r + original.stride(), std::uint8_t(0xA5));
        }
        EXPECT_EQ(sle32(&file[22]), 5); // bottom-up
        const Bitmap back = readBmp(file);
        EXPECT_EQ(back.format(), c.format);
        EXPECT_EQ(colorCount(back), c.colors);
        ASSERT_EQ(back.width(), 13);
        ASSERT_EQ(back.height(), 5);
        EXPECT_EQ(back.palette(), original.palette());
        // The whole stride is compared, so the junk must come back as zero and the X byte of
        // 32-bit rows must survive.
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(std::memcmp(back.row(y), original.row(y), original.stride()), 0) << "row " << y;
    }
}

TEST(Bmp, SixteenBitIsWrittenAs565WithBitFields)
{
    const Bytes file = encodeBmp(patterned(PixelFormat::Bpp16));
    // Offset 28 is the bit count and offset 30 the compression; the three masks follow the 40-byte
    // info header at 54, so the pixels start at 14 + 40 + 12 = 66.
    EXPECT_EQ(le16(&file[28]), 16);
    EXPECT_EQ(le32(&file[30]), 3u); // BI_BITFIELDS
    EXPECT_EQ(le32(&file[54]), 0xF800u);
    EXPECT_EQ(le32(&file[58]), 0x07E0u);
    EXPECT_EQ(le32(&file[62]), 0x001Fu);
    EXPECT_EQ(le32(&file[10]), 66u);

    const Bytes plain = encodeBmp(patterned(PixelFormat::Bpp15));
    EXPECT_EQ(le16(&plain[28]), 16);
    EXPECT_EQ(le32(&plain[30]), 0u);
    EXPECT_EQ(le32(&plain[10]), 54u);
}

TEST(Bmp, SaveWritesTheFileAndRefusesAnEmptyImage)
{
    // The process id keeps concurrent runs from sharing one file.
    const std::string path = (std::filesystem::temp_directory_path() / ("glintor_bmp_" + std::to_string(::getpid()) + ".bmp")).string();
    saveBmp(path, patterned(PixelFormat::Bpp24));
    EXPECT_EQ(loadBmp(path).pixel(3, 2), patterned(PixelFormat::Bpp24).pixel(3, 2));
    std::filesystem::remove(path);
    EXPECT_THROW(encodeBmp(Bitmap()), EInvalidImage);
}

// Layouts the writer never makes, each a 2 x 2 picture.
TEST(Bmp, ReadsHeaderVariantsAndUnusualDepths)
{
    const Color red = rgb(255, 0, 0), blue = rgb(0, 0, 255), grey = rgb(90, 90, 90), white = kWhite;
    {
        // Core header (3-byte colour table entries), 8 bit, bottom-up.
        fixtures::Dib d;
        // A 12-byte header has 16-bit width and height. Bottom-up, the first padded file row {0,1}
        // is y=1 (red, blue) and the next row {1,1} is y=0.
        d.headerSize = 12;
        d.palette = {red, blue};
        d.pixels = {0, 1, 0, 0, 1, 1, 0, 0};
        const Bitmap b = readBmp(d.file());
        EXPECT_EQ(b.format(), PixelFormat::Bpp8);
        EXPECT_EQ(b.pixel(0, 1), red);
        EXPECT_EQ(b.pixel(1, 1), blue);
        EXPECT_EQ(b.pixel(0, 0), blue);
    }
    {
        // Top-down, 2 bit: widened to 4 bit with the file's four colours.
        fixtures::Dib d;
        d.height = -2;
        d.bits = 2;
        d.palette = {red, blue, grey, white};
        // Top-down with two bits each: 00 and 11 give red and white in row 0, and 10 and 01 give
        // grey and blue in row 1.
        d.pixels = {0b00'11'0000, 0, 0, 0, 0b10'01'0000, 0, 0, 0};
        const Bitmap b = readBmp(d.file());
        EXPECT_EQ(b.format(), PixelFormat::Bpp4);
        EXPECT_EQ(b.palette().size(), 4u);
        EXPECT_EQ(b.pixel(0, 0), red);
        EXPECT_EQ(b.pixel(1, 0), white);
        EXPECT_EQ(b.pixel(0, 1), grey);
        EXPECT_EQ(b.pixel(1, 1), blue);
    }
    {
        // 16-bit 4-4-4-4 with alpha: 32 bit, alpha in the X byte.
        fixtures::Dib d;
        d.bits = 16;
        d.compression = 6;
        d.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
        // Little-endian 0xFF00 is alpha F and red F. 0x800F is alpha 8 and blue F, and alpha 8
        // widens to 0x88 by repeating the nibble.
        d.pixels = {0x00, 0xFF, 0x0F, 0x80, 0x00, 0x00, 0x00, 0x00};
        const Bitmap b = readBmp(d.file());
        EXPECT_EQ(b.format(), PixelFormat::Bpp32);
        EXPECT_EQ(b.pixel(0, 1), red);
        EXPECT_EQ(b.row(1)[3], 0xFF);
        EXPECT_EQ(b.pixel(1, 1), blue);
        EXPECT_EQ(b.row(1)[7], 0x88);
    }
    {
        // A palette cut short by the pixel offset keeps what fits.
        fixtures::Dib d;
        d.colorsUsed = 3;
        d.palette = {red, blue, grey};
        d.pixels = {2, 1, 0, 0, 0, 0, 0, 0};
        // An offset of 14 + 40 + 8 leaves room for only two 4-byte entries, although colorsUsed
        // says 3.
        const Bitmap b = readBmp(d.file(14 + 40 + 8));
        EXPECT_EQ(b.palette().size(), 2u);
    }
}

// Skipped pixels stay index 0; runs past the right edge are cut off.
TEST(Bmp, RunLengthCodingWithDeltasAndEarlyEnds)
{
    const Color c0 = rgb(1, 1, 1), c1 = rgb(200, 0, 0), c2 = rgb(0, 200, 0), c3 = rgb(0, 0, 200);
    fixtures::Dib rle8;
    rle8.width = 4;
    rle8.height = 3;
    rle8.compression = 1;
    rle8.palette = {c0, c1, c2, c3};
    // Traced bottom-up: the run fills y=2, end of line moves to y=1, and the delta lands at x=1 on
    // y=0, leaving y=1 at zero. The absolute run then writes x=1..3.
    rle8.pixels = {
        6, 1,             // bottom row: six of 1, cut to four
        0, 0,             // end of line
        0, 2, 1, 1,       // delta: one right, one up (a row skipped)
        0, 3, 2, 3, 2, 0, // absolute 2,3,2 padded to a word
        0, 1,             // end of bitmap: the rest stays 0
    };
    const Bitmap b = readBmp(rle8.file());
    const unsigned want[3][4] = {{0, 2, 3, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.index(x, y), want[y][x]) << x << "," << y;

    fixtures::Dib rle4 = rle8;
    rle4.width = 5;
    rle4.height = 1;
    rle4.bits = 4;
    rle4.compression = 2;
    // A run of 3 with 0x12 alternates the nibbles 1,2,1. The absolute run of three nibbles 3,1,0
    // takes two bytes; its third nibble falls past x=4 and is dropped.
    rle4.pixels = {3, 0x12, 0, 3, 0x31, 0x00, 0, 1};
    const Bitmap b4 = readBmp(rle4.file());
    const unsigned want4[5] = {1, 2, 1, 3, 1};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(b4.index(x, 0), want4[x]) << x;
}

TEST(Bmp, RefusesBrokenFilesWithAClearMessage)
{
    fixtures::Dib good;
    good.palette = {kBlack, kWhite};
    // Eight bytes cover two rows of two 8-bit indices, each row padded to four bytes.
    good.pixels = Bytes(8, 1);
    auto with = [&](auto change) {
        fixtures::Dib d = good;
        change(d);
        return d.file();
    };
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    Bytes shortFile = good.file();
    shortFile.resize(shortFile.size() - 5);
    // Thirty bytes hold the 14-byte file header and only 16 bytes of the info header.
    const Bytes cutHeader(shortFile.begin(), shortFile.begin() + 30);
    // A pixel offset of 54 leaves no room between the header and the pixels for the two palette
    // entries.
    Bytes noTable = good.file(14 + 40);
    // Each case changes one field of an otherwise readable file. "too large" asks for 60000 rows
    // of 180000 bytes, about 10.8 GB.
    const Case cases[] = {
        {"empty", {}, "Not a bitmap file"},
        {"other signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Not a bitmap file"},
        {"cut header", cutHeader, "header is truncated"},
        {"header size", with([](auto& d) { d.headerSize = 66; }), "Unsupported bitmap header size"},
        {"zero width", with([](auto& d) { d.width = 0; }), "Invalid bitmap width"},
        {"zero height", with([](auto& d) { d.height = 0; }), "Invalid bitmap height"},
        {"bit depth", with([](auto& d) { d.bits = 7; }), "Unsupported number of bits per pixel"},
        {"planes", with([](auto& d) { d.planes = 3; }), "color planes"},
        {"rle8 with 4 bits", with([](auto& d) { d.bits = 4, d.compression = 1; }), "does not suit the bits per pixel"},
        {"rle top-down", with([](auto& d) { d.height = -2, d.compression = 1; }), "cannot be stored top-down"},
        {"jpeg inside", with([](auto& d) { d.compression = 4; }), "JPEG data are not supported"},
        {"unknown compression", with([](auto& d) { d.compression = 9; }), "Unsupported bitmap compression"},
        {"overlapping masks", with([](auto& d) { d.bits = 16, d.compression = 3, d.palette = {}, d.masks = {0xF800, 0x0FE0, 0x1F}; }), "color masks"},
        {"gappy mask", with([](auto& d) { d.bits = 32, d.compression = 3, d.palette = {}, d.masks = {0xF0F00000, 0xFF00, 0xFF}; }), "color masks"},
        {"too large", with([](auto& d) { d.width = 60000, d.height = 60000, d.bits = 24, d.palette = {}; }), "too large"},
        {"short pixels", shortFile, "data is truncated"},
        {"no colour table", noTable, "no color table"},
        {"rle without end", with([](auto& d) { d.compression = 1, d.pixels = {2, 1, 0, 0}; }), "data is truncated"},
    };
    for (const Case& c : cases)
        EXPECT_NE(refusal(c.file).find(c.message), std::string::npos) << c.what << ": " << refusal(c.file);
}
