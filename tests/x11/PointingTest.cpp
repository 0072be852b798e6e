// The pointing captures of the real main window on the X11 desktop, driven
// with xdotool while the overlay is up, checked against this test's own
// reads of the server and windows of known pixels and geometry.

#include "ProgramPointing.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using namespace x11test;
using capture::TCapturefrm;

namespace {

// A drag from (100,100) through (70,85) to (40,70) spans x 40..100 and y 70..100. That gives
// QRect(40, 70, 60, 30) whichever corner the drag starts from.
TEST_F(ProgramPointing, DraggedRectangleOrAClickGivesThatPartOfTheScreen)
{
    StripedWindow other;
    ASSERT_TRUE(show(other, QPoint(20, 40)));
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove 100 100")));

    const bool came = pointWith(main().GrabRectangle, [&](TCapturefrm& o) {
        ASSERT_TRUE(xdotool(QStringLiteral("mousedown 1 mousemove 70 85 mousemove 40 70")));
        EXPECT_TRUE(until([&] { return o.SelRect == QRect(40, 70, 60, 30); })) << "no band";
        // The read-out gives x, y, height and then width, and it stays at the corner where the
        // drag began.
        EXPECT_EQ(o.Hint->text(), QStringLiteral("x - 40, y - 70 height - 30, width - 60"));
        EXPECT_EQ(o.Hint->pos(), QPoint(100, 100));
        // The band shows as the inverse of the frozen pixels.
        const core::Color under = atDelay.pixel(60, 99);
        EXPECT_TRUE(until([&] {
            // Grabs the single pixel from the server, so that the check sees what is really on the
            // screen and not the overlay's own state.
            const core::Bitmap now = x.grab(QRect(60, 99, 1, 1));
            return !now.empty() && now.pixel(0, 0) == core::rgb(std::uint8_t(255 - core::red(under)),
                                                                 std::uint8_t(255 - core::green(under)),
                                                                 std::uint8_t(255 - core::blue(under)));
        })) << "the band is not on the screen";
        ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
    });
    ASSERT_TRUE(came);
    // No prompt may appear; any prompt texts are joined into the failure message.
    ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
    ASSERT_EQ(main().imageWindowCount(), 1);
    EXPECT_TRUE(samePixels(picture(), cut(atDelay, QRect(40, 70, 60, 30))))
        << differingPixels(picture(), cut(atDelay, QRect(40, 70, 60, 30))) << " pixels differ";
    ASSERT_TRUE(backInFront()) << "the program did not come back to the front";
    ASSERT_TRUE(settled(main()));

    // A click without a drag: the whole screen.
    ASSERT_TRUE(pointWith(main().rectb, [](TCapturefrm&) { ASSERT_TRUE(xdotool(QStringLiteral("click 1"))); }));
    ASSERT_EQ(main().imageWindowCount(), 2);
    EXPECT_TRUE(samePixels(picture(), atDelay)) << differingPixels(picture(), atDelay) << " pixels differ";
    EXPECT_TRUE(backInFront());
}

// The X11 desktop as it is where a window cannot have the server keep its
// picture: the overlay paints the frozen screen, the band and the read-out
// with Qt.
class QtPaintedDesktop : public platform::X11Desktop {
public:
    std::unique_ptr<Backdrop> showBackdrop(platform::WindowId, const QImage&) override { return nullptr; }
};

// The overlay whose frozen screen the server keeps looks, pixel for pixel,
// as the one Qt paints: the frozen screen, the band inverted, the read-out.
TEST_F(ProgramPointing, BandAndReadOutShowAsQtWouldPaintThem)
{
    StripedWindow other;
    ASSERT_TRUE(show(other, QPoint(20, 40)));
    // Turns on coords so that the read-out is shown, which the overlay below asserts is visible.
    program().Configfrm->coords->setChecked(true);
    QtPaintedDesktop qtPainted;
    std::vector<core::Bitmap> shots;
    // Runs the same drag once with the fixture's desktop and once with the one that gives no
    // backdrop. Each run stores one still screenshot to compare.
    for (platform::Desktop* d : std::initializer_list<platform::Desktop*>{&desktop, &qtPainted}) {
        platform::setDesktop(d);
        // Starting at (30,50) and ending at (140,95) gives the band QRect(30, 50, 110, 45).
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove 30 50")));
        ASSERT_TRUE(pointWith(main().GrabRectangle, [&](TCapturefrm& o) {
            // Over the stripes and back across them, so that the band and
            // the read-out both leave places behind.
            ASSERT_TRUE(xdotool(QStringLiteral("mousedown 1 mousemove 300 200 mousemove 140 95")));
            EXPECT_TRUE(until([&] { return o.SelRect == QRect(30, 50, 110, 45); })) << "no band";
            ASSERT_TRUE(o.Hint->isVisible());
            core::Bitmap last;
            // Grabs the whole screen until two grabs in a row are equal, so that the shot is never
            // taken while painting is still going on. The first round compares against an empty
            // bitmap and keeps waiting.
            ASSERT_TRUE(until([&] {
                core::Bitmap now = x.grab(screen);
                const bool still = !now.empty() && samePixels(now, last);
                last = std::move(now);
                return still;
            }));
            shots.push_back(std::move(last));
            ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
        }));
        ASSERT_TRUE(backInFront());
    }
    // Puts the fixture's desktop back, so that the rest of the test and the teardown work on it.
    platform::setDesktop(&desktop);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_TRUE(samePixels(shots[0], shots[1])) << differingPixels(shots[0], shots[1]) << " pixels differ";
    // And the band is there at all: the inverse of the frozen pixels.
    const core::Color under = atDelay.pixel(60, 94), shown = shots[0].pixel(60, 94);
    EXPECT_EQ(shown, core::rgb(std::uint8_t(255 - core::red(under)), std::uint8_t(255 - core::green(under)),
                               std::uint8_t(255 - core::blue(under))));
}

TEST_F(ProgramPointing, PickedWindowGivesItsFrameOrClientAreaAndAChildItself)
{
    PaintedWindow target(QStringLiteral("Glintor x11 picked"), QSize(240, 160));
    auto* child = new QWidget(&target);
    child->setGeometry(150, 20, 60, 40);
    // The native attribute gives the child its own X window, which the child-window command can
    // then pick on its own.
    child->setAttribute(Qt::WA_NativeWindow);
    child->setAutoFillBackground(true);
    QPalette green = child->palette();
    green.setColor(QPalette::Window, QColor(0, 200, 0));
    child->setPalette(green);
    // Clear of the main window: this process cannot paint the target again
    // while the capture runs, so a part the main window covered would stay
    // stale on the screen.
    ASSERT_TRUE(show(target, QPoint(20, 40)));
    // The frame rectangle comes from the window manager's _NET_FRAME_EXTENTS, so the test has its
    // own expected value for the Grab Window case.
    const auto frame = x.frameByExtents(target.winId());
    ASSERT_TRUE(frame) << "no _NET_FRAME_EXTENTS";
    const QRect client(target.mapToGlobal(QPoint(0, 0)), target.size());
    // The point 30,100 in the client lies outside the child, which spans 150..209 by 20..59. The
    // point 170,30 lies inside it.
    const QPoint inside = client.topLeft() + QPoint(30, 100), inChild = client.topLeft() + QPoint(170, 30);

    const struct {
        QAction* command;
        QPoint at;
        QRect want;
        const char* what;
    } cases[] = {
        {main().GrabWindow, inside, *frame, "Grab Window"},
        {main().Clientb, inside, client, "Client Area"},
        {main().wndb, inChild, QRect(client.topLeft() + QPoint(150, 20), QSize(60, 40)), "a child window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pointWith(c.command, [&](TCapturefrm& o) {
            // Moving one pixel aside and then back makes sure a motion event arrives even when the
            // pointer already rests on the target point.
            ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(c.at.x() + 1).arg(c.at.y())));
            ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(c.at.x()).arg(c.at.y())));
            // On failure, prints the rectangle that was highlighted instead.
            EXPECT_TRUE(until([&] { return o.SelRect == c.want; })) << "highlighted " << o.SelRect.x() << ","
                                                                    << o.SelRect.y() << " " << o.SelRect.width()
                                                                    << "x" << o.SelRect.height();
            ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
        }));
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        ASSERT_EQ(picture().width(), c.want.width());
        ASSERT_EQ(picture().height(), c.want.height());
        EXPECT_TRUE(samePixels(picture(), cut(atDelay, c.want)));
        ASSERT_TRUE(backInFront());
        ASSERT_TRUE(settled(main()));
    }
    // What the window paints, exactly.
    const core::Bitmap& childPicture = picture();
    EXPECT_EQ(childPicture.pixel(0, 0), core::rgb(0, 200, 0));
    EXPECT_EQ(childPicture.pixel(59, 39), core::rgb(0, 200, 0));
    // picture() returns the front window as the newest, so index 1 is the capture before it: the
    // client area.
    const core::Bitmap& clientPicture = main().imageWindows()[1]->bitmap();
    // The four corners of the 240 by 160 client must match what PaintedWindow reports it painted
    // there.
    for (QPoint p : {QPoint(0, 0), QPoint(239, 0), QPoint(0, 159), QPoint(239, 159)}) {
        const QRgb want = target.expectedAt(p);
        EXPECT_EQ(clientPicture.pixel(p.x(), p.y()), core::rgb(std::uint8_t(qRed(want)), std::uint8_t(qGreen(want)),
                                                                std::uint8_t(qBlue(want)))) << p.x() << "," << p.y();
    }
}

TEST_F(ProgramPointing, TheBareDesktopOrAClosedWindowGivesTheWholeScreen)
{
    // Under openbox alone no window covers the desktop: where no window
    // is, the root window is, as large as the screen.
    const QPoint bare = screen.bottomRight() - QPoint(40, 40);
    for (QAction* command : {main().GrabWindow, main().Client}) {
        SCOPED_TRACE(command->text().toStdString());
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(bare.x()).arg(bare.y())));
        ASSERT_TRUE(pointWith(command, [&](TCapturefrm& o) {
            EXPECT_TRUE(until([&] { return o.SelRect == screen; })) << "nothing highlighted";
            ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
        }));
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        ASSERT_EQ(picture().width(), screen.width());
        ASSERT_EQ(picture().height(), screen.height());
        EXPECT_TRUE(samePixels(picture(), atDelay)) << differingPixels(picture(), atDelay) << " pixels differ";
        ASSERT_TRUE(backInFront());
        ASSERT_TRUE(settled(main()));
    }

    // The window picked last closes; on the screen's edge, which lies inside
    // no window, the desktop stands for it.
    auto target = std::make_unique<PaintedWindow>(QStringLiteral("Glintor x11 closing"), QSize(200, 120));
    ASSERT_TRUE(show(*target, QPoint(300, 300)));
    const auto frame = x.frameByExtents(target->winId());
    ASSERT_TRUE(frame);
    // The centre of the 200 by 120 client lies inside the frame, so Grab Window must highlight
    // exactly the frame.
    const QPoint inside = target->mapToGlobal(QPoint(100, 60));
    ASSERT_TRUE(pointWith(main().GrabWindow, [&](TCapturefrm& o) {
        ASSERT_TRUE(moveTo(o, inside));
        EXPECT_EQ(o.SelRect, *frame);
        ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    }));
    ASSERT_EQ(picture().width(), frame->width());
    ASSERT_TRUE(backInFront());
    // The id is taken before reset destroys the widget and its native window.
    const auto id = platform::WindowId(target->winId());
    target.reset();
    // Waits up to 20 seconds until the desktop no longer lists the window, so that the next pick
    // cannot find it.
    ASSERT_TRUE(waitFor([&] { return !findWindow(desktop, id); }, 20000));
    ASSERT_TRUE(settled(main()));

    // Column 0 at half the screen height is on the screen's edge, where the desktop takes the
    // place of the closed window.
    const QPoint edge(0, screen.height() / 2);
    ASSERT_TRUE(pointWith(main().GrabWindow, [&](TCapturefrm& o) {
        ASSERT_TRUE(moveTo(o, edge)) << "the move did not arrive";
        EXPECT_EQ(o.SelRect, screen);
        ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    }));
    ASSERT_EQ(picture().width(), screen.width());
    ASSERT_EQ(picture().height(), screen.height());
    EXPECT_TRUE(samePixels(picture(), atDelay));
    EXPECT_TRUE(backInFront());
}

TEST_F(ProgramPointing, OfTwoWindowsTheSameSizeTheOneOnTopIsPicked)
{
    PaintedWindow lower(QStringLiteral("Glintor x11 lower")), upper(QStringLiteral("Glintor x11 upper"));
    ASSERT_TRUE(show(lower, QPoint(200, 300)));
    ASSERT_TRUE(show(upper, QPoint(260, 340)));
    // Upper is activated so that it sits on top, since both windows share one size and overlap.
    ASSERT_TRUE(activate(upper)); // on top
    const auto lowerFrame = x.frameByExtents(lower.winId()), upperFrame = x.frameByExtents(upper.winId());
    ASSERT_TRUE(lowerFrame && upperFrame);
    ASSERT_EQ(lowerFrame->size(), upperFrame->size());
    // The point lies in upper's client and, as the next assertion checks, inside lower's frame
    // too, so both windows are candidates there.
    const QPoint overlap = upper.mapToGlobal(QPoint(20, 20));
    ASSERT_TRUE(lowerFrame->contains(overlap));
    ASSERT_TRUE(settled(main()));

    ASSERT_TRUE(pointWith(main().GrabWindow, [&](TCapturefrm& o) {
        ASSERT_TRUE(moveTo(o, overlap));
        EXPECT_EQ(o.SelRect, *upperFrame);
        ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    }));
    EXPECT_TRUE(samePixels(picture(), cut(atDelay, *upperFrame)));
}

TEST_F(ProgramPointing, CustomRegionHoldsThePointerOnTheScreenAndFreesItAfter)
{
    // After this click the region is 32 by 32, as the highlight checked below shows.
    program().Custfrm->iconItem->click();
    // bottomRight is (width-1, height-1), so subtracting 31 gives the last top-left corner at
    // which a 32 by 32 region still fits on the screen.
    const QPoint last = screen.bottomRight() - QPoint(31, 31); // screen size - 32
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove 200 200")));
    ASSERT_TRUE(pointWith(main().CustomRegion1, [&](TCapturefrm& o) {
        EXPECT_TRUE(o.pointerConfined());
        // A move to the screen's corner must stop at the limit, so that the region stays whole on
        // the screen.
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(screen.right()).arg(screen.bottom())));
        EXPECT_EQ(x.pointer(), last) << "the pointer passed the limit";
        // Only the coordinate past the limit is held: y = 10 stays as given.
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 10").arg(screen.right())));
        EXPECT_EQ(x.pointer(), QPoint(last.x(), 10));
        // While the pointer is confined, the program holds the pointer grab, so this test's own
        // grab must fail.
        EXPECT_FALSE(x.canGrabPointer()) << "the program holds the pointer";
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(screen.right()).arg(screen.bottom())));
        EXPECT_TRUE(until([&] { return o.SelRect == QRect(last, QSize(32, 32)); }));
        ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    }));
    ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
    EXPECT_TRUE(samePixels(picture(), cut(atDelay, QRect(last, QSize(32, 32)))));
    // Once the capture ends the pointer must be released and free to grab again.
    EXPECT_TRUE(pointerFree()) << "the pointer is still held";
    EXPECT_TRUE(backInFront());
}

TEST_F(ProgramPointing, AnotherProgramActivatedOrEscCancels)
{
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Glintor x11 other program"),
                                          QStringLiteral("-geometry"), QStringLiteral("30x4+500+300")});
    // The xterm window serves as another program that can take activation.
    ASSERT_TRUE(xterm.waitForStarted()) << "xterm is not installed";
    platform::WindowId other = 0;
    // Polls the window list for up to 20 seconds for the xterm's visible window with that title,
    // and keeps its id.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const platform::WindowInfo& w : desktop.windowSnapshot())
                if (w.title == QStringLiteral("Glintor x11 other program") && w.visible)
                    other = w.id;
            return other != 0;
        },
        20000));
    // The main window is activated first, so that each round starts with the program in front.
    ASSERT_TRUE(activateAndWait(desktop, x, platform::WindowId(main().winId())));

    for (QAction* command : {main().GrabRectangle, main().GrabWindow, main().CustomRegion1}) {
        for (bool esc : {false, true}) {
            SCOPED_TRACE(command->text().toStdString() + (esc ? ", Esc" : ", another program"));
            // Each command is cancelled both ways: by Esc, or by activating the xterm, which takes
            // focus away from the overlay.
            ASSERT_TRUE(pointWith(command, [&](TCapturefrm& o) {
                if (esc)
                    ASSERT_TRUE(xdotool(QStringLiteral("key Escape")));
                else
                    x.activate(other);
                EXPECT_TRUE(until([&] { return !o.isVisible(); })) << "the overlay stayed";
            }));
            // A cancelled command makes no image window and shows no prompt.
            EXPECT_EQ(main().imageWindowCount(), 0);
            EXPECT_TRUE(prompts.shown.empty());
            EXPECT_TRUE(until([&] { return main().isVisible() && x.viewable(main().winId()); }))
                << "the main window is not back";
            EXPECT_TRUE(pointerFree());
            // The main window is activated again, so that the next round does not start with the
            // xterm in front.
            ASSERT_TRUE(activateAndWait(desktop, x, platform::WindowId(main().winId())));
        }
    }
    // The xterm is killed and waited for, so that its process does not outlive the test.
    xterm.kill();
    xterm.waitForFinished();
}

} // namespace
