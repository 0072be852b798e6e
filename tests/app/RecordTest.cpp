// Record Area to GIF on the fake desktop: the area chosen on the overlay,
// the control beside it (rate, Start, Stop, the command's key from
// anywhere, Esc and its close box), the frames as the screen showed them
// with the pointer in, and the preview that saves the recording, or names
// its error and keeps it for another try.

#include "animation/AnimSnap.h"
#include "capture/AreaRecording.h"
#include "capture/Capture.h"
#include "capture/RecordSnap.h"
#include "gif/GIFImage.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "support/FullDisk.h"
#include "support/GiflibFrames.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <functional>

using capture::TCapturefrm;
using capture::TRecordfrm;

namespace {

constexpr int kKey = TScreenfrm::kRecordKey;

// What to do with each modal window the command shows, once it is up. The
// control's steps run at every poll until they return true (done with it);
// a window the steps leave open is cancelled.
struct Steps {
    std::function<void(TCapturefrm&)> overlay;
    std::function<bool(TRecordfrm&)> control;
    std::function<void(TAnimfrm&)> preview;
    int overlays = 0, controls = 0, previews = 0;
};

void drag(QWidget& w, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

void runWith(Steps& steps, const std::function<void()>& command)
{
    QTimer poll;
    poll.setInterval(2);
    TRecordfrm* lastControl = nullptr;
    bool controlDone = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A control that stepped aside is no longer shown, nor active.
        QWidget* modal = QApplication::activeModalWidget();
        if (lastControl && !controlDone && steps.control &&
            (!modal || modal == lastControl || !modal->isVisible())) {
            controlDone = steps.control(*lastControl);
            return;
        }
        if (!modal || !modal->isVisible())
            return;
        if (auto* o = qobject_cast<TCapturefrm*>(modal)) {
            ++steps.overlays;
            if (steps.overlay)
                steps.overlay(*o);
        } else if (auto* c = qobject_cast<TRecordfrm*>(modal)) {
            if (c != lastControl) {
                ++steps.controls;
                lastControl = c;
                controlDone = false;
            }
            if (steps.control && !controlDone) {
                controlDone = steps.control(*c);
                return;
            }
        } else if (auto* p = qobject_cast<TAnimfrm*>(modal)) {
            ++steps.previews;
            lastControl = nullptr;
            if (steps.preview)
                steps.preview(*p);
        } else {
            return;
        }
        // Closed without the question a recording not saved asks.
        if (modal->isVisible() && !qobject_cast<TRecordfrm*>(modal))
            static_cast<QDialog*>(modal)->done(QDialog::Rejected);
    });
    poll.start();
    command();
}

class Record : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        desktop.screen = core::Bitmap(800, 600, core::PixelFormat::Bpp32);
        paintScreen(0);
        // Each read of the screen (the recording's own thread) sees it one
        // step further on.
        desktop.onRead = [this](const QRect&) { paintScreen(++reads); };
        start();
    }
    void TearDown() override
    {
        desktop.onRead = nullptr;
        AppFixture::TearDown();
        qputenv("TMPDIR", previousTemp);
    }

    // A backdrop of a few colours with a block that moves with each step.
    void paintScreen(int step)
    {
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const bool block = x >= 120 + step * 7 && x < 140 + step * 7 && y >= 150 && y < 170;
                desktop.screen.setPixel(x, y, block ? core::rgb(255, 0, 0) : ((x / 10 + y / 10) % 2 ? 0x303030 : 0xE0E0E0));
            }
    }

    // Waits (the event loop running) until the control has taken n frames.
    static bool framesTaken(TRecordfrm& c, int n) { return c.Frames->text().toInt() >= n; }

    bool tempIsEmpty() const { return QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir temp;
    QByteArray previousTemp;
    std::atomic<int> reads{0};
    QTemporaryDir out;
};

} // namespace

TEST_F(Record, RecordsTheAreaWithThePointerAndSavesIt)
{
    // A pointer 3x3, white with a black centre, its hot spot in the middle,
    // at (150, 200) on the screen: at (50, 100) in the area.
    core::CursorImage cursor;
    cursor.color = core::Bitmap(3, 3, core::PixelFormat::Bpp32);
    cursor.mask = core::Bitmap(3, 3, core::PixelFormat::Bpp1);
    cursor.color.fill(core::kWhite);
    cursor.color.setPixel(1, 1, core::kBlack);
    cursor.hotX = cursor.hotY = 1;
    desktop.cursor = std::move(cursor);
    desktop.pointer = QPoint(150, 200);
    main().Include->setChecked(true);

    const QString saved = out.filePath("recording.gif");
    QString title;
    QRect controlFrame;
    bool stepped = false;
    Steps steps;
    steps.overlay = [&](TCapturefrm& o) { drag(o, {100, 100}, {300, 250}); };
    steps.control = [&](TRecordfrm& c) {
        if (c.Rate->isEnabled()) {
            EXPECT_EQ(c.Rate->minimum(), 5);
            EXPECT_EQ(c.Rate->maximum(), 30);
            EXPECT_EQ(c.Rate->value(), 10);
            EXPECT_EQ(c.StartStop->text(), "Start");
            EXPECT_TRUE(c.windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_TRUE(c.besideArea());
            controlFrame = c.frameGeometry();
            c.Rate->setValue(20);
            c.StartStop->click();
            EXPECT_FALSE(c.Rate->isEnabled());
            EXPECT_EQ(c.StartStop->text(), "Stop");
            return false;
        }
        // Until a few frames are in, then Stop.
        if (!framesTaken(c, 6))
            return false;
        stepped = true;
        c.StartStop->click();
        return true;
    };
    steps.preview = [&](TAnimfrm& p) {
        title = p.windowTitle();
        EXPECT_TRUE(p.SaveRecb->isVisible());
        EXPECT_FALSE(p.aGif->Empty());
        EXPECT_TRUE(p.aGif->Animate());
        prompts.fileNames = {saved};
        p.SaveRecb->click();
        EXPECT_TRUE(p.recordingSaved());
        EXPECT_TRUE(p.isVisible()) << "saving keeps the preview open";
    };
    runWith(steps, [&] { main().RecordGIF->trigger(); });
    ASSERT_TRUE(stepped);
    EXPECT_EQ(steps.overlays, 1);
    EXPECT_EQ(steps.controls, 1);
    ASSERT_EQ(steps.previews, 1);
    EXPECT_FALSE(controlFrame.intersects(QRect(100, 100, 200, 150))) << "the control covers the area";
    EXPECT_EQ(main().recordRate_, 20) << "the rate is kept for the next recording";
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(main().CaptureBmp.empty());
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].defaultSuffix, "gif");
    EXPECT_TRUE(prompts.fileRequests[0].confirmOverwrite);
    EXPECT_TRUE(tempIsEmpty()) << "the recording's own file is gone once the preview closes";

    // Every frame read the area, the last one as it was at Stop, the
    // pointer in each.
    for (const QRect& r : desktop.grabs) {
        if (r.size() != QSize(800, 600)) {
            EXPECT_EQ(r, QRect(100, 100, 200, 150));
        }
    }
    const GiflibFrames d = giflibCompose(saved);
    ASSERT_EQ(d.width, 200);
    ASSERT_EQ(d.height, 150);
    ASSERT_GE(d.frames.size(), 6u);
    EXPECT_EQ(title, QStringLiteral("[%1 Frames] [100 Speed]").arg(d.frames.size()));
    paintScreen(reads);
    std::vector<core::Color> atStop;
    for (int y = 100; y < 250; ++y)
        for (int x = 100; x < 300; ++x)
            atStop.push_back(x >= 149 && x <= 151 && y >= 199 && y <= 201 ? (x == 150 && y == 200 ? core::kBlack
                                                                                                      : core::kWhite)
                                                                          : desktop.screen.pixel(x, y));
    EXPECT_EQ(d.frames.back(), atStop);
    for (const auto& f : d.frames)
        EXPECT_EQ(f[std::size_t(100 * 200 + 50)], core::kBlack);
    for (int delay : d.delays)
        EXPECT_GE(delay, 2);
}

TEST_F(Record, EscOrClosingTheControlKeepsNothing)
{
    const struct {
        const char* what;
        bool start;
        bool close; // the close box, else Esc
    } cases[] = {{"Esc before the start", false, false},
                 {"Esc while recording", true, false},
                 {"the close box while recording", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Steps steps;
        steps.overlay = [&](TCapturefrm& o) { drag(o, {10, 10}, {200, 100}); };
        steps.control = [&](TRecordfrm& control) {
            if (c.start && control.Rate->isEnabled()) {
                control.StartStop->click();
                return false;
            }
            if (c.start && !framesTaken(control, 2))
                return false;
            if (c.close) {
                control.close();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&control, &esc);
            }
            EXPECT_FALSE(control.isVisible());
            return true;
        };
        runWith(steps, [&] { main().RecordGIF->trigger(); });
        EXPECT_EQ(steps.controls, 1);
        EXPECT_EQ(steps.previews, 0);
        EXPECT_TRUE(prompts.shown.empty()) << prompts.texts().join(' ').toStdString();
        EXPECT_TRUE(main().isVisible());
        EXPECT_TRUE(tempIsEmpty());
        EXPECT_TRUE(desktop.watchedKeys().empty()) << "the key is let go";
    }
}

TEST_F(Record, AFailingSaveNamesItsErrorAndKeepsTheRecording)
{
    const QString good = out.filePath("kept.gif");
    Steps steps;
    steps.overlay = [&](TCapturefrm& o) { drag(o, {10, 10}, {90, 60}); };
    steps.control = [&](TRecordfrm& c) {
        if (c.Rate->isEnabled()) {
            c.StartStop->click();
            return false;
        }
        if (!framesTaken(c, 3))
            return false;
        c.StartStop->click();
        return true;
    };
    steps.preview = [&](TAnimfrm& p) {
        // A folder that does not exist, then a good name.
        prompts.fileNames = {out.filePath("missing/kept.gif")};
        p.SaveRecb->click();
        ASSERT_EQ(prompts.shown.size(), 2u); // the save dialog, then the error
        EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Error);
        EXPECT_EQ(prompts.shown[1].text, "No such file or directory.");
        EXPECT_FALSE(p.recordingSaved());
        EXPECT_TRUE(p.isVisible());
        prompts.fileNames = {good};
        p.SaveRecb->click();
        EXPECT_TRUE(p.recordingSaved());
    };
    runWith(steps, [&] { main().RecordGIF->trigger(); });
    ASSERT_EQ(steps.previews, 1);
    EXPECT_GE(giflibCompose(good).frames.size(), 1u);
    EXPECT_FALSE(QFile::exists(out.filePath("missing")));

    // Closing without saving asks; No keeps the preview, Yes lets it go.
    prompts.clear();
    prompts.answers = {false, true};
    int questions = 0;
    steps.preview = [&](TAnimfrm& p) {
        p.reject();
        EXPECT_TRUE(p.isVisible());
        p.reject();
        EXPECT_FALSE(p.isVisible());
        questions = int(prompts.shown.size());
    };
    runWith(steps, [&] { main().RecordGIF->trigger(); });
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(tempIsEmpty());
}

TEST_F(Record, SavingOntoAFullDiskKeepsTheOldFileAndTheRecording)
{
    FullDisk disk;
    if (!disk.ready())
        GTEST_SKIP() << disk.whyNot();
    Steps steps;
    steps.overlay = [&](TCapturefrm& o) { drag(o, {10, 10}, {90, 60}); };
    steps.control = [&](TRecordfrm& c) {
        if (c.Rate->isEnabled()) {
            c.StartStop->click();
            return false;
        }
        if (!framesTaken(c, 3))
            return false;
        c.StartStop->click();
        return true;
    };
    steps.preview = [&](TAnimfrm& p) {
        EXPECT_TRUE(disk.saveFailsForLackOfRoom(prompts, "recording.gif", [&](const QString& target) {
            prompts.fileNames = {target};
            p.SaveRecb->click();
        }));
        EXPECT_FALSE(p.recordingSaved());
        EXPECT_TRUE(p.isVisible());
        // Kept for a save elsewhere.
        prompts.fileNames = {out.filePath("elsewhere.gif")};
        p.SaveRecb->click();
        EXPECT_TRUE(p.recordingSaved());
    };
    runWith(steps, [&] { main().RecordGIF->trigger(); });
    ASSERT_EQ(steps.previews, 1);
    EXPECT_GE(giflibCompose(out.filePath("elsewhere.gif")).frames.size(), 1u);
}

TEST_F(Record, TheKeyStartsAndStopsFromAnywhereAndTheWholeScreenStepsAside)
{
    // The command's key reaches the main window as its fixed shortcut.
    EXPECT_EQ(main().shortcutOf(main().RecordGIF), kKey);
    EXPECT_TRUE(main().RecordGIF->text().endsWith("\tCtrl+Shift+E"));
    EXPECT_NE(main().recordb, nullptr);

    Steps steps;
    bool hidden = false;
    // A click without a drag: the whole screen, with no room beside it.
    steps.overlay = [&](TCapturefrm& o) { drag(o, {300, 300}, {300, 300}); };
    steps.control = [&](TRecordfrm& c) {
        if (c.Rate->isEnabled()) {
            EXPECT_FALSE(c.besideArea());
            EXPECT_EQ(desktop.watchedKeys(), std::vector<int>{kKey});
            EXPECT_TRUE(desktop.pressWatchedKey(kKey)); // starts
            return false;
        }
        if (!framesTaken(c, 3))
            return false;
        hidden = !c.isVisible();
        EXPECT_EQ(desktop.hideWaits.back(), platform::WindowId(c.winId()));
        EXPECT_TRUE(desktop.pressWatchedKey(kKey)); // stops
        return true;
    };
    runWith(steps, [&] { main().RecordGIF->trigger(); });
    EXPECT_TRUE(hidden) << "the control left the screen it would be recorded on";
    EXPECT_EQ(steps.previews, 1);
    EXPECT_TRUE(desktop.watchedKeys().empty());
}

TEST_F(Record, UnavailableWhereTheScreenIsNotLive)
{
    desktop.screenLive = false;
    Steps steps;
    runWith(steps, [&] { main().RecordGIF->trigger(); });
    EXPECT_EQ(steps.overlays + steps.controls + steps.previews, 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.startsWith("An area cannot be recorded in a Wayland session"));
    EXPECT_EQ(desktop.grabs.size(), 0u);
    EXPECT_TRUE(main().isVisible());
}

TEST(RecordPlacement, TheControlGoesBesideTheAreaWhereThereIsRoom)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize frame(200, 100);
    const struct {
        QRect area;
        std::optional<QPoint> at;
    } cases[] = {
        {{100, 100, 300, 200}, QPoint(100, 300)},  // below
        {{100, 650, 300, 140}, QPoint(100, 550)},  // above
        {{0, 0, 700, 800}, QPoint(700, 0)},        // right
        {{300, 0, 700, 800}, QPoint(100, 0)},      // left
        {{900, 100, 100, 300}, QPoint(800, 400)},  // below, kept on the screen
        {{0, 0, 1000, 800}, std::nullopt},         // the whole screen
        {{50, 50, 900, 700}, std::nullopt},        // no side wide enough
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture::placeBeside(c.area, frame, screen), c.at) << c.area.x() << "," << c.area.y();
}
