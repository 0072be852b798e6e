// Files the writer made from a set of frames in every source format, as
// digests of their bytes recorded when the writer still found every pixel's
// colour by hashing 24-bit pixels. Faster ways of taking the indices must
// write the same bytes, and still leave the caller's frames at 24 bits with
// their colours.

#include "GifTestUtil.h"

#include "core/gif/GifWriter.h"
#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace core;
using namespace core::gif;
using namespace giftest;

namespace {

std::string digest(const Bytes& b)
{
    std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    for (std::uint8_t v : b)
        h = (h ^ v) * 0x100000001b3ull;
    char text[40];
    std::snprintf(text, sizeof text, "%zu:%016llx", b.size(), static_cast<unsigned long long>(h));
    return text;
}

// A screen-like picture of `format`: flat areas, runs of a few colours and
// a noisy patch, with at most 256 colours (fewer for narrow formats).
Bitmap picture(PixelFormat format, int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    Bitmap b(w, h, format);
    const unsigned levels = isIndexed(format) ? (1u << storageBits(format)) : 200;
    if (format == PixelFormat::Bpp8) {
        // An own palette with duplicates and black twice, shorter than the
        // indices used: indices past it read black.
        std::vector<Color> pal;
        for (unsigned i = 0; i < 200; ++i)
            pal.push_back(i % 7 == 3 ? pal[i / 2] : Color(rng() & 0xFFFFFF));
        pal[10] = kBlack;
        pal[20] = kBlack;
        b.setPalette(pal);
    }
    for (int y = 0; y < h; ++y) {
        unsigned current = 0;
        for (int x = 0; x < w; ++x) {
            unsigned v;
            if (y < h / 4)
                v = 1; // a flat band
            else if (x > w / 2 && y > h / 2)
                v = rng() % levels; // noise
            else {
                if (rng() % 6 == 0)
                    current = rng() % levels;
                v = current;
            }
            if (isIndexed(format))
                b.setIndex(x, y, v);
            else
                b.setPixel(x, y, rgb(std::uint8_t(v * 37), std::uint8_t(v * 11 + 5), std::uint8_t(255 - v)));
        }
    }
    return b;
}

TFrameInfo frame(Bitmap b)
{
    TFrameInfo f;
    f.Width = b.width();
    f.Height = b.height();
    f.Bitmap = std::make_shared<Bitmap>(std::move(b));
    return f;
}

// The moving scene of a 20-frame animation on 8-bit frames, as the builder
// and its preview hand them over.
TAnimationInfo bouncingBlock()
{
    TAnimationInfo info;
    const Bitmap background = ReduceColorDepth(ReduceTarget::Colors256, picture(PixelFormat::Bpp32, 160, 120, 3));
    for (int i = 0; i < 20; ++i) {
        Bitmap b = background.copy();
        for (int y = 20 + i * 2; y < 50 + i * 2; ++y)
            for (int x = 10 + i * 6; x < 40 + i * 6; ++x)
                b.setIndex(x, y, unsigned(40 + (x + y + i) % 30));
        for (int x = 0; x < 160 * (i + 1) / 20; ++x)
            b.setIndex(x, 110, 200);
        TFrameInfo f = frame(std::move(b));
        f.Delay = 100 + i;
        f.Disposal = std::uint8_t(i % 4);
        f.Interlaced = i % 5 == 0;
        f.Transparent = i % 3 == 0;
        f.TransparentColor = halftonePalette()[std::size_t(40 + i)];
        f.Left = i % 2;
        info.add(std::move(f));
    }
    info.LoopCount = 3;
    return info;
}

struct Case {
    const char* name;
    std::function<TAnimationInfo()> make;
    const char* digest;
};

} // namespace

TEST(GifWriterBytes, SameFilesAsTheHashingWriter)
{
    const PixelFormat formats[] = {PixelFormat::Bpp1,  PixelFormat::Bpp4,  PixelFormat::Bpp8, PixelFormat::Bpp15,
                                   PixelFormat::Bpp16, PixelFormat::Bpp24, PixelFormat::Bpp32};
    auto single = [](PixelFormat f, bool interlaced, bool transparent, Color t) {
        return [=] {
            TAnimationInfo info;
            TFrameInfo fr = frame(picture(f, 67, 45, unsigned(f)));
            fr.Interlaced = interlaced;
            fr.Transparent = transparent;
            fr.TransparentColor = t;
            info.add(std::move(fr));
            return info;
        };
    };
    std::vector<Case> cases;
    const char* const singles[7][2] = {
        {"462:74df22d259dbe865", "470:694c4307ba9480db"},
        {"1170:9314287ef9ee0f35", "1182:f67ef402f12e6b8c"},
        {"2504:2605260d2c363134", "2508:0f2d0a2300049519"},
        {"2754:b32483abf1fcfcee", "2760:aa1daa10824890c3"},
        {"2756:be056755bb6033aa", "2763:9ff3cfcebd1fd293"},
        {"2738:66b84eb5faa8fcf9", "2743:41b96b33dafeff92"},
        {"2734:df2518872fbbe37b", "2737:c24bd2df68cf57fc"},
    };
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        cases.push_back({"plain", single(formats[i], false, false, 0), singles[i][0]});
        // Transparent black: found late in some pictures, absent in others.
        cases.push_back({"interlaced, transparent", single(formats[i], true, true, kBlack), singles[i][1]});
    }
    cases.push_back({"20 frames of 8 bits, shared palette", bouncingBlock, "205018:dd0b6ecb597dd575"});
    cases.push_back({"20 frames of 8 bits, local palettes", [] {
                         TAnimationInfo info = bouncingBlock();
                         info.SharedPalette = false;
                         return info;
                     },
                     "219613:e81cbd95ade9b560"});
    cases.push_back({"8-bit frames overflowing the shared palette", [] {
                         // Two own palettes of 200 colours each.
                         TAnimationInfo info;
                         for (unsigned seed : {1u, 2u}) {
                             Bitmap b = picture(PixelFormat::Bpp8, 50, 40, seed);
                             std::vector<Color> pal = distinctColors(200, seed + 10);
                             b.setPalette(pal);
                             for (int y = 0; y < 40; ++y)
                                 for (int x = 0; x < 50; ++x)
                                     b.setIndex(x, y, unsigned(y * 50 + x) % 200);
                             TFrameInfo f = frame(std::move(b));
                             f.Transparent = true;
                             f.TransparentColor = pal[7];
                             info.add(std::move(f));
                         }
                         return info;
                     },
                     "3687:62f03f2c53fa31f7"});
    cases.push_back({"frames of every format", [&] {
                         TAnimationInfo info;
                         for (PixelFormat f : formats) {
                             TFrameInfo fr = frame(picture(f, 31, 17, 100 + unsigned(f)));
                             fr.Comment = "frame";
                             fr.Top = int(f);
                             info.add(std::move(fr));
                         }
                         return info;
                     },
                     "4026:7ec552fbfb5a389e"});
    cases.push_back({"varied 8-bit data refilling the code table", [] {
                         TAnimationInfo info;
                         Bitmap b(300, 200, PixelFormat::Bpp8);
                         std::mt19937 rng(9);
                         for (int y = 0; y < 200; ++y)
                             for (int x = 0; x < 300; ++x)
                                 b.setIndex(x, y, rng() % 256);
                         info.add(frame(std::move(b)));
                         return info;
                     },
                     "83282:2ae16a7aead2ae6c"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimationInfo info = c.make();
        std::vector<std::vector<Color>> colours;
        std::vector<std::optional<Color>> transparent;
        for (const TFrameInfo& f : info.Frames) {
            colours.push_back(colorsOf(*f.Bitmap));
            transparent.push_back(f.Bitmap->transparentColor());
        }
        Bytes file;
        ASSERT_TRUE(WriteGIF(file, info));
        EXPECT_EQ(digest(file), c.digest);
        for (std::size_t i = 0; i < info.Frames.size(); ++i) {
            const Bitmap& b = *info.Frames[i].Bitmap;
            EXPECT_EQ(b.format(), PixelFormat::Bpp24) << "frame " << i;
            EXPECT_EQ(colorsOf(b), colours[i]) << "frame " << i;
            EXPECT_EQ(b.transparentColor(), transparent[i]) << "frame " << i;
        }
    }
}

// A write that fails appends nothing and leaves the frames it had indexed
// at 24 bits and the others as they were.
TEST(GifWriterBytes, FailedWriteConvertsTheFramesItIndexed)
{
    TAnimationInfo info;
    info.add(frame(picture(PixelFormat::Bpp8, 20, 10, 1)));
    Bitmap many(300, 1, PixelFormat::Bpp24);
    for (int x = 0; x < 300; ++x)
        many.setPixel(x, 0, rgb(std::uint8_t(x), std::uint8_t(x >> 8), 9));
    info.add(frame(std::move(many)));
    info.add(frame(picture(PixelFormat::Bpp8, 20, 10, 2)));
    Bytes file{7, 7};
    EXPECT_FALSE(WriteGIF(file, info));
    EXPECT_EQ(file, (Bytes{7, 7})); // frame 1 was written when frame 2 failed: cut back

    EXPECT_FALSE(info.SharedPalette);
    EXPECT_EQ(info.Frames[0].Bitmap->format(), PixelFormat::Bpp24);
    EXPECT_EQ(info.Frames[1].Bitmap->format(), PixelFormat::Bpp24);
    EXPECT_EQ(info.Frames[2].Bitmap->format(), PixelFormat::Bpp8);
}
