// Pixel layouts the test server does not have: ZPixmap rows of other byte
// orders and channel orders, refused formats, and XFixes cursor words.

#include "platform/x11/Pixels.h"

#include "core/Error.h"

#include <gtest/gtest.h>

#include <array>

using platform::x11::PixelLayout;

namespace {

// Builds a PixelLayout from the given depth, bits per pixel, byte order and channel masks. Every
// other field keeps the struct's own default, which the stride and refusal tests below change
// where they need to.
PixelLayout layout(int depth, int bpp, bool msbFirst, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    PixelLayout l;
    l.depth = depth;
    l.bitsPerPixel = bpp;
    l.msbFirst = msbFirst;
    l.redMask = r;
    l.greenMask = g;
    l.blueMask = b;
    return l;
}

// Each case stores R=0x11 G=0x22 B=0x33. The last case's masks sit one byte higher, so its
// little-endian word 0x11223300 gives red 0x11 from the top byte.
TEST(Pixels, ZPixmapLayoutsBecomeBlueGreenRedZero)
{
    // The colour R=0x11 G=0x22 B=0x33 as each layout stores it.
    const struct {
        PixelLayout layout;
        std::array<std::uint8_t, 4> bytes;
    } cases[] = {
        {layout(24, 32, false, 0xFF0000, 0x00FF00, 0x0000FF), {0x33, 0x22, 0x11, 0xAA}},
        {layout(24, 32, true, 0xFF0000, 0x00FF00, 0x0000FF), {0xAA, 0x11, 0x22, 0x33}},
        {layout(32, 32, false, 0xFF0000, 0x00FF00, 0x0000FF), {0x33, 0x22, 0x11, 0xFF}},
        {layout(24, 32, false, 0x0000FF, 0x00FF00, 0xFF0000), {0x11, 0x22, 0x33, 0x00}},
        {layout(24, 32, false, 0xFF000000, 0x00FF0000, 0x0000FF00), {0x00, 0x33, 0x22, 0x11}},
    };
    // Every case must pass requireCapturable first, because toBlueGreenRed is only checked on
    // layouts that are accepted.
    for (const auto& c : cases) {
        ASSERT_NO_THROW(platform::x11::requireCapturable(c.layout));
        // Two rows of two pixels, rows padded to 12 bytes.
        std::array<std::uint8_t, 24> pixels{};
        // The 0xEE fill marks bytes 8..11 and 20..23, the padding after each row's two pixels, so
        // that a write beyond the row width shows up.
        pixels.fill(0xEE);
        for (std::size_t row = 0; row < 2; ++row)
            for (std::size_t px = 0; px < 2; ++px)
                std::copy(c.bytes.begin(), c.bytes.end(), pixels.begin() + long(row * 12 + px * 4));
        // Converts the buffer in place with a 12-byte stride over 2 by 2 pixels. The fourth byte
        // of each pixel, whether pad (0xAA) or alpha (0xFF), must come out as 0x00.
        platform::x11::toBlueGreenRed(c.layout, pixels.data(), 12, 2, 2);
        // Offsets 0, 4, 12 and 16 are the first bytes of the four pixels.
        for (std::size_t at : {0u, 4u, 12u, 16u})
            EXPECT_EQ((std::array<std::uint8_t, 4>{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]}),
                      (std::array<std::uint8_t, 4>{0x33, 0x22, 0x11, 0x00}))
                << int(c.bytes[0]) << " at " << at;
        // Byte 8 is padding in the first row and byte 23 is the last padding byte of the second
        // row.
        EXPECT_EQ(pixels[8], 0xEE) << "row padding untouched";
        EXPECT_EQ(pixels[23], 0xEE);
    }
    // Only the layouts whose bytes already lie as blue, green, red, pad in memory answer true. A
    // most-significant-first layout or one with red in the low byte does not.
    EXPECT_TRUE(platform::x11::isBlueGreenRedX(cases[0].layout));
    EXPECT_TRUE(platform::x11::isBlueGreenRedX(cases[2].layout));
    EXPECT_FALSE(platform::x11::isBlueGreenRedX(cases[1].layout));
    EXPECT_FALSE(platform::x11::isBlueGreenRedX(cases[3].layout));
}

// Refused, in order: 16-bit 5-6-5 pixels, 24-bit pixels packed into 3 bytes, 30-bit colour, red
// and green sharing one mask, and an 8-bit layout that is not true colour.
TEST(Pixels, OtherDisplayFormatsAreRefusedClearly)
{
    const PixelLayout refused[] = {
        layout(16, 16, false, 0xF800, 0x07E0, 0x001F),
        layout(24, 24, false, 0xFF0000, 0x00FF00, 0x0000FF),
        layout(30, 32, false, 0x3FF00000, 0x000FFC00, 0x000003FF),
        layout(24, 32, false, 0xFF0000, 0xFF0000, 0x0000FF),
        [] {
            PixelLayout l = layout(8, 8, false, 0, 0, 0);
            l.trueColor = false;
            return l;
        }(),
    };
    for (const PixelLayout& l : refused) {
        try {
            platform::x11::requireCapturable(l);
            // Reaching this line means requireCapturable returned instead of throwing.
            ADD_FAILURE() << "depth " << l.depth << " accepted";
        } catch (const core::Exception& e) {
            // The message must name the depth, for example "depth 16", so that the refusal says
            // which display format it met.
            EXPECT_NE(std::string(e.what()).find("depth " + std::to_string(l.depth)), std::string::npos) << e.what();
        }
    }
}

TEST(Pixels, RowStrideFollowsTheScanlinePad)
{
    PixelLayout l = layout(24, 32, false, 0xFF0000, 0x00FF00, 0x0000FF);
    // Three 32-bit pixels take 12 bytes, which already fits the default pad. A 64-bit pad rounds
    // this up to 16, and width 0 gives 0.
    EXPECT_EQ(platform::x11::zpixmapStride(l, 3), 12u);
    l.scanlinePad = 64;
    EXPECT_EQ(platform::x11::zpixmapStride(l, 3), 16u);
    EXPECT_EQ(platform::x11::zpixmapStride(l, 0), 0u);
}

// XFixes words are premultiplied ARGB, and the result must hold straight BGRA. For 0x40102030 the
// alpha is 64, so red 16 becomes 16*255/64 = 63.75, rounded to 64, and blue 48 becomes 191.25,
// rounded to 191.
TEST(Pixels, CursorWordsLoseTheirPremultiplication)
{
    const std::uint32_t argb[] = {
        0xFFFF0000, // opaque red
        0x80000080, // blue at half alpha, premultiplied
        0x00000000, // clear
        0x40102030, // quarter alpha
        0x10FFFFFF, // broken: colour above alpha; capped
        0x01010101, // the least alpha
    };
    // The arguments are width 3, height 2, hot spot (1, 0), and six words read row by row.
    const core::CursorImage c = platform::x11::cursorFromArgb(3, 2, 1, 0, argb);
    EXPECT_TRUE(c.hasAlpha);
    EXPECT_EQ(c.hotX, 1);
    EXPECT_EQ(c.hotY, 0);
    ASSERT_EQ(c.color.width(), 3);
    ASSERT_EQ(c.color.height(), 2);
    // Reads the four bytes of pixel (x, y) in memory order: blue, green, red, alpha.
    auto bgra = [&](int x, int y) {
        const std::uint8_t* p = c.color.row(y) + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(bgra(0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(bgra(1, 0), (std::array<int, 4>{255, 0, 0, 128}));
    EXPECT_EQ(bgra(2, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(bgra(0, 1), (std::array<int, 4>{191, 128, 64, 64}));
    // Colour 255 over alpha 16 would go above 255 once unpremultiplied, so it is capped at 255.
    EXPECT_EQ(bgra(1, 1), (std::array<int, 4>{255, 255, 255, 16}));
    // With alpha 1, the colour 1 scales to 1*255/1 = 255.
    EXPECT_EQ(bgra(2, 1), (std::array<int, 4>{255, 255, 255, 1}));
}

} // namespace
