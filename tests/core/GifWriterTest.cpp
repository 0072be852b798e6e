// The GIF writer's bytes, laid out by hand from the file format, and its
// palette rules.

#include "GifTestUtil.h"

#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"
#include "core/gif/Lzw.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace core;
using namespace core::gif;
using namespace giftest;

namespace {

// The indices the writer must produce for a bitmap built from `colors`
// (first appearance order equals the order of `colors` when every colour
// first appears in that order).
// Rows in the order they are written.
std::vector<int> fileRows(int height, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            rows.push_back(y);
    return rows;
}

// The palette in order of first appearance and the indices, as the file
// must hold them.
std::vector<std::uint8_t> indicesOf(const Bitmap& b, std::vector<Color>& palette, bool interlaced)
{
    palette.clear();
    std::vector<std::uint8_t> idx;
    for (int y : fileRows(b.height(), interlaced))
        for (int x = 0; x < b.width(); ++x) {
            auto it = std::find(palette.begin(), palette.end(), b.pixel(x, y));
            if (it == palette.end())
                it = palette.insert(palette.end(), b.pixel(x, y));
            idx.push_back(std::uint8_t(it - palette.begin()));
        }
    return idx;
}

GifBuilder& credits(GifBuilder& g) { return g.comment(kCreditComment).trailer(); }

} // namespace

TEST(GifWriter, TinyCodeStreamsByHand)
{
    // One pixel: clear, 0, end at 3 bits. Three pixels 0 1 2: the third code
    // is written at 3 bits and the end code at 4, as NextCode passed 7.
    std::vector<std::uint8_t> out;
    const std::uint8_t one[] = {0};
    compressFrame(out, one, 1, 2);
    EXPECT_EQ(out, (Bytes{2, 2, 0x44, 0x01, 0}));
    out.clear();
    const std::uint8_t three[] = {0, 1, 2};
    compressFrame(out, three, 3, 2);
    EXPECT_EQ(out, (Bytes{2, 2, 0x44, 0x54, 0}));
}

TEST(GifWriter, SingleFrameLayouts)
{
    struct Case {
        int colors;
        int width, height;
        bool interlaced;
        int tableBits; // 2^bits entries, packed byte 0x80 + bits - 1
        int minCodeSize;
    };
    const Case cases[] = {
        {1, 1, 1, false, 1, 2},   {2, 5, 3, false, 1, 2},    {3, 7, 5, false, 2, 2},
        {3, 7, 5, true, 2, 2},    {256, 16, 16, false, 8, 8}, {256, 16, 19, true, 8, 8},
        {17, 40, 9, false, 5, 5},
    };
    const std::string dir = scratchDir("layouts");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colors << " colours, interlaced " << c.interlaced);
        const auto colors = distinctColors(c.colors);
        // Colours first appear in table order, then repeat in a pattern.
        Bitmap b = makeBitmap(c.width, c.height, colors, [&](int x, int y) {
            const int i = y * c.width + x;
            return i < c.colors ? i : (x * 3 + y) % c.colors;
        });
        const Bytes fromTool = encodeWithTool(dir, {&b}, c.interlaced ? "--interlaced" : "");
        std::vector<Color> palette;
        const auto idx = indicesOf(b, palette, c.interlaced);

        std::vector<std::uint8_t> file;
        ASSERT_TRUE(WriteBitmapAsGIF(file, b, c.interlaced, false, 0));
        EXPECT_EQ(b.format(), PixelFormat::Bpp24);

        GifBuilder want;
        want.header().screen(c.width, c.height, 0x80 + c.tableBits - 1).table(palette, c.tableBits);
        want.gce(0, 0, 0).descriptor(0, 0, c.width, c.height, c.interlaced ? 0x40 : 0);
        want.raw(referenceLzw(idx, c.minCodeSize));
        credits(want);
        EXPECT_EQ(file, want.b);
        EXPECT_EQ(fromTool, want.b) << "imgtool gif-encode";
    }
    std::filesystem::remove_all(dir);
}

TEST(GifWriter, RefusesFramesItCannotStore)
{
    const auto colors = distinctColors(257);
    // The 257th colour on the very last pixel.
    Bitmap b = makeBitmap(257, 1, colors, [](int x, int) { return x; });
    int status = 0;
    const std::string dir = scratchDir("refused");
    EXPECT_TRUE(encodeWithTool(dir, {&b}, "", &status).empty());
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.gif"));
    std::vector<std::uint8_t> file{1, 2, 3};
    EXPECT_FALSE(WriteBitmapAsGIF(file, b, false, false, 0));
    EXPECT_EQ(file, (Bytes{1, 2, 3})); // nothing appended

    const std::string path = dir + "/refused.gif";
    EXPECT_FALSE(SaveBitmapAsGIF(path, b, false, false, 0));
    EXPECT_FALSE(std::filesystem::exists(path));

    Bitmap empty;
    EXPECT_FALSE(WriteBitmapAsGIF(file, empty, false, false, 0));
    Bitmap tooWide(70000, 1, PixelFormat::Bpp24);
    EXPECT_FALSE(WriteBitmapAsGIF(file, tooWide, false, false, 0));
    TAnimationInfo none;
    EXPECT_FALSE(WriteGIF(file, none));
    std::filesystem::remove_all(dir);
}

TEST(GifWriter, TransparentIndex)
{
    const auto colors = distinctColors(256, 7);
    const std::string dir = scratchDir("transparent");
    struct Case {
        int transparentOf; // index into colors, -1 for a colour absent from the bitmap
        int packed;
        int indexByte;
    };
    // Present: flag and index. Absent: no flag, index 0. At index 255: the
    // flag stays (255 is a real index here, not "none").
    for (const Case& c : {Case{5, 0x01, 5}, Case{-1, 0x00, 0}, Case{255, 0x01, 255}}) {
        Bitmap b = makeBitmap(16, 16, colors, [](int x, int y) { return y * 16 + x; });
        const Color t = c.transparentOf < 0 ? Color(0x123456) : colors[std::size_t(c.transparentOf)];
        ASSERT_EQ(std::find(colors.begin(), colors.end(), Color(0x123456)), colors.end()) << "test colour clash";
        char option[40];
        std::snprintf(option, sizeof option, "--transparent 0x%06X", unsigned(t));
        const Bytes fromTool = encodeWithTool(dir, {&b}, option);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(WriteBitmapAsGIF(file, b, false, true, t));
        EXPECT_EQ(fromTool, file) << "imgtool gif-encode";
        const std::size_t gce = 13 + 768;
        ASSERT_EQ(file[gce], 0x21);
        ASSERT_EQ(file[gce + 1], 0xF9);
        EXPECT_EQ(file[gce + 3], c.packed) << c.transparentOf;
        EXPECT_EQ(file[gce + 6], c.indexByte) << c.transparentOf;

        GifImage g;
        ASSERT_TRUE(g.loadFromBytes(file));
        EXPECT_EQ(g.frame(1).Transparent, c.transparentOf >= 0);
        if (c.transparentOf >= 0) {
            EXPECT_EQ(g.getFrameInfo(1).TransparentColor, t);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(GifWriter, FrameAttributesAndClamping)
{
    const auto colors = distinctColors(2);
    auto frame = [&](int delay, int disposal, int left, int top, std::string comment) {
        TFrameInfo f;
        f.Bitmap = std::make_shared<Bitmap>(makeBitmap(2, 1, colors, [](int x, int) { return x; }));
        f.Delay = delay;
        f.Disposal = std::uint8_t(disposal);
        f.Left = left;
        f.Top = top;
        f.Comment = std::move(comment);
        return f;
    };
    TAnimationInfo info;
    const std::string longComment(300, 'c');
    info.add(frame(1234, 1, 3, 4, longComment)); // 123 hundredths; 255 + 45 byte sub-blocks
    info.add(frame(5, 2, -7, 0, ""));            // delay 0; a negative offset clamps to 0
    info.add(frame(655360, 3, 70000, 1, ""));    // delay and offset clamp to 65535
    info.LoopCount = 65536;                      // clamps to 65535, not "for ever"
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(WriteGIF(file, info));
    EXPECT_TRUE(info.SharedPalette);

    const std::vector<std::uint8_t> idx{0, 1};
    GifBuilder want;
    want.header().screen(65535, 5, 0x80).table(colors, 1).loop(65535);
    want.comment(longComment).gce(0x04, 123, 0).descriptor(3, 4, 2, 1).raw(referenceLzw(idx, 2));
    want.gce(0x08, 0, 0).descriptor(0, 0, 2, 1).raw(referenceLzw(idx, 2));
    want.gce(0x0C, 65535, 0).descriptor(65535, 1, 2, 1).raw(referenceLzw(idx, 2));
    credits(want);
    EXPECT_EQ(file, want.b);
}

TEST(GifWriter, SharedPaletteAnimation)
{
    // Frame 2 reuses frame 1's colours and adds one: one global table.
    const auto colors = distinctColors(5);
    TAnimationInfo info;
    TFrameInfo a, b;
    a.Bitmap = std::make_shared<Bitmap>(makeBitmap(4, 2, colors, [](int x, int y) { return (x + y) % 4; }));
    b.Bitmap = std::make_shared<Bitmap>(makeBitmap(4, 2, colors, [](int x, int y) { return y ? 4 : 3 - x; }));
    b.Left = 1;
    info.add(a);
    info.add(b);
    info.LoopCount = 0;
    const std::string dir = scratchDir("shared");
    const Bytes fromTool = encodeWithTool(dir, {a.Bitmap.get(), b.Bitmap.get()}, "--left 1 --loop 0");
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(WriteGIF(file, info));
    EXPECT_TRUE(info.SharedPalette);

    const std::vector<std::uint8_t> ia{0, 1, 2, 3, 1, 2, 3, 0}, ib{3, 2, 1, 0, 4, 4, 4, 4};
    GifBuilder want;
    want.header().screen(5, 2, 0x82).table(colors, 3).loop(0);
    want.gce(0, 0, 0).descriptor(0, 0, 4, 2).raw(referenceLzw(ia, 3));
    want.gce(0, 0, 0).descriptor(1, 0, 4, 2).raw(referenceLzw(ib, 3));
    credits(want);
    EXPECT_EQ(file, want.b);
    // The tool applies --left to every frame.
    want.b[13 + 24 + 19 + 8 + 1] = 1;
    want.b[13 + 24 + 19 + 8 + 2] = 0;
    EXPECT_EQ(fromTool, want.b) << "imgtool gif-encode";
    std::filesystem::remove_all(dir);
}

TEST(GifWriter, OverflowingSharedPaletteFallsBackToLocalTables)
{
    // Two frames of 200 colours each, 400 together. Frame 2's transparent
    // colour sits at index 150 of the shared palette but at 0 of its own.
    const auto colors = distinctColors(400, 3);
    std::vector<Color> first(colors.begin(), colors.begin() + 200), second(colors.begin() + 200, colors.end());
    TAnimationInfo info;
    TFrameInfo a, b;
    a.Bitmap = std::make_shared<Bitmap>(makeBitmap(20, 10, first, [](int x, int y) { return y * 20 + x; }));
    b.Bitmap = std::make_shared<Bitmap>(makeBitmap(20, 10, second, [](int x, int y) { return y * 20 + x; }));
    b.Transparent = true;
    b.TransparentColor = second[0];
    info.add(a);
    info.add(b);
    info.LoopCount = 2;
    const std::string dir = scratchDir("overflow");
    char option[60];
    std::snprintf(option, sizeof option, "--loop 2 --transparent 0x%06X", unsigned(second[0]));
    // Frame 1 is marked transparent too, with a colour it does not have.
    const Bytes fromTool = encodeWithTool(dir, {a.Bitmap.get(), b.Bitmap.get()}, option);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(WriteGIF(file, info));
    EXPECT_FALSE(info.SharedPalette);

    std::vector<std::uint8_t> idx(200);
    for (int i = 0; i < 200; ++i)
        idx[std::size_t(i)] = std::uint8_t(i);
    GifBuilder want;
    want.header().screen(20, 10, 0).loop(2);
    want.gce(0, 0, 0).descriptor(0, 0, 20, 10, 0x87).table(first, 8).raw(referenceLzw(idx, 8));
    want.gce(0x01, 0, 0).descriptor(0, 0, 20, 10, 0x87).table(second, 8).raw(referenceLzw(idx, 8));
    credits(want);
    EXPECT_EQ(file, want.b);
    EXPECT_EQ(fromTool, want.b) << "imgtool gif-encode";
    EXPECT_EQ(encodeWithTool(dir, {a.Bitmap.get(), b.Bitmap.get()}, std::string(option) + " --local"), want.b);
    std::filesystem::remove_all(dir);

    // A frame that overflows on its own still fails the write.
    TAnimationInfo bad;
    bad.add(a);
    bad.add(b);
    bad.Frames[1].Bitmap = std::make_shared<Bitmap>(makeBitmap(300, 1, colors, [](int x, int) { return x; }));
    file.clear();
    EXPECT_FALSE(WriteGIF(file, bad));
    EXPECT_TRUE(file.empty());
}

TEST(GifWriter, BuildIndicesRules)
{
    const auto colors = distinctColors(6);
    // Interlaced 3 rows visit 0, 2, 1; 2 rows 0, 1; 1 row just 0.
    for (auto [h, order] : {std::pair{3, std::vector<int>{0, 2, 1}}, {2, {0, 1}}, {1, {0}}}) {
        Bitmap b = makeBitmap(1, h, colors, [](int, int y) { return y; });
        GifPalette pal;
        std::vector<std::uint8_t> idx(static_cast<std::size_t>(h));
        std::optional<std::uint8_t> t;
        ASSERT_TRUE(BuildIndices(b, true, false, 0, pal, idx.data(), t));
        for (int k = 0; k < h; ++k)
            EXPECT_EQ(pal.entries[idx[std::size_t(k)]], colors[std::size_t(order[std::size_t(k)])]);
    }
    // A shared palette keeps the indices of colours it already has.
    GifPalette pal;
    std::optional<std::uint8_t> t;
    std::vector<std::uint8_t> idx(3);
    Bitmap one = makeBitmap(3, 1, colors, [](int x, int) { return x; });
    Bitmap two = makeBitmap(3, 1, colors, [](int x, int) { return 4 - x * 2 + (x == 2 ? 4 : 0); }); // 4, 2, 4
    ASSERT_TRUE(BuildIndices(one, false, false, 0, pal, idx.data(), t));
    ASSERT_TRUE(BuildIndices(two, false, true, colors[2], pal, idx.data(), t));
    EXPECT_EQ(pal.count, 4);
    EXPECT_EQ(idx, (std::vector<std::uint8_t>{3, 2, 3}));
    EXPECT_EQ(t, std::optional<std::uint8_t>(2));
    // A transparent colour that does not occur leaves the slot empty.
    std::optional<std::uint8_t> none;
    ASSERT_TRUE(BuildIndices(one, false, true, colors[5], pal, idx.data(), none));
    EXPECT_FALSE(none.has_value());

    EXPECT_EQ(BitsForColors(1), 1);
    EXPECT_EQ(BitsForColors(2), 1);
    EXPECT_EQ(BitsForColors(3), 2);
    EXPECT_EQ(BitsForColors(129), 8);
    EXPECT_EQ(BitsForColors(256), 8);
    EXPECT_EQ(BitsForColors(257), 0);
}

TEST(GifWriter, ClearCodeAfterTheTableFills)
{
    // Varied pixels fill the table: the clear code goes out at 12 bits and the
    // codes after it start again at m + 1 bits. Read the codes back with the
    // decoder's own growth rule and watch the sizes.
    std::mt19937 rng(5);
    std::vector<std::uint8_t> idx(40000);
    for (auto& v : idx)
        v = std::uint8_t(rng() % 16);
    std::vector<std::uint8_t> out;
    compressFrame(out, idx.data(), idx.size(), 4);
    EXPECT_EQ(out, referenceLzw(idx, 4));

    Bytes data;
    for (std::size_t p = 1; out[p] != 0; p += out[p] + 1u)
        data.insert(data.end(), out.begin() + std::ptrdiff_t(p) + 1, out.begin() + std::ptrdiff_t(p) + 1 + out[p]);
    std::size_t bit = 0;
    auto read = [&](int size) {
        int v = 0;
        for (int i = 0; i < size; ++i, ++bit)
            v |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        return v;
    };
    int size = 5, next = 18, clears = 0;
    bool start = true, fresh = true;
    for (;;) {
        const int code = read(size);
        if (code == 16) {
            if (!start) {
                EXPECT_EQ(size, 12);
                EXPECT_EQ(next, 4096);
                ++clears;
            }
            size = 5;
            next = 18;
            start = false;
            fresh = true;
            continue;
        }
        if (code == 17)
            break;
        if (fresh) {
            fresh = false;
        } else if (next < 4096) {
            ++next;
            if (next >= (1 << size) && size < 12)
                ++size;
        }
    }
    EXPECT_GE(clears, 1);
    EXPECT_EQ((data.size() * 8 - bit) < 8, true);
}

TEST(GifWriter, CompressorMatchesThePlainEncoder)
{
    // Every code size, on noise, on short runs, on data full of zeros
    // (whose string "0 0" has the key 0 that also ends a probe) and on long
    // runs, of 0 most often, long enough to fill the table several times.
    std::mt19937 rng(17);
    for (int m = 2; m <= 8; ++m)
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<std::uint8_t> idx(60000);
            unsigned current = 0, left = 0;
            for (auto& v : idx) {
                if (kind == 3) {
                    if (left-- == 0) {
                        left = rng() % 80;
                        current = rng() % 3 ? 0 : rng() % (1u << m);
                    }
                    v = std::uint8_t(current);
                    continue;
                }
                if (kind == 0 || rng() % 9 == 0)
                    current = rng() % (1u << m);
                v = std::uint8_t(kind == 2 && rng() % 3 ? 0 : current);
            }
            std::vector<std::uint8_t> out;
            compressFrame(out, idx.data(), idx.size(), m);
            EXPECT_EQ(out, referenceLzw(idx, m)) << "code size " << m << ", kind " << kind;
        }
    // "16 1" takes slot 0 first, so "0 0" lands further on and a later
    // probe can stop there and store over it; then runs of 0 must start
    // again without the lost string.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 r(seed);
        std::vector<std::uint8_t> idx{16, 1, 0, 0};
        while (idx.size() < 20000) {
            if (r() % 4 == 0)
                idx.insert(idx.end(), 9 + r() % 40, 0);
            else
                idx.push_back(std::uint8_t(r() % 256));
        }
        std::vector<std::uint8_t> out;
        compressFrame(out, idx.data(), idx.size(), 8);
        EXPECT_EQ(out, referenceLzw(idx, 8)) << "seed " << seed;
    }
}

TEST(GifWriter, CompressorMatchesThePlainEncoderWhenZeroZeroComesLate)
{
    // Where "0 0" is rare its first appearance in a table comes after many
    // strings, into a table well filled, where later probes soon meet it.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 r(seed);
        std::vector<std::uint8_t> idx(30000);
        for (auto& v : idx)
            v = std::uint8_t(1 + r() % 200);
        for (unsigned k = 1 + r() % 8; k > 0; --k) {
            const std::size_t at = r() % (idx.size() - 3);
            idx[at] = idx[at + 1] = 0;
            if (r() % 2)
                idx[at + 2] = 0;
        }
        std::vector<std::uint8_t> out;
        compressFrame(out, idx.data(), idx.size(), 8);
        EXPECT_EQ(out, referenceLzw(idx, 8)) << "seed " << seed;
    }
}
