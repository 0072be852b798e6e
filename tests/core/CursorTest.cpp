#include "ByteFixtures.h"

#include "core/Error.h"
#include "core/formats/CursorFile.h"
#include "core/image/CursorDraw.h"
#include "core/image/Palettes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace core;
using fixtures::Bytes;

namespace {

const Color kRed = rgb(255, 0, 0), kGrey = rgb(100, 110, 120), kBlue = rgb(0, 0, 255);

// A w x h cursor: left half transparent (black under the mask), right half
// red, and at 0,h-1 an inverting pixel (mask 1, colour white).
CursorImage halfCursor(int w, int h)
{
    CursorImage c;
    c.color = Bitmap(w, h, PixelFormat::Bpp24);
    c.mask = Bitmap(w, h, PixelFormat::Bpp1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            c.color.setPixel(x, y, right ? kRed : kBlack);
            c.mask.setIndex(x, y, right ? 0 : 1);
        }
    c.color.setPixel(0, h - 1, kWhite);
    return c;
}

Bitmap canvas(PixelFormat f = PixelFormat::Bpp24)
{
    Bitmap b(50, 50, f);
    b.fill(kGrey);
    return b;
}

Bytes curFile(const CursorImage& c, unsigned hotX, unsigned hotY)
{
    return fixtures::iconFile(2, {{fixtures::iconImage(c.color, c.mask), unsigned(c.color.width()),
                                   unsigned(c.color.height()), hotX, hotY}});
}

void chunk(Bytes& out, const char* id, const Bytes& data, std::optional<std::uint32_t> size = std::nullopt)
{
    out.insert(out.end(), id, id + 4);
    fixtures::putLe32(out, size ? *size : std::uint32_t(data.size()));
    fixtures::append(out, data);
    if (data.size() & 1)
        out.push_back(0);
}

Bytes riff(const Bytes& body)
{
    Bytes out{'R', 'I', 'F', 'F'};
    fixtures::putLe32(out, std::uint32_t(4 + body.size()));
    out.insert(out.end(), {'A', 'C', 'O', 'N'});
    fixtures::append(out, body);
    return out;
}

std::string failure(const Bytes& file)
{
    try {
        readCursor(file);
    } catch (const EOpenFile& e) {
        return e.what();
    }
    return "decoded";
}

} // namespace

TEST(CursorDraw, AndThenXorAtTheStandardSize)
{
    Bitmap target = canvas();
    drawCursor(target, halfCursor(32, 32), 10, 10);
    EXPECT_EQ(target.pixel(10, 12), kGrey);            // transparent
    EXPECT_EQ(target.pixel(26, 12), kRed);             // opaque
    EXPECT_EQ(target.pixel(41, 41), kRed);             // last pixel
    EXPECT_EQ(target.pixel(42, 42), kGrey);            // outside
    EXPECT_EQ(target.pixel(10, 41), kGrey ^ 0xFFFFFF); // inverted
    EXPECT_EQ(target.pixel(9, 10), kGrey);
}

TEST(CursorDraw, ScalesOtherSizesAndClipsAtTheEdges)
{
    Bitmap target = canvas();
    drawCursor(target, halfCursor(16, 16), 30, -10); // 2 x 2 per cursor pixel, partly outside
    EXPECT_EQ(target.pixel(46, 0), kRed);   // cursor column 8 covers 46..47
    EXPECT_EQ(target.pixel(45, 0), kGrey);
    EXPECT_EQ(target.pixel(46, 21), kRed);
    EXPECT_EQ(target.pixel(46, 22), kGrey);
    EXPECT_EQ(target.pixel(30, 21), kGrey ^ 0xFFFFFF); // cursor pixel 0,15 covers 30..31 x 20..21
    EXPECT_EQ(target.pixel(29, 21), kGrey);
    drawCursor(target, halfCursor(16, 16), -1000, 2000); // nowhere
    drawCursor(target, CursorImage{}, 0, 0);
}

TEST(CursorDraw, BlendsByAlphaAndUsesTheTargetPalette)
{
    CursorImage glass;
    glass.color = Bitmap(32, 32, PixelFormat::Bpp32);
    glass.color.fill(kBlue);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            glass.color.row(y)[4 * x + 3] = x < 16 ? 0 : (x < 24 ? 128 : 255);
    glass.hasAlpha = true;
    Bitmap target = canvas();
    target.fill(kWhite);
    drawCursor(target, glass, 0, 0);
    EXPECT_EQ(target.pixel(5, 5), kWhite);
    EXPECT_EQ(target.pixel(20, 5), rgb(127, 127, 255));
    EXPECT_EQ(target.pixel(30, 5), kBlue);

    Bitmap indexed = canvas(PixelFormat::Bpp4);
    drawCursor(indexed, halfCursor(32, 32), 0, 0);
    EXPECT_EQ(indexed.index(20, 5), 9u); // red of the 16 colours
    EXPECT_EQ(indexed.pixel(5, 5), indexed.pixel(40, 40));
}

TEST(CursorFile, HotSpotIsReadAndPlaysNoPartInTheDraw)
{
    // An I-beam-like cursor whose hot spot is its centre.
    const std::string path = (std::filesystem::temp_directory_path() / ("glintor_beam_" + std::to_string(::getpid()) + ".cur")).string();
    const Bytes file = curFile(halfCursor(32, 32), 16, 16);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const CursorImage beam = loadCursor(path);
    std::filesystem::remove(path);
    EXPECT_EQ(beam.hotX, 16);
    EXPECT_EQ(beam.hotY, 16);
    Bitmap target = canvas();
    drawCursor(target, beam, 5, 5);
    // The picture's top-left lands on the point: it shows half the cursor
    // further right and down than its hot spot.
    EXPECT_EQ(target.pixel(5 + 16, 5), kRed);
    EXPECT_EQ(target.pixel(5 + 15, 5), kGrey);
    EXPECT_EQ(target.pixel(5, 5 + 31), kGrey ^ 0xFFFFFF);

    // Stamped where the pointer shows it: the hot spot lands on the point,
    // scaled with the picture when it is drawn at another size.
    Bitmap stamped = canvas();
    stampCursor(stamped, beam, 30, 30, 32, 32);
    EXPECT_EQ(stamped.pixel(30, 14), kRed);
    EXPECT_EQ(stamped.pixel(29, 14), kGrey);
    EXPECT_EQ(stamped.pixel(14, 45), kGrey ^ 0xFFFFFF);
    Bitmap doubled = canvas();
    stampCursor(doubled, beam, 40, 40, 64, 64);
    EXPECT_EQ(doubled.pixel(40, 8), kRed);
    EXPECT_EQ(doubled.pixel(39, 8), kGrey);
}

TEST(CursorFile, AnimationGivesTheFirstStepOfItsSequence)
{
    CursorImage blue = halfCursor(16, 16);
    blue.color.fill(kBlue);
    Bytes red = curFile(halfCursor(32, 32), 1, 2), small = curFile(blue, 3, 4);
    small.push_back(0); // an odd chunk size, padded
    Bytes anih(36, 0);
    anih[0] = 36;
    anih[4] = 2;
    Bytes frames{'f', 'r', 'a', 'm'};
    chunk(frames, "icon", red);
    chunk(frames, "icon", small);
    Bytes seq;
    fixtures::putLe32(seq, 1);
    fixtures::putLe32(seq, 0);

    Bytes body;
    chunk(body, "anih", anih);
    chunk(body, "seq ", seq);
    chunk(body, "LIST", frames);
    CursorImage first = readCursor(riff(body));
    EXPECT_EQ(first.color.width(), 16);
    EXPECT_EQ(first.hotX, 3);
    EXPECT_EQ(first.hotY, 4);

    // Without a sequence the first frame; a list size past the end is cut.
    Bytes plain;
    chunk(plain, "anih", anih);
    chunk(plain, "LIST", frames, 0x7FFFFFFF);
    first = readCursor(riff(plain));
    EXPECT_EQ(first.color.pixel(20, 0), kRed);
    EXPECT_EQ(first.hotY, 2);
}

TEST(CursorFile, AnimationWithAnInfoListThatOverstatesItsSize)
{
    // As some cursor suites ship them: the INFO list claims 2 bytes more
    // than its sub-chunks take, so its stated end falls inside "anih".
    Bytes info{'I', 'N', 'F', 'O'};
    chunk(info, "INAM", Bytes{'B', 'u', 's', 'y', 0, 0});
    chunk(info, "IART", Bytes{'S', 'o', 'm', 'e', 'o', 'n', 'e', 0});
    Bytes frames{'f', 'r', 'a', 'm'};
    for (Color c : {kRed, kBlue, kGrey}) {
        CursorImage frame = halfCursor(32, 32);
        frame.color.fill(c);
        chunk(frames, "icon", curFile(frame, 5, 6));
    }
    Bytes anih(36, 0);
    anih[0] = 36;
    anih[4] = 3; // frames
    anih[8] = 3; // steps
    Bytes seq;
    for (std::uint32_t step : {2, 0, 1})
        fixtures::putLe32(seq, step);
    Bytes body;
    chunk(body, "LIST", info, std::uint32_t(info.size() + 2));
    chunk(body, "anih", anih);
    chunk(body, "seq ", seq);
    chunk(body, "LIST", frames);
    const CursorImage first = readCursor(riff(body));
    EXPECT_EQ(first.color.width(), 32);
    EXPECT_EQ(first.color.pixel(20, 3), kGrey); // the sequence's first step
    EXPECT_EQ(first.hotX, 5);
}

TEST(CursorFile, FailuresSayFileNotFoundOrInvalidCursorFormat)
{
    try {
        loadCursor("/nonexistent/arrow.cur");
        FAIL();
    } catch (const EOpenFile& e) {
        EXPECT_STREQ(e.what(), "File not found!");
    }
    try {
        loadCursor(std::filesystem::temp_directory_path().string());
        FAIL();
    } catch (const EOpenFile& e) {
        EXPECT_STREQ(e.what(), "Invalid cursor format.");
    }
    Bytes noFrames;
    chunk(noFrames, "anih", Bytes(36, 0));
    Bytes notAcon = riff({});
    notAcon[8] = 'W';
    Bytes cut = curFile(halfCursor(32, 32), 0, 0);
    cut.resize(60);
    for (const Bytes& file : {Bytes{}, Bytes{'h', 'e', 'l', 'l', 'o'}, riff(noFrames), notAcon, cut,
                              encodeBmp(halfCursor(4, 4).color)})
        EXPECT_EQ(failure(file), "Invalid cursor format.");
}
