// The GIF control and its timer on the offscreen platform: defaults,
// destination rectangles, painting over the parent, playing an animation,
// and timer events that stop with the timer.

#include "core/Error.h"
#include "core/gif/GifWriter.h"
#include "gif/GIFImage.h"
#include "gif/TimerEx.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace core;
using namespace core::gif;

namespace {

constexpr Color kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255), kKey = rgb(1, 2, 3);

struct Frame {
    int w, h;
    Color color;
    bool keyHole = false; // pixel (0, 0) is transparent
    int delay = 0;
    int disposal = 0;
};

// Loads frames written by our writer into the control.
void load(TGIFImage& g, const std::vector<Frame>& frames, int loopCount = 1)
{
    TAnimationInfo info;
    info.LoopCount = loopCount;
    for (const Frame& f : frames) {
        TFrameInfo fi;
        auto b = std::make_shared<Bitmap>(f.w, f.h, PixelFormat::Bpp24);
        b->fill(f.color);
        if (f.keyHole)
            b->setPixel(0, 0, kKey);
        fi.Bitmap = b;
        fi.Transparent = f.keyHole;
        fi.TransparentColor = kKey;
        fi.Delay = f.delay;
        fi.Disposal = std::uint8_t(f.disposal);
        info.add(std::move(fi));
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteGIF(bytes, info));
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    ASSERT_TRUE(g.LoadFromStream(buffer));
}

QColor qcolor(Color c) { return QColor(red(c), green(c), blue(c)); }

} // namespace

TEST(GifImage, DefaultsAndDestinationRectangles)
{
    TGIFImage g;
    EXPECT_EQ(g.size(), QSize(105, 105));
    EXPECT_TRUE(g.DoubleBuffered());
    EXPECT_TRUE(g.Visible());
    EXPECT_TRUE(g.Threaded());
    EXPECT_EQ(g.ThreadPriority(), TThreadPriority::tpNormal);
    EXPECT_EQ(g.Speed(), 100);
    EXPECT_TRUE(g.Empty());
    EXPECT_FALSE(g.Bitmap());

    load(g, {{200, 100, kRed}});
    g.resize(100, 100);
    g.SetStretchRatio(true);
    EXPECT_EQ(g.DestRect(), QRect(0, 25, 100, 50));
    g.SetStretch(true);
    EXPECT_EQ(g.DestRect(), QRect(0, 0, 100, 100));
    g.SetStretch(false);
    g.SetStretchRatio(false);
    g.SetCenter(true);
    EXPECT_EQ(g.DestRect(), QRect(-50, 0, 200, 100));

    g.SetAutoSize(true);
    EXPECT_EQ(g.size(), QSize(200, 100));
    EXPECT_FALSE(g.LoadFromFile("/nonexistent/x.gif"));
    EXPECT_EQ(g.FrameCount(), 1); // a missing file changes nothing
    g.Clear();
    EXPECT_EQ(g.FrameCount(), 0);
    EXPECT_EQ(g.LoopCount(), 1);
}

TEST(GifImage, ParentShowsThroughTransparentPixels)
{
    QWidget parent;
    parent.resize(60, 40);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::magenta);
    parent.setPalette(pal);
    auto* g = new TGIFImage(&parent);
    g->move(10, 10);
    load(*g, {{4, 4, kGreen, true}});
    EXPECT_FALSE(g->IsOpaqueMarked());
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::magenta)); // the transparent pixel
    EXPECT_EQ(shot.pixelColor(11, 10), qcolor(kGreen));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::magenta)); // outside the image

    // An opaque first frame that covers the control marks it opaque.
    g->resize(4, 4);
    load(*g, {{4, 4, kRed}});
    EXPECT_TRUE(g->IsOpaqueMarked());
    // Visible false: nothing painted.
    g->SetVisible(false);
    EXPECT_EQ(parent.grab().toImage().pixelColor(11, 11), QColor(Qt::magenta));
}

TEST(GifImage, TileAndStretchPaint)
{
    QWidget parent;
    parent.resize(100, 50);
    auto* g = new TGIFImage(&parent);
    g->resize(100, 50);
    load(*g, {{30, 20, kBlue}});
    g->SetTile(true);
    // 4 columns and 3 rows of copies reach the far corner.
    EXPECT_EQ(parent.grab().toImage().pixelColor(99, 49), qcolor(kBlue));
    g->SetTile(false);
    EXPECT_NE(parent.grab().toImage().pixelColor(99, 49), qcolor(kBlue));
    g->SetStretch(true);
    EXPECT_EQ(parent.grab().toImage().pixelColor(99, 49), qcolor(kBlue));
}

TEST(GifImage, PlaysItsLoopsAndStops)
{
    QWidget parent;
    parent.resize(20, 20);
    auto* g = new TGIFImage(&parent);
    load(*g, {{8, 8, kRed}, {8, 8, kGreen}, {8, 8, kBlue}}, 2);
    QSignalSpy wraps(g, &TGIFImage::OnWrapAnimation);
    QSignalSpy changes(g, &TGIFImage::OnChange);
    g->SetAnimate(true);
    parent.show();
    // Frames of 50 ms: two passes take about 0.3 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wraps.count() == 2 && !g->timer().Enabled(); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(wraps.count(), 2);
    EXPECT_GE(changes.count(), 6);
    EXPECT_EQ(g->image().composite().pixel(0, 0), kBlue); // the last frame stays

    // Stopping mid-animation shows frame 1 again.
    g->SetLoop(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->CurrentFrame() == 3; }, 5000));
    g->SetAnimate(false);
    EXPECT_EQ(g->CurrentFrame(), 1);
    EXPECT_EQ(g->image().composite().pixel(0, 0), kRed);
    EXPECT_FALSE(g->timer().Enabled());
}

TEST(GifImage, ProgressCanCancelARead)
{
    TGIFImage g;
    QObject::connect(&g, &TGIFImage::OnProgress, [](int, int, int, bool& keepOn) { keepOn = false; });
    TAnimationInfo info;
    TFrameInfo f;
    f.Bitmap = std::make_shared<Bitmap>(4, 4, PixelFormat::Bpp24);
    info.add(f);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteGIF(bytes, info));
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    EXPECT_FALSE(g.LoadFromStream(buffer));
    EXPECT_TRUE(g.Empty());
}

TEST(TimerEx, ThreadModeTicksOnTheUserInterfaceThread)
{
    TTimerEx t;
    int ticks = 0;
    bool elsewhere = false;
    t.SetInterval(10);
    t.SetOnTimer([&](TTimerEx* sender) {
        elsewhere |= QThread::currentThread() != qApp->thread() || sender != &t;
        ++ticks;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 3000));
    EXPECT_FALSE(elsewhere);

    // Window mode and back: ticks keep coming from the new mechanism.
    t.SetThreaded(false);
    int before = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= before + 3; }, 3000));
    t.SetThreaded(true);
    before = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= before + 3; }, 3000));

    // Disabled: silent.
    t.SetEnabled(false);
    QTest::qWait(50);
    before = ticks;
    QTest::qWait(100);
    EXPECT_EQ(ticks, before);
}

TEST(TimerEx, SilentWithIntervalZero)
{
    for (bool threaded : {true, false}) {
        TTimerEx t;
        t.SetThreaded(threaded);
        int ticks = 0;
        t.SetInterval(0);
        t.SetOnTimer([&](TTimerEx*) { ++ticks; });
        QTest::qWait(80);
        EXPECT_EQ(ticks, 0) << threaded;
    }

    // Window mode and back: the new worker is as silent as the old one.
    TTimerEx t;
    int ticks = 0;
    t.SetInterval(0);
    t.SetOnTimer([&](TTimerEx*) { ++ticks; });
    t.SetThreaded(false);
    t.SetThreaded(true);
    QTest::qWait(80);
    EXPECT_EQ(ticks, 0);
    // An interval wakes it.
    t.SetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 3000));
}

namespace {
// Holds each message open for a while, as a real message box does, running
// the event loop meanwhile.
struct LingeringPrompts : ScriptedPrompts {
    bool open = false;
    void message(QWidget* parent, const QString& caption, const QString& text, PromptIcon icon) override
    {
        ScriptedPrompts::message(parent, caption, text, icon);
        open = true;
        QTest::qWait(60);
        open = false;
    }
};
} // namespace

TEST(TimerEx, AFailingEventIsReportedAndNotEnteredAgainWhileItsReportIsOpen)
{
    LingeringPrompts prompts;
    setPrompts(&prompts);
    for (bool threaded : {true, false}) {
        prompts.clear();
        TTimerEx t;
        t.SetThreaded(threaded);
        t.SetInterval(5);
        int calls = 0, callsWhileOpen = 0;
        t.SetOnTimer([&](TTimerEx*) {
            callsWhileOpen += prompts.open;
            if (++calls == 1)
                throw core::EGIFError("The animation could not go on");
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, 3000)) << threaded;
        t.SetEnabled(false);
        EXPECT_EQ(callsWhileOpen, 0) << threaded;
        ASSERT_EQ(prompts.shown.size(), 1u) << threaded;
        EXPECT_EQ(prompts.shown[0].caption, "Glintor32");
        EXPECT_EQ(prompts.shown[0].text, "The animation could not go on.");
        EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    }

    // An event run on the worker itself is reported on the user-interface thread.
    prompts.clear();
    TTimerEx t;
    t.SetThreadSafe(true);
    t.SetInterval(5);
    std::atomic<int> calls = 0;
    t.SetOnTimer([&](TTimerEx*) {
        if (++calls == 1)
            throw EGIFError("The animation could not go on");
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.shown.empty(); }, 3000));
    t.SetEnabled(false);
    EXPECT_EQ(prompts.texts(), QStringList{"The animation could not go on."});
    setPrompts(nullptr);
}

TEST(TimerEx, NoTickAfterDestruction)
{
    auto ticks = std::make_shared<int>(0);
    {
        TTimerEx t;
        t.SetInterval(1);
        t.SetOnTimer([ticks](TTimerEx*) { ++*ticks; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return *ticks >= 2; }, 3000));
        // Let a tick be handed over and sit in the queue, then destroy the
        // timer before the event loop runs it.
        QThread::msleep(20);
    }
    const int seen = *ticks;
    QTest::qWait(50);
    EXPECT_EQ(*ticks, seen);

    // The GIF control's own timer stops with the control.
    auto* g = new TGIFImage;
    load(*g, {{2, 2, kRed}, {2, 2, kGreen}}, 0);
    int steps = 0;
    QObject::connect(g, &TGIFImage::OnChange, [&] { ++steps; });
    g->SetAnimate(true);
    g->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps >= 2; }, 3000));
    QThread::msleep(60);
    delete g;
    const int after = steps;
    QTest::qWait(100);
    EXPECT_EQ(steps, after);
}
