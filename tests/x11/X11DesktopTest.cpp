// The X11 desktop against a real server: pixels, windows, the pointer.

#include "Support.h"

#include "core/image/ColorReduction.h"
#include "platform/x11/ScreenGrabber.h"
#include "platform/x11/X11Desktop.h"

#include <QBitmap>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QProcess>

#include <gtest/gtest.h>

using namespace x11test;
using platform::WindowInfo;

namespace {

// Reads the 32-bit pixel at (x, y), stored as blue, green, red, alpha bytes, and packs it as
// 0xRRGGBB. For example, bytes {0x10, 0x20, 0x30, 0xFF} give 0x302010, because the alpha byte is
// dropped and the top byte stays zero. x and y must lie inside a Bpp32 bitmap, since nothing is
// checked.
QRgb rgbAt(const core::Bitmap& b, int x, int y)
{
    const std::uint8_t* p = b.row(y) + x * 4;
    return QRgb(p[2]) << 16 | QRgb(p[1]) << 8 | p[0];
}

// Two bitmaps match when their sizes agree and each row's first width × 4 bytes are equal. Any
// bytes past that in a row are not compared, and both bitmaps are taken to hold 4 bytes per pixel.
bool sameBitmaps(const core::Bitmap& a, const core::Bitmap& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

// Each test gets a fresh X11Desktop, which is the object under test. The RawX connection drives
// the server directly and checks its answers independently of that object.
class X11DesktopTest : public ::testing::Test {
protected:
    // Shows the window at pos and waits until the window manager has
    // framed it, Qt knows where it is, and the manager has given it the
    // focus, as it does every new window: a focus change still on its way
    // would undo an activation the test makes next.
    void show(QWidget& w, QPoint pos)
    {
        w.move(pos);
        w.show();
        const auto id = platform::WindowId(w.winId());
        ASSERT_TRUE(waitFor(
            [&] {
                const auto info = findWindow(desktop, id);
                const auto active = desktop.foregroundWindow();
                // The client check compares against where Qt maps the widget's origin, so it only
                // passes once the window has been framed and placed where Qt expects it.
                return info && info->visible && info->client == QRect(w.mapToGlobal(QPoint(0, 0)), w.size()) &&
                       active && active->id == id;
            },
            20000))
            << "window not shown";
    }

    // The client rectangle's pixels once they show what the window paints.
    core::Bitmap paintedPixels(PaintedWindow& w)
    {
        // Only the four corner pixels are sampled on each poll, which keeps each poll to one grab
        // and four comparisons.
        const QRect client(w.mapToGlobal(QPoint(0, 0)), w.size());
        core::Bitmap grab;
        // The result of waitFor is not checked here, so on a timeout the last grab is returned and
        // the caller's own comparisons report the mismatch.
        waitFor([&] {
            grab = desktop.grabScreen(client);
            for (QPoint p : {QPoint(0, 0), QPoint(w.width() - 1, 0), QPoint(0, w.height() - 1),
                             QPoint(w.width() - 1, w.height() - 1)})
                if (rgbAt(grab, p.x(), p.y()) != w.expectedAt(p))
                    return false;
            return true;
        });
        return grab;
    }

    platform::X11Desktop desktop;
    RawX x;
};

TEST_F(X11DesktopTest, ScreenIsTheRootWindowWithThirtyTwoBitPixels)
{
    // These values depend on the private session being started with a 1280 × 1024 screen, 32 bits
    // deep.
    EXPECT_EQ(desktop.screenRect(), QRect(0, 0, 1280, 1024));
    EXPECT_EQ(desktop.displayBitsPerPixel(), 32);
}

TEST_F(X11DesktopTest, GrabScreenReturnsThePixelsOfAWindow)
{
    PaintedWindow w(QStringLiteral("grab"), QSize(201, 121));
    show(w, QPoint(300, 200));
    // The window is activated before the grab so that no other window covers the pixels being
    // compared.
    ASSERT_TRUE(activateAndWait(desktop, x, w.winId()));
    const core::Bitmap grab = paintedPixels(w);
    ASSERT_EQ(grab.width(), 201);
    ASSERT_EQ(grab.height(), 121);
    ASSERT_EQ(grab.format(), core::PixelFormat::Bpp32);
    int wrong = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int px = 0; px < grab.width(); ++px)
            wrong += rgbAt(grab, px, y) != w.expectedAt(QPoint(px, y)) || grab.row(y)[px * 4 + 3] != 0;
    EXPECT_EQ(wrong, 0);
}

TEST_F(X11DesktopTest, GrabScreenIsBlackOutsideTheScreen)
{
    const QRect screen = desktop.screenRect();
    // These are reference grabs of the on-screen corners. With a 1280-wide screen, right() is
    // 1279, so farCorner covers x 1270 to 1279 and the matching last ten rows.
    const core::Bitmap corner = desktop.grabScreen(QRect(0, 0, 20, 20));
    const core::Bitmap farCorner = desktop.grabScreen(QRect(screen.right() - 9, screen.bottom() - 9, 10, 10));

    // Straddling the top-left corner: 10 black rows and columns, then the screen.
    const core::Bitmap topLeft = desktop.grabScreen(QRect(-10, -10, 30, 30));
    ASSERT_EQ(topLeft.width(), 30);
    ASSERT_EQ(topLeft.height(), 30);
    for (int y = 0; y < 30; ++y)
        for (int px = 0; px < 30; ++px) {
            // A grab pixel (px, y) shows screen pixel (px − 10, y − 10). For example, (12, 15)
            // must equal corner(2, 5), and anything in the first ten rows or columns must be
            // black.
            const QRgb expected = (px < 10 || y < 10) ? 0 : rgbAt(corner, px - 10, y - 10);
            ASSERT_EQ(rgbAt(topLeft, px, y), expected) << px << "," << y;
        }
    // Straddling the bottom-right corner.
    const core::Bitmap bottomRight = desktop.grabScreen(QRect(screen.right() - 9, screen.bottom() - 9, 25, 15));
    for (int y = 0; y < 15; ++y)
        for (int px = 0; px < 25; ++px) {
            // The 25 × 15 grab starts at the last ten screen columns and rows, so only px < 10 and
            // y < 10 fall on the screen and map one to one onto farCorner.
            const QRgb expected = (px >= 10 || y >= 10) ? 0 : rgbAt(farCorner, px, y);
            ASSERT_EQ(rgbAt(bottomRight, px, y), expected) << px << "," << y;
        }
    // Larger than the screen: more than the shared memory holds.
    const core::Bitmap all = desktop.grabScreen(screen.adjusted(-3, -2, 4, 1));
    ASSERT_EQ(all.width(), screen.width() + 7);
    // Rows 0 and 1 are screen rows −2 and −1, and the last row is screen row 1024, so all three
    // lie wholly off the screen.
    for (int y : {0, 1, all.height() - 1})
        for (int px = 0; px < all.width(); ++px)
            ASSERT_EQ(rgbAt(all, px, y), 0u) << px << "," << y;
    // Column 2 is screen x −1, just left of the screen.
    EXPECT_EQ(rgbAt(all, 2, 2), 0u);
    EXPECT_EQ(rgbAt(all, 3, 2), rgbAt(corner, 0, 0));
    // width − 5 = 1282 is screen x 1279 and height − 2 = 1025 is screen y 1023, so this is the
    // last screen pixel, matching farCorner(9, 9). One column further right is x 1280, off the
    // screen.
    EXPECT_EQ(rgbAt(all, all.width() - 5, all.height() - 2), rgbAt(farCorner, 9, 9));
    EXPECT_EQ(rgbAt(all, all.width() - 4, all.height() - 2), 0u);
    // Wholly outside, and empty.
    const core::Bitmap outside = desktop.grabScreen(QRect(screen.width() + 5, 0, 8, 4));
    ASSERT_EQ(outside.width(), 8);
    for (int y = 0; y < 4; ++y)
        for (int px = 0; px < 8; ++px)
            EXPECT_EQ(rgbAt(outside, px, y), 0u);
    // A zero-width rectangle yields an empty bitmap rather than a black one.
    EXPECT_TRUE(desktop.grabScreen(QRect(10, 10, 0, 5)).empty());
}

TEST_F(X11DesktopTest, SharedMemoryAndPlainReadsAgree)
{
    PaintedWindow w(QStringLiteral("shm"));
    show(w, QPoint(20, 40));
    ASSERT_TRUE(activateAndWait(desktop, x, w.winId()));
    // The returned grab is discarded. The call only waits until the window's painting has reached
    // the screen.
    paintedPixels(w);

    platform::x11::ScreenGrabber shared(x.c(), x.screen());
    // The extra false argument gives a grabber that reads without shared memory, as the check
    // below confirms.
    platform::x11::ScreenGrabber plain(x.c(), x.screen(), false);
    // From off the screen's corner to past the window: both put black
    // around what they read.
    const QRect area(QPoint(-30, -40), w.mapToGlobal(QPoint(w.width() + 30, w.height() + 40)));
    const auto grab = [&](platform::x11::ScreenGrabber& g) {
        core::Bitmap out(area.width(), area.height(), core::PixelFormat::Bpp32);
        // Each callback passes rows of pixels and the index of their first row. convertPixels
        // places them into out at that row, so the two grabbers can be compared whatever rows they
        // deliver per call.
        g.read(area, [&](const core::PixelRows32& rows, int top) { core::convertPixels(rows, out, top); });
        return out;
    };
    const core::Bitmap a = grab(shared);
    EXPECT_TRUE(shared.usesSharedMemory()) << "the server refused MIT-SHM";
    EXPECT_FALSE(plain.usesSharedMemory());
    EXPECT_TRUE(sameBitmaps(a, grab(plain)));
}

TEST_F(X11DesktopTest, SnapshotDescribesWindowsInStackingOrder)
{
    // The non-Latin characters check that the snapshot decodes the title exactly.
    PaintedWindow a(QStringLiteral("Glintor x11 A — Ä漢"), QSize(220, 140));
    auto* child = new QWidget(&a);
    child->setGeometry(20, 30, 50, 40);
    // A native-window child gets its own X window, so the snapshot must list it under its parent.
    child->setAttribute(Qt::WA_NativeWindow);
    PaintedWindow b(QStringLiteral("Glintor x11 B"));
    show(a, QPoint(50, 60));
    show(b, QPoint(400, 300));

    ASSERT_TRUE(activateAndWait(desktop, x, a.winId()));
    ASSERT_TRUE(activateAndWait(desktop, x, b.winId()));
    // Gives a window's position in the snapshot, or −1 when it is absent.
    auto indexOf = [](const std::vector<WindowInfo>& list, WId id) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].id == id)
                return int(i);
        return -1;
    };
    // The manager announces the active window a moment before it restacks.
    std::vector<WindowInfo> list;
    waitFor([&] {
        list = desktop.windowSnapshot();
        // Index 0 is the top of the stack, so the snapshot lists windows from top to bottom.
        return indexOf(list, b.winId()) == 0;
    });
    ASSERT_GE(indexOf(list, a.winId()), 0);
    ASSERT_GE(indexOf(list, b.winId()), 0);
    EXPECT_LT(indexOf(list, b.winId()), indexOf(list, a.winId()));
    EXPECT_EQ(indexOf(list, b.winId()), 0);

    // Activating a again must move it to the top.
    ASSERT_TRUE(activateAndWait(desktop, x, a.winId()));
    waitFor([&] {
        list = desktop.windowSnapshot();
        return indexOf(list, a.winId()) == 0;
    });
    EXPECT_LT(indexOf(list, a.winId()), indexOf(list, b.winId()));

    const WindowInfo& info = list[std::size_t(indexOf(list, a.winId()))];
    EXPECT_EQ(info.title, QStringLiteral("Glintor x11 A — Ä漢"));
    // A top-level window reports parent 0.
    EXPECT_EQ(info.parent, 0u);
    EXPECT_TRUE(info.visible);
    EXPECT_FALSE(info.minimized);
    EXPECT_EQ(info.client, QRect(a.mapToGlobal(QPoint(0, 0)), a.size()));
    // The frame is checked against the frame rectangle that RawX reads from the server itself.
    EXPECT_EQ(std::optional<QRect>(info.frame), x.frameWindowRect(a.winId()));
    EXPECT_TRUE(info.frame.contains(info.client));
    EXPECT_GT(info.frame.height(), info.client.height()) << "openbox draws a title bar";

    ASSERT_EQ(info.children.size(), 1u);
    const WindowInfo& c = info.children[0];
    EXPECT_EQ(c.id, child->winId());
    EXPECT_EQ(c.parent, a.winId());
    // The child's client rectangle is its setGeometry offset (20, 30) added to the parent's client
    // origin, with size 50 × 40.
    EXPECT_EQ(c.client, QRect(info.client.topLeft() + QPoint(20, 30), QSize(50, 40)));
    // An undecorated child window has a frame equal to its client area.
    EXPECT_EQ(c.frame, c.client);
    EXPECT_TRUE(c.visible);
}

TEST_F(X11DesktopTest, MinimizedWindowIsFlagged)
{
    PaintedWindow w(QStringLiteral("Glintor x11 minimized"));
    show(w, QPoint(600, 100));
    w.showMinimized();
    std::optional<WindowInfo> info;
    // The manager marks the window hidden a moment before it unmaps it.
    ASSERT_TRUE(waitFor([&] {
        info = findWindow(desktop, w.winId());
        return info && info->minimized && !info->visible;
    }));
    EXPECT_EQ(info->title, QStringLiteral("Glintor x11 minimized"));
}

TEST_F(X11DesktopTest, ShadedWindowsFrameIsItsTitleBar)
{
    PaintedWindow w(QStringLiteral("Glintor x11 shaded"), QSize(202, 180));
    show(w, QPoint(150, 400));
    // This asks the window manager through the _NET_WM_STATE property to shade the window, which
    // collapses it to its title bar.
    x.changeState(w.winId(), "_NET_WM_STATE_SHADED", true);
    std::optional<WindowInfo> info;
    ASSERT_TRUE(waitFor([&] {
        info = findWindow(desktop, w.winId());
        // The client is 180 pixels tall, so a frame under 60 pixels high can only mean the body is
        // rolled up.
        return info && info->frame.height() < 60;
    })) << "never shaded";
    EXPECT_EQ(std::optional<QRect>(info->frame), x.frameWindowRect(w.winId()));
    // Shading keeps the frame's width, which is at least the 202-pixel client width.
    EXPECT_GE(info->frame.width(), 202);
    EXPECT_TRUE(info->visible);
    EXPECT_FALSE(info->minimized) << "its title bar still shows";

    x.changeState(w.winId(), "_NET_WM_STATE_SHADED", false);
    ASSERT_TRUE(waitFor([&] {
        info = findWindow(desktop, w.winId());
        // Unshaded again, the frame must be taller than the 180-pixel client, since the title bar
        // is added.
        return info && info->frame.height() > 180;
    }));
    EXPECT_TRUE(info->frame.contains(info->client));
}

TEST_F(X11DesktopTest, WindowOnAnotherDesktopIsHiddenNotMinimized)
{
    PaintedWindow w(QStringLiteral("Glintor x11 elsewhere"));
    show(w, QPoint(500, 150));
    // xdotool takes the window id as a decimal string.
    const QString id = QString::number(w.winId());
    // This moves the window to the second virtual desktop, numbered 1. A window there must read as
    // not visible, yet not minimized.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("set_desktop_for_window"), id, QStringLiteral("1")}));
    std::optional<WindowInfo> info;
    ASSERT_TRUE(waitFor([&] {
        info = findWindow(desktop, w.winId());
        return info && !info->visible;
    })) << "never left this desktop";
    EXPECT_FALSE(info->minimized);

    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("set_desktop_for_window"), id, QStringLiteral("0")}));
    ASSERT_TRUE(waitFor([&] {
        info = findWindow(desktop, w.winId());
        return info && info->visible;
    }));
    EXPECT_FALSE(info->minimized);
}

TEST_F(X11DesktopTest, CompoundTextTitleOfAnXterm)
{
    // xterm sets a title it cannot write in Latin-1 as COMPOUND_TEXT, with
    // escape sequences for Japanese, Greek, Cyrillic and Korean.
    const QString title = QStringLiteral("Grüße 漢字 Ελλάδα Привет 한국");
    QProcess xterm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale lets xterm take the mixed-script title from its argument.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xterm.setProcessEnvironment(env);
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-T"), title, QStringLiteral("-geometry"),
                                          QStringLiteral("30x4+700+100")});
    ASSERT_TRUE(xterm.waitForStarted()) << "xterm is not installed";
    // The window is polled for up to 20 s because xterm has to start, map and set its title.
    const bool found = waitFor(
        [&] {
            for (const WindowInfo& w : desktop.windowSnapshot())
                if (w.title == title)
                    return true;
            return false;
        },
        20000);
    // All current titles are gathered so that a failure shows what the snapshot read instead.
    QStringList titles;
    for (const WindowInfo& w : desktop.windowSnapshot())
        titles << w.title;
    // xterm is stopped and reaped before the result is reported, so it never outlives the test.
    xterm.kill();
    xterm.waitForFinished();
    EXPECT_TRUE(found) << titles.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(X11DesktopTest, ForegroundWindowFollowsActivation)
{
    PaintedWindow a(QStringLiteral("Glintor x11 first")), b(QStringLiteral("Glintor x11 second"));
    show(a, QPoint(100, 500));
    show(b, QPoint(500, 500));
    // Switching back and forth, a, b, then a again, checks that the foreground follows each
    // activation, not just the first one.
    for (PaintedWindow* w : {&a, &b, &a}) {
        ASSERT_TRUE(activateAndWait(desktop, x, w->winId()));
        const auto active = desktop.foregroundWindow();
        ASSERT_TRUE(active);
        EXPECT_EQ(active->title, w->windowTitle());
        EXPECT_EQ(active->client, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        EXPECT_EQ(std::optional<QRect>(active->frame), x.frameWindowRect(w->winId()));
    }
}

TEST_F(X11DesktopTest, CursorWarpRoundTrip)
{
    // The corners (0, 0) and (1279, 1023) are the first and last pixels of the 1280 × 1024 screen.
    for (QPoint p : {QPoint(0, 0), QPoint(123, 456), QPoint(1279, 1023)}) {
        desktop.setCursorPos(p);
        // The position is read back right after the warp, with no waiting.
        EXPECT_EQ(desktop.cursorPos(), p);
    }
    desktop.setCursorPos(QPoint(640, 300));
    // Qt learns of the warp through its own connection, so its view is polled until it matches.
    EXPECT_TRUE(waitFor([] { return QCursor::pos() == QPoint(640, 300); })) << "Qt sees the same pointer";
    // The server keeps the pointer on the screen, as SetCursorPos does.
    desktop.setCursorPos(QPoint(-50, 5000));
    // x −50 clamps to 0 and y 5000 clamps to 1023, the last row.
    EXPECT_EQ(desktop.cursorPos(), QPoint(0, 1023));
}

TEST_F(X11DesktopTest, CursorImageIsTheShapeShownWithStraightAlpha)
{
    // 16 x 16: opaque red on the left, half-transparent blue on the right,
    // the bottom four rows clear; hot spot (3, 5).
    QImage shape(16, 16, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < 12; ++y)
        for (int px = 0; px < 16; ++px)
            shape.setPixel(px, y, px < 8 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 128));
    PaintedWindow w(QStringLiteral("Glintor x11 cursor"));
    // The hot spot is (3, 5).
    w.setCursor(QCursor(QPixmap::fromImage(shape), 3, 5));
    show(w, QPoint(700, 600));
    ASSERT_TRUE(activateAndWait(desktop, x, w.winId()));
    // The pointer is placed inside the window, so the cursor shown is the one the window set.
    desktop.setCursorPos(w.mapToGlobal(QPoint(100, 60)));

    std::optional<core::CursorImage> cursor;
    ASSERT_TRUE(waitFor([&] {
        cursor = desktop.currentCursor();
        // The polling waits for a 16-wide image with hot spot (3, 5). This tells the window's
        // cursor apart from the one shown before.
        return cursor && cursor->color.width() == 16 && cursor->hotX == 3 && cursor->hotY == 5;
    })) << "the window's cursor never showed";
    EXPECT_TRUE(cursor->hasAlpha);
    // Since the image carries alpha, no separate mask is given.
    EXPECT_TRUE(cursor->mask.empty());
    ASSERT_EQ(cursor->color.format(), core::PixelFormat::Bpp32);
    ASSERT_EQ(cursor->color.height(), 16);
    auto bgra = [&](int px, int y) {
        const std::uint8_t* p = cursor->color.row(y) + px * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // The bytes are in blue, green, red, alpha order, so opaque red reads {0, 0, 255, 255}.
    EXPECT_EQ(bgra(2, 2), (std::array<int, 4>{0, 0, 255, 255}));
    const auto blue = bgra(12, 2);
    // A premultiplied blue at alpha 128 would be stored near 128. Straight alpha restores it to
    // about 255.
    EXPECT_NEAR(blue[0], 255, 2) << "colour is no longer premultiplied";
    EXPECT_EQ(blue[1], 0);
    EXPECT_EQ(blue[2], 0);
    EXPECT_NEAR(blue[3], 128, 1);
    // Rows 12 to 15 were left transparent, so every byte there is zero.
    EXPECT_EQ(bgra(5, 14), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(X11DesktopTest, CursorOverTheRootHasAPlausibleImage)
{
    // The pointer is put near the bottom-right corner of the screen.
    desktop.setCursorPos(QPoint(1270, 1015));
    const auto cursor = desktop.currentCursor();
    ASSERT_TRUE(cursor);
    EXPECT_TRUE(cursor->hasAlpha);
    EXPECT_GE(cursor->color.width(), 1);
    // Each dimension must be between 1 and 256 pixels, and the hot spot must lie inside the image.
    EXPECT_LE(cursor->color.width(), 256);
    EXPECT_GE(cursor->color.height(), 1);
    EXPECT_LE(cursor->color.height(), 256);
    EXPECT_GE(cursor->hotX, 0);
    EXPECT_LT(cursor->hotX, cursor->color.width());
    EXPECT_GE(cursor->hotY, 0);
    EXPECT_LT(cursor->hotY, cursor->color.height());
}

TEST_F(X11DesktopTest, ConfinementKeepsWarpsInsideTheRectangle)
{
    // The rectangle covers x 200 to 499 and y 150 to 349. right() and bottom() are inclusive: 200
    // + 300 − 1 and 150 + 200 − 1.
    const QRect r(200, 150, 300, 200);
    desktop.setCursorPos(QPoint(250, 200));
    desktop.confineCursor(r);
    const struct {
        QPoint to, expected;
    } cases[] = {
        {{10, 10}, {200, 150}},   {{1000, 900}, {499, 349}}, {{300, 5}, {300, 150}},
        {{350, 250}, {350, 250}}, {{499, 349}, {499, 349}},
    };
    for (const auto& c : cases) {
        desktop.setCursorPos(c.to);
        EXPECT_EQ(desktop.cursorPos(), c.expected) << "warp to " << c.to.x() << "," << c.to.y();
    }
    // A new rectangle replaces the old one.
    desktop.confineCursor(QRect(600, 600, 10, 10));
    EXPECT_TRUE(QRect(600, 600, 10, 10).contains(desktop.cursorPos()));
    desktop.setCursorPos(QPoint(0, 0));
    // (0, 0) clamps to the new rectangle's top-left corner, (600, 600), not to the old one.
    EXPECT_EQ(desktop.cursorPos(), QPoint(600, 600));
    // An empty rectangle still holds the pointer at its corner.
    desktop.confineCursor(QRect(50, 60, 0, 0));
    desktop.setCursorPos(QPoint(900, 900));
    // A 0 × 0 rectangle still pins the pointer at its corner (50, 60) rather than freeing it.
    EXPECT_EQ(desktop.cursorPos(), QPoint(50, 60));

    desktop.confineCursor(std::nullopt);
    desktop.setCursorPos(QPoint(10, 10));
    EXPECT_EQ(desktop.cursorPos(), QPoint(10, 10));
    // canGrabPointer succeeding shows that releasing the confinement left no pointer grab in
    // place.
    EXPECT_TRUE(x.canGrabPointer()) << "no grab left behind";
}

TEST_F(X11DesktopTest, ConfinedProgramStillGetsMouseEvents)
{
    PaintedWindow w(QStringLiteral("Glintor x11 confined"), QSize(300, 200));
    show(w, QPoint(400, 300));
    ASSERT_TRUE(activateAndWait(desktop, x, w.winId()));
    const QRect client(w.mapToGlobal(QPoint(0, 0)), w.size());
    desktop.setCursorPos(client.center());
    // The pointer is centred first, so it is already inside the rectangle when the confinement
    // starts.
    desktop.confineCursor(client);

    // Real input (XTest), not warps: it must reach our window and stay inside.
    const QPoint inside = client.topLeft() + QPoint(40, 50);
    // xdotool moves the pointer and clicks button 1 as real input through the server. The window
    // must receive these events despite the confinement.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(inside.x()),
                                                QString::number(inside.y()), QStringLiteral("click"),
                                                QStringLiteral("1")}));
    // The test expects exactly one press and one release, and at least one motion event.
    EXPECT_TRUE(waitFor([&] { return w.presses == 1 && w.releases == 1 && w.moves > 0; }))
        << w.presses << " presses, " << w.releases << " releases, " << w.moves << " moves";
    EXPECT_EQ(desktop.cursorPos(), inside);

    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("5"),
                                                QStringLiteral("5")}));
    pump(100);
    // A real move to (5, 5) outside the rectangle is clamped to the client's top-left corner.
    EXPECT_EQ(desktop.cursorPos(), client.topLeft());
    desktop.confineCursor(std::nullopt);
}

TEST_F(X11DesktopTest, ConfinementFailsWhileAnotherClientHoldsThePointer)
{
    RawX menu; // an open menu of another program holds a pointer grab
    ASSERT_TRUE(menu.grabPointer());
    // The root's child count is recorded first, so any extra window left by a failed or ended
    // confinement would change it.
    const int windows = x.rootChildCount();
    const QRect r(200, 150, 300, 200);
    // While another connection holds a pointer grab, confineCursor returns false and leaves the
    // pointer free.
    EXPECT_FALSE(desktop.confineCursor(r));
    desktop.setCursorPos(QPoint(900, 900));
    EXPECT_EQ(desktop.cursorPos(), QPoint(900, 900)) << "the pointer is free";
    EXPECT_EQ(x.rootChildCount(), windows) << "nothing left behind";

    // Once the menu lets go, confining works again.
    menu.ungrabPointer();
    ASSERT_TRUE(desktop.confineCursor(r));
    desktop.setCursorPos(QPoint(900, 900));
    // (900, 900) clamps to the rectangle's bottom-right corner, (499, 349).
    EXPECT_EQ(desktop.cursorPos(), QPoint(499, 349));
    EXPECT_TRUE(desktop.confineCursor(std::nullopt));
    EXPECT_TRUE(x.canGrabPointer());
    EXPECT_EQ(x.rootChildCount(), windows);
}

TEST_F(X11DesktopTest, DestroyingTheDesktopEndsItsConfinement)
{
    {
        platform::X11Desktop other;
        // The second desktop's confinement also limits warps made through the fixture's desktop,
        // because it acts on the pointer server-wide.
        other.confineCursor(QRect(100, 100, 50, 50));
        desktop.setCursorPos(QPoint(0, 0));
        ASSERT_EQ(desktop.cursorPos(), QPoint(100, 100));
    }
    // Once the inner object is destroyed at the end of the block, the pointer moves freely again.
    desktop.setCursorPos(QPoint(5, 6));
    EXPECT_EQ(desktop.cursorPos(), QPoint(5, 6));
    EXPECT_TRUE(x.canGrabPointer());
}

} // namespace
