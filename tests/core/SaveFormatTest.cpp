/*
 * Checks the BMP save path. capture builds a 45 x 17 picture in 32 bits. Each BmpSaveFormat is
 * encoded with encodeBmpAs, read back with readBmp, and compared pixel for pixel with what
 * bitmapForSave gives for that format. The other tests read the 16-bit header's bit-field masks
 * through le32At, check that AsIs keeps an 8-bit bitmap's own palette, and check that a save which
 * throws leaves the earlier file as it was.
 */
#include "core/Error.h"
#include "core/formats/Bmp.h"
#include "core/formats/SaveFormats.h"
#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace core;

namespace {

// A capture-like picture in the display's 32 bits: greys, white, the
// standard colours and a gradient, on an odd width.
Bitmap capture()
{
    Bitmap b(45, 17, PixelFormat::Bpp32);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            // The gradient is only the default: columns 0-15 are overwritten with the standard
            // colours by index, 16-19 with silver and 20-21 with white, so only columns 22-44 keep
            // it. The casts wrap, e.g. x*y at 44,16 is 704, stored as 704 mod 256 = 192.
            Color c = rgb(std::uint8_t(x * 5), std::uint8_t(y * 15), std::uint8_t(x * y));
            if (x < 16)
                c = standardColors()[std::size_t(x)];
            else if (x < 20)
                c = rgb(0xC0, 0xC0, 0xC0);
            else if (x < 22)
                c = kWhite;
            b.setPixel(x, y, c);
        }
    return b;
}

std::uint32_t le32At(const std::vector<std::uint8_t>& f, std::size_t at)
{
    // Little-endian: bytes 3,0,0,0 give 3.
    return std::uint32_t(f[at]) | (std::uint32_t(f[at + 1]) << 8) | (std::uint32_t(f[at + 2]) << 16) |
           (std::uint32_t(f[at + 3]) << 24);
}

} // namespace

// Each colour format writes what the reduction gives and reads back with its
// bits per pixel and colour count.
TEST(SaveFormat, EveryFormatRoundTripsWithItsDepth)
{
    const Bitmap src = capture();
    struct Case {
        BmpSaveFormat format;
        int bits;
        int colours;
    };
    for (const Case& c : {Case{BmpSaveFormat::Monochrome, 1, 2}, Case{BmpSaveFormat::Colors16, 4, 16},
                          Case{BmpSaveFormat::Colors256, 8, 256}, Case{BmpSaveFormat::Bits16, 16, 65536},
                          Case{BmpSaveFormat::AsIs, 32, 16777216}}) {
        const auto file = encodeBmpAs(src, c.format);
        ASSERT_EQ(file[0], 'B');
        // biBitCount sits 14 bytes into the info header, which follows the 14-byte file header,
        // hence offset 28.
        EXPECT_EQ(file[28], c.bits); // biBitCount
        const Bitmap back = readBmp(file);
        ASSERT_EQ(back.bitsPerPixel(), c.bits);
        EXPECT_EQ(colorCount(back), c.colours);
        // The expected pixels come from bitmapForSave, not from src, because the reduced formats
        // change colours; the file must carry exactly that reduction.
        const Bitmap expected = bitmapForSave(src, c.format);
        ASSERT_EQ(expected.bitsPerPixel(), c.bits);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                ASSERT_EQ(back.pixel(x, y), expected.pixel(x, y)) << c.bits << " bit at " << x << "," << y;
    }
    // Monochrome: only the white column stays white; silver turns black.
    const Bitmap mono = bitmapForSave(src, BmpSaveFormat::Monochrome);
    EXPECT_EQ(mono.pixel(20, 3), kWhite);
    EXPECT_EQ(mono.pixel(17, 3), kBlack);
    EXPECT_EQ(mono.pixel(15, 3), kWhite); // the standard white
}

TEST(SaveFormat, SixteenBitsCarryTheBitFieldMasks)
{
    const auto file = encodeBmpAs(capture(), BmpSaveFormat::Bits16);
    // Offset 30 is biCompression. The three masks follow the 40-byte info header at 54, 58 and 62:
    // 5 bits of red, 6 of green and 5 of blue.
    EXPECT_EQ(le32At(file, 30), 3u); // BI_BITFIELDS
    EXPECT_EQ(le32At(file, 54), 0xF800u);
    EXPECT_EQ(le32At(file, 58), 0x07E0u);
    EXPECT_EQ(le32At(file, 62), 0x001Fu);
}

TEST(SaveFormat, AsIsKeepsTheBitmapsOwnFormatAndPalette)
{
    // setIndex(4, 2, 1) picks palette entry 1; the pixel at 0,0 is expected to read back as entry
    // 0.
    Bitmap own(5, 3, PixelFormat::Bpp8);
    own.setPalette({rgb(1, 2, 3), rgb(200, 100, 50), rgb(9, 9, 9)});
    own.setIndex(4, 2, 1);
    const Bitmap back = readBmp(encodeBmpAs(own, BmpSaveFormat::AsIs));
    EXPECT_EQ(back.bitsPerPixel(), 8);
    EXPECT_EQ(back.pixel(4, 2), rgb(200, 100, 50));
    EXPECT_EQ(back.pixel(0, 0), rgb(1, 2, 3));
}

TEST(SaveFormat, FailedSaveLeavesTheOldFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("glintor_save_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.bmp").string();
    saveBmpAs(path, capture(), BmpSaveFormat::Colors16);
    const auto before = std::filesystem::file_size(path);
    // An empty Bitmap throws EInvalidImage, and the unchanged size shows the earlier 16-colour
    // file was not replaced.
    EXPECT_THROW(saveBmpAs(path, Bitmap(), BmpSaveFormat::AsIs), EInvalidImage);
    EXPECT_EQ(std::filesystem::file_size(path), before);
    // A path under a missing subdirectory throws EWriteFile.
    EXPECT_THROW(saveBmpAs((dir / "no/a.bmp").string(), capture(), BmpSaveFormat::Bits16), EWriteFile);
    std::filesystem::remove_all(dir);
}
