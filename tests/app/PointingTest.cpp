// The pointing captures on the fake desktop: the selection overlay in its
// three modes, driven by mouse and key events while it is shown modally,
// and the commands around it (hide, freeze, cut, show again on every path).

#include "app/Program.h"
#include "capture/Capture.h"
#include "capture/CustSnap.h"
#include "core/Error.h"
#include "core/image/ColorReduction.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "platform/Sleep.h"
#include "shell/ConfigSnap.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "support/SamePixels.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using capture::TCapturefrm;

namespace {

// What to do with each modal window a command shows, once it is up; a
// window the steps leave open is cancelled.
struct ModalSteps {
    // Run on the custom-region dialog once it is the visible modal window; left empty, the dialog
    // is only counted and then cancelled.
    std::function<void(TCustfrm&)> dialog;
    std::function<void(TCapturefrm&)> overlay;
    // Each counter goes up once per poll tick that finds a visible modal window of its type. The
    // handler closes that window on the same tick, so a counter normally grows by one for each
    // time the window is shown. A test that reuses one ModalSteps keeps adding to the same totals.
    int dialogs = 0;
    int overlays = 0;
};

// Runs the command synchronously. The one-millisecond timer fires inside whatever modal loop the
// command enters and hands each dialog or overlay to the matching step. The timer lives on this
// stack frame, so polling stops when runWith returns.
void runWith(ModalSteps& steps, const std::function<void()>& command)
{
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A modal window that is not yet visible is skipped here and picked up on a later tick.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // qobject_cast picks the step by the window's dynamic type; exactly one branch runs for
        // each tick.
        if (auto* d = qobject_cast<TCustfrm*>(modal)) {
            ++steps.dialogs;
            if (steps.dialog)
                steps.dialog(*d);
        } else if (auto* o = qobject_cast<TCapturefrm*>(modal)) {
            ++steps.overlays;
            if (steps.overlay)
                steps.overlay(*o);
        } else {
            // Any other modal window, such as a message prompt, is neither counted nor closed.
            return;
        }
        // A step may already have closed the window, for example with OK or a click that ends the
        // overlay. Only a window still showing is rejected, so the command's modal loop returns.
        // This relies on both window types being QDialogs.
        if (modal->isVisible())
            static_cast<QDialog*>(modal)->reject();
    });
    poll.start();
    command();
}

// Sends one synthetic mouse event with a local position and its global mapping. On a press the
// held buttons are the pressed one. On a release they are none, while `button` still names the
// released one. On a move they are whatever QApplication currently reports, or none.
void mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
{
    Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    if (type == QEvent::MouseMove && QApplication::mouseButtons() != Qt::NoButton)
        held = QApplication::mouseButtons();
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Press and release at the same point with no move between, so the overlay sees a click, never a
// drag.
void click(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, at, button);
    mouse(w, QEvent::MouseButtonRelease, at, button);
}

// Presses at the first point and moves through every later point, the last included, with the left
// button held. It then releases at the last point. The path must not be empty; with a single point
// the gesture is a press and release in place.
void drag(QWidget& w, std::initializer_list<QPoint> path)
{
    auto it = path.begin();
    mouse(w, QEvent::MouseButtonPress, *it, Qt::LeftButton);
    for (++it; it != path.end(); ++it) {
        // The held left button is set here rather than taken from mouse(), which would read
        // QApplication's own button state.
        QMouseEvent e(QEvent::MouseMove, QPointF(*it), QPointF(w.mapToGlobal(*it)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    mouse(w, QEvent::MouseButtonRelease, *(path.end() - 1), Qt::LeftButton);
}

// Builds one entry of the fake desktop's window list, with its outer frame, its client area and
// any child windows.
platform::WindowInfo window(platform::WindowId id, QRect frame, QRect client, std::vector<platform::WindowInfo> children = {})
{
    platform::WindowInfo w;
    w.id = id;
    w.frame = frame;
    w.client = client;
    w.children = std::move(children);
    return w;
}

class Pointing : public AppFixture {
protected:
    // The fake desktop's screen and the sleep hook are both set before start().
    void SetUp() override
    {
        AppFixture::SetUp();
        // The offscreen platform's screen is 800 x 600: the overlay covers it.
        desktop.screen = core::Bitmap(800, 600, core::PixelFormat::Bpp32);
        // Every pixel whose x + y is a multiple of 7 is white; the rest take colours from their
        // coordinates, wrapped to a byte. For example, (3, 4) is white, (1, 0) is rgb(3, 0, 1),
        // and x = 100 gives a red of 300 mod 256 = 44. Crops from different places therefore
        // differ.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                desktop.screen.setPixel(x, y, (x + y) % 7 == 0 ? core::kWhite
                                                                : core::rgb(std::uint8_t(x * 3), std::uint8_t(y * 5),
                                                                            std::uint8_t(x ^ y)));
        // The hook records each requested delay instead of waiting. It also records whether the
        // main window was hidden at that moment; the two vectors match by index.
        platform::setSleepFunction([this](int ms) {
            sleeps.push_back(ms);
            hiddenWhileSleeping.push_back(!main().isVisible());
        });
        start();
    }

    // Copies rectangle r out of the fake screen. Pixels that fall outside the 800 x 600 screen
    // stay as the new bitmap leaves them. For QRect(700, 500, 200, 150), only the top-left 100 x
    // 100 block is copied.
    core::Bitmap screenPart(const QRect& r) const
    {
        core::Bitmap out(r.width(), r.height(), core::PixelFormat::Bpp32);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (QRect(0, 0, 800, 600).contains(r.x() + x, r.y() + y))
                    out.setPixel(x, y, desktop.screen.pixel(r.x() + x, r.y() + y));
        return out;
    }

    // The newest image window's picture (none: an empty one).
    const core::Bitmap& picture() const
    {
        // The empty bitmap is static so the returned reference stays valid after the call.
        static const core::Bitmap none;
        const auto windows = main().imageWindows();
        return windows.empty() ? none : windows.front()->bitmap();
    }

    // After every command, however it ended.
    void expectCleanEnd()
    {
        EXPECT_TRUE(main().isVisible());
        EXPECT_TRUE(main().CaptureBmp.empty());
        EXPECT_FALSE(main().CustomMode);
        EXPECT_FALSE(main().WholeWindow);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(desktop.confinement.has_value()) << "the pointer is still confined";
    }

    std::vector<int> sleeps;
    // Parallel to sleeps: one entry per recorded sleep.
    std::vector<bool> hiddenWhileSleeping;
};

TEST_F(Pointing, RubberBandGivesThatPartOfTheFrozenScreen)
{
    ModalSteps steps;
    steps.overlay = [&](TCapturefrm& o) {
        // The main window is already hidden and the overlay covers the whole screen while the
        // frozen image is shown.
        EXPECT_FALSE(main().isVisible());
        EXPECT_EQ(o.geometry(), QRect(0, 0, 800, 600));
        EXPECT_TRUE(o.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(o.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(o.cursor().shape(), Qt::CrossCursor);
        EXPECT_TRUE(o.Hint->isVisible());
        // The drag goes up and to the left from (100, 100) to (40, 70). The selection is
        // normalised to its top-left corner, (40, 70), with width 100 - 40 = 60 and height 100 -
        // 70 = 30. The read-out sits at the press point.
        mouse(o, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
        for (QPoint p : {QPoint(70, 85), QPoint(40, 70)}) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&o, &e);
        }
        EXPECT_EQ(o.SelRect, QRect(40, 70, 60, 30));
        EXPECT_EQ(o.Hint->text(), "x - 40, y - 70 height - 30, width - 60");
        EXPECT_EQ(o.Hint->pos(), QPoint(100, 100));
        mouse(o, QEvent::MouseButtonRelease, {40, 70}, Qt::LeftButton);
    };
    runWith(steps, [&] { main().GrabRectangle->trigger(); });
    ASSERT_EQ(steps.overlays, 1);
    // One delay of 1500 ms before the screen is read, taken while the main window was hidden.
    EXPECT_EQ(sleeps, std::vector<int>{1500});
    EXPECT_EQ(hiddenWhileSleeping, std::vector<bool>{true});
    ASSERT_EQ(main().imageWindowCount(), 1);
    EXPECT_TRUE(samePixels(picture(), screenPart(QRect(40, 70, 60, 30))));
    // 16777216 is 2^24, the colour count of the picture captured at the highest depth.
    EXPECT_EQ(main().imageWindows().front()->hint(), "Untitled1 - Width: 60, Height: 30, Colors: 16777216");
    EXPECT_TRUE(main().RectMode) << "kept between commands";
    expectCleanEnd();
}

TEST_F(Pointing, ClicksWithoutADragGiveTheWholeScreenOrNothing)
{
    TScreenfrm& m = main();
    const struct {
        QAction* source;
        std::function<void(TCapturefrm&)> steps;
        QSize size;
        const char* what;
    } cases[] = {
        {m.GrabRectangle, [](TCapturefrm& o) { click(o, {300, 200}); }, {800, 600}, "a left click"},
        {m.rectb, [](TCapturefrm& o) { drag(o, {{300, 200}, {500, 400}, {300, 200}}); }, {800, 600},
         "a drag back to where it began"},
        {m.rectb, [](TCapturefrm& o) { mouse(o, QEvent::MouseButtonRelease, {300, 200}, Qt::RightButton); },
         {0, 0}, "the right button released without a drag"},
        {m.GrabRectangle, [](TCapturefrm& o) { click(o, {300, 200}, Qt::MiddleButton); }, {0, 0},
         "a middle click"},
    };
    for (const auto& c : cases) {
        ModalSteps steps;
        steps.overlay = c.steps;
        const int before = m.imageWindowCount();
        runWith(steps, [&] { c.source->trigger(); });
        ASSERT_EQ(m.imageWindowCount(), before + 1) << c.what;
        EXPECT_EQ(QSize(picture().width(), picture().height()), c.size) << c.what;
        // A 0 x 0 picture has no pixels to compare, so only the whole-screen cases are checked
        // against the desktop.
        if (c.size.width() > 0) {
            EXPECT_TRUE(samePixels(picture(), desktop.screen)) << c.what;
        }
        expectCleanEnd();
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Pointing, ReadOutFollowsThePointerOnlyWhenAsked)
{
    ModalSteps steps;
    steps.overlay = [](TCapturefrm& o) {
        mouse(o, QEvent::MouseMove, {200, 150});
        // In rectangle mode without a drag, the read-out gives only the pointer position and sits
        // one pixel below and to the right of it.
        EXPECT_EQ(o.Hint->text(), "x - 200, y - 150");
        EXPECT_EQ(o.Hint->pos(), QPoint(201, 151));
        // Near the edge it stays on the screen.
        mouse(o, QEvent::MouseMove, {799, 599});
        // At the screen corner the read-out is moved back so that its bottom-right pixel is (799,
        // 599).
        EXPECT_EQ(o.Hint->geometry().bottomRight(), QPoint(799, 599));
    };
    runWith(steps, [&] { main().GrabRectangle->trigger(); });
    ASSERT_EQ(steps.overlays, 1);

    // With the coordinates option off, the read-out stays hidden in rectangle mode. After the
    // option is turned back on, the next runs check that it is also hidden in window mode and
    // custom-region mode.
    program().Configfrm->coords->setChecked(false);
    steps.overlay = [](TCapturefrm& o) { EXPECT_FALSE(o.Hint->isVisible()); };
    runWith(steps, [&] { main().GrabRectangle->trigger(); });
    program().Configfrm->coords->setChecked(true);
    runWith(steps, [&] { main().GrabWindow->trigger(); });
    // No dialog step is set yet, so the dialog is cancelled and no overlay appears. The overlay
    // total runs 1, 2, 3, stays at 3 here, and ends at 4 after the next run.
    runWith(steps, [&] { main().CustomRegion1->trigger(); });
    steps.dialog = [](TCustfrm& d) { d.ok->click(); };
    runWith(steps, [&] { main().CustomRegion1->trigger(); });
    EXPECT_EQ(steps.overlays, 4);
}

// Moving an outline paints again only the strips of its old and new
// places; the outline inverts the frozen pixels.
TEST_F(Pointing, OutlinesInvertAndMovesRepaintOnlyTheirStrips)
{
    // Records the region of every paint the overlay receives. It returns false so the overlay
    // still paints.
    struct PaintLog : QObject {
        std::vector<QRegion> regions;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                regions.push_back(static_cast<QPaintEvent*>(e)->region());
            return false;
        }
    } log;
    // A QRegion iterates over rectangles that do not overlap, so summing their areas gives the
    // exact pixel count.
    auto area = [](const QRegion& r) {
        long long a = 0;
        for (const QRect& rect : r)
            a += (long long)rect.width() * rect.height();
        return a;
    };
    ModalSteps steps;
    steps.overlay = [&](TCapturefrm& o) {
        o.installEventFilter(&log);
        // Forces a first paint, which must cover the whole overlay before any moves are measured.
        o.update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !log.regions.empty(); }, 5000));
        EXPECT_EQ(log.regions.back().boundingRect(), o.rect()) << "a full paint first";
        mouse(o, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
        QPoint last(100, 100);
        for (int i = 1; i <= 20; ++i) {
            // The corner moves by (30, 20) each step, from (130, 120) to (700, 500).
            const QPoint p(100 + 30 * i, 100 + 20 * i);
            QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            const auto band = [](QPoint corner) {
                return capture::outlinePixels(QRect(100, 100, corner.x() - 100, corner.y() - 100), 1);
            };
            // What a move may repaint is the 1-pixel outline at the old corner, the outline at the
            // new corner, and the read-out where it stood before the move.
            const QRegion strips = band(last) + band(p) + o.Hint->geometry();
            log.regions.clear();
            QApplication::sendEvent(&o, &e);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !log.regions.empty(); }, 5000)) << "the move was not painted";
            for (const QRegion& r : log.regions) {
                // The read-out's new place is added too. Each paint must also stay under a
                // twentieth of the screen, which is 24000 pixels.
                EXPECT_LE(area(r), area(strips + o.Hint->geometry())) << "at move " << i;
                EXPECT_LT(area(r), 800 * 600 / 20);
            }
            last = p;
        }
        // On the band the frozen pixels show inverted; inside it they are as
        // they were.
        o.Hint->hide();
        const QImage shown = o.grab().toImage();
        // The final band is QRect(100, 100, 600, 400). The point (400, 100) lies on its top edge,
        // and (400, 250) lies inside it.
        const core::Color under = desktop.screen.pixel(400, 100), inside = desktop.screen.pixel(400, 250);
        // Inversion complements each of the low 24 RGB bits.
        EXPECT_EQ(shown.pixel(400, 100) & 0xFFFFFF, ~qRgb(core::red(under), core::green(under), core::blue(under)) & 0xFFFFFF);
        EXPECT_EQ(shown.pixel(400, 250) & 0xFFFFFF, qRgb(core::red(inside), core::green(inside), core::blue(inside)) & 0xFFFFFF);
        // Rejecting the overlay cancels the capture, so no image window is made.
        o.reject();
    };
    runWith(steps, [&] { main().GrabRectangle->trigger(); });
    EXPECT_EQ(main().imageWindowCount(), 0);
}

TEST_F(Pointing, FrozenScreenShowsInTheCaptureDepth)
{
    TScreenfrm& m = main();
    const struct {
        QAction* item;
        core::PixelFormat format;
    } depths[] = {{m.Monochrome1, core::PixelFormat::Bpp1},
                  {m.N16colors1, core::PixelFormat::Bpp4},
                  {m.N256colors1, core::PixelFormat::Bpp8},
                  {m.HighestPossible1, core::PixelFormat::Bpp32}};
    for (const auto& d : depths) {
        // Triggering the menu item sets the capture depth that the next rectangle capture uses.
        d.item->trigger();
        const core::Bitmap want = core::convertFormat(desktop.screen, d.format);
        ModalSteps steps;
        steps.overlay = [&](TCapturefrm& o) {
            o.Hint->hide();
            const QImage shown = o.grab().toImage();
            int wrong = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) {
                    const core::Color c = want.pixel(x, y);
                    wrong += (shown.pixel(x, y) & 0xFFFFFF) != (qRgb(core::red(c), core::green(c), core::blue(c)) & 0xFFFFFF);
                }
            EXPECT_EQ(wrong, 0) << "depth " << int(d.format);
            // From (10, 20) to (30, 50) gives the 20 x 30 rectangle that is compared below.
            drag(o, {{10, 20}, {30, 50}});
        };
        runWith(steps, [&] { m.GrabRectangle->trigger(); });
        // The picture keeps the chosen depth, and its pixels are the screen crop converted to that
        // depth.
        ASSERT_EQ(picture().format(), d.format);
        EXPECT_TRUE(samePixels(picture(), core::convertFormat(screenPart(QRect(10, 20, 20, 30)), d.format)));
    }
}

TEST_F(Pointing, EscOrLosingActivationCancels)
{
    TScreenfrm& m = main();
    for (QAction* command : {m.GrabRectangle, m.GrabWindow, m.Clientb, m.CustomRegion1}) {
        for (bool esc : {true, false}) {
            ModalSteps steps;
            // The dialog is confirmed so that the custom-region command also reaches its overlay.
            steps.dialog = [](TCustfrm& d) { d.ok->click(); };
            steps.overlay = [&](TCapturefrm& o) {
                mouse(o, QEvent::MouseMove, {300, 300});
                if (esc) {
                    QTest::keyClick(&o, Qt::Key_Escape);
                } else {
                    QEvent lost(QEvent::WindowDeactivate);
                    QApplication::sendEvent(&o, &lost);
                }
                // Both Escape and window deactivation end the overlay at once, before the command
                // returns.
                EXPECT_FALSE(o.isVisible());
                EXPECT_FALSE(desktop.confinement.has_value()) << "the pointer is free as the overlay ends";
            };
            runWith(steps, [&] { command->trigger(); });
            EXPECT_EQ(steps.overlays, 1);
            EXPECT_EQ(m.imageWindowCount(), 0);
            expectCleanEnd();
        }
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Pointing, GrabWindowTakesThePickedFrameOrClientArea)
{
    TScreenfrm& m = main();
    // A dialog with a button; a window partly off the screen; a maximised
    // window whose frame reaches past every edge, at the bottom.
    const auto button = window(11, QRect(150, 200, 80, 24), QRect(152, 202, 76, 20));
    // The button is a child of the dialog. A point over the button picks the child only for the
    // wndb command; GrabWindow at (120, 90) still gives the dialog's frame.
    const auto dialog = window(1, QRect(100, 80, 300, 200), QRect(104, 104, 292, 172), {button});
    const auto partly = window(2, QRect(700, 500, 200, 150), QRect(704, 524, 192, 122));
    const auto maximised = window(3, QRect(-4, -4, 808, 608), QRect(0, 20, 800, 580));
    desktop.windows = {dialog, partly, maximised};

    const struct {
        QAction* source;
        QPoint at;
        QRect want;
        const char* what;
    } cases[] = {
        {m.GrabWindow, {120, 90}, dialog.frame, "the dialog's title bar"},
        {m.wndb, {160, 210}, button.frame, "the button"},
        {m.Client, {120, 150}, dialog.client, "the dialog's client area"},
        {m.Clientb, {750, 550}, partly.client, "a client area partly off the screen"},
        {m.GrabWindow, {20, 300}, maximised.frame, "a frame larger than the screen"},
    };
    for (const auto& c : cases) {
        ModalSteps steps;
        steps.overlay = [&](TCapturefrm& o) {
            // Window mode shows a pointing hand and a 4-pixel outline, with no read-out.
            EXPECT_EQ(o.cursor().shape(), Qt::PointingHandCursor);
            EXPECT_FALSE(o.Hint->isVisible());
            EXPECT_EQ(o.penWidth(), 4);
            mouse(o, QEvent::MouseMove, c.at);
            EXPECT_EQ(o.SelRect, c.want) << c.what;
            // A right click also ends a window pick.
            click(o, c.at, Qt::RightButton);
        };
        runWith(steps, [&] { c.source->trigger(); });
        ASSERT_EQ(steps.overlays, 1);
        EXPECT_TRUE(samePixels(picture(), screenPart(c.want))) << c.what;
        EXPECT_FALSE(m.RectMode);
        expectCleanEnd();
    }

    // A click before the mouse moves takes the window shown under it then.
    desktop.pointer = QPoint(160, 210);
    ModalSteps steps;
    steps.overlay = [](TCapturefrm& o) { click(o, {1, 1}); };
    runWith(steps, [&] { m.GrabWindow->trigger(); });
    EXPECT_TRUE(samePixels(picture(), screenPart(button.frame)));
    // Five cases plus this click give six image windows.
    EXPECT_EQ(m.imageWindowCount(), int(std::size(cases)) + 1);
}

TEST_F(Pointing, TheBareDesktopOrAClosedWindowGivesTheWholeScreen)
{
    TScreenfrm& m = main();
    const QRect screen(0, 0, 800, 600);
    const auto picked = window(5, QRect(300, 200, 120, 90), QRect(304, 224, 112, 62));
    desktop.windows = {picked};
    // (600, 500) is outside the only window, which spans x 300 to 419 and y 200 to 289.
    desktop.pointer = QPoint(600, 500);

    // Under the pointer and wherever it goes, no window: the desktop is
    // highlighted, the whole screen, and a click takes it.
    for (QAction* command : {m.GrabWindow, m.Client}) {
        ModalSteps steps;
        steps.overlay = [&](TCapturefrm& o) {
            EXPECT_EQ(o.SelRect, screen) << "before the pointer moves";
            // (320, 220) is inside the window, so the selection leaves the whole screen; (50, 500)
            // brings it back.
            mouse(o, QEvent::MouseMove, {320, 220});
            EXPECT_NE(o.SelRect, screen);
            mouse(o, QEvent::MouseMove, {50, 500});
            EXPECT_EQ(o.SelRect, screen);
            click(o, {50, 500});
        };
        runWith(steps, [&] { command->trigger(); });
        ASSERT_EQ(steps.overlays, 1);
        EXPECT_TRUE(samePixels(picture(), screenPart(screen))) << picture().width() << "x" << picture().height();
        expectCleanEnd();
    }

    // The window picked last has closed: on the screen's edge, where no
    // window holds the pointer, the desktop stands for it.
    ModalSteps pick;
    pick.overlay = [&](TCapturefrm& o) {
        mouse(o, QEvent::MouseMove, {320, 220});
        click(o, {320, 220});
    };
    runWith(pick, [&] { m.GrabWindow->trigger(); });
    EXPECT_TRUE(samePixels(picture(), screenPart(picked.frame)));
    // The window list is cleared after a pick, so the remembered window no longer exists for the
    // next run.
    desktop.windows.clear();
    ModalSteps edge;
    edge.overlay = [&](TCapturefrm& o) {
        mouse(o, QEvent::MouseMove, {0, 300});
        EXPECT_EQ(o.SelRect, screen);
        click(o, {0, 300});
    };
    runWith(edge, [&] { m.GrabWindow->trigger(); });
    EXPECT_TRUE(samePixels(picture(), screenPart(screen)));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Pointing, CustomRegionAsksFirstAndKeepsTheRegionOnTheScreen)
{
    TScreenfrm& m = main();
    TCustfrm& dialog = *program().Custfrm;

    // Cancelled: nothing hidden, no delay, no read.
    ModalSteps cancel;
    cancel.dialog = [&](TCustfrm& d) {
        const QRect main = m.frameGeometry();
        // Dividing both centres by 4 and comparing them checks that the dialog and the main window
        // fall in the same 4-pixel column.
        EXPECT_EQ(d.frameGeometry().center().x() / 4, main.center().x() / 4) << "centred on the main window";
        d.widthb->setValue(40);
        // Button1 cancels the dialog. The width typed before cancelling remains in the dialog.
        d.Button1->click();
    };
    runWith(cancel, [&] { m.Custb->trigger(); });
    EXPECT_EQ(cancel.dialogs, 1);
    EXPECT_EQ(cancel.overlays, 0);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(desktop.hideWaits.empty());
    EXPECT_TRUE(desktop.grabs.empty());
    EXPECT_EQ(dialog.widthb->value(), 40) << "the values entered stay";

    // 32 x 32 with the pointer near the corner: it is moved back and held
    // where the whole region fits.
    desktop.pointer = QPoint(790, 595);
    ModalSteps steps;
    steps.dialog = [](TCustfrm& d) {
        d.iconItem->click();
        d.ok->click();
    };
    steps.overlay = [&](TCapturefrm& o) {
        // The pointer is moved back from (790, 595) to (800 - 32, 600 - 32). The confinement
        // rectangle ends at that point, so the 32 x 32 region can never leave the screen.
        EXPECT_EQ(desktop.pointer, QPoint(768, 568));
        EXPECT_EQ(desktop.confinement, QRect(0, 0, 769, 569));
        EXPECT_TRUE(o.pointerConfined());
        EXPECT_EQ(o.SelRect, QRect(768, 568, 32, 32));
        mouse(o, QEvent::MouseMove, {100, 50});
        // The region's top-left corner follows the pointer, so a move to (799, 599) is held at
        // (768, 568).
        EXPECT_EQ(o.SelRect, QRect(100, 50, 32, 32));
        mouse(o, QEvent::MouseMove, {799, 599});
        EXPECT_EQ(o.SelRect, QRect(768, 568, 32, 32));
        click(o, {799, 599});
    };
    runWith(steps, [&] { m.CustomRegion1->trigger(); });
    ASSERT_EQ(steps.overlays, 1);
    EXPECT_TRUE(samePixels(picture(), screenPart(QRect(768, 568, 32, 32))));
    EXPECT_EQ(sleeps, std::vector<int>{1500});
    EXPECT_EQ(hiddenWhileSleeping, std::vector<bool>{true});
    expectCleanEnd();

    // Another program holds the pointer for a while: the confinement is
    // tried again until it holds.
    desktop.confineFailures = 3;
    desktop.confinementHistory.clear();
    steps.overlay = [&](TCapturefrm& o) {
        EXPECT_FALSE(o.pointerConfined());
        QElapsedTimer t;
        t.start();
        while (!o.pointerConfined() && t.elapsed() < 10000)
            QTest::qWait(10);
        EXPECT_TRUE(o.pointerConfined());
        click(o, {10, 10});
    };
    runWith(steps, [&] { m.CustomRegion1->trigger(); });
    EXPECT_EQ(desktop.confinementHistory.size(), 5u) << "three refusals, the grant, the release";
    expectCleanEnd();

    // ... or for good: the overlay keeps the region on the screen itself.
    desktop.confineFailures = 1000;
    desktop.confinementHistory.clear();
    steps.overlay = [&](TCapturefrm& o) {
        QTest::qWait(1500);
        EXPECT_FALSE(o.pointerConfined());
        mouse(o, QEvent::MouseMove, {790, 20});
        EXPECT_EQ(o.SelRect, QRect(768, 20, 32, 32));
        click(o, {790, 20});
    };
    runWith(steps, [&] { m.CustomRegion1->trigger(); });
    // The bound of 30 on the history checks that the retries stop instead of running for the whole
    // overlay.
    EXPECT_LT(desktop.confinementHistory.size(), 30u) << "the attempts end";
    EXPECT_TRUE(samePixels(picture(), screenPart(QRect(768, 20, 32, 32))));
    expectCleanEnd();

    // A region of no width: an empty image, as high as the region.
    steps.dialog = [](TCustfrm& d) {
        d.widthb->setValue(0);
        d.heightb->setValue(599);
        d.ok->click();
    };
    steps.overlay = [](TCapturefrm& o) { click(o, {10, 10}); };
    runWith(steps, [&] { m.CustomRegion1->trigger(); });
    EXPECT_TRUE(picture().empty());
    EXPECT_EQ(dialog.widthb->value(), 0);
    TImagefrm* empty = m.imageWindows().front();
    // The picture has no pixels, yet the image control keeps the 599-pixel height.
    EXPECT_EQ(empty->Image->size(), QSize(0, 599));
    EXPECT_TRUE(empty->hint().startsWith(empty->windowTitle() + " - Width: 0, Height: 599, ")) << empty->hint().toStdString();
    expectCleanEnd();
}

TEST_F(Pointing, WhereTheSessionHidesThePointerTheOverlayAloneKeepsTheRegionOnTheScreen)
{
    // With the pointer position unknown, no confinement is ever attempted (the history stays
    // empty), and only the overlay clamps the region.
    desktop.pointerKnown = false;
    ModalSteps steps;
    steps.dialog = [](TCustfrm& d) {
        d.iconItem->click();
        d.ok->click();
    };
    steps.overlay = [&](TCapturefrm& o) {
        EXPECT_FALSE(o.pointerConfined());
        mouse(o, QEvent::MouseMove, {790, 20});
        EXPECT_EQ(o.SelRect, QRect(768, 20, 32, 32));
        click(o, {790, 20});
    };
    runWith(steps, [&] { main().CustomRegion1->trigger(); });
    ASSERT_EQ(steps.overlays, 1);
    EXPECT_TRUE(desktop.confinementHistory.empty());
    EXPECT_TRUE(samePixels(picture(), screenPart(QRect(768, 20, 32, 32))));
    expectCleanEnd();
}

TEST_F(Pointing, BadDelayEndsEveryCommandBeforeTheOverlay)
{
    // One invalid delay value makes every pointing command stop with a single prompt. No window is
    // hidden, the screen is never read, and no overlay or image window appears. The prompts are
    // cleared before each command.
    program().Configfrm->Delay->setText("abc");
    TScreenfrm& m = main();
    for (QAction* command : {m.GrabRectangle, m.GrabWindow, m.Client, m.CustomRegion1}) {
        ModalSteps steps;
        steps.dialog = [](TCustfrm& d) { d.ok->click(); };
        prompts.clear();
        runWith(steps, [&] { command->trigger(); });
        EXPECT_EQ(steps.overlays, 0);
        EXPECT_EQ(prompts.texts(), QStringList{"'abc' is not a valid integer value."});
        EXPECT_TRUE(desktop.hideWaits.empty());
        EXPECT_TRUE(desktop.grabs.empty());
        expectCleanEnd();
    }
    EXPECT_EQ(m.imageWindowCount(), 0);
}

// A failure while the screen is frozen, after the overlay was made: the
// command still ends cleanly.
TEST_F(Pointing, FailedReadEndsWithoutAnOverlay)
{
    // Each read throws. Each of the two commands ends with its own prompt, which adds a full stop
    // to the exception text, and no overlay is ever shown.
    desktop.onRead = [](const QRect&) { throw core::Exception("The screen could not be read"); };
    ModalSteps steps;
    steps.dialog = [](TCustfrm& d) { d.ok->click(); };
    for (QAction* command : {main().GrabRectangle, main().CustomRegion1}) {
        runWith(steps, [&] { command->trigger(); });
        expectCleanEnd();
    }
    EXPECT_EQ(steps.overlays, 0);
    EXPECT_EQ(prompts.texts(), (QStringList{"The screen could not be read.", "The screen could not be read."}));
}

} // namespace
