// The writer's frame optimisation: every frame composes as in the plain
// file (our player and giflib), the file is smaller where frames repeat
// each other, and the writer's refusals and bytes without it stay.

#include "GifTestUtil.h"

#include "core/gif/GifWriter.h"
#include "core/gif/Lzw.h"
#include "core/gif/LzwAdaptive.h"

#include <gtest/gtest.h>

#include <functional>

using namespace core;
using namespace core::gif;
using namespace giftest;

namespace {

// The same frames twice: the writer switches them to 24 bits, and each
// write gets pictures of its own.
using Make = std::function<TAnimationInfo()>;

TFrameInfo frameOf(Bitmap b, int left = 0, int top = 0)
{
    TFrameInfo f;
    f.Bitmap = std::make_shared<Bitmap>(std::move(b));
    f.Left = left;
    f.Top = top;
    f.Width = f.Bitmap->width();
    f.Height = f.Bitmap->height();
    f.Delay = 100;
    return f;
}

// A box moving over a picture of many colours (no more than 256).
TAnimationInfo movingBox()
{
    const auto colors = distinctColors(200, 5);
    TAnimationInfo info;
    for (int k = 0; k < 8; ++k)
        info.add(frameOf(makeBitmap(120, 90, colors, [&](int x, int y) {
            if (x >= 10 + k * 9 && x < 40 + k * 9 && y >= 20 && y < 50)
                return 199 - (x + y) % 20;
            return (x / 3 + y * 7 + (x * y) % 11) % 150;
        })));
    info.LoopCount = 3;
    return info;
}

// Frames of every kind of attribute: offsets and sizes, transparency,
// disposal 1 to 3, interlacing, comments, a frame that repeats the one
// before, and pixels that turn transparent again.
TAnimationInfo mixed()
{
    const auto colors = distinctColors(12, 8);
    TAnimationInfo info;
    auto pattern = [&](int w, int h, int seed) {
        return makeBitmap(w, h, colors, [=](int x, int y) { return (x * seed + y * 3 + (x ^ y)) % 12; });
    };
    info.add(frameOf(pattern(60, 40, 1)));
    TFrameInfo f = frameOf(pattern(20, 10, 2), 5, 5);
    f.Transparent = true;
    f.TransparentColor = colors[3];
    f.Disposal = kDisposeBackground; // leaves a transparent hole
    f.Comment = "second";
    info.add(f);
    f = frameOf(pattern(30, 20, 3), 20, 10);
    f.Disposal = kDisposePrevious;
    f.Interlaced = true;
    info.add(f);
    f = frameOf(pattern(30, 20, 3), 20, 10); // shows what the frame before showed
    info.add(f);
    f = frameOf(pattern(10, 10, 5), 45, 25);
    f.Disposal = kDisposeLeave;
    f.Delay = 370;
    info.add(f);
    return info;
}

// The same with a first frame that is transparent: the player then shows
// the canvas through its mask.
TAnimationInfo transparentFirst()
{
    TAnimationInfo info = mixed();
    info.Frames[0].Transparent = true;
    info.Frames[0].TransparentColor = info.Frames[0].Bitmap->pixel(0, 0);
    info.Frames[1].Disposal = kDisposeBackground;
    return info;
}

// Frames of 200 colours each, 600 in all: no one table for the file.
TAnimationInfo manyColours()
{
    TAnimationInfo info;
    for (int k = 0; k < 3; ++k) {
        const auto colors = distinctColors(200, unsigned(20 + k));
        info.add(frameOf(makeBitmap(50, 40, colors, [&](int x, int y) { return (x * 4 + y * 50) % 200; }),
                         k * 5, 0));
    }
    return info;
}

// The canvases of a file as the player shows them: through the mask only
// when frame 1 is transparent.
std::vector<Canvas> shown(const Bytes& file)
{
    std::vector<Canvas> c;
    bool masked = false;
    EXPECT_TRUE(ourCompose(file, c, &masked));
    if (!masked)
        for (Canvas& canvas : c)
            for (std::uint32_t& v : canvas)
                if (v == kClear)
                    v = 0;
    return c;
}

} // namespace

TEST(GifOptimize, EveryFrameComposesAsInThePlainFile)
{
    const struct {
        const char* name;
        Make make;
        bool smaller;
    } cases[] = {
        {"moving box", movingBox, true},
        {"every attribute", mixed, false},
        {"transparent first frame", transparentFirst, false},
        {"600 colours", manyColours, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimationInfo a = c.make(), b = c.make();
        Bytes plain, optimised;
        ASSERT_TRUE(WriteGIF(plain, a));
        ASSERT_TRUE(WriteOptimizedGIF(optimised, b));
        EXPECT_EQ(shown(optimised), shown(plain));
        std::vector<Canvas> p, o;
        ASSERT_TRUE(giflibCompose(plain, p));
        ASSERT_TRUE(giflibCompose(optimised, o));
        EXPECT_EQ(o, p);
        if (c.smaller) {
            EXPECT_LT(optimised.size() * 3, plain.size());
        }
        EXPECT_LE(optimised.size(), plain.size());

        // Delays, comments and the loop count stay.
        GifImage gp, go;
        ASSERT_TRUE(gp.loadFromBytes(plain));
        ASSERT_TRUE(go.loadFromBytes(optimised));
        EXPECT_EQ(go.loopCount(), gp.loopCount());
        for (int i = 1; i <= gp.frameCount(); ++i) {
            EXPECT_EQ(go.frame(i).Delay, gp.frame(i).Delay) << i;
            EXPECT_EQ(go.frame(i).Comment, gp.frame(i).Comment) << i;
        }
    }
}

TEST(GifOptimize, RefusesWhatTheWriterRefusesAndOffChangesNothing)
{
    // A frame of 257 colours.
    TAnimationInfo info = movingBox();
    info.Frames[3].Bitmap = std::make_shared<Bitmap>(
        makeBitmap(20, 20, distinctColors(257, 4), [](int x, int y) { return (y * 20 + x) % 257; }));
    Bytes out{1, 2, 3};
    EXPECT_FALSE(WriteOptimizedGIF(out, info));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    // Without the optimisation the file is the writer's, byte for byte.
    const std::string dir = scratchDir("optimize_off");
    TAnimationInfo a = movingBox(), b = movingBox();
    Bytes plain;
    ASSERT_TRUE(WriteGIF(plain, a));
    ASSERT_TRUE(SaveGIFToFile(dir + "/off.gif", b, false));
    EXPECT_EQ(readBytes(dir + "/off.gif"), plain);
}

TEST(GifOptimize, AdaptiveLzwDecodesEverywhere)
{
    // Data that fills the table many times, some where keeping a full table
    // pays (repeating text-like rows) and some where it does not (noise),
    // and the smallest cases.
    std::mt19937 rng(7);
    struct Case {
        const char* what;
        int minCodeSize;
        std::vector<std::uint8_t> indices;
    };
    std::vector<Case> cases;
    cases.push_back({"one pixel", 2, {3}});
    // Lines of 80 glyphs from an alphabet of 30, 6x10 pixels each.
    std::vector<std::uint8_t> glyphs(30 * 60);
    for (auto& x : glyphs)
        x = std::uint8_t(rng() % 5 == 0 ? 1 + rng() % 2 : 0);
    std::vector<std::uint8_t> v;
    for (int line = 0; line < 60; ++line) {
        std::vector<int> text(80);
        for (int& g : text)
            g = int(rng() % 30);
        for (int y = 0; y < 10; ++y)
            for (int g : text)
                for (int x = 0; x < 6; ++x)
                    v.push_back(glyphs[std::size_t(g * 60 + y * 6 + x)]);
    }
    cases.push_back({"text rows", 2, v});
    for (auto& x : v)
        x = std::uint8_t(rng() % 256);
    cases.push_back({"noise", 8, v});
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = i < 150000 ? std::uint8_t((i / 700) % 5 == 0 ? rng() % 40 : (i / 37) % 40) : std::uint8_t(rng() % 40);
    cases.push_back({"text, then noise", 6, v});
    Bytes none, noneRef;
    compressFrameAdaptive(none, nullptr, 0, 2);
    compressFrame(noneRef, nullptr, 0, 2);
    EXPECT_EQ(none, noneRef);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data, plain;
        compressFrameAdaptive(data, c.indices.data(), c.indices.size(), c.minCodeSize);
        compressFrame(plain, c.indices.data(), c.indices.size(), c.minCodeSize);
        // Never much longer than clearing at once, and shorter on text.
        EXPECT_LT(data.size(), plain.size() + plain.size() / 50 + 16);
        if (std::string(c.what) == "text rows") {
            EXPECT_LT(data.size() * 20, plain.size() * 19);
        }
        // Through both decoders, as a 1-row-per-640 image.
        const int w = c.indices.empty() ? 1 : int(std::min<std::size_t>(640, c.indices.size()));
        const int h = c.indices.empty() ? 1 : int(c.indices.size() / std::size_t(w));
        const std::vector<Color> table = distinctColors(1 << c.minCodeSize, 3);
        GifBuilder g;
        g.header().screen(w, h, 0x80 + c.minCodeSize - 1).table(table, c.minCodeSize);
        g.descriptor(0, 0, w, h).raw(data).trailer();
        std::vector<GiflibFrame> frames;
        ASSERT_TRUE(giflibDecode(g.b, frames));
        GifImage img;
        ASSERT_TRUE(img.loadFromBytes(g.b));
        for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h) && i < c.indices.size(); ++i) {
            ASSERT_EQ(frames[0].pixels[i], table[c.indices[i]]) << i;
            ASSERT_EQ(img.frame(1).FrameBitmap.index(int(i) % w, int(i) / w), c.indices[i]) << i;
        }
    }
}
