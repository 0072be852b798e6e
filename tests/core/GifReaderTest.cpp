// The GIF reader on hand-made files: attributes, tolerance of what real files
// get wrong, and hostile input.

#include "GifTestUtil.h"

#include "core/gif/GifImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <tuple>

using namespace core;
using namespace core::gif;
using namespace giftest;

namespace {

const std::vector<Color> kFour{rgb(10, 20, 30), rgb(200, 0, 0), rgb(0, 200, 0), rgb(0, 0, 200)};

// A file with a 4-colour global table and the screen size given.
GifBuilder start(int w, int h, const char* version = "89a")
{
    GifBuilder g;
    g.header(version).screen(w, h, 0x81).table(kFour, 2);
    return g;
}

// Image data of literal pixels (m = 2).
Bytes pixels(const std::vector<int>& p) { return literalCodes(2, p); }

std::vector<int> indices(const TGIFFrame& f)
{
    std::vector<int> v;
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x)
            v.push_back(f.FrameBitmap.index(x, y));
    return v;
}

} // namespace

TEST(GifReader, AttributesOfFramesAndFile)
{
    // Frame 1: GIF89a graphic control with disposal bits 5 (read as 2), delay
    // 7, transparent index 3; a local 8-entry table; placed past the screen.
    // Frame 2: no graphic control (it applied to frame 1 only).
    GifBuilder g = start(4, 3);
    g.loop(0);
    g.gce((5 << 2) | 1, 7, 3).descriptor(2, 1, 3, 2, 0x82).table({rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3), rgb(4, 5, 6)}, 3);
    g.data(3, literalCodes(3, {0, 1, 2, 3, 3, 0}));
    g.descriptor(0, 0, 2, 1).data(2, pixels({1, 2})).trailer();
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    EXPECT_EQ(img.version(), TGIFVersion::gvGIF89a);
    EXPECT_EQ(img.frameCount(), 2);
    EXPECT_TRUE(img.isAnimated());
    EXPECT_EQ(img.imageWidth(), 5); // widened to 2 + 3
    EXPECT_EQ(img.imageHeight(), 3);
    EXPECT_EQ(img.bitsPerPixel(), 3);
    EXPECT_EQ(img.loopCount(), 0);
    EXPECT_TRUE(img.isTransparent());

    const TGIFFrame& f = img.frame(1);
    EXPECT_EQ(f.Disposal, 2);
    EXPECT_EQ(f.Delay, 70);
    EXPECT_TRUE(f.Transparent);
    EXPECT_EQ(f.TransparentIndex, 3);
    EXPECT_EQ(f.TransparentRGB, rgb(4, 5, 6));
    EXPECT_EQ(f.FrameBitmap.palette().size(), 8u);
    EXPECT_EQ(indices(f), (std::vector<int>{0, 1, 2, 3, 3, 0}));
    ASSERT_TRUE(f.Mask.has_value());
    EXPECT_EQ(f.Mask->index(0, 1), 1u); // index 3 is transparent
    EXPECT_EQ(f.Mask->index(2, 1), 0u);

    const TGIFFrame& f2 = img.frame(2);
    EXPECT_FALSE(f2.Transparent);
    EXPECT_EQ(f2.Disposal, 0);
    EXPECT_EQ(f2.Delay, 0);
    // A global-table frame read after an 8-bit... here 3-bit local table:
    // its table has 2^BitsPerPixel entries, zero past the file's.
    EXPECT_EQ(f2.FrameBitmap.palette().size(), 8u);
    EXPECT_EQ(f2.FrameBitmap.palette()[4], 0u);

    const TFrameInfo info = img.getFrameInfo(1);
    ASSERT_TRUE(info.Bitmap);
    EXPECT_EQ(info.Left, 2);
    EXPECT_EQ(info.Width, 3);
    EXPECT_EQ(info.TransparentColor, rgb(4, 5, 6));
    for (int bad : {0, 3}) {
        const TFrameInfo none = img.getFrameInfo(bad);
        EXPECT_FALSE(none.Bitmap);
        EXPECT_TRUE(none.Comment.empty());
        EXPECT_EQ(none.Width, 0);
    }
    ASSERT_TRUE(img.bitmap());
    EXPECT_EQ(img.bitmap(), img.bitmap()); // cached

    // Taken, the records are those getFrameInfo gives, and the image is empty.
    GifImage taken;
    ASSERT_TRUE(taken.loadFromBytes(g.b));
    const std::vector<TFrameInfo> records = taken.takeFrameInfos();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(taken.frameCount(), 0);
    for (int n = 1; n <= 2; ++n) {
        const TFrameInfo want = img.getFrameInfo(n), &got = records[std::size_t(n - 1)];
        ASSERT_TRUE(got.Bitmap);
        EXPECT_EQ(std::tie(got.Left, got.Top, got.Width, got.Height, got.Delay, got.Interlaced, got.Transparent,
                           got.TransparentColor, got.Disposal, got.Comment),
                  std::tie(want.Left, want.Top, want.Width, want.Height, want.Delay, want.Interlaced,
                           want.Transparent, want.TransparentColor, want.Disposal, want.Comment));
        EXPECT_EQ(got.Bitmap->palette(), want.Bitmap->palette());
        for (int y = 0; y < want.Height; ++y)
            for (int x = 0; x < want.Width; ++x)
                EXPECT_EQ(got.Bitmap->index(x, y), want.Bitmap->index(x, y)) << n << ": " << x << "," << y;
    }

    img.clear();
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(img.frameCount(), 0);
    EXPECT_FALSE(img.bitmap());
    EXPECT_EQ(img.loopCount(), 1);
}

TEST(GifReader, Gif87aIgnoresTransparencyAndNoLoopMeansOnce)
{
    GifBuilder g = start(2, 1, "87a");
    g.gce(1, 0, 1).descriptor(0, 0, 2, 1).data(2, pixels({1, 2})).trailer();
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    EXPECT_EQ(img.version(), TGIFVersion::gvGIF87a);
    EXPECT_FALSE(img.frame(1).Transparent);
    EXPECT_FALSE(img.isTransparent());
    EXPECT_EQ(img.compositeMask(), nullptr);
    EXPECT_EQ(img.loopCount(), 1);
}

TEST(GifReader, HeaderScreenAndTrailerOnly)
{
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(start(12, 34).trailer().b));
    EXPECT_FALSE(img.empty());
    EXPECT_EQ(img.frameCount(), 0);
    EXPECT_EQ(img.imageWidth(), 12);
    EXPECT_EQ(img.imageHeight(), 34);
    EXPECT_FALSE(img.bitmap());
    EXPECT_EQ(img.failure(), "The GIF file holds no image");
}

TEST(GifReader, CommentsBelongToTheNextImage)
{
    GifBuilder g = start(1, 1);
    g.comment("first").descriptor(0, 0, 1, 1).data(2, pixels({1}));
    g.comment("ignored").comment(std::string(300, 'x')).descriptor(0, 0, 1, 1).data(2, pixels({2}));
    g.comment("after the last").trailer();
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    EXPECT_EQ(img.frame(1).Comment, "first");
    EXPECT_EQ(img.frame(2).Comment, std::string(300, 'x')); // a second comment replaces the first
}

TEST(GifReader, InterlacedRowsLandInPictureOrder)
{
    // Rows are stored in pass order: 3 rows as 0, 2, 1; 2 rows as 0, 1;
    // 10 rows as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    for (auto [h, order] : {std::pair{3, std::vector<int>{0, 2, 1}},
                            {2, {0, 1}},
                            {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}}) {
        std::vector<int> stored;
        for (int row : order)
            stored.insert(stored.end(), {row % 4, (row / 4) % 4, 3});
        GifBuilder g = start(3, h);
        g.descriptor(0, 0, 3, h, 0x40).data(2, pixels(stored)).trailer();
        GifImage img;
        ASSERT_TRUE(img.loadFromBytes(g.b));
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(int(img.frame(1).FrameBitmap.index(0, y)), y % 4) << "h " << h << " row " << y;
            EXPECT_EQ(int(img.frame(1).FrameBitmap.index(1, y)), (y / 4) % 4);
        }
    }
}

TEST(GifReader, CodeStreamTolerance)
{
    // m = 2: clear 4, end 5, first free code 6; codes are 3 bits wide here.
    struct Case {
        const char* what;
        std::vector<int> codes;
        std::vector<int> want; // of a 4 x 1 picture
        std::size_t blockSize;
    };
    const Case cases[] = {
        {"two clear codes at the start", {4, 4, 1, 2, 3, 1, 5}, {1, 2, 3, 1}, 255},
        {"two clear codes in the middle", {4, 1, 2, 4, 4, 3, 1, 5}, {1, 2, 3, 1}, 255},
        {"clear then end ends the data", {4, 1, 4, 5, 2, 2}, {1, 0, 0, 0}, 255},
        {"KwKwK: a code equal to the next free one", {4, 2, 6, 1, 5}, {2, 2, 2, 1}, 255},
        {"no end code", {4, 3, 2}, {3, 2, 0, 0}, 255},
        {"one-byte sub-blocks", {4, 1, 2, 3, 1, 5}, {1, 2, 3, 1}, 1},
        {"a code above the next free one", {4, 1, 7, 2, 5}, {1, 0, 0, 0}, 255},
        {"a string code right after a clear", {4, 6, 1, 5}, {0, 0, 0, 0}, 255},
    };
    for (const Case& c : cases) {
        // Each code at the width a decoder expects: 3 bits, 4 once the
        // table reaches code 8.
        std::vector<std::pair<int, int>> codes;
        int size = 3, next = 6;
        bool fresh = true;
        for (int v : c.codes) {
            codes.push_back({v, size});
            if (v == 4) {
                size = 3, next = 6, fresh = true;
            } else if (fresh) {
                fresh = false;
            } else if (++next >= (1 << size)) {
                ++size;
            }
        }
        GifBuilder g = start(4, 1);
        g.descriptor(0, 0, 4, 1).data(2, packCodes(codes), c.blockSize);
        // A second frame checks that the reader found its way past the data.
        g.descriptor(0, 0, 4, 1).data(2, pixels({3, 3, 3, 3})).trailer();
        GifImage img;
        ASSERT_TRUE(img.loadFromBytes(g.b)) << c.what;
        ASSERT_EQ(img.frameCount(), 2) << c.what;
        EXPECT_EQ(indices(img.frame(1)), c.want) << c.what;
        EXPECT_EQ(indices(img.frame(2)), (std::vector<int>{3, 3, 3, 3})) << c.what;
    }
}

TEST(GifReader, MorePixelsThanThePictureAndTruncatedData)
{
    // Extra pixels are consumed; the next block is read correctly.
    GifBuilder g = start(2, 1);
    g.descriptor(0, 0, 2, 1).data(2, pixels({1, 2, 3, 1, 2, 3}));
    g.comment("next").descriptor(0, 0, 2, 1).data(2, pixels({3, 3})).trailer();
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    ASSERT_EQ(img.frameCount(), 2);
    EXPECT_EQ(indices(img.frame(1)), (std::vector<int>{1, 2}));
    EXPECT_EQ(img.frame(2).Comment, "next");

    // The file ends inside the image data: the rest of the frame is 0.
    GifBuilder t = start(3, 2);
    t.descriptor(0, 0, 3, 2).data(2, pixels({1, 2, 3, 1, 2, 3}), 255, false);
    t.b.resize(t.b.size() - 2);
    ASSERT_TRUE(img.loadFromBytes(t.b));
    const auto got = indices(img.frame(1));
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[5], 0);
}

TEST(GifReader, PixelsTheDataNeverReachesAreIndexZero)
{
    // A frame's memory may be a freed block that still holds old bytes.
    constexpr int kSide = 64;
    const auto leaveJunkBehind = [] {
        auto junk = std::make_unique<std::uint8_t[]>(std::size_t(kSide) * kSide);
        std::memset(junk.get(), 0xAB, std::size_t(kSide) * kSide);
        asm volatile("" : : "r"(junk.get()) : "memory");
    };
    const struct {
        const char* what;
        std::function<void(GifBuilder&)> image;
        int firstIndex;
    } cases[] = {
        {"data cut off",
         [](GifBuilder& g) {
             g.data(2, pixels(std::vector<int>(kSide * kSide, 1)), 255, false);
             g.b.resize(g.b.size() - 300);
         },
         1},
        {"no code size", [](GifBuilder&) {}, 0},
        {"code size 12", [](GifBuilder& g) { g.raw({12, 2, 0xFF, 0xFF, 0}).trailer(); }, 0},
        {"code size 16", [](GifBuilder& g) { g.raw({16, 2, 0xFF, 0xFF, 0}).trailer(); }, 0},
    };
    for (const auto& c : cases) {
        GifBuilder g = start(kSide, kSide);
        g.descriptor(0, 0, kSide, kSide);
        c.image(g);
        leaveJunkBehind();
        GifImage img;
        ASSERT_TRUE(img.loadFromBytes(g.b)) << c.what;
        const std::vector<int> got = indices(img.frame(1));
        EXPECT_EQ(got.front(), c.firstIndex) << c.what;
        EXPECT_EQ(got.back(), 0) << c.what;
        // The decoded pixels, then zeros to the end.
        const auto firstZero = std::find(got.begin(), got.end(), 0);
        EXPECT_TRUE(std::all_of(got.begin(), firstZero, [&](int i) { return i == c.firstIndex; })) << c.what;
        EXPECT_TRUE(std::all_of(firstZero, got.end(), [](int i) { return i == 0; })) << c.what;
    }
}

TEST(GifReader, BlocksItDoesNotUse)
{
    GifBuilder g = start(2, 1);
    // Plain text extension, an application extension that is not the
    // looping one, an unknown label whose data holds "00 2C" (it must not
    // swallow the image that follows), and stray bytes between blocks.
    g.raw({0x21, 0x01, 12}).raw(Bytes(12, 7)).raw({3, 'a', 'b', 'c', 0});
    g.raw({0x21, 0xFF, 11}).str("OTHERAPP1.0").raw({2, 9, 9, 0});
    g.raw({0x21, 0x99, 4, 0x00, 0x2C, 0x00, 0x2C, 0});
    g.raw({0x00, 0x00});
    g.descriptor(0, 0, 2, 1).data(2, pixels({2, 1})).trailer();
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    ASSERT_EQ(img.frameCount(), 1);
    EXPECT_EQ(indices(img.frame(1)), (std::vector<int>{2, 1}));
    EXPECT_EQ(img.loopCount(), 1);
}

TEST(GifReader, FrameLimitAndFirstImageOnly)
{
    GifBuilder g = start(1, 1);
    for (int i = 0; i < 257; ++i)
        g.descriptor(0, 0, 1, 1).data(2, pixels({i % 4}));
    g.trailer();
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    EXPECT_EQ(img.frameCount(), 256);

    img.firstImageOnly = true;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    EXPECT_EQ(img.frameCount(), 1);
    EXPECT_FALSE(img.isAnimated());
}

TEST(GifReader, ProgressAndCancel)
{
    GifBuilder g = start(500, 300);
    g.descriptor(0, 0, 500, 300).data(2, pixels(std::vector<int>(150000, 1))).trailer();
    GifImage img;
    std::vector<int> percents;
    img.events.progress = [&](int done, int all, int percent, bool&) {
        EXPECT_EQ(all, int(g.b.size()));
        EXPECT_LE(done, all);
        percents.push_back(percent);
    };
    ASSERT_TRUE(img.loadFromBytes(g.b));
    // Once per block, every 32 rows of a wide image, and once at the end.
    EXPECT_GT(percents.size(), 300u / 32);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    int calls = 0;
    img.events.progress = [&](int, int, int, bool& keepOn) {
        ++calls;
        keepOn = false;
    };
    EXPECT_FALSE(img.loadFromBytes(g.b));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(img.frameCount(), 0);
}

TEST(GifReader, FailuresLeaveTheImageEmpty)
{
    GifBuilder ok = start(2, 1);
    ok.descriptor(0, 0, 2, 1).data(2, pixels({1, 2})).trailer();
    GifBuilder cutGlobal;
    cutGlobal.header().screen(2, 1, 0x81).raw({1, 2, 3});
    GifBuilder cutLocal = start(2, 1);
    cutLocal.descriptor(0, 0, 2, 1, 0x83).raw(Bytes(20, 1));
    GifBuilder zeroWidth = start(2, 1);
    zeroWidth.descriptor(0, 0, 0, 1).data(2, pixels({})).trailer();
    GifBuilder cutDescriptor = start(2, 1);
    cutDescriptor.raw({0x2C, 0, 0, 0});
    GifBuilder hugeScreen;
    hugeScreen.header().screen(65535, 65535).trailer();
    GifBuilder hugeFrame = start(2, 1);
    hugeFrame.descriptor(0, 0, 65535, 65535).data(2, pixels({1})).trailer();
    GifBuilder wideCanvas = start(2, 1); // each frame fits, the canvas they need does not
    wideCanvas.descriptor(0, 0, 65535, 1).data(2, pixels({1})).descriptor(0, 65535, 1, 1).data(2, pixels({1}));

    struct Bad {
        const char* what;
        Bytes bytes;
        const char* reason; // what the user is told
    };
    const char* const truncated = "The GIF data is truncated";
    const char* const tooLarge = "The image is too large";
    const Bad bad[] = {
        {"empty", {}, "Not a GIF image"},
        {"not GIF", Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, "Not a GIF image"},
        {"cut header", Bytes{'G', 'I', 'F', '8'}, "Not a GIF image"},
        {"cut global table", cutGlobal.b, truncated},
        {"cut local table", cutLocal.b, truncated},
        {"zero width", zeroWidth.b, "The GIF file holds a frame without pixels"},
        {"cut image descriptor", cutDescriptor.b, truncated},
        {"screen over 256 MiB", hugeScreen.b, tooLarge},
        {"frame over 256 MiB", hugeFrame.b, tooLarge},
        {"canvas over 256 MiB", wideCanvas.b, tooLarge},
    };
    for (const Bad& b : bad) {
        GifImage img;
        ASSERT_TRUE(img.loadFromBytes(ok.b));
        EXPECT_EQ(img.failure(), "");
        EXPECT_FALSE(img.loadFromBytes(b.bytes)) << b.what;
        EXPECT_TRUE(img.empty()) << b.what;
        EXPECT_EQ(img.frameCount(), 0) << b.what;
        EXPECT_EQ(img.failure(), b.reason) << b.what;
    }

    // The frames of one read and the canvas share a memory budget: here
    // 5 x 1 MB of frames and 4 MB + 125 KB of canvas and mask.
    GifBuilder many = start(1000, 1000);
    for (int i = 0; i < 5; ++i)
        many.descriptor(0, 0, 1000, 1000).data(2, pixels({1}));
    GifImage img;
    img.setMemoryBudget(9'100'000);
    EXPECT_FALSE(img.loadFromBytes(many.b));
    EXPECT_EQ(img.failure(), tooLarge);
    img.setMemoryBudget(9'200'000);
    EXPECT_TRUE(img.loadFromBytes(many.b));
    img.setMemoryBudget(4'000'000);
    EXPECT_FALSE(img.loadFromBytes(start(1000, 1000).trailer().b));
}

TEST(GifReader, OddCodeSizes)
{
    // Above 15: the frame stays at 0 and the block loop goes on right after
    // the code-size byte (here straight into the trailer).
    GifBuilder big = start(2, 1);
    big.descriptor(0, 0, 2, 1).raw({16, 0x3B});
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(big.b));
    EXPECT_EQ(indices(img.frame(1)), (std::vector<int>{0, 0}));

    // 12 to 15 cannot be decoded with 12-bit codes: the frame stays at 0, its
    // data is skipped and the next frame is read.
    for (int m : {12, 13, 15}) {
        GifBuilder g = start(2, 1);
        g.descriptor(0, 0, 2, 1).data(m, Bytes(600, 0xFF));
        g.descriptor(0, 0, 2, 1).data(2, pixels({3, 1})).trailer();
        ASSERT_TRUE(img.loadFromBytes(g.b)) << m;
        EXPECT_EQ(indices(img.frame(1)), (std::vector<int>{0, 0}));
        EXPECT_EQ(indices(img.frame(2)), (std::vector<int>{3, 1}));
    }
    // Small and large legal-looking sizes decode without touching memory
    // outside the tables (values past a byte are cut to a byte).
    for (int m : {0, 1, 9, 11}) {
        GifBuilder g = start(300, 1);
        g.descriptor(0, 0, 300, 1).data(m, Bytes(400, 0x5A)).trailer();
        EXPECT_TRUE(img.loadFromBytes(g.b)) << m;
    }
}

TEST(GifReader, DataEndingInsideAnExtensionKeepsTheFrames)
{
    GifBuilder g = start(2, 1);
    g.descriptor(0, 0, 2, 1).data(2, pixels({1, 2}));
    g.raw({0x21, 0xFE, 10, 'a', 'b'});
    GifImage img;
    ASSERT_TRUE(img.loadFromBytes(g.b));
    EXPECT_EQ(img.frameCount(), 1);
}

TEST(GifReader, LoadFromFile)
{
    GifImage img;
    GifBuilder g = start(2, 1);
    g.descriptor(0, 0, 2, 1).data(2, pixels({1, 2})).trailer();
    ASSERT_TRUE(img.loadFromBytes(g.b));
    // A missing file leaves the image as it was.
    EXPECT_FALSE(img.loadFromFile("/nonexistent/glintor.gif"));
    EXPECT_EQ(img.frameCount(), 1);

    const auto path = std::filesystem::temp_directory_path() / "glintor_reader_test.gif";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(g.b.data()), std::streamsize(g.b.size()));
    GifImage other;
    EXPECT_TRUE(other.loadFromFile(path.string()));
    EXPECT_EQ(other.frameCount(), 1);
    std::filesystem::remove(path);
}
