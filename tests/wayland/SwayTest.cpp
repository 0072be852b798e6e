// The real program in a headless sway session (sway-session.sh): Grab Screen
// through the desktop portal gives what grim gives of the same screen, with
// the program itself hidden; the commands the session does not allow say
// why and make nothing.

#include "app/Program.h"
#include "core/image/Bitmap.h"
#include "core/image/Color.h"
#include "core/image/ColorReduction.h"
#include "document/ChldSnap.h"
#include "platform/portal/PortalDesktop.h"
#include "shell/ConfigSnap.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "support/SamePixels.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QComboBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <map>

namespace {

// Sends the event straight to w. Left is the changed button for a press or release and none for a
// move; the left button counts as held except on release.
void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Handles events for up to 50 ms between checks, so timers and window updates keep running.
// Returns false once more than ms have passed without pred holding.
bool waitFor(const std::function<bool()>& pred, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The screen as grim takes it, straight from the compositor.
core::Bitmap grim()
{
    QProcess p;
    p.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")});
    // Returns an empty Bitmap when grim fails or takes over 10 s; callers test for empty().
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    // Converting to RGB32 makes pixel() return 0xffRRGGBB for fromXrgb.
    const QImage image = QImage::fromData(p.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
    core::Bitmap out(image.width(), image.height(), core::PixelFormat::Bpp32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(x, y, core::fromXrgb(image.pixel(x, y)));
    return out;
}

// A window of our own with known pixels: four colour quadrants above a grey
// ramp from 0 to 255. sway puts it at 100,100.
class Pattern : public QWidget {
public:
    // Red, green, blue and white for top-left, top-right, bottom-left and bottom-right.
    static constexpr QRgb kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    Pattern()
    {
        setWindowTitle(QStringLiteral("pattern"));
        setFixedSize(256, 168);
    }
    // The colour at a point of the window.
    static QRgb at(int x, int y)
    {
        // Rows 160-167 are the ramp: column x has grey level x, for x from 0 to 255.
        if (y >= 160)
            return qRgb(x, x, x);
        // Adds 2 for the lower half and 1 for the right half, e.g. (200, 120) gives index 3,
        // white.
        return kQuadrants[(y >= 80 ? 2 : 0) + (x >= 128 ? 1 : 0)];
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int q = 0; q < 4; ++q)
            p.fillRect(QRect((q % 2) * 128, (q / 2) * 80, 128, 80), QColor::fromRgb(kQuadrants[q]));
        for (int x = 0; x < 256; ++x)
            p.fillRect(QRect(x, 160, 1, 8), QColor(x, x, x));
    }
};

class Sway : public AppFixture {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "needs the sway session of sway-session.sh";
        AppFixture::SetUp();
        platform::setDesktop(&portal);
        pattern.show();
        const QPoint origin(100, 100);
        // Polls grim until five sample points, one per quadrant and (255, 163) on the ramp, show
        // their colours offset by 100,100.
        ASSERT_TRUE(waitFor([&] {
            const core::Bitmap s = grim();
            for (const QPoint p : {QPoint(10, 10), QPoint(200, 40), QPoint(10, 120), QPoint(200, 120), QPoint(255, 163)})
                if (s.empty() || s.pixel(origin.x() + p.x(), origin.y() + p.y()) != core::fromXrgb(Pattern::at(p.x(), p.y())))
                    return false;
            return true;
        })) << "the pattern window did not show at 100,100";
        // The program's window is on the screen once the picture changes.
        without = grim();
        start();
        // The main window counts as shown once the screen differs from without.
        ASSERT_TRUE(waitFor([&] { return !samePixels(grim(), without); })) << "the main window did not show";
        program().Configfrm->hideprog->setChecked(true);
    }

    void TearDown() override
    {
        pattern.hide();
        AppFixture::TearDown();
    }

    platform::PortalDesktop portal{10000};
    Pattern pattern;
    core::Bitmap without; // grim's picture of the screen before the program started
};

TEST_F(Sway, GrabScreenEqualsGrimsPictureWithoutTheProgram)
{
    const struct {
        // Member pointer to the depth action. Each action is checked in turn, then the grab is
        // compared with without converted to that format.
        QAction* TScreenfrm::*depth;
        core::PixelFormat format;
    } depths[] = {{&TScreenfrm::HighestPossible1, core::PixelFormat::Bpp32},
                  {&TScreenfrm::N256colors1, core::PixelFormat::Bpp8}};
    for (const auto& d : depths) {
        SCOPED_TRACE(int(d.format));
        (main().*d.depth)->setChecked(true);
        // Removes earlier image windows so exactly one is expected after this grab.
        for (TImagefrm* w : main().imageWindows())
            delete w;
        // The previous round hid and reshowed the program, so this waits until it is on the screen
        // again before grabbing.
        ASSERT_TRUE(waitFor([&] { return !samePixels(grim(), without); })) << "the program is not on the screen";
        main().GrabScreen->trigger();
        ASSERT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(main().imageWindows().size(), 1u);
        EXPECT_TRUE(main().isVisible());
        // The program hid itself: the picture is grim's of the screen
        // without it, in the capture's depth.
        const core::Bitmap& taken = main().imageWindows().front()->bitmap();
        // grim's picture is converted to the same depth, so the 8-bit case compares like with
        // like.
        const core::Bitmap reference = core::convertFormat(without, d.format);
        EXPECT_EQ(QSize(taken.width(), taken.height()), QSize(reference.width(), reference.height()));
        EXPECT_TRUE(samePixels(taken, reference)) << "the capture differs from grim's picture";
    }
}

TEST_F(Sway, DraggedRectangleIsThatPartOfTheScreen)
{
    ASSERT_TRUE(waitFor([&] { return !samePixels(grim(), without); })) << "the program is not on the screen";
    bool overlayShown = false, frozenScreenShown = false;
    // Once the overlay is on the screen: what it shows, then the drag.
    QTimer watch;
    watch.setInterval(50);
    // Fires from the event loop that runs while the overlay is open, before trigger() below
    // returns. It polls every 50 ms for a visible, exposed Capturefrm window.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* overlay = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Capturefrm") && w->isVisible() && w->windowHandle() &&
                w->windowHandle()->isExposed())
                overlay = w;
        if (!overlay)
            return;
        watch.stop();
        overlayShown = true;
        // The full-screen overlay shows the frozen screen without the program, so grim should
        // again see what it saw in without.
        frozenScreenShown = waitFor([&] { return samePixels(grim(), without); });
        // The drag runs from 120,110 to 300,250 in overlay coordinates.
        mouse(overlay, QEvent::MouseButtonPress, {120, 110});
        mouse(overlay, QEvent::MouseMove, {200, 180});
        mouse(overlay, QEvent::MouseMove, {300, 250});
        mouse(overlay, QEvent::MouseButtonRelease, {300, 250});
    });
    watch.start();
    // Should the overlay never show, the command ends all the same.
    QTimer::singleShot(60000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && w->objectName() == QLatin1String("Capturefrm"))
                d->reject();
    });
    main().GrabRectangle->trigger();
    ASSERT_TRUE(overlayShown) << "the overlay did not show";
    EXPECT_TRUE(frozenScreenShown) << "the overlay does not show the frozen screen full-screen";
    ASSERT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(main().imageWindows().size(), 1u);
    core::Bitmap expected = without.copy();
    // The cut is 180 x 140 at 120,110: 300 - 120 = 180 and 250 - 110 = 140.
    expected.cut({120, 110, 180, 140});
    EXPECT_TRUE(samePixels(main().imageWindows().front()->bitmap(), expected));
    EXPECT_TRUE(main().isVisible());
}

TEST_F(Sway, CommandsTheSessionForbidsSayWhyAndMakeNothing)
{
    TScreenfrm& m = main();
    const struct {
        QAction* action;
        const char* alternative;
    } commands[] = {
        {m.GrabWindow, "Grab Rectangular Area"}, {m.wndb, "Grab Rectangular Area"},
        {m.Client, "Grab Rectangular Area"}, {m.Clientb, "Grab Rectangular Area"},
        {m.GrabActiveWindow1, "Grab Rectangular Area"}, {m.activeb, "Grab Rectangular Area"},
        {m.GrabActiveWindowClient1, "Grab Rectangular Area"}, {m.AWClientb, "Grab Rectangular Area"},
        {m.Include, "Insert Cursor in Image"},
        {m.RecordGIF, "Grab Rectangular Area"}, {m.recordb, "Grab Rectangular Area"},
    };
    // Counts visible top-level widgets. The same count after a command means it opened no window.
    const auto shownWindows = [] {
        int n = 0;
        for (const QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible();
        return n;
    };
    const int before = shownWindows();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.action->text().toStdString());
        prompts.clear();
        c.action->trigger();
        EXPECT_EQ(shownWindows(), before) << "a window was made";
        ASSERT_EQ(prompts.texts().size(), 1);
        // Each refusal names Wayland and the command to use instead.
        EXPECT_TRUE(prompts.texts().front().contains(QLatin1String("Wayland")));
        EXPECT_TRUE(prompts.texts().front().contains(QLatin1String(c.alternative)));
        EXPECT_TRUE(m.imageWindows().empty());
        EXPECT_TRUE(m.isVisible());
    }
    // The refused Include toggle must stay unchecked.
    EXPECT_FALSE(m.Include->isChecked());
}

} // namespace

namespace {

// grim's picture of one output, at the output's own scale.
core::Bitmap grimOutput(const QString& name)
{
    QProcess p;
    // -o limits grim to the named output, so the picture has that output's own pixels at its own
    // scale.
    p.start(QStringLiteral("grim"), {QStringLiteral("-o"), name, QStringLiteral("-t"), QStringLiteral("ppm"),
                                     QStringLiteral("-")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    const QImage image = QImage::fromData(p.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
    core::Bitmap out(image.width(), image.height(), core::PixelFormat::Bpp32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(x, y, core::fromXrgb(image.pixel(x, y)));
    return out;
}

// Two outputs, one at scale 2 (sway-session.sh with SWAY_SECOND_OUTPUT),
// both showing noise: the primary output (Qt's first) and every output
// are taken at their own pixels, as grim takes each of them.
class SwayTwoOutputs : public AppFixture {
protected:
    void SetUp() override
    {
        // Runs only with exactly two screens.
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || QGuiApplication::screens().size() != 2)
            GTEST_SKIP() << "needs the two outputs of sway-session.sh with SWAY_SECOND_OUTPUT";
        AppFixture::SetUp();
        platform::setDesktop(&portal);
        for (const QScreen* s : QGuiApplication::screens())
            before[s->name()] = grimOutput(s->name());
        primary = QGuiApplication::primaryScreen()->name();
        ASSERT_FALSE(before[primary].empty());
        start();
        ASSERT_TRUE(waitFor([&] { return !samePixels(grimOutput(primary), before[primary]); }))
            << "the main window did not show";
        program().Configfrm->hideprog->setChecked(true);
    }

    const core::Bitmap& picture() const
    {
        // A static empty bitmap is returned when there is no image window, so the reference stays
        // valid.
        static const core::Bitmap none;
        const auto windows = main().imageWindows();
        return windows.empty() ? none : windows.front()->bitmap();
    }

    platform::PortalDesktop portal{10000};
    std::map<QString, core::Bitmap> before; // each output before the program started
    QString primary;
};

TEST_F(SwayTwoOutputs, GrabScreenTakesThePrimaryOutputOrEveryOutputAtItsOwnPixels)
{
    main().GrabScreen->trigger();
    ASSERT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(samePixels(picture(), before[primary])) << "not the primary output, pixel for pixel";

    // Switches the capture to All, so the second grab covers every output.
    program().Configfrm->capture->setCurrentIndex(int(platform::CaptureScreen::All));
    main().GrabScreen->trigger();
    ASSERT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
    const auto monitors = portal.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    QRect all;
    // The union of the monitor rectangles gives the whole picture's extent. Each monitor's part is
    // then cut at its offset from that union's top-left corner.
    for (const platform::Monitor& m : monitors)
        all |= m.rect;
    ASSERT_EQ(QSize(picture().width(), picture().height()), all.size());
    for (const platform::Monitor& m : monitors) {
        SCOPED_TRACE(m.name.toStdString());
        core::Bitmap part = picture().copy();
        part.cut({m.rect.x() - all.x(), m.rect.y() - all.y(), m.rect.width(), m.rect.height()});
        EXPECT_TRUE(samePixels(part, before[m.name])) << "not the output's own pixels";
    }
}

TEST_F(SwayTwoOutputs, DraggedRectangleOnThePrimaryOutputIsExact)
{
    // The primary output's device pixel ratio turns the logical drag points into pixels.
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    bool overlayShown = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* overlay = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Capturefrm") && w->isVisible() && w->windowHandle() &&
                w->windowHandle()->isExposed())
                overlay = w;
        if (!overlay)
            return;
        watch.stop();
        overlayShown = true;
        // Half a logical unit apart: at scale 2, one pixel.
        for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, QPointF(20.5, 30.5)},
                                       std::pair{QEvent::MouseMove, QPointF(70.75, 55.25)},
                                       std::pair{QEvent::MouseButtonRelease, QPointF(70.75, 55.25)}}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, overlay->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(overlay, &event);
        }
    });
    watch.start();
    QTimer::singleShot(60000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && w->objectName() == QLatin1String("Capturefrm"))
                d->reject();
    });
    main().GrabRectangle->trigger();
    ASSERT_TRUE(overlayShown) << "the overlay did not show";
    ASSERT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
    // Logical points are scaled and truncated. At scale 2, 20.5 → 41, 30.5 → 61, 70.75 → 141 and
    // 55.25 → 110, so the expected part is 100 x 49 pixels at 41,61.
    const QPoint a(int(20.5 * scale), int(30.5 * scale)), b(int(70.75 * scale), int(55.25 * scale));
    core::Bitmap expected = before[primary].copy();
    expected.cut({a.x(), a.y(), b.x() - a.x(), b.y() - a.y()});
    EXPECT_EQ(QSize(picture().width(), picture().height()), QSize(b.x() - a.x(), b.y() - a.y()));
    EXPECT_TRUE(samePixels(picture(), expected));
}

} // namespace
