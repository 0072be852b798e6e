// The clipboard between the real main window and another program (xclip):
// Copy hands over the same pixels, Paste to New takes another program's
// PNG, a big one in parts, text alone gives the error, and an owner that
// never answers is given up on while the program goes on.

#include "Support.h"

#include "app/Program.h"
#include "document/ChldSnap.h"
#include "platform/x11/X11Desktop.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

using namespace x11test;

namespace {

const QString kXclip = QStringLiteral("xclip");

// A program run to its end while this process goes on serving its windows
// and the clipboard it owns; its standard output, or nullopt on failure.
std::optional<QByteArray> runServing(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(kXclip, args);
    if (!p.waitForStarted())
        return std::nullopt;
    p.write(input);
    p.closeWriteChannel();
    const bool done = waitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
    if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

QStringList clipboardTargets()
{
    const auto out = runServing({"-selection", "clipboard", "-o", "-t", "TARGETS"});
    return out ? QString::fromUtf8(*out).split('\n', Qt::SkipEmptyParts) : QStringList();
}

core::Color colorOf(QRgb c) { return core::rgb(quint8(qRed(c)), quint8(qGreen(c)), quint8(qBlue(c))); }

// A picture whose pixels all differ from their neighbours.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((7 * x) & 255, (11 * y) & 255, (5 * (x + y)) & 255));
    return image;
}

class ClipboardX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setDesktop(&desktop);
        setPrompts(&prompts);
        windows = std::make_unique<ProgramWindows>();
        main().quitApplication = [] {};
        RawX x;
        x.activate(xcb_window_t(main().winId()));
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main(); }, 20000))
            << "the main window never became active";
    }

    void TearDown() override
    {
        windows.reset();
        if (offering) {
            offering->kill();
            offering->waitForFinished();
        }
        setPrompts(nullptr);
        platform::setDesktop(nullptr);
    }

    TScreenfrm& main() const { return windows->main(); }

    // Another program offers the bytes as the given type until it loses the
    // clipboard (or the test ends).
    void offer(const QString& type, const QByteArray& bytes)
    {
        offering = std::make_unique<QProcess>();
        offering->start(kXclip, {"-selection", "clipboard", "-quiet", "-t", type, "-i"});
        ASSERT_TRUE(offering->waitForStarted());
        offering->write(bytes);
        offering->closeWriteChannel();
        ASSERT_TRUE(waitFor([&] { return clipboardTargets().contains(type); }, 20000)) << "xclip never offered " << type.toStdString();
    }

    static void keys(const char* combination)
    {
        ASSERT_TRUE(run("xdotool", {"key", "--clearmodifiers", combination}));
    }

    platform::X11Desktop desktop;
    ScriptedPrompts prompts;
    std::unique_ptr<ProgramWindows> windows;
    std::unique_ptr<QProcess> offering;
};

} // namespace

TEST_F(ClipboardX11, AnotherProgramReadsTheCopiedPixels)
{
    const QImage picture = pattern(61, 37);
    core::Bitmap bitmap(61, 37, core::PixelFormat::Bpp24);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 61; ++x)
            bitmap.setPixel(x, y, colorOf(picture.pixel(x, y)));
    NewImageWindow(std::move(bitmap));
    keys("ctrl+c");
    ASSERT_TRUE(waitFor([] { return QApplication::clipboard()->ownsClipboard(); }, 20000));

    const QStringList targets = clipboardTargets();
    for (const char* type : {"image/png", "image/bmp"}) {
        ASSERT_TRUE(targets.contains(type)) << targets.join(' ').toStdString();
        const auto bytes = runServing({"-selection", "clipboard", "-o", "-t", type});
        ASSERT_TRUE(bytes) << type;
        const QImage read = QImage::fromData(*bytes);
        ASSERT_EQ(read.size(), picture.size()) << type;
        int wrong = 0;
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 61; ++x)
                wrong += (read.pixel(x, y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << type;
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(ClipboardX11, PasteToNewOpensAnotherProgramsPng)
{
    const QImage picture = pattern(45, 29);
    QTemporaryDir dir;
    const QString file = dir.filePath("offered.png");
    ASSERT_TRUE(picture.save(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    offer("image/png", f.readAll());

    keys("ctrl+v");
    ASSERT_TRUE(waitFor([&] { return main().imageWindowCount() == 1; }, 20000)) << "no window opened";
    TImagefrm* w = main().imageWindows().front();
    EXPECT_EQ(w->windowTitle(), "Untitled");
    EXPECT_EQ(w->ColorCount, 16777216);
    const core::Bitmap& b = w->bitmap();
    ASSERT_EQ(b.format(), core::PixelFormat::Bpp32);
    ASSERT_EQ(QSize(b.width(), b.height()), picture.size());
    int wrong = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            wrong += b.pixel(x, y) != colorOf(picture.pixel(x, y));
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(ClipboardX11, TextAloneGivesTheErrorAndNoWindow)
{
    offer("UTF8_STRING", "only words");

    // The tool button is still enabled from start-up.
    QWidget* button = main().TB->widgetForAction(main().pasteb);
    ASSERT_TRUE(button && button->isEnabled());
    // Clicked once the pointer is seen over it: the window may still be
    // settling where the window manager put it, and a move Qt has not taken
    // in is made again (from beside the centre, so that it is a move).
    ASSERT_TRUE(waitFor(
        [&] {
            const QPoint centre = button->mapToGlobal(button->rect().center());
            for (const QPoint at : {centre + QPoint(1, 1), centre})
                run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
            return waitFor([&] { return button->underMouse(); }, 500);
        },
        20000))
        << "the pointer never came over the button: it is at " << RawX().pointer().x() << "," << RawX().pointer().y()
        << ", the button's centre at " << button->mapToGlobal(button->rect().center()).x() << ","
        << button->mapToGlobal(button->rect().center()).y();
    ASSERT_TRUE(run("xdotool", {"click", "1"}));
    ASSERT_TRUE(waitFor([&] { return !prompts.shown.empty(); }, 20000)) << "no error shown";
    EXPECT_EQ(prompts.shown[0].text, "Clipboard does not contain recognizable graphic data.");
    EXPECT_EQ(prompts.shown[0].caption, "Glintor32");

    // Ctrl+V looks at the clipboard first and does nothing: by the time the
    // look has disabled Paste, the key has been dealt with.
    keys("ctrl+v");
    EXPECT_TRUE(waitFor([&] { return !main().Paste1->isEnabled(); }, 20000));
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(main().imageWindowCount(), 0);
}

TEST_F(ClipboardX11, PasteToNewTakesABigPictureInParts)
{
    // Over 4 MB: xclip hands it over as an INCR transfer.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    std::uint32_t state = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    ASSERT_GT(png.size(), 5 << 20);
    offer("image/png", png);

    keys("ctrl+v");
    ASSERT_TRUE(waitFor([&] { return main().imageWindowCount() == 1 || !prompts.shown.empty(); }, 60000))
        << "the paste never ended";
    ASSERT_EQ(main().imageWindowCount(), 1) << prompts.texts().join(' ').toStdString();
    const core::Bitmap& b = main().imageWindows().front()->bitmap();
    ASSERT_EQ(QSize(b.width(), b.height()), picture.size());
    int wrong = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            wrong += b.pixel(x, y) != colorOf(picture.pixel(x, y));
    EXPECT_EQ(wrong, 0);
}

TEST_F(ClipboardX11, AnOwnerThatNeverAnswersIsGivenUpOnWhileTheProgramGoesOn)
{
    RawX hung;
    ASSERT_TRUE(hung.takeSelectionAndNeverAnswer("CLIPBOARD"));
    int ticks = 0, paints = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    struct PaintCounter : QObject {
        int* paints;
        explicit PaintCounter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            *paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    main().installEventFilter(&counter);

    // Ctrl+V, then the Edit menu, while the owner keeps silent: the menu
    // opens, the window repaints and the timers run before the paste ends.
    keys("ctrl+v");
    keys("alt+e");
    ticks = paints = 0;
    main().update();
    ASSERT_TRUE(waitFor([&] { return main().Edit1->isVisible() || !prompts.shown.empty(); }, 20000));
    EXPECT_TRUE(main().Edit1->isVisible());
    EXPECT_TRUE(waitFor([&] { return ticks >= 3 && paints > 0; }, 20000));
    EXPECT_TRUE(prompts.shown.empty()) << "the program waited for the owner";
    keys("Escape");

    ASSERT_TRUE(waitFor([&] { return !prompts.shown.empty(); }, 20000)) << "never given up on";
    pump(200);
    main().removeEventFilter(&counter);
    EXPECT_EQ(prompts.texts(), QStringList{"Clipboard does not contain recognizable graphic data."});
    EXPECT_EQ(prompts.shown[0].caption, "Glintor32");
    EXPECT_EQ(main().imageWindowCount(), 0);
}
