// The direct captures on the fake desktop: the pipeline around them (hide,
// delay, show again on every path), the pixels in each capture depth, the
// cursor, the active window and the failures.

#include "app/Program.h"
#include "core/Error.h"
#include "core/image/ColorReduction.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "platform/Sleep.h"
#include "shell/ConfigSnap.h"
#include "shell/KeyRouter.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "support/SamePixels.h"

#include <QCheckBox>

namespace {

// Fixture for direct captures. It paints a patterned fake screen, replaces real waiting with a
// hook that logs each delay and whether the main window was hidden at that moment, and then starts
// the program. Tests compare these logs, and the desktop's own records of hides, grabs and reads,
// against what each command should have done.
class Capture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // A screen whose every pixel differs from its neighbours, with some
        // pure white.
        for (int y = 0; y < desktop.screen.height(); ++y)
            for (int x = 0; x < desktop.screen.width(); ++x)
                desktop.screen.setPixel(x, y, (x + y) % 7 == 0 ? core::kWhite : core::rgb(std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x ^ y)));
        // Each delay goes into sleeps and the main window's visibility goes into
        // hiddenWhileSleeping at the same index. A test can therefore prove that hiding came
        // before the wait, not after it.
        platform::setSleepFunction([this](int ms) {
            sleeps.push_back(ms);
            hiddenWhileSleeping.push_back(!main().isVisible());
        });
        // Started only after the screen and the hook are ready, so the program sees the pattern
        // and the hook from its first action.
        start();
    }

    // Drives the configuration form's hide checkbox, which decides whether a capture hides the
    // main window first.
    void setHide(bool on) { program().Configfrm->hideprog->setChecked(on); }
    // Writes the delay field, which every capture reads as text and parses before it hides or
    // reads anything.
    void setDelay(const QString& text) { program().Configfrm->Delay->setText(text); }

    // The part of the fake screen under a rectangle, black outside it.
    core::Bitmap screenPart(const QRect& r) const
    {
        // Only on-screen cells are set. For example, the rectangle (900,700,120,150) on the
        // 1280x800 screen leaves its rows 100..149 (screen y 800..849) as the bitmap starts.
        core::Bitmap out(r.width(), r.height(), core::PixelFormat::Bpp32);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (QRect(0, 0, desktop.screen.width(), desktop.screen.height()).contains(r.x() + x, r.y() + y))
                    out.setPixel(x, y, desktop.screen.pixel(r.x() + x, r.y() + y));
        return out;
    }

    // Returns null for zero windows and also for several, so ASSERT_TRUE(only()) also proves there
    // is exactly one.
    TImagefrm* only()
    {
        const auto windows = main().imageWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }

    // Frame and client are set independently. Tests keep the client inside the frame; the id is a
    // fixed 77.
    static platform::WindowInfo window(QRect frame, QRect client)
    {
        platform::WindowInfo w;
        w.id = 77;
        w.frame = frame;
        w.client = client;
        return w;
    }

    std::vector<int> sleeps;
    std::vector<bool> hiddenWhileSleeping;
};

// No delay is set, so each source must wait exactly once, for 1500 ms, while the main window is
// hidden. Logs are cleared per source so each is checked on its own.
TEST_F(Capture, GrabScreenHidesWaitsAndOpensTheWholeScreen)
{
    TScreenfrm& m = main();
    // Menu item, tool button and key combination alike.
    const std::function<void()> sources[] = {[&] { m.GrabScreen->trigger(); }, [&] { m.screenb->trigger(); },
                                             [&] { m.keys().dispatch(m.shortcutOf(m.GrabScreen)); }};
    for (const auto& source : sources) {
        sleeps.clear();
        hiddenWhileSleeping.clear();
        desktop.hideWaits.clear();
        source();
        EXPECT_EQ(sleeps, std::vector<int>{1500});
        EXPECT_EQ(hiddenWhileSleeping, std::vector<bool>{true}) << "the main window was not hidden";
        // The program waited on the hiding of its own main window, identified by its native id.
        EXPECT_EQ(desktop.hideWaits, std::vector<platform::WindowId>{platform::WindowId(m.winId())});
        EXPECT_TRUE(m.isVisible());
        // The intermediate capture bitmap is not kept once the image window has it.
        EXPECT_TRUE(m.CaptureBmp.empty());
    }
    // Three sources opened three windows. Titles count up, so the last one is Untitled3.
    ASSERT_EQ(m.imageWindowCount(), 3);
    TImagefrm* w = m.activeImageWindow();
    EXPECT_EQ(w->windowTitle(), "Untitled3");
    EXPECT_TRUE(samePixels(w->bitmap(), desktop.screen));
    EXPECT_EQ(w->ColorCount, 16777216);
    // 1280 and 800 are the fake screen's size; 16777216 is the colour count of the full-depth
    // default.
    EXPECT_EQ(w->hint(), "Untitled3 - Width: 1280, Height: 800, Colors: 16777216");
    EXPECT_TRUE(prompts.shown.empty());
}

// With hiding off, the wait still happens (here 0 ms), but nothing is hidden or waited on.
TEST_F(Capture, WithoutHidingTheMainWindowStaysAndTheDelayMayBeZero)
{
    setHide(false);
    setDelay("0");
    main().GrabScreen->trigger();
    EXPECT_EQ(sleeps, std::vector<int>{0});
    EXPECT_EQ(hiddenWhileSleeping, std::vector<bool>{false});
    EXPECT_TRUE(desktop.hideWaits.empty());
    ASSERT_TRUE(only());
    EXPECT_TRUE(samePixels(only()->bitmap(), desktop.screen));
}

TEST_F(Capture, DelayTextIsAPlainNumberAndNegativeMeansNone)
{
    // A negative delay is clamped to a 0 ms sleep rather than rejected.
    setDelay("-250");
    main().GrabScreen->trigger();
    EXPECT_EQ(sleeps, std::vector<int>{0});
    EXPECT_EQ(main().imageWindowCount(), 1);

    // Not a number: the error before anything is hidden or read.
    for (const char* text : {"", "1.5", "abc"}) {
        prompts.clear();
        sleeps.clear();
        desktop.hideWaits.clear();
        desktop.grabs.clear();
        setDelay(text);
        for (QAction* a : {main().GrabScreen, main().GrabActiveWindow1, main().AWClientb})
            a->trigger();
        ASSERT_EQ(prompts.shown.size(), 3u) << text;
        EXPECT_EQ(prompts.shown[0].caption, "Glintor32");
        EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
        // The text is quoted exactly as typed, so the empty text gives ''.
        EXPECT_EQ(prompts.shown[0].text, QString("'%1' is not a valid integer value.").arg(text));
        EXPECT_TRUE(sleeps.empty());
        EXPECT_TRUE(desktop.hideWaits.empty());
        EXPECT_TRUE(desktop.grabs.empty());
        EXPECT_TRUE(main().isVisible());
        // Still only the window from the -250 grab at the start of the test.
        EXPECT_EQ(main().imageWindowCount(), 1);
    }
}

// Each depth is made straight from the screen's pixels by the reduction
// rules (checked colour by colour in the core's tests).
TEST_F(Capture, CaptureDepthsFollowTheReductionRules)
{
    TScreenfrm& m = main();
    const struct {
        QAction* item;
        core::PixelFormat format;
        int colors;
    } depths[] = {{m.Monochrome1, core::PixelFormat::Bpp1, 2},
                  {m.N16colors1, core::PixelFormat::Bpp4, 16},
                  {m.N256colors1, core::PixelFormat::Bpp8, 256},
                  {m.HighestPossible1, core::PixelFormat::Bpp32, 16777216}};
    // A fixed foreground window gives the client grab a known area, (104,100) with size 293x179.
    desktop.foreground = window(QRect(100, 80, 301, 203), QRect(104, 100, 293, 179));
    for (const auto& d : depths) {
        // The depth item stays in effect for both grabs that follow.
        d.item->trigger();
        for (QAction* command : {m.GrabScreen, m.GrabActiveWindowClient1}) {
            command->trigger();
            TImagefrm* w = m.activeImageWindow();
            ASSERT_TRUE(w);
            const QRect area = command == m.GrabScreen ? QRect(0, 0, 1280, 800) : desktop.foreground->client;
            EXPECT_EQ(w->bitmap().format(), d.format);
            EXPECT_EQ(w->ColorCount, d.colors);
            EXPECT_TRUE(w->hint().endsWith(QString("Colors: %1").arg(d.colors)));
            // The expectation runs the same screen part through convertFormat. The test checks
            // only that the capture uses the core's reduction for the chosen depth.
            EXPECT_TRUE(samePixels(w->bitmap(), core::convertFormat(screenPart(area), d.format)))
                << int(d.format) << " " << command->text().toStdString();
        }
    }
}

TEST_F(Capture, ActiveWindowFrameOrClientByTheSource)
{
    TScreenfrm& m = main();
    // Partly below the screen: the part outside is black.
    const auto other = window(QRect(900, 700, 120, 150), QRect(904, 720, 112, 126));
    // Hiding hands the activation to the window the user worked in.
    desktop.foreground = window(m.frameGeometry(), m.geometry());
    desktop.onHide = [&] { desktop.foreground = other; };
    const struct {
        QAction* source;
        QRect area;
    } cases[] = {{m.GrabActiveWindow1, other.frame},
                 {m.activeb, other.frame},
                 {m.GrabActiveWindowClient1, other.client},
                 {m.AWClientb, other.client}};
    for (const auto& c : cases) {
        desktop.grabs.clear();
        c.source->trigger();
        TImagefrm* w = m.activeImageWindow();
        ASSERT_TRUE(w);
        // Exactly one grab per command, of the frame or the client according to the source.
        EXPECT_EQ(desktop.grabs, std::vector<QRect>{c.area});
        EXPECT_TRUE(samePixels(w->bitmap(), screenPart(c.area))) << c.source->text().toStdString();
        EXPECT_EQ(w->Image->size(), c.area.size());
        EXPECT_TRUE(m.isVisible());
    }
    EXPECT_EQ(m.imageWindowCount(), 4);
    // With the main window hidden, the desktop is never waited on to draw the new window.
    EXPECT_EQ(desktop.drawingWaits, 0) << "nothing of ours to show while hidden";
}

TEST_F(Capture, WithoutHidingTheNewWindowIsOnTheScreenBeforeThePixelsAreTaken)
{
    setHide(false);
    TScreenfrm& m = main();
    desktop.foreground = window(m.frameGeometry(), m.geometry());
    int windowsWhileReading = -1, drawnWhileReading = -1;
    // Records, at the moment of the read, how many image windows exist and how many drawing waits
    // have happened.
    desktop.onRead = [&](const QRect&) {
        windowsWhileReading = m.imageWindowCount();
        drawnWhileReading = desktop.drawingWaits;
    };
    m.GrabActiveWindow1->trigger();
    EXPECT_EQ(windowsWhileReading, 1);
    // The new window was created and drawn once before the pixels were read. The grab therefore
    // includes it, since the main window stayed visible.
    EXPECT_EQ(drawnWhileReading, 1);
    ASSERT_TRUE(only());
    EXPECT_EQ(only()->windowTitle(), "Untitled1");
    // The foreground is the main window's frame, so the capture is that wide.
    EXPECT_EQ(only()->bitmap().width(), m.frameGeometry().width());
}

TEST_F(Capture, NoActiveWindowOrAFailedReadLeavesNoWindowBehind)
{
    TScreenfrm& m = main();
    // No foreground window: the message appears before anything is grabbed or opened.
    desktop.foreground.reset();
    m.GrabActiveWindow1->trigger();
    ASSERT_EQ(prompts.texts(), QStringList{"There is currently no active window."});
    EXPECT_EQ(m.imageWindowCount(), 0);
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(desktop.grabs.empty());

    // The window exists before the read; when the read fails it goes again.
    prompts.clear();
    desktop.foreground = window(QRect(10, 10, 50, 40), QRect(12, 30, 46, 18));
    // Every read now throws. The shown message adds a final full stop to the exception's text.
    desktop.onRead = [](const QRect&) { throw core::Exception("The screen could not be read"); };
    for (QAction* a : {m.GrabScreen, m.GrabActiveWindowClient1})
        a->trigger();
    // Lets deferred closing run, so the window made before the failed read is gone before windows
    // are counted.
    settle();
    EXPECT_EQ(prompts.texts(), (QStringList{"The screen could not be read.", "The screen could not be read."}));
    EXPECT_EQ(m.imageWindowCount(), 0);
    // Copy is disabled because no image window remains to copy from.
    EXPECT_FALSE(m.Copy1->isEnabled());
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.CaptureBmp.empty());
}

// The cursor lands with its hot spot on the pointer, relative to what was
// taken, and takes the capture's colours.
TEST_F(Capture, IncludedCursorPutsItsHotSpotOnThePointer)
{
    TScreenfrm& m = main();
    m.Include->trigger();
    // A 5x5 cursor: a light grey cross whose centre (the hot spot) is
    // white, on a transparent ground.
    core::CursorImage cursor;
    cursor.color = core::Bitmap(5, 5, core::PixelFormat::Bpp32);
    cursor.mask = core::Bitmap(5, 5, core::PixelFormat::Bpp1);
    // Mask starts all set, meaning transparent. The cross cells get index 0 below, and only they
    // are drawn with the colour bitmap.
    cursor.mask.fill(core::kWhite);
    for (int i = 0; i < 5; ++i)
        for (QPoint p : {QPoint(i, 2), QPoint(2, i)}) {
            cursor.mask.setIndex(p.x(), p.y(), 0);
            cursor.color.setPixel(p.x(), p.y(), p == QPoint(2, 2) ? core::kWhite : core::rgb(0xC0, 0xC0, 0xC0));
        }
    // Hot spot (2,2) on pointer (300,200) puts the cross on x 298..302 along y 200, and on y
    // 198..202 along x 300.
    cursor.hotX = 2;
    cursor.hotY = 2;
    desktop.cursor = std::move(cursor);
    desktop.pointer = QPoint(300, 200);
    // Client origin (260,170) makes the pointer (40,30) in the client capture. (40,28) is two
    // cells up the vertical arm.
    desktop.foreground = window(QRect(250, 150, 100, 100), QRect(260, 170, 80, 70));

    m.GrabScreen->trigger();
    const core::Bitmap& screen = m.activeImageWindow()->bitmap();
    EXPECT_EQ(screen.pixel(300, 200), core::kWhite);
    EXPECT_EQ(screen.pixel(298, 200), core::rgb(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(screen.pixel(300, 202), core::rgb(0xC0, 0xC0, 0xC0));
    // (301,201) is diagonal to the centre and so off the cross. (303,200) is one past the arm's
    // end at 302.
    EXPECT_EQ(screen.pixel(301, 201), desktop.screen.pixel(301, 201)) << "beside the cross";
    EXPECT_EQ(screen.pixel(303, 200), desktop.screen.pixel(303, 200));

    m.GrabActiveWindowClient1->trigger();
    const core::Bitmap& client = m.activeImageWindow()->bitmap();
    EXPECT_EQ(client.pixel(40, 30), core::kWhite);
    EXPECT_EQ(client.pixel(40, 28), core::rgb(0xC0, 0xC0, 0xC0));

    // Monochrome: the grey cross turns black, its white centre stays.
    m.Monochrome1->trigger();
    m.GrabScreen->trigger();
    const core::Bitmap& mono = m.activeImageWindow()->bitmap();
    EXPECT_EQ(mono.pixel(300, 200), core::kWhite);
    EXPECT_EQ(mono.pixel(299, 200), core::kBlack);
}

TEST_F(Capture, WhatTheSessionHidesIsRefusedBeforeAnythingIsHiddenOrRead)
{
    TScreenfrm& m = main();
    setHide(true);
    // Neither other windows nor the pointer can be located. Every command below needs one of them,
    // so each must refuse with a single error.
    desktop.otherWindowsKnown = false;
    desktop.pointerKnown = false;
    desktop.foreground = window(QRect(10, 10, 50, 50), QRect(12, 20, 40, 30));
    for (QAction* a : {m.GrabActiveWindow1, m.activeb, m.GrabActiveWindowClient1, m.AWClientb, m.GrabWindow, m.wndb,
                       m.Client, m.Clientb, m.Include}) {
        SCOPED_TRACE(a->text().toStdString());
        prompts.clear();
        a->trigger();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
        EXPECT_TRUE(prompts.shown[0].text.contains("Wayland session"));
    }
    EXPECT_TRUE(desktop.hideWaits.empty());
    EXPECT_TRUE(desktop.grabs.empty());
    EXPECT_TRUE(m.imageWindows().empty());
    EXPECT_TRUE(m.isVisible());
    // The refused Include option is left unchecked.
    EXPECT_FALSE(m.Include->isChecked());

    // Where the pointer is known, the option just turns on.
    desktop.pointerKnown = true;
    prompts.clear();
    m.Include->trigger();
    EXPECT_TRUE(m.Include->isChecked());
    EXPECT_TRUE(prompts.shown.empty());
}

} // namespace
