// Every file the writer makes decodes to exactly its input pixels, with our
// reader and with giflib.

#include "GifTestUtil.h"

#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"

#include <gtest/gtest.h>

using namespace core;
using namespace core::gif;
using namespace giftest;

TEST(GifRoundTrip, SingleFramesThroughBothDecoders)
{
    struct Case {
        int w, h, colors;
        bool interlaced;
        int runs; // average run length of equal pixels
    };
    const Case cases[] = {
        {1, 1, 1, false, 1},     {3, 5, 3, true, 1},       {64, 64, 2, false, 8},  {97, 33, 16, true, 3},
        {200, 150, 256, false, 1}, {320, 201, 256, true, 40}, {1000, 40, 100, false, 2},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.colors << " colours");
        const auto colors = distinctColors(c.colors, unsigned(c.w));
        int current = 0;
        Bitmap b = makeBitmap(c.w, c.h, colors, [&](int, int) {
            if (rng() % unsigned(c.runs) == 0)
                current = int(rng() % unsigned(c.colors));
            return current;
        });
        const auto want = colorsOf(b);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(WriteBitmapAsGIF(file, b, c.interlaced, false, 0));

        GifImage img;
        ASSERT_TRUE(img.loadFromBytes(file));
        ASSERT_EQ(img.frameCount(), 1);
        EXPECT_EQ(img.frame(1).Interlaced, c.interlaced);
        EXPECT_EQ(colorsOf(img.frame(1).FrameBitmap), want);
        EXPECT_EQ(colorsOf(img.composite()), want);

        std::vector<GiflibFrame> frames;
        ASSERT_TRUE(giflibDecode(file, frames));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].pixels, want);
    }
}

TEST(GifRoundTrip, AnimationsThroughBothDecoders)
{
    for (bool shared : {true, false}) {
        for (int perFrame : {40, 150}) { // 150 x 3 overflows a shared table
            SCOPED_TRACE(testing::Message() << "shared " << shared << ", " << perFrame << " colours a frame");
            TAnimationInfo info;
            info.SharedPalette = shared;
            std::vector<std::vector<Color>> want;
            for (int i = 0; i < 3; ++i) {
                const auto colors = distinctColors(perFrame, unsigned(100 + i));
                TFrameInfo f;
                f.Bitmap = std::make_shared<Bitmap>(makeBitmap(30 + i, 20, colors, [&](int x, int y) {
                    return (x * 7 + y * 13 + x * y) % perFrame;
                }));
                f.Left = i * 3;
                f.Top = i;
                f.Interlaced = i == 1;
                f.Delay = 100 * i;
                want.push_back(colorsOf(*f.Bitmap));
                info.add(std::move(f));
            }
            std::vector<std::uint8_t> file;
            ASSERT_TRUE(WriteGIF(file, info));
            EXPECT_EQ(info.SharedPalette, shared && perFrame == 40);

            GifImage img;
            ASSERT_TRUE(img.loadFromBytes(file));
            ASSERT_EQ(img.frameCount(), 3);
            std::vector<GiflibFrame> frames;
            ASSERT_TRUE(giflibDecode(file, frames));
            ASSERT_EQ(frames.size(), 3u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(colorsOf(img.frame(i + 1).FrameBitmap), want[std::size_t(i)]);
                EXPECT_EQ(img.frame(i + 1).Left, i * 3);
                EXPECT_EQ(img.frame(i + 1).Delay, 100 * i);
                EXPECT_EQ(frames[std::size_t(i)].pixels, want[std::size_t(i)]);
                EXPECT_EQ(frames[std::size_t(i)].top, i);
            }
        }
    }
}

TEST(GifRoundTrip, LongVariedDataRefillsTheTable)
{
    // Enough varied pixels to fill the code table many times over.
    const auto colors = distinctColors(256, 9);
    std::mt19937 rng(3);
    Bitmap b = makeBitmap(700, 300, colors, [&](int, int) { return int(rng() % 256); });
    const auto want = colorsOf(b);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(WriteBitmapAsGIF(file, b, false, true, colors[17]));
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(file));
    EXPECT_EQ(colorsOf(img.frame(1).FrameBitmap), want);
    std::vector<GiflibFrame> frames;
    ASSERT_TRUE(giflibDecode(file, frames));
    EXPECT_EQ(frames[0].pixels, want);
}
