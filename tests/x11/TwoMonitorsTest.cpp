// Two monitors on one X screen (xorg-session.sh: Xorg with the dummy
// driver), the primary one not at the origin: the program's "screen" is the
// primary monitor, and the "Capture:" setting can make it the pointer's
// monitor or all of them. ctest runs these as they are and with the
// monitors at different scales (QT_SCREEN_SCALE_FACTORS).

#include "ProgramPointing.h"

#include <QComboBox>
#include <QLabel>
#include <QScreen>

using namespace x11test;

namespace {

class TwoMonitors : public ProgramPointing {
protected:
    void SetUp() override
    {
        platform::X11Desktop probe;
        const auto monitors = probe.monitors();
        if (monitors.size() != 2 || monitors[0].rect.topLeft() == QPoint(0, 0))
            GTEST_SKIP() << "needs the two monitors of xorg-session.sh (ctest -R x11_monitors)";
        primary = monitors[0].rect;
        other = monitors[1].rect;
        ProgramPointing::SetUp();
    }

    void setCapture(platform::CaptureScreen which) { program().Configfrm->capture->setCurrentIndex(int(which)); }

    // What the screen shows of r, black outside the monitors of `shown`.
    core::Bitmap shownOf(const QRect& r, const QRegion& shown)
    {
        core::Bitmap out = x.grab(r);
        for (int y = 0; y < r.height(); ++y)
            for (int px = 0; px < r.width(); ++px)
                if (!shown.contains(r.topLeft() + QPoint(px, y)))
                    out.setPixel(px, y, core::kBlack);
        return out;
    }

    // Waits until nothing changes in r any more (the window manager redraws
    // a frame a moment after the activation moved, say).
    bool still(const QRect& r)
    {
        core::Bitmap last;
        int same = 0;
        return waitFor([&] {
            core::Bitmap now = x.grab(r);
            same = samePixels(now, last) ? same + 1 : 0;
            last = std::move(now);
            return same >= 3;
        });
    }

    QRect primary, other;
    const core::Bitmap known = noise(300, 200, 7);
};

TEST_F(TwoMonitors, MainWindowOpensOnThePrimaryMonitor)
{
    ASSERT_EQ(screen, primary) << "the screen is the primary monitor";
    const QRect frame = findWindow(desktop, platform::WindowId(main().winId()))->frame;
    EXPECT_TRUE(primary.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                         << frame.height();
    // Centred where it fits; from the top-left where it does not.
    if (frame.width() < primary.width()) {
        EXPECT_LE(std::abs(2 * (frame.left() - primary.left()) + frame.width() - primary.width()), 4);
    }
    if (frame.height() < primary.height()) {
        EXPECT_LE(std::abs(2 * (frame.top() - primary.top()) + frame.height() - primary.height()), 4)
            << frame.top() << " " << frame.height();
    }
}

TEST_F(TwoMonitors, GrabScreenAndAWindowAcrossTheEdgeTakeThePrimaryMonitorOnly)
{
    // Across the left edge of the primary monitor: some columns on the other.
    PatternWindow pattern(x, known, primary.topLeft() + QPoint(-100, 300), "Glintor x11 across");
    ASSERT_TRUE(pattern.shown());
    const QRect client = pattern.client();
    const int off = primary.left() - client.left(); // columns on the other monitor
    ASSERT_GT(off, 0);
    ASSERT_LT(off, 200);

    main().GrabScreen->trigger();
    ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
    EXPECT_TRUE(samePixels(picture(), atDelay)) << "Grab Screen is not the primary monitor";
    ASSERT_EQ(QSize(picture().width(), picture().height()), primary.size());
    const QPoint at = client.topLeft() - primary.topLeft() + QPoint(off, 0);
    EXPECT_TRUE(samePixels(cut(picture(), QRect(at, QSize(100, 200))), cut(known, QRect(off, 0, 100, 200))));
    ASSERT_TRUE(backInFront());

    ASSERT_TRUE(activateAndWait(desktop, x, pattern.id()));
    main().GrabActiveWindowClient1->trigger();
    ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
    core::Bitmap want = known.copy();
    for (int y = 0; y < want.height(); ++y)
        for (int px = 0; px < off; ++px)
            want.setPixel(px, y, core::kBlack);
    EXPECT_TRUE(samePixels(picture(), want)) << "not black beyond the primary monitor";
}

TEST_F(TwoMonitors, OverlayClampAndPickingKeepToThePrimaryMonitor)
{
    PatternWindow pattern(x, known, primary.topLeft() + QPoint(-100, 300), "Glintor x11 across");
    ASSERT_TRUE(pattern.shown());
    const QRect client = pattern.client();
    const int off = primary.left() - client.left(); // columns on the other monitor
    ASSERT_GT(off, 0);
    ASSERT_LT(off, 120);

    // A drag (pointWith checks that the overlay covers the primary monitor).
    const QPoint a = client.topLeft() + QPoint(121, 33), b = client.topLeft() + QPoint(222, 84);
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(a.x()).arg(a.y())));
    ASSERT_TRUE(pointWith(main().GrabRectangle, [&](TCapturefrm& o) {
        ASSERT_TRUE(xdotool(QStringLiteral("mousedown 1 mousemove %1 %2").arg(b.x()).arg(b.y())));
        EXPECT_TRUE(until([&] { return o.SelRect == QRect(a, b - QPoint(1, 1)); }));
        const QPoint read = b - primary.topLeft();
        EXPECT_TRUE(o.Hint->text().startsWith(QStringLiteral("x - %1, y - %2 ").arg(read.x()).arg(read.y())))
            << o.Hint->text().toStdString();
        ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
    }));
    EXPECT_TRUE(samePixels(picture(), cut(known, QRect(121, 33, 101, 51))));
    ASSERT_TRUE(backInFront());

    // The window picked on the primary monitor, black where it is not.
    const QPoint inside = client.topLeft() + QPoint(150, 100);
    ASSERT_TRUE(pointWith(main().Client, [&](TCapturefrm& o) {
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(inside.x() + 1).arg(inside.y())));
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(inside.x()).arg(inside.y())));
        EXPECT_TRUE(until([&] { return o.SelRect == client; }));
        ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    }));
    EXPECT_TRUE(samePixels(cut(picture(), QRect(off, 0, 300 - off, 200)), cut(known, QRect(off, 0, 300 - off, 200))));
    EXPECT_EQ(picture().pixel(off - 1, 50), core::kBlack);
    ASSERT_TRUE(backInFront());

    // The region is held on the primary monitor, not on the whole desktop.
    program().Custfrm->iconItem->click();
    const QPoint last = primary.bottomRight() - QPoint(31, 31);
    ASSERT_TRUE(pointWith(main().CustomRegion1, [&](TCapturefrm& o) {
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(primary.right() + 500).arg(primary.bottom() + 500)));
        EXPECT_EQ(x.pointer(), last) << "the pointer left the primary monitor";
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove 10 10")));
        EXPECT_EQ(x.pointer(), primary.topLeft());
        EXPECT_TRUE(until([&] { return o.SelRect == QRect(primary.topLeft(), QSize(32, 32)); }));
        ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    }));
    EXPECT_TRUE(samePixels(picture(), cut(atDelay, QRect(0, 0, 32, 32))));
    EXPECT_TRUE(pointerFree());
}

TEST_F(TwoMonitors, CaptureSettingTakesThePointersMonitorOrAllOfThem)
{
    PatternWindow pattern(x, known, primary.topLeft() + QPoint(-100, 300), "Glintor x11 across");
    ASSERT_TRUE(pattern.shown());
    const QRect all = primary.united(other);

    const struct {
        platform::CaptureScreen which;
        QPoint pointer;
        QRect want;
        QRegion shown;
    } cases[] = {
        {platform::CaptureScreen::UnderPointer, other.center(), other, QRegion(other)},
        {platform::CaptureScreen::UnderPointer, primary.center(), primary, QRegion(primary)},
        {platform::CaptureScreen::All, other.center(), all, QRegion(primary) + other},
    };
    // The program stays on the screen: shown again while the pointer is on
    // a monitor of another scale, Qt 6.4 may take the main window's size in
    // that monitor's units. The other tests hide it.
    setHide(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.width());
        setCapture(c.which);
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(c.pointer.x()).arg(c.pointer.y())));
        ASSERT_TRUE(still(all));
        core::Bitmap expected;
        platform::setSleepFunction([&](int) { expected = shownOf(c.want, c.shown); });
        main().GrabScreen->trigger();
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        ASSERT_EQ(QSize(picture().width(), picture().height()), c.want.size());
        EXPECT_TRUE(samePixels(picture(), expected)) << differingPixels(picture(), expected) << " pixels differ";
        ASSERT_TRUE(backInFront());
        ASSERT_TRUE(settled(main())) << unsettled;
    }
    // Where no monitor is, black.
    EXPECT_EQ(picture().pixel(primary.left() + 10, primary.top() - 10), core::kBlack);

    // The overlay of all monitors covers their bounding box.
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(other.left() + 40).arg(other.top() + 40)));
    platform::setSleepFunction([&](int) { atDelay = shownOf(all, QRegion(primary) + other); });
    screen = all;
    ASSERT_TRUE(pointWith(main().GrabRectangle, [&](TCapturefrm& o) {
        const QPoint to = primary.topLeft() + QPoint(50, 60);
        ASSERT_TRUE(xdotool(QStringLiteral("mousedown 1 mousemove %1 %2").arg(to.x()).arg(to.y())));
        EXPECT_TRUE(until([&] { return o.SelRect == QRect(other.topLeft() + QPoint(40, 40), to - QPoint(1, 1)); }));
        ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
    }));
    const QRect dragged(other.topLeft() + QPoint(40, 40), primary.topLeft() + QPoint(49, 59));
    EXPECT_TRUE(samePixels(picture(), cut(atDelay, dragged)));
}

} // namespace
