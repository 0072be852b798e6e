// The direct captures of the real main window on the X11 desktop, checked
// against what this test reads from the server on its own connection and
// against windows of known pixels.

#include "ProgramCapture.h"

#include "core/image/ColorReduction.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>

using namespace x11test;

namespace {

// Runs the same capture twice, hiding and not hiding. Each pass must leave the program in front
// and settled for the next.
TEST_F(ProgramCapture, GrabScreenIsTheScreenWithoutTheProgramOrWithItWhenNotHiding)
{
    StripedWindow other;
    ASSERT_TRUE(show(other, QPoint(40, 60)));
    const QRect screen = desktop.screenRect();
    const QRect mainFrame = findWindow(desktop, platform::WindowId(main().winId()))->frame;
    ASSERT_TRUE(settled(main()));

    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hiding" : "not hiding");
        setHide(hide);
        // How the main frame looks before the capture, for telling afterwards whether the program
        // is in it.
        const core::Bitmap mainLook = x.grab(mainFrame);
        // The delay (0) starts once the hide has taken effect: what the
        // screen shows then is what the capture must hold.
        core::Bitmap atDelay;
        bool mainShown = true;
        // The capture calls the sleep hook with its delay. At that moment the hook records whether
        // the main window is viewable and what the screen shows.
        platform::setSleepFunction([&](int ms) {
            EXPECT_EQ(ms, 0);
            mainShown = x.viewable(main().winId());
            atDelay = x.grab(screen);
        });
        main().GrabScreen->trigger();
        // Removes the hook so later sleeps go through normally.
        platform::setSleepFunction(nullptr);

        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        EXPECT_EQ(mainShown, !hide);
        ASSERT_EQ(picture().width(), screen.width());
        ASSERT_EQ(picture().height(), screen.height());
        EXPECT_TRUE(samePixels(picture(), atDelay)) << differingPixels(picture(), atDelay) << " pixels differ";
        // Only the main frame's area is compared. When hiding, most of it must show what lay
        // behind: for a 400 x 300 frame, more than 60000 pixels must differ.
        const int changed = differingPixels(cut(picture(), mainFrame), mainLook);
        if (hide)
            EXPECT_GT(changed, mainFrame.width() * mainFrame.height() / 2) << "the program is in its own capture";
        else
            EXPECT_EQ(changed, 0) << "the program is missing from the capture";
        EXPECT_TRUE(backInFront()) << "the program did not come back to the front";
        ASSERT_TRUE(settled(main()));
    }
}

TEST_F(ProgramCapture, ActiveWindowFrameAndClientArePixelForPixelWhatTheWindowShows)
{
    StripedWindow other;
    ASSERT_TRUE(show(other, QPoint(40, 60)));
    // The frame rectangle as this test reads it from the server on its own connection.
    const auto frame = x.frameWindowRect(other.winId());
    ASSERT_TRUE(frame);

    // The user worked in the other window, then turned to the program:
    // hiding hands the activation back.
    for (QAction* command : {main().GrabActiveWindow1, main().GrabActiveWindowClient1}) {
        ASSERT_TRUE(activate(other));
        ASSERT_TRUE(activate(main()));
        core::Bitmap atDelay;
        // The frame's pixels at the moment of the delay, for comparison with the frame capture.
        platform::setSleepFunction([&](int) { atDelay = x.grab(*frame); });
        command->trigger();
        platform::setSleepFunction(nullptr);
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        if (command == main().GrabActiveWindow1) {
            EXPECT_EQ(picture().width(), frame->width());
            EXPECT_EQ(picture().height(), frame->height());
            EXPECT_TRUE(samePixels(picture(), atDelay)) << differingPixels(picture(), atDelay) << " pixels differ";
        } else {
            ASSERT_EQ(picture().width(), other.width());
            ASSERT_EQ(picture().height(), other.height());
            // Every pixel of the client capture must be its column's stripe colour, since
            // StripedWindow::colorAt depends only on x.
            int wrong = 0;
            for (int y = 0; y < other.height(); ++y)
                for (int px = 0; px < other.width(); ++px)
                    wrong += picture().pixel(px, y) != StripedWindow::colorAt(px);
            EXPECT_EQ(wrong, 0);
        }
        ASSERT_TRUE(backInFront());
        ASSERT_TRUE(settled(main()));
    }
    // One image window for each of the two commands.
    EXPECT_EQ(main().imageWindowCount(), 2);
}

TEST_F(ProgramCapture, NoActiveWindowGivesTheErrorAndNoImage)
{
    // Only the program is on the screen: once it hides, nothing is active.
    ASSERT_TRUE(activate(main()));
    main().GrabActiveWindowClient1->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("There is currently no active window.")});
    EXPECT_EQ(main().imageWindowCount(), 0);
    EXPECT_TRUE(backInFront()) << "the main window did not come back";
}

TEST_F(ProgramCapture, CaptureDepthsGiveExactColoursAndTheirCounts)
{
    StripedWindow other;
    ASSERT_TRUE(show(other, QPoint(40, 60)));
    ASSERT_TRUE(activate(other));
    setHide(false);
    const struct {
        QAction* item;
        core::PixelFormat format;
        int colors;
    } depths[] = {{main().Monochrome1, core::PixelFormat::Bpp1, 2},
                  {main().N16colors1, core::PixelFormat::Bpp4, 16},
                  {main().N256colors1, core::PixelFormat::Bpp8, 256},
                  {main().HighestPossible1, core::PixelFormat::Bpp32, 16777216}};
    for (const auto& d : depths) {
        d.item->trigger();
        main().GrabActiveWindowClient1->trigger();
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        ASSERT_FALSE(main().imageWindows().empty());
        // front() is the newest image window; back() is the first one made.
        TImagefrm* w = main().imageWindows().front();
        EXPECT_EQ(w->bitmap().format(), d.format);
        EXPECT_EQ(w->ColorCount, d.colors);
        ASSERT_EQ(w->bitmap().width(), other.width());
        for (int i = 0; i < StripedWindow::kCount; ++i) {
            const core::Color c = StripedWindow::toColor(StripedWindow::kColors[i]);
            core::Bitmap one(1, 1, core::PixelFormat::Bpp32);
            one.setPixel(0, 0, c);
            // The expected colour comes from running the stripe colour through the same
            // core::convertFormat at this depth, so each depth's reduction of that colour is what
            // the capture must hold.
            const core::Color want = core::convertFormat(one, d.format).pixel(0, 0);
            // Two samples per stripe: its left edge on the top row, and 12 pixels in on row 45.
            for (QPoint p : {QPoint(i * StripedWindow::kStripe, 0), QPoint(i * StripedWindow::kStripe + 12, 45)})
                EXPECT_EQ(w->bitmap().pixel(p.x(), p.y()), want)
                    << "depth " << int(d.format) << ", colour " << std::hex << StripedWindow::kColors[i];
        }
        ASSERT_TRUE(backInFront());
        ASSERT_TRUE(activate(other));
    }
    // Monochrome: only the exact white stripe stays white.
    EXPECT_EQ(main().imageWindows().back()->bitmap().pixel(0, 0), core::kWhite);
    EXPECT_EQ(main().imageWindows().back()->bitmap().pixel(StripedWindow::kStripe, 0), core::kBlack);
}

TEST_F(ProgramCapture, IncludedCursorHasItsHotSpotOnThePointer)
{
    // A clear 16 x 16 cursor with one magenta pixel at its corner and a
    // green one at its hot spot (5, 9).
    QImage shape(16, 16, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    shape.setPixel(0, 0, qRgba(255, 0, 255, 255));
    shape.setPixel(5, 9, qRgba(0, 255, 0, 255));
    StripedWindow other;
    other.setCursor(QCursor(QPixmap::fromImage(shape), 5, 9));
    ASSERT_TRUE(show(other, QPoint(40, 60)));
    ASSERT_TRUE(activate(other));
    const QPoint inside(60, 50), pointer = other.mapToGlobal(inside);
    desktop.setCursorPos(pointer);
    // The cursor changes on the server some time after the pointer moves, so the test waits until
    // the 16 x 16 shape with hot spot (5, 9) is current.
    ASSERT_TRUE(waitFor([&] {
        const auto c = desktop.currentCursor();
        return c && c->color.width() == 16 && c->hotX == 5 && c->hotY == 9;
    })) << "the window's cursor never showed";

    setHide(false);
    main().Include->trigger();
    const core::Color green = core::rgb(0, 255, 0), magenta = core::rgb(255, 0, 255);
    main().GrabScreen->trigger();
    EXPECT_EQ(picture().pixel(pointer.x(), pointer.y()), green);
    // The cursor image is drawn with its hot spot on the pointer, so its corner lands 5 left and 9
    // up.
    EXPECT_EQ(picture().pixel(pointer.x() - 5, pointer.y() - 9), magenta);
    // The clear cursor pixels must leave the window's stripe colour beneath unchanged.
    EXPECT_EQ(picture().pixel(pointer.x() + 1, pointer.y()), StripedWindow::colorAt(inside.x() + 1)) << "clear";

    // Relative to the client area it lands in.
    ASSERT_TRUE(backInFront());
    ASSERT_TRUE(activate(other));
    main().GrabActiveWindowClient1->trigger();
    ASSERT_EQ(picture().width(), other.width());
    // In a client capture the pointer lands at its position inside the client area, inside itself.
    EXPECT_EQ(picture().pixel(inside.x(), inside.y()), green);
    EXPECT_EQ(picture().pixel(inside.x() - 5, inside.y() - 9), magenta);
}

// Counts, as the program receives them, the presses a held key repeats and
// whether it has been let go.
class KeyRepeats : public QObject {
public:
    explicit KeyRepeats(int key) : key_(key) { qApp->installEventFilter(this); }
    ~KeyRepeats() override { qApp->removeEventFilter(this); }
    int repeats = 0;
    bool released = false;

protected:
    // Only events aimed at window objects are counted, so a key event is not counted again when it
    // is passed on to widgets.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each key event once, as it reaches the window.
        if (!watched->isWindowType() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == key_) {
            // Repeated presses come flagged as auto-repeat. Only a release without the flag is the
            // real let-go.
            if (event->type() == QEvent::KeyPress && key->isAutoRepeat())
                ++repeats;
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                released = true;
        }
        return false;
    }

private:
    int key_;
};

TEST_F(ProgramCapture, AHeldKeyRunsItsCommandOnce)
{
    // The program stays on the screen and active while the keys repeat.
    setHide(false);
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The clipboard image gives Paste something to make an image window from. Ownership has to be
    // confirmed first.
    QApplication::clipboard()->setImage(red);
    ASSERT_TRUE(waitFor([] { return QApplication::clipboard()->ownsClipboard(); }));
    // One empty answer queued for the single file request that Open makes.
    prompts.fileNames = {std::nullopt};

    const struct {
        QAction* command;
        const char* keys;
        int key;
    } cases[] = {
        {main().GrabScreen, "ctrl+shift+s", Qt::Key_S},
        {main().Paste1, "ctrl+v", Qt::Key_V},
        {main().Open1, "ctrl+o", Qt::Key_O},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(activate(main()));
        int runs = 0;
        const QMetaObject::Connection counting = QObject::connect(c.command, &QAction::triggered, [&] { ++runs; });
        // The filter is installed per key, after the run counter is connected.
        KeyRepeats held(c.key);
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QString::fromLatin1(c.keys)}));
        // At least five repeated presses must reach the program before the key is let go.
        const bool repeated = waitFor([&] { return held.repeats >= 5; }, 30000);
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QString::fromLatin1(c.keys)}));
        ASSERT_TRUE(repeated) << "the key did not repeat";
        // Waiting for the real release keeps the next case from starting with the key still held.
        ASSERT_TRUE(waitFor([&] { return held.released; }, 30000)) << "the key was not let go";
        QObject::disconnect(counting);
        EXPECT_EQ(runs, 1);
    }
    // Each command ran once: one capture window, one paste window, and one open dialog.
    EXPECT_EQ(main().imageWindowCount(), 2) << "one capture, one paste";
    EXPECT_EQ(prompts.fileRequests.size(), 1u) << "one open dialog";
    EXPECT_EQ(prompts.shown.size(), 1u) << prompts.texts().join(' ').toStdString();
}

} // namespace
