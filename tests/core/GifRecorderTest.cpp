// The screen recorder's encoder: what it writes decodes, with giflib, our
// reader and ImageMagick, to the frames handed in (exactly while they use at
// most 256 colours), its delays add up to the time recorded, and a failed
// or cancelled recording leaves nothing behind.

#include "GifTestUtil.h"

#include "core/Error.h"
#include "core/gif/GifRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace core;
using namespace core::gif;
using namespace giftest;

namespace {

using Clock = GifRecorder::Clock;
using std::chrono::milliseconds;

// A 32-bit frame whose pixel (x, y) is pick(x, y) (0x00RRGGBB), with junk
// in the X bytes: the recorder must not look at them.
template <class Pick>
Bitmap frame(int w, int h, Pick pick)
{
    Bitmap b(w, h, PixelFormat::Bpp32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = pick(x, y) | (std::uint32_t((x * 31 + y * 17) & 0xFF) << 24);
            std::memcpy(b.row(y) + 4 * x, &v, 4);
        }
    return b;
}

PixelRows32 rows(Bitmap& b) { return PixelRows32(b.data(), b.stride(), b.width(), b.height()); }

Canvas canvasOf(const Bitmap& b)
{
    Canvas c;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            std::uint32_t v;
            std::memcpy(&v, b.row(y) + 4 * x, 4);
            c.push_back(v & 0xFFFFFF);
        }
    return c;
}

struct Taken {
    Bitmap* picture;
    int ms;
};

struct Recording {
    RecordingSummary summary;
    Bytes file;
    std::vector<int> delays; // hundredths, per image
};

// Records the frames at their times and stops at `stopMs` with `last`.
Recording record(const std::string& dir, const std::vector<Taken>& frames, Bitmap& last, int stopMs,
                 bool dither = false)
{
    RecorderOptions o;
    o.width = last.width();
    o.height = last.height();
    o.dither = dither;
    const std::string path = dir + "/rec.gif";
    const auto t0 = Clock::now();
    Recording r;
    {
        GifRecorder recorder(path, o);
        for (const Taken& f : frames)
            recorder.addFrame(rows(*f.picture), t0 + milliseconds(f.ms));
        r.summary = recorder.finish(rows(last), t0 + milliseconds(stopMs));
    }
    r.file = readBytes(path);
    GifImage g;
    if (g.loadFromBytes(r.file))
        for (int i = 1; i <= g.frameCount(); ++i)
            r.delays.push_back(g.frame(i).Delay / 10);
    return r;
}

// Terminal-like frames: a line of "text" added each frame on a dark
// background, scrolling after a while; a handful of colours.
std::vector<Bitmap> terminalFrames(int n, int w, int h)
{
    std::vector<Bitmap> out;
    for (int k = 0; k < n; ++k)
        out.push_back(frame(w, h, [&](int x, int y) -> std::uint32_t {
            const int line = y / 10 + std::max(0, k - h / 10 + 1);
            if (line > k || y % 10 < 2 || x < 2 || x >= 2 + (line * 37) % (w - 4))
                return 0x101010;
            const unsigned glyph = unsigned(line * 131 + (x / 6) * 17) * 2654435761u;
            return (glyph >> (y % 10 + x % 6)) & 1 ? (line % 3 ? 0xD0D0D0 : 0x60E060) : 0x101010;
        }));
    return out;
}

} // namespace

TEST(GifRecorder, ExactFramesThroughThreeDecoders)
{
    const std::string dir = scratchDir("recorder_exact");
    std::vector<Bitmap> pictures = terminalFrames(25, 160, 90);
    // A frame equal to the one before, which is merged.
    pictures.insert(pictures.begin() + 10, pictures[9].copy());
    std::vector<Taken> frames;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        frames.push_back({&pictures[i], int(i) * 100});
    Bitmap last = pictures.back().copy();
    const Recording r = record(dir, frames, last, int(pictures.size()) * 100);
    EXPECT_TRUE(r.summary.exactColors);
    EXPECT_EQ(r.summary.framesTaken, int(pictures.size()) + 1);
    EXPECT_EQ(r.summary.images, int(pictures.size()) - 1);

    // The frames as shown, the merged one left out.
    std::vector<Canvas> want;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (i != 10)
            want.push_back(canvasOf(pictures[i]));
    std::vector<Canvas> ours, theirs;
    ASSERT_TRUE(ourCompose(r.file, ours));
    ASSERT_TRUE(giflibCompose(r.file, theirs));
    ASSERT_EQ(ours.size(), want.size());
    ASSERT_EQ(theirs.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours[i], want[i]);
        EXPECT_EQ(theirs[i], want[i]);
    }
    EXPECT_EQ(r.delays[9], 20); // the merged frame's time went to the one before
    // ImageMagick composes the same last frame.
    if (std::system("command -v /usr/bin/convert >/dev/null") == 0) {
        ASSERT_EQ(std::system(("/usr/bin/convert " + dir + "/rec.gif -coalesce " + dir + "/im_%02d.ppm").c_str()), 0);
        const Bytes ppm = readBytes(dir + "/im_" + std::to_string(want.size() - 1) + ".ppm");
        ASSERT_GE(ppm.size(), want.back().size() * 3);
        const std::uint8_t* p = ppm.data() + (ppm.size() - want.back().size() * 3);
        for (std::size_t i = 0; i < want.back().size(); ++i, p += 3)
            ASSERT_EQ((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2], want.back()[i]) << i;
    }
}

TEST(GifRecorder, DelaysFollowTheClock)
{
    const std::string dir = scratchDir("recorder_delays");
    struct Case {
        const char* what;
        std::vector<int> ms; // when each frame was taken; each differs from the one before
        int stopMs;          // the stop, with a picture of its own
        std::vector<int> delays; // of every image, the stop's last
    };
    // The stop's picture shows for the last 2 hundredths, taken from the
    // frames before it.
    const Case cases[] = {
        {"30 frames a second: rounding carried", {0, 33, 67, 100, 133}, 167, {3, 4, 3, 3, 2, 2}},
        {"a frame 5 ms after the one before waits 2 hundredths", {0, 100, 105, 200}, 300, {10, 2, 8, 8, 2}},
        {"a stop right after a frame: the frames before give up time", {0, 100, 200}, 203, {10, 6, 2, 2}},
        {"longer than a delay can be: images that carry the rest", {0, 700000}, 700100, {65535, 4465, 8, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bitmap> pictures;
        for (std::size_t i = 0; i <= c.ms.size(); ++i)
            pictures.push_back(frame(8, 8, [&](int x, int) { return std::uint32_t(x == int(i % 8)) * 0xFFFFFF; }));
        std::vector<Taken> frames;
        for (std::size_t i = 0; i < c.ms.size(); ++i)
            frames.push_back({&pictures[i], c.ms[i]});
        const Recording r = record(dir, frames, pictures.back(), c.stopMs);
        EXPECT_EQ(r.delays, c.delays);
        long long sum = 0;
        for (int d : r.delays)
            sum += d;
        EXPECT_EQ(sum, (c.stopMs + 5) / 10);
        EXPECT_EQ(r.summary.durationCs, sum);
    }
}

TEST(GifRecorder, ManyColoursTakeAStablePalette)
{
    // A smooth picture of far more than 256 colours; a box moves over it
    // and leaves again. Where the picture is as before, the decoded frame
    // is too: colours keep their index from frame to frame.
    const std::string dir = scratchDir("recorder_adaptive");
    auto backdrop = [](int x, int y) {
        return std::uint32_t(((x * 2) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x + y) & 0xFF));
    };
    std::vector<Bitmap> pictures;
    for (int k = 0; k < 6; ++k)
        pictures.push_back(frame(120, 80, [&](int x, int y) {
            const bool box = k > 0 && k < 5 && x >= k * 15 && x < k * 15 + 30 && y >= 20 && y < 50;
            return box ? 0xFF00FFu : backdrop(x, y);
        }));
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dithered" : "plain");
        std::vector<Taken> frames;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            frames.push_back({&pictures[i], int(i) * 100});
        const Recording r = record(dir, frames, pictures.back(), 600, dither);
        EXPECT_FALSE(r.summary.exactColors);
        EXPECT_LE(r.summary.colors, 256);
        std::vector<Canvas> ours, theirs;
        ASSERT_TRUE(ourCompose(r.file, ours));
        ASSERT_TRUE(giflibCompose(r.file, theirs));
        ASSERT_EQ(ours.size(), 6u);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(ours[5], ours[0]); // the box gone, the picture as it was
        // Close to the frames: every channel within a few levels on average
        // (the dither's pattern adds some).
        const Canvas want = canvasOf(pictures[2]);
        double error = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            for (int s = 0; s < 24; s += 8)
                error += std::abs(int((want[i] >> s) & 0xFF) - int((ours[2][i] >> s) & 0xFF));
        EXPECT_LT(error / double(want.size() * 3), dither ? 10.0 : 6.0);
        EXPECT_EQ(ours[2][std::size_t(30 * 120 + 40)], 0xFF00FFu); // the box's colour got an entry
    }
}

TEST(GifRecorder, FailuresAndCancelLeaveNothing)
{
    const std::string dir = scratchDir("recorder_fail");
    Bitmap a = frame(16, 16, [](int x, int y) { return std::uint32_t(x * 16 + y); });
    RecorderOptions o;
    o.width = 16;
    o.height = 16;

    // No folder to write in.
    EXPECT_THROW(GifRecorder(dir + "/missing/rec.gif", o), EWriteFile);
    // An area that is not a picture.
    RecorderOptions empty;
    EXPECT_THROW(GifRecorder(dir + "/rec.gif", empty), EInvalidImage);

    // Cancelled: no file, no spool.
    {
        GifRecorder r(dir + "/rec.gif", o);
        r.addFrame(rows(a), Clock::now());
        r.cancel();
    }
    // Dropped without finishing: the same.
    {
        GifRecorder r(dir + "/rec.gif", o);
        r.addFrame(rows(a), Clock::now());
    }
    // The file cannot be made (a folder stands in its place): the error is
    // named, and nothing is left.
    std::filesystem::create_directory(dir + "/taken.gif");
    {
        GifRecorder r(dir + "/taken.gif", o);
        r.addFrame(rows(a), Clock::now());
        EXPECT_THROW(r.finish(rows(a), Clock::now()), EWriteFile);
    }
    std::filesystem::remove(dir + "/taken.gif");
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    // A frame of another size is refused.
    GifRecorder r(dir + "/rec.gif", o);
    Bitmap wrong = frame(8, 16, [](int, int) { return 0u; });
    EXPECT_THROW(r.addFrame(rows(wrong), Clock::now()), EInvalidImage);
}
