// Several monitors at several offsets and scales: the offscreen platform
// shows the screens of monitors.json (ctest app_monitors), the fake desktop
// the same monitors with a picture of known pixels. The primary monitor is
// at 2x and not at the desktop's origin; another is at 1.5x.

#include "../core/ByteFixtures.h"

#include "app/ScreenFit.h"
#include "capture/Capture.h"
#include "capture/CustSnap.h"
#include "core/image/CursorDraw.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "files/TranspSnap.h"
#include "platform/DevicePixels.h"
#include "shell/ConfigSnap.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "support/SamePixels.h"
#include "support/WhenShown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

using capture::TCapturefrm;
using platform::CaptureScreen;

namespace {

// One monitor as the tests see it: the name the offscreen platform gives its screen, its rectangle
// in the desktop's pixels, and its device pixel ratio.
struct Layout {
    const char* name;
    QRect rect;
    qreal scale;
};
// At 2x these 1600 x 1200 pixels are 800 x 600 logical units, so an overlay position p on this
// monitor is the desktop pixel (1280 + 2 p.x, 128 + 2 p.y).
const Layout kPrimary{"DP-1", QRect(1280, 128, 1600, 1200), 2.0};
const Layout kLeft{"DP-2", QRect(0, 0, 1280, 1024), 1.0};
const Layout kRight{"DP-3", QRect(2880, 0, 1200, 900), 1.5};
// The right edge is kRight's 2880 + 1200 = 4080 and the bottom is kPrimary's 128 + 1200 = 1328;
// the gaps inside this box belong to no monitor.
const QRect kAll(0, 0, 4080, 1328); // their bounding box

// Returns null when the platform has no screen of that name, which SetUp takes as the cue to skip.
QScreen* qtScreen(const Layout& l)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String(l.name))
            return s;
    return nullptr;
}

// A press or move reports `button` as held, so a move after a press is a drag; a release reports
// it as changed with none held. The event goes out synchronously, so its effect is visible once
// this returns.
void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w.mapToGlobal(at), changed, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Runs a command; each time its overlay is up, runs steps on it (the
// custom region dialog, if it comes, is confirmed first).
int withOverlay(const std::function<void()>& command, const std::function<void(TCapturefrm&)>& steps)
{
    // The 1 ms timer keeps firing inside the nested event loops the command opens, which is how
    // steps reach the modal overlay while command() has not yet returned.
    int overlays = 0;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TCustfrm*>(modal); dialog && dialog->isVisible())
            dialog->okClick();
        else if (auto* overlay = qobject_cast<TCapturefrm*>(modal); overlay && overlay->isVisible()) {
            ++overlays;
            steps(*overlay);
            // If the steps left the overlay up, rejecting it lets the command's loop end instead
            // of waiting forever.
            if (overlay->isVisible())
                overlay->reject();
        }
    });
    poll.start();
    command();
    // Tests assert this count, so an overlay that never came, or came twice, fails instead of
    // passing silently.
    return overlays;
}

class Monitors : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Every layout must match a screen by both name and ratio; otherwise pixel positions
        // computed below would not hold.
        for (const Layout& l : {kPrimary, kLeft, kRight})
            if (!qtScreen(l) || qtScreen(l)->devicePixelRatio() != l.scale)
                GTEST_SKIP() << "needs the offscreen screens of tests/app/monitors.json (ctest -R app_monitors)";
        // The pattern makes neighbouring pixels differ, so a capture shifted by one pixel or one
        // monitor fails samePixels; channel values wrap at 256 through the uint8_t casts.
        desktop.screen = core::Bitmap(kAll.width(), kAll.height(), core::PixelFormat::Bpp32);
        for (int y = 0; y < kAll.height(); ++y)
            for (int x = 0; x < kAll.width(); ++x)
                desktop.screen.setPixel(x, y, core::rgb(std::uint8_t(x * 7 + y), std::uint8_t(y * 3), std::uint8_t(x ^ y)));
        // Listed as a window system may list them: the primary one second.
        for (const Layout& l : {kLeft, kPrimary, kRight})
            desktop.monitorList.push_back({QString::fromLatin1(l.name), l.rect, l.rect == kPrimary.rect});
        start();
        program().Configfrm->hideprog->setChecked(false);
    }

    void setCapture(CaptureScreen which) { program().Configfrm->capture->setCurrentIndex(int(which)); }

    // The desktop's pixels of r, black outside the monitors of `shown`.
    core::Bitmap expected(const QRect& r, const QRegion& shown) const
    {
        core::Bitmap out(r.width(), r.height(), core::PixelFormat::Bpp32);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (shown.contains(QPoint(r.x() + x, r.y() + y)))
                    out.setPixel(x, y, desktop.screen.pixel(r.x() + x, r.y() + y));
        return out;
    }

    // The static empty bitmap lets this return a reference even when no image window exists.
    const core::Bitmap& picture() const
    {
        static const core::Bitmap none;
        const auto windows = main().imageWindows();
        return windows.empty() ? none : windows.front()->bitmap();
    }
};

TEST_F(Monitors, MainWindowAndItsDialogsStayOnThePrimaryMonitor)
{
    const QRect screen = qtScreen(kPrimary)->geometry();
    EXPECT_EQ(main().screen(), qtScreen(kPrimary));
    const QRect frame = main().frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << "the main window is not wholly on the primary monitor";
    // Comparing doubled centres avoids rounding a half: the centres of frame and screen may differ
    // by at most half a pixel.
    EXPECT_LE(std::abs(2 * frame.left() + frame.width() - 2 * screen.left() - screen.width()), 1);
    EXPECT_LE(std::abs(2 * frame.top() + frame.height() - 2 * screen.top() - screen.height()), 1);

    // Centred on the main window, however near the monitor's edge that is.
    main().move(screen.right() - frame.width() / 3, screen.bottom() - frame.height() / 4);
    for (QDialog* dialog : {static_cast<QDialog*>(program().Configfrm), static_cast<QDialog*>(program().Custfrm)}) {
        CenterOnMain(dialog);
        whenShown(dialog, [&] {
            EXPECT_TRUE(screen.contains(dialog->frameGeometry())) << dialog->objectName().toStdString();
            EXPECT_EQ(dialog->screen(), qtScreen(kPrimary));
        });
        dialog->exec();
    }
}

// Each case grabs with the given choice and pointer and compares the whole picture with the
// desktop's pixels of `want`, black outside `shown`.
TEST_F(Monitors, GrabScreenTakesThePrimaryThePointersOrEveryMonitorExactly)
{
    const struct {
        CaptureScreen which;
        QPoint pointer;
        QRect want;
        QRegion shown;
    } cases[] = {
        {CaptureScreen::Primary, QPoint(100, 100), kPrimary.rect, QRegion(kPrimary.rect)},
        {CaptureScreen::UnderPointer, QPoint(3000, 800), kRight.rect, QRegion(kRight.rect)},
        {CaptureScreen::UnderPointer, QPoint(5, 1000), kLeft.rect, QRegion(kLeft.rect)},
        // Off every monitor: the primary one.
        {CaptureScreen::UnderPointer, QPoint(3000, 1200), kPrimary.rect, QRegion(kPrimary.rect)},
        {CaptureScreen::All, QPoint(100, 100), kAll, QRegion(kLeft.rect) + kPrimary.rect + kRight.rect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.x());
        setCapture(c.which);
        desktop.pointer = c.pointer;
        main().GrabScreen->trigger();
        // A prompt would mean the grab failed, and the picture compared below would then be a
        // stale one.
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        EXPECT_TRUE(samePixels(picture(), expected(c.want, c.shown)));
    }
    // Where no monitor is, the picture of every monitor is black.
    EXPECT_EQ(picture().pixel(1300, 50), core::kBlack);
    EXPECT_EQ(picture().pixel(3000, 1000), core::kBlack);
    // Desktop (1300, 150) is inside the primary, so its pixel comes through.
    EXPECT_NE(picture().pixel(1300, 150), core::kBlack);

    // The cursor lands on its pixel of the primary monitor's picture.
    core::CursorImage shape;
    shape.color = core::Bitmap(3, 3, core::PixelFormat::Bpp32);
    shape.color.fill(core::rgb(0, 255, 0));
    shape.mask = core::Bitmap(3, 3, core::PixelFormat::Bpp1);
    // With hotspot (1, 1) the 3 x 3 cursor covers desktop pixels 1499 to 1501 across, centred on
    // the pointer.
    shape.hotX = shape.hotY = 1;
    desktop.cursor = std::move(shape);
    setCapture(CaptureScreen::Primary);
    desktop.pointer = QPoint(1500, 400);
    main().Include->setChecked(true);
    main().GrabScreen->trigger();
    // Picture coordinates count from the primary's top-left, (1280, 128); two pixels right, at
    // 1502, lies past the cursor and shows the desktop.
    EXPECT_EQ(picture().pixel(1500 - 1280, 400 - 128), core::rgb(0, 255, 0));
    EXPECT_EQ(picture().pixel(1500 - 1280 + 2, 400 - 128), desktop.screen.pixel(1502, 400));
}

TEST_F(Monitors, OverlayCoversTheScreenAndADragTakesExactlyThePixelsBetween)
{
    const struct {
        Layout monitor;
        QPoint pointer;
        QPointF from, to; // the overlay's logical positions
        QRect want;
    } cases[] = {
        // At 2x a half logical unit is one pixel.
        {kPrimary, QPoint(2000, 500), {10.5, 20.5}, {60.75, 45.25}, QRect(1280 + 21, 128 + 41, 100, 49)},
        {kRight, QPoint(3000, 500), {10, 20}, {77.5, 53.5}, QRect(2880 + 15, 30, 101, 50)},
        // Dragged up and to the left.
        {kRight, QPoint(3000, 500), {77.5, 53.5}, {10, 20}, QRect(2880 + 15, 30, 101, 50)},
    };
    setCapture(CaptureScreen::UnderPointer);
    // With this set the overlay's Hint shows the position and size checked below.
    program().Configfrm->coords->setChecked(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monitor.name);
        desktop.pointer = c.pointer;
        const int overlays = withOverlay([&] { main().GrabRectangle->trigger(); }, [&](TCapturefrm& o) {
            EXPECT_EQ(o.screen(), qtScreen(c.monitor));
            // The overlay must cover exactly the pointer's monitor, in that screen's logical
            // units.
            EXPECT_EQ(o.geometry(), qtScreen(c.monitor)->geometry());
            mouse(o, QEvent::MouseButtonPress, c.from);
            mouse(o, QEvent::MouseMove, c.to);
            EXPECT_EQ(o.SelRect, c.want);
            // Counted from the screen's top-left pixel, as the picture is.
            const QPoint at = c.want.topLeft() + (c.from.x() < c.to.x() ? QPoint(c.want.width(), c.want.height()) : QPoint())
                              - c.monitor.rect.topLeft();
            EXPECT_EQ(o.Hint->text(), QStringLiteral("x - %1, y - %2 height - %3, width - %4")
                                          .arg(at.x()).arg(at.y()).arg(c.want.height()).arg(c.want.width()));
            mouse(o, QEvent::MouseButtonRelease, c.to);
        });
        ASSERT_EQ(overlays, 1);
        EXPECT_TRUE(samePixels(picture(), expected(c.want, QRegion(c.want))));
    }
}

TEST_F(Monitors, WindowPickingTheRegionAndTheDialogKeepToTheScreen)
{
    // A window across the left monitor's edge onto the primary one.
    platform::WindowInfo across;
    across.id = 7;
    // The frame runs over desktop x 1200 to 1399, across the left monitor's last column 1279.
    across.frame = QRect(1200, 300, 200, 100);
    across.client = QRect(1204, 320, 192, 76);
    desktop.windows = {across};
    const int picked = withOverlay([&] { main().GrabWindow->trigger(); }, [&](TCapturefrm& o) {
        // The desktop's pixel (1300, 350) under the pointer.
        mouse(o, QEvent::MouseMove, QPointF((1300 - 1280) / 2.0, (350 - 128) / 2.0));
        EXPECT_EQ(o.SelRect, across.frame);
        mouse(o, QEvent::MouseButtonPress, QPointF(10, 111));
        mouse(o, QEvent::MouseButtonRelease, QPointF(10, 111));
    });
    ASSERT_EQ(picked, 1);
    // As far as it lies on the primary monitor; black beyond.
    EXPECT_TRUE(samePixels(picture(), expected(across.frame, QRegion(kPrimary.rect))));
    // Picture (10, 10) is desktop (1210, 310), which lies on the left monitor, yet the picture
    // holds only the window's part on the primary.
    EXPECT_EQ(picture().pixel(10, 10), core::kBlack);

    // The custom region: limited to the screen, and held on it.
    TCustfrm& dialog = *program().Custfrm;
    const struct {
        CaptureScreen which;
        QRect screen;
        QRegion shown;
    } screens[] = {{CaptureScreen::Primary, kPrimary.rect, QRegion(kPrimary.rect)},
                   {CaptureScreen::All, kAll, QRegion(kLeft.rect) + kPrimary.rect + kRight.rect}};
    for (const auto& s : screens) {
        setCapture(s.which);
        // The pointer is moved into the screen so that a 32 x 32 region fits: for the primary
        // (2879, 1327) - (31, 31) = (2848, 1296).
        desktop.pointer = QPoint(5000, 1400); // past every monitor
        const int overlays = withOverlay([&] { main().CustomRegion1->trigger(); }, [&](TCapturefrm& o) {
            // Spin box maxima are one less than the screen's size: 1599 x 1199 for the primary.
            EXPECT_EQ(dialog.widthb->maximum(), s.screen.width() - 1);
            EXPECT_EQ(dialog.heightb->maximum(), s.screen.height() - 1);
            const QPoint last = s.screen.bottomRight() - QPoint(31, 31);
            // While the region is placed the pointer is held between the screen's top-left and the
            // last position that keeps the region whole.
            EXPECT_EQ(desktop.confinement, QRect(s.screen.topLeft(), last));
            EXPECT_EQ(desktop.pointer, last);
            EXPECT_EQ(o.SelRect, QRect(last, QSize(32, 32)));
            mouse(o, QEvent::MouseButtonPress, QPointF(1, 1));
            mouse(o, QEvent::MouseButtonRelease, QPointF(1, 1));
        });
        ASSERT_EQ(overlays, 1);
        // For All the region at (4048, 1296) lies on no monitor, so the expected picture is wholly
        // black.
        EXPECT_TRUE(samePixels(picture(), expected(QRect(s.screen.bottomRight() - QPoint(31, 31), QSize(32, 32)),
                                                   s.shown)));
        // Confinement must be released once the overlay closes, or the pointer would stay held
        // after the capture.
        EXPECT_FALSE(desktop.confinement);
    }
}

TEST_F(Monitors, ImageWindowsAndThePickerShowEachPixelOnOnePixelOfTheScreen)
{
    core::Bitmap bitmap(101, 51, core::PixelFormat::Bpp24);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, core::rgb(std::uint8_t(x * 2), std::uint8_t(y * 5), std::uint8_t((x + y) % 3 * 100)));
    TImagefrm* w = NewImageWindow(bitmap.copy());
    ASSERT_EQ(w->screen(), qtScreen(kPrimary));
    // 101 x 51 pixels at 2x: 50.5 x 25.5 logical units, rounded up.
    EXPECT_EQ(w->Image->size(), QSize(51, 26));
    EXPECT_EQ(w->widget()->size(), QSize(51, 26)) << "autosize fits the picture";
    EXPECT_TRUE(w->hint().contains(QStringLiteral("Width: 101, Height: 51")));
    // At 2x the grab is in device pixels, so each picture pixel must appear once, unscaled, at its
    // own position.
    const QImage shown = w->Image->grab().toImage();
    ASSERT_GE(shown.width(), 101);
    ASSERT_GE(shown.height(), 51);
    int wrong = 0;
    for (int y = 0; y < 51; ++y)
        for (int x = 0; x < 101; ++x)
            wrong += core::fromXrgb(shown.pixel(x, y)) != bitmap.pixel(x, y);
    EXPECT_EQ(wrong, 0) << "the picture is not shown pixel for pixel";

    // The transparent colour picker takes the pixel under the pointer.
    TTransparentfrm& picker = *program().Transparentfrm;
    whenShown(&picker, [&] {
        EXPECT_TRUE(qtScreen(kPrimary)->geometry().contains(picker.frameGeometry()));
        // Logical (5.5, 7.5) at 2x is the picture's pixel (11, 15).
        mouse(*picker.Img, QEvent::MouseButtonPress, QPointF(5.5, 7.5));
        mouse(*picker.Img, QEvent::MouseButtonRelease, QPointF(5.5, 7.5));
    });
    // choose() shows the picker and the steps above run once it is up, so the pick made there is
    // what it returns.
    EXPECT_EQ(picker.choose(bitmap, std::nullopt), std::optional<core::Color>(bitmap.pixel(11, 15)));
}

TEST_F(Monitors, AnInsertedCursorLandsOnTheClickedPixel)
{
    QTemporaryDir dir;
    core::Bitmap color(32, 32, core::PixelFormat::Bpp24), mask(32, 32, core::PixelFormat::Bpp1);
    mask.fill(core::kWhite);
    color.setPixel(3, 4, core::rgb(255, 0, 0));
    // Mask 0 makes the red pixel opaque while the rest of the cursor stays see-through; hotspot
    // (3, 4) is that pixel.
    mask.setIndex(3, 4, 0);
    const fixtures::Bytes bytes = fixtures::iconFile(2, {{fixtures::iconImage(color, mask), 32, 32, 3, 4}});
    QFile file(dir.filePath(QStringLiteral("one.cur")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();

    core::Bitmap grey(120, 90, core::PixelFormat::Bpp24);
    grey.fill(core::rgb(90, 90, 90));
    TImagefrm* w = NewImageWindow(std::move(grey));
    // The open dialog that Insertcursorinimage1 brings up answers with this file.
    prompts.fileNames.push_back(file.fileName());
    main().Options2Click();
    main().Insertcursorinimage1->trigger();
    ASSERT_TRUE(main().PlacingCursor);
    // The pointer is held in the window's client area, in the desktop's pixels.
    ASSERT_TRUE(desktop.confinement);
    EXPECT_TRUE(kPrimary.rect.contains(*desktop.confinement));
    // Confinement is in the desktop's pixels, hence twice the window's logical size at 2x.
    EXPECT_EQ(desktop.confinement->size(), w->widget()->size() * 2);
    // Logical (30.5, 20.5) is pixel (61, 41), shown in the title.
    mouse(*w->Image, QEvent::MouseMove, QPointF(30.5, 20.5));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Untitled1: [61,41]"));
    mouse(*w->Image, QEvent::MouseButtonPress, QPointF(30.5, 20.5));
    mouse(*w->Image, QEvent::MouseButtonRelease, QPointF(30.5, 20.5));
    // The hotspot lands on the clicked pixel, so the cursor's red pixel is drawn there.
    EXPECT_EQ(w->bitmap().pixel(61, 41), core::rgb(255, 0, 0));
    EXPECT_FALSE(main().PlacingCursor);
}

} // namespace
