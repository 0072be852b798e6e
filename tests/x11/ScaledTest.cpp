// The program under a Qt scale factor (ctest runs these with QT_SCALE_FACTOR
// 2 and 1.5): everything it measures is in the screen's own pixels. A
// window of known pixels that Qt does not draw (the server shows its
// background) is the reference.

#include "ProgramPointing.h"

#include "animation/AnimSnap.h"
#include "animation/GIFSnap.h"
#include "core/gif/GifWriter.h"
#include "core/image/ColorReduction.h"
#include "gif/GIFImage.h"
#include "support/WhenShown.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace x11test;

namespace {

class Scaled : public ProgramPointing {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            GTEST_SKIP() << "runs under QT_SCALE_FACTOR (ctest -R x11_scaled)";
        ProgramPointing::SetUp();
    }

    // The known window, clear of the main window.
    QRect showPattern(PatternWindow& pattern)
    {
        EXPECT_TRUE(pattern.shown()) << "the pattern window did not show";
        return pattern.client();
    }

    const core::Bitmap known = noise(300, 200);
};

TEST_F(Scaled, MainWindowStartsWhollyOnTheScreen)
{
    const QRect frame = findWindow(desktop, platform::WindowId(main().winId()))->frame;
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    // Centred, give or take what the scale rounds.
    EXPECT_LE(std::abs(2 * frame.left() + frame.width() - screen.width()), 4) << frame.left();
    EXPECT_LE(std::abs(2 * frame.top() + frame.height() - screen.height()), 4) << frame.top();
}

TEST_F(Scaled, DragOverKnownPixelsGivesThemAndTheImageWindowShowsThemOneToOne)
{
    PatternWindow pattern(x, known, QPoint(40, 500), "Glintor x11 known pixels");
    const QRect client = showPattern(pattern);
    // Both ends on odd and on even pixels: whole logical units would miss
    // every other one at 2x.
    const struct {
        QPoint from, to;
    } drags[] = {{{37, 41}, {137, 91}}, {{38, 43}, {139, 94}}};
    for (const auto& d : drags) {
        const QPoint a = client.topLeft() + d.from, b = client.topLeft() + d.to;
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(a.x()).arg(a.y())));
        ASSERT_TRUE(pointWith(main().GrabRectangle, [&](TCapturefrm& o) {
            ASSERT_TRUE(xdotool(QStringLiteral("mousedown 1 mousemove %1 %2 mousemove %3 %4")
                                    .arg((a.x() + b.x()) / 2).arg((a.y() + b.y()) / 2).arg(b.x()).arg(b.y())));
            EXPECT_TRUE(until([&] { return o.SelRect == QRect(a, b - QPoint(1, 1)); }))
                << o.SelRect.width() << "x" << o.SelRect.height();
            ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
        }));
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        const QRect part(d.from, d.to - QPoint(1, 1));
        ASSERT_EQ(QSize(picture().width(), picture().height()), part.size());
        EXPECT_TRUE(samePixels(picture(), cut(known, part))) << differingPixels(picture(), cut(known, part))
                                                             << " pixels differ";
        ASSERT_TRUE(backInFront());
    }

    // With the known window gone, the pictures' pixels are on the screen,
    // one screen pixel each, inside the main window.
    const core::Bitmap first = main().imageWindows().back()->bitmap().copy();
    const core::Bitmap second = picture().copy();
    pattern.destroy();
    ASSERT_TRUE(settled(main()));
    const QRect frame = findWindow(desktop, platform::WindowId(main().winId()))->frame;
    const core::Bitmap shot = x.grab(frame.intersected(screen));
    EXPECT_TRUE(findPicture(shot, first)) << "the first picture is not shown pixel for pixel";
    EXPECT_TRUE(findPicture(shot, second)) << "the second picture is not shown pixel for pixel";
    EXPECT_TRUE(main().imageWindows().front()->hint().contains(QStringLiteral("Width: 101, Height: 51")));
}

TEST_F(Scaled, GrabWindowClientAreaAndCustomRegionGiveExactPixels)
{
    PatternWindow pattern(x, known, QPoint(40, 500), "Glintor x11 known pixels");
    const QRect client = showPattern(pattern);
    const QPoint inside = client.topLeft() + QPoint(101, 57);

    for (QAction* command : {main().Client, main().GrabWindow}) {
        ASSERT_TRUE(pointWith(command, [&](TCapturefrm& o) {
            ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(inside.x() + 1).arg(inside.y())));
            ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(inside.x()).arg(inside.y())));
            EXPECT_TRUE(until([&] { return o.SelRect.contains(client); }));
            ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
        }));
        ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        if (command == main().Client) {
            EXPECT_TRUE(samePixels(picture(), known)) << differingPixels(picture(), known) << " pixels differ";
        } else {
            const auto frame = x.frameWindowRect(pattern.id());
            ASSERT_TRUE(frame);
            EXPECT_TRUE(samePixels(picture(), cut(atDelay, *frame)));
            EXPECT_TRUE(findPicture(picture(), known)) << "the client area is not in the frame's picture";
        }
        ASSERT_TRUE(backInFront());
    }

    // A region of odd size at an odd place.
    TCustfrm& dialog = *program().Custfrm;
    dialog.otherItem->click();
    dialog.widthb->setValue(33);
    dialog.heightb->setValue(17);
    const QPoint corner = client.topLeft() + QPoint(51, 77);
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(corner.x()).arg(corner.y())));
    ASSERT_TRUE(pointWith(main().CustomRegion1, [&](TCapturefrm& o) {
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(corner.x() + 1).arg(corner.y())));
        ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2").arg(corner.x()).arg(corner.y())));
        EXPECT_TRUE(until([&] { return o.SelRect == QRect(corner, QSize(33, 17)); }));
        ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    }));
    ASSERT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
    EXPECT_TRUE(samePixels(picture(), cut(known, QRect(51, 77, 33, 17))))
        << differingPixels(picture(), cut(known, QRect(51, 77, 33, 17))) << " pixels differ, picture "
        << picture().width() << "x" << picture().height() << " at " << corner.x() << "," << corner.y();
    // The limits are the screen's pixels less one.
    EXPECT_EQ(dialog.widthb->maximum(), screen.width() - 1);
    EXPECT_EQ(dialog.heightb->maximum(), screen.height() - 1);
}

// The builder's preview and a recording's playback: the frame on the
// screen is the canvas, one screen pixel for each of its pixels.
TEST_F(Scaled, AnimationPreviewsShowTheFramePixelForPixel)
{
    // At most 256 colours a frame, as a GIF holds.
    core::gif::TAnimationInfo recording;
    for (unsigned seed : {2u, 3u}) {
        core::Bitmap frame = core::ReduceColorDepth(core::ReduceTarget::Colors256, noise(120, 70, seed));
        core::gif::TFrameInfo info;
        info.Bitmap = std::make_shared<core::Bitmap>(frame.copy());
        info.Width = frame.width();
        info.Height = frame.height();
        info.Delay = 100;
        recording.add(std::move(info));
        NewImageWindow(std::move(frame));
    }
    QTemporaryDir dir;
    const QString recorded = dir.filePath(QStringLiteral("recorded.gif"));
    ASSERT_TRUE(core::gif::SaveGIFToFile(recorded.toStdString(), recording));

    // Once the preview shows, its canvas must be on the screen as it is.
    auto checkWhenShown = [&](TAnimfrm& preview, bool& checked) {
        whenShown(&preview, [&] {
            // Held on one frame, so that the screen keeps still.
            preview.aGif->SetAnimate(false);
            ASSERT_TRUE(settled(preview)) << unsettled;
            const core::Bitmap canvas = preview.aGif->image().composite().copy();
            ASSERT_EQ(QSize(canvas.width(), canvas.height()), QSize(120, 70))
                << preview.aGif->FrameCount() << " frames; " << prompts.texts().join(' ').toStdString();
            const auto info = findWindow(desktop, platform::WindowId(preview.winId()));
            ASSERT_TRUE(info);
            EXPECT_TRUE(findPicture(x.grab(info->client.intersected(screen)), canvas))
                << "the frame is not shown pixel for pixel";
            checked = true;
        });
    };

    TAnimationfrm& builder = *program().Animationfrm;
    builder.show();
    bool previewed = false;
    checkWhenShown(*program().Animfrm, previewed);
    builder.ViewAnimb->click();
    builder.close();
    EXPECT_TRUE(previewed) << "the builder's preview";

    TAnimfrm playback(nullptr, &main());
    bool played = false;
    checkWhenShown(playback, played);
    prompts.answers = {true}; // discarding the recording
    playback.previewRecording(recorded);
    EXPECT_TRUE(played) << "the recording's playback";
}

} // namespace
