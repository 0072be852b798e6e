// Frame composition and the player's rules: disposal on the canvas, the
// frame interval, the loop budget, and where the canvas is drawn.

#include "GifTestUtil.h"

#include "core/gif/GifImage.h"
#include "core/gif/GifLayout.h"
#include "core/gif/GifWriter.h"

#include <gtest/gtest.h>

using namespace core;
using namespace core::gif;
using namespace giftest;

namespace {

constexpr Color kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255), kKey = rgb(1, 2, 3);

struct FrameSpec {
    int left, top, w, h;
    Color color;
    int disposal = 0;
    int delay = 0;
    bool keyHole = false; // pixel (0, 0) of the frame has the transparent colour
};

void load(GifImage& img, const std::vector<FrameSpec>& specs, int loopCount = 0)
{
    TAnimationInfo info;
    info.LoopCount = loopCount;
    for (const FrameSpec& s : specs) {
        TFrameInfo f;
        f.Bitmap = std::make_shared<Bitmap>(makeBitmap(s.w, s.h, {s.color, kKey}, [&](int x, int y) {
            return s.keyHole && x == 0 && y == 0 ? 1 : 0;
        }));
        f.Left = s.left;
        f.Top = s.top;
        f.Disposal = std::uint8_t(s.disposal);
        f.Delay = s.delay;
        f.Transparent = s.keyHole;
        f.TransparentColor = kKey;
        info.add(std::move(f));
    }
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(WriteGIF(file, info));
    ASSERT_TRUE(img.loadFromBytes(file));
}

bool transparentAt(const GifImage& img, int x, int y) { return img.compositeMask() && img.compositeMask()->index(x, y); }

} // namespace

TEST(GifPlayer, FrameInterval)
{
    GifImage img;
    load(img, {{0, 0, 1, 1, kRed, 0, 0}, {0, 0, 1, 1, kRed, 0, 30}, {0, 0, 1, 1, kRed, 0, 50}, {0, 0, 1, 1, kRed, 0, 100}});
    for (int f : {1, 2, 3})
        EXPECT_EQ(img.frameInterval(f), 50) << f;
    EXPECT_EQ(img.frameInterval(4), 100);
    img.setSpeed(200);
    EXPECT_EQ(img.frameInterval(4), 50);
    img.setSpeed(50);
    EXPECT_EQ(img.frameInterval(4), 200);
    img.setSpeed(0);
    EXPECT_EQ(img.speed(), 1);
    EXPECT_EQ(img.frameInterval(4), 10000);
}

TEST(GifPlayer, LoopBudget)
{
    GifImage img;
    int wraps = 0;
    img.events.wrap = [&] { ++wraps; };
    load(img, {{0, 0, 2, 1, kRed}, {0, 0, 2, 1, kGreen}, {0, 0, 2, 1, kBlue}}, 2);
    EXPECT_EQ(img.timerInterval(), 1); // the first step comes at once
    img.setAnimate(true);
    ASSERT_TRUE(img.timerEnabled());
    int steps = 0;
    while (img.timerEnabled() && steps < 100) {
        img.timerTick();
        ++steps;
    }
    // One scheduling step, then frames 2, 3, 1, 2, 3: played twice.
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(wraps, 2);
    EXPECT_EQ(img.composite().pixel(0, 0), kBlue); // the last frame stays
    img.updateTimerOnPaint();
    EXPECT_FALSE(img.timerEnabled()); // a paint does not restart a used-up budget

    // Loop switched on after the budget is used up: from frame 1 again.
    img.setLoop(true);
    EXPECT_TRUE(img.timerEnabled());
    EXPECT_EQ(img.currentFrame(), 1);
    for (int i = 0; i < 30; ++i)
        img.timerTick();
    EXPECT_TRUE(img.timerEnabled());
    EXPECT_EQ(wraps, 12);
}

TEST(GifPlayer, LoopCountZeroPlaysForEver)
{
    GifImage img;
    load(img, {{0, 0, 1, 1, kRed}, {0, 0, 1, 1, kGreen}}, 0);
    img.setAnimate(true);
    for (int i = 0; i < 50; ++i)
        img.timerTick();
    EXPECT_TRUE(img.timerEnabled());
    img.updateTimerOnPaint();
    EXPECT_TRUE(img.timerEnabled());
}

TEST(GifPlayer, StoppingShowsFrameOneAgain)
{
    GifImage img;
    load(img, {{0, 0, 2, 2, kRed, 1}, {0, 0, 2, 2, kGreen, 1}, {0, 0, 2, 2, kBlue, 1}});
    img.setAnimate(true);
    img.timerTick();
    img.timerTick();
    EXPECT_EQ(img.composite().pixel(1, 1), kGreen);
    img.setAnimate(false);
    EXPECT_FALSE(img.timerEnabled());
    EXPECT_EQ(img.currentFrame(), 1);
    EXPECT_EQ(img.composite().pixel(1, 1), kRed);
}

TEST(GifPlayer, CurrentFrameDisposesAndDraws)
{
    GifImage img;
    load(img, {{0, 0, 2, 2, kRed, 2}, {1, 1, 1, 1, kGreen}});
    int changing = 0, change = 0, repaint = 0;
    img.events.changing = [&] { ++changing; };
    img.events.change = [&] { ++change; };
    img.events.repaint = [&] { ++repaint; };
    img.setCurrentFrame(2);
    EXPECT_EQ(img.composite().pixel(0, 0), kBlack); // frame 1 disposed to the background
    EXPECT_EQ(img.composite().pixel(1, 1), kGreen);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(change, 1);
    EXPECT_EQ(repaint, 1);
    img.setCurrentFrame(3); // out of range: ignored
    img.setCurrentFrame(2); // unchanged: ignored
    EXPECT_EQ(change, 1);
}

TEST(GifPlayer, TransparentFrameOnAFreshCanvas)
{
    GifImage img;
    load(img, {{1, 0, 2, 2, kRed, 0, 0, true}, {0, 0, 4, 2, kGreen}});
    // Black and transparent outside the frame and at its transparent pixel.
    EXPECT_TRUE(transparentAt(img, 0, 0));
    EXPECT_TRUE(transparentAt(img, 1, 0)); // the frame's (0, 0)
    EXPECT_EQ(img.composite().pixel(1, 0), kBlack);
    EXPECT_FALSE(transparentAt(img, 2, 0));
    EXPECT_EQ(img.composite().pixel(2, 0), kRed);
    EXPECT_FALSE(transparentAt(img, 1, 1));
    EXPECT_TRUE(transparentAt(img, 3, 1));
}

TEST(GifPlayer, DisposalRestoresPreviousExactly)
{
    // Frame 2 (disposal 3, transparent hole) over frame 1; frame 3 elsewhere.
    GifImage img;
    load(img, {{0, 0, 4, 4, kRed, 0, 0, true}, {1, 1, 2, 2, kGreen, 3, 0, true}, {3, 3, 1, 1, kBlue}});
    img.setAnimate(true);
    img.timerTick(); // scheduling step
    std::vector<Color> before = colorsOf(img.composite());
    std::vector<bool> maskBefore;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            maskBefore.push_back(transparentAt(img, x, y));
    img.timerTick(); // frame 2
    EXPECT_EQ(img.composite().pixel(2, 2), kGreen);
    img.timerTick(); // frame 2 disposed, frame 3 drawn
    std::vector<Color> after = colorsOf(img.composite());
    after[15] = before[15]; // frame 3's pixel
    EXPECT_EQ(after, before);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(transparentAt(img, i % 4, i / 4), maskBefore[std::size_t(i)]) << i;
}

TEST(GifPlayer, DisposalToBackgroundShowsTransparency)
{
    GifImage img;
    load(img, {{0, 0, 3, 3, kRed, 2, 0, true}, {2, 2, 1, 1, kBlue}});
    EXPECT_FALSE(transparentAt(img, 1, 1));
    img.setAnimate(true);
    img.timerTick();
    img.timerTick(); // frame 1 disposed to the background, frame 2 drawn
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(img.composite().pixel(i % 3, i / 3), kBlack) << i;
        EXPECT_TRUE(transparentAt(img, i % 3, i / 3)) << i;
    }
    EXPECT_EQ(img.composite().pixel(2, 2), kBlue);
    EXPECT_FALSE(transparentAt(img, 2, 2));
}

TEST(GifPlayer, DestinationRectangle)
{
    struct Case {
        LayoutOptions o;
        int W, H, IW, IH;
        Rect want;
    };
    const LayoutOptions plain, center{false, false, false, true}, stretch{true, false, false, false},
        ratio{false, true, false, false}, tile{false, false, true, false};
    const Case cases[] = {
        {ratio, 100, 100, 200, 100, {0, 25, 100, 50}},   // keeps the aspect ratio: (0, 25)-(100, 75)
        {ratio, 100, 100, 100, 300, {33, 0, 34, 100}},   // 33.33 rounds to 33, 66.67 to 67
        {ratio, 10, 10, 4, 8, {2, 0, 6, 10}},             // 2.5 and 7.5 round to even: 2 and 8
        {ratio, 50, 50, 50, 50, {0, 0, 50, 50}},          // same size: not stretched
        {stretch, 100, 100, 20, 10, {0, 0, 100, 100}},
        {center, 10, 10, 30, 20, {-10, -5, 30, 20}},      // larger than the control: negative offsets
        {center, 100, 50, 30, 20, {35, 15, 30, 20}},
        {tile, 100, 50, 30, 20, {0, 0, 100, 50}},
        {plain, 100, 50, 30, 20, {0, 0, 30, 20}},
    };
    for (const Case& c : cases) {
        const Rect r = destRect(c.o, c.W, c.H, c.IW, c.IH);
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " image " << c.IW << "x" << c.IH);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
    // A 30 x 20 image tiles a 100 x 50 control with 4 columns and 3 rows.
    const auto tiles = tileRects(100, 50, 30, 20);
    ASSERT_EQ(tiles.size(), 12u);
    EXPECT_EQ(tiles.back().left, 90);
    EXPECT_EQ(tiles.back().top, 40);
}
