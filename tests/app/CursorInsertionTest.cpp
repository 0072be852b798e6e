/*
 * Tests placing a cursor file into an image: choosing "Insert Cursor in image" asks for a cursor
 * file and starts a placing mode on the active image window, and the next full click on that
 * window's picture stamps the cursor there with its hot spot on the clicked pixel. While placing,
 * the fake desktop records the pointer confined to the window's client rect, the title shows the
 * pointer position and the tooltip is cleared. Later tests cover sessions that hide the pointer,
 * clicks elsewhere, bad files, closing or deleting the window, Escape, Exit, and a confinement
 * that is refused for a while or for good. The fixture builds a small two-pixel cursor file in a
 * temporary directory, and stampedPixels counts what a stamp left behind.
 */
#include "../core/ByteFixtures.h"

#include "document/ChldSnap.h"
#include "document/CursorInsertion.h"
#include "document/ImageControl.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Images start all grey, so any pixel that is not kGrey was stamped; red marks the hot spot and
// blue marks the cursor's top-left corner.
const core::Color kGrey = core::rgb(90, 90, 90), kRed = core::rgb(255, 0, 0), kBlue = core::rgb(0, 0, 255);
// With this hot spot, a click at (30,20) puts red at (30,20) and blue at (20,15).
constexpr int kHotX = 10, kHotY = 5;

class CursorInsertion : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The cursor file is written into dir, so a failed temporary directory would break every
        // test.
        ASSERT_TRUE(dir.isValid());
        // A 32 x 32 cursor, transparent but for a red pixel at its hot spot
        // and a blue one at its top-left corner.
        core::Bitmap color(32, 32, core::PixelFormat::Bpp24), mask(32, 32, core::PixelFormat::Bpp1);
        // In the 1-bit mask white marks transparent pixels, and index 0 makes a pixel opaque; only
        // the two pixels cleared here show when stamped.
        mask.fill(core::kWhite);
        color.setPixel(kHotX, kHotY, kRed);
        mask.setIndex(kHotX, kHotY, 0);
        color.setPixel(0, 0, kBlue);
        mask.setIndex(0, 0, 0);
        // The hot spot goes into the file's entry as well as into the picture, so the tests check
        // that the file's hot spot is the one used.
        cursorFile = write("pointer.cur", fixtures::iconFile(2, {{fixtures::iconImage(color, mask), 32, 32, kHotX, kHotY}}));
    }

    QString write(const char* name, const fixtures::Bytes& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // The default 100 x 80 is large enough for every click point used, including (60,60).
    TImagefrm* greyImage(int width = 100, int height = 80)
    {
        core::Bitmap b(width, height, core::PixelFormat::Bpp24);
        b.fill(kGrey);
        return NewImageWindow(std::move(b));
    }

    // Insert Cursor in image with the cursor file chosen.
    void insert(const std::optional<QString>& file)
    {
        // The queued answer is taken by the next file dialog; std::nullopt stands for a cancelled
        // dialog.
        prompts.fileNames.push_back(file);
        // Options2Click runs before the item is triggered, in the order a user opening that menu
        // and then choosing the item would cause.
        main().Options2Click();
        main().Insertcursorinimage1->trigger();
    }

    static void mouse(QWidget* w, QEvent::Type type, QPoint at)
    {
        // Qt reports the button that changed for a press or release and NoButton for a move.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // Held buttons are those down after the event, so a release reports none held.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    static void click(QWidget* w, QPoint at)
    {
        mouse(w, QEvent::MouseButtonPress, at);
        mouse(w, QEvent::MouseButtonRelease, at);
    }

    QTemporaryDir dir;
    QString cursorFile;
};

// Pixels other than the grey background.
int stampedPixels(const TImagefrm* w)
{
    int n = 0;
    for (int y = 0; y < w->bitmap().height(); ++y)
        for (int x = 0; x < w->bitmap().width(); ++x)
            n += w->bitmap().pixel(x, y) != kGrey;
    return n;
}

} // namespace

TEST_F(CursorInsertion, TheHotSpotLandsOnTheClickedPixelAndTheClickEndsPlacing)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* w = greyImage();
    const QString hint = w->hint();
    insert(cursorFile);
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].filter, "Cursors (*.cur *.ani)");
    // Placing starts at once, before any click.
    EXPECT_TRUE(m.PlacingCursor);
    ASSERT_TRUE(desktop.confinement);
    // The confinement is the window's client area on screen, and it must not be empty.
    EXPECT_EQ(*desktop.confinement, w->clientRectOnScreen());
    EXPECT_FALSE(desktop.confinement->isEmpty());
    EXPECT_EQ(w->Image->toolTip(), "");

    mouse(w->Image, QEvent::MouseMove, {12, 40});
    // The title shows the pointer's picture coordinates while placing.
    EXPECT_EQ(w->windowTitle(), "Untitled1: [12,40]");
    mouse(w->Image, QEvent::MouseMove, {30, 20});
    EXPECT_EQ(w->windowTitle(), "Untitled1: [30,20]");

    click(w->Image, {30, 20});
    EXPECT_EQ(w->bitmap().pixel(30, 20), kRed);
    // The top-left corner lands at the click minus the hot spot, (20,15).
    EXPECT_EQ(w->bitmap().pixel(30 - kHotX, 20 - kHotY), kBlue);
    EXPECT_EQ(stampedPixels(w), 2);
    EXPECT_FALSE(m.PlacingCursor);
    EXPECT_FALSE(desktop.confinement);
    // The last entry in the history is empty, so the release was recorded as a call and not just
    // left out.
    EXPECT_FALSE(desktop.confinementHistory.back());
    EXPECT_EQ(w->windowTitle(), "Untitled1");
    EXPECT_EQ(w->Image->toolTip(), hint);

    // Placing is over: moves and clicks are plain again.
    mouse(w->Image, QEvent::MouseMove, {5, 5});
    // This click is at a new point, so a second stamp would raise the count above 2.
    click(w->Image, {60, 60});
    EXPECT_EQ(w->windowTitle(), "Untitled1");
    EXPECT_EQ(stampedPixels(w), 2);
    EXPECT_EQ(prompts.shown.size(), 1u); // the file dialog only
}

TEST_F(CursorInsertion, WhereTheSessionHidesThePointerTheClickPlacesWithoutConfining)
{
    // With the pointer position unknown to the session, no confinement is attempted, yet placing
    // still works.
    desktop.pointerKnown = false;
    start();
    TImagefrm* w = greyImage();
    insert(cursorFile);
    EXPECT_TRUE(main().PlacingCursor);
    click(w->Image, {30, 20});
    EXPECT_EQ(w->bitmap().pixel(30, 20), kRed);
    EXPECT_FALSE(main().PlacingCursor);
    EXPECT_TRUE(desktop.confinementHistory.empty());
    EXPECT_EQ(prompts.shown.size(), 1u); // the file dialog only
}

TEST_F(CursorInsertion, OnlyAClickOnThePictureOfThatWindowPlaces)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* other = greyImage();
    TImagefrm* w = greyImage(60, 40);
    insert(cursorFile);
    ASSERT_TRUE(m.PlacingCursor);

    // A press dragged off the picture is released outside it.
    mouse(w->Image, QEvent::MouseButtonPress, {20, 20});
    // The release at x = 70 lies outside the 60-pixel-wide picture.
    mouse(w->Image, QEvent::MouseButtonRelease, {70, 20});
    // A release without a press on the picture (the click that closed the
    // file dialog) is no click.
    mouse(w->Image, QEvent::MouseButtonRelease, {20, 20});
    // Another window's picture, its pointer read-out included.
    mouse(other->Image, QEvent::MouseMove, {3, 4});
    click(other->Image, {20, 20});
    EXPECT_TRUE(m.PlacingCursor);
    EXPECT_TRUE(desktop.confinement);
    EXPECT_EQ(stampedPixels(w) + stampedPixels(other), 0);
    EXPECT_EQ(other->windowTitle(), "Untitled1");

    // Clicking the hot spot itself puts the cursor's top-left corner at (0,0).
    click(w->Image, {kHotX, kHotY});
    EXPECT_FALSE(m.PlacingCursor);
    EXPECT_EQ(w->bitmap().pixel(kHotX, kHotY), kRed);
    EXPECT_EQ(w->bitmap().pixel(0, 0), kBlue);
}

TEST_F(CursorInsertion, AFileThatIsNoCursorIsReportedAndNothingStarts)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* w = greyImage();
    // The .cur name with text content checks that the content is read and the extension is not
    // trusted.
    const QString notACursor = write("note.cur", {'h', 'e', 'l', 'l', 'o'});
    struct Case {
        std::optional<QString> file;
        QString error; // empty: nothing shown
    };
    const Case cases[] = {
        {dir.filePath("missing.cur"), "File not found!"},
        {notACursor, "Invalid cursor format."},
        {std::nullopt, ""}, // cancelled
    };
    for (const Case& c : cases) {
        // Prompts are cleared each round, so shown[0] is always the file dialog and shown[1] the
        // error.
        prompts.clear();
        insert(c.file);
        EXPECT_FALSE(m.PlacingCursor);
        EXPECT_TRUE(desktop.confinementHistory.empty());
        EXPECT_EQ(w->windowTitle(), "Untitled1");
        EXPECT_EQ(w->Image->toolTip(), w->hint());
        // One prompt, the file dialog, when nothing is reported, and two when an error follows it.
        ASSERT_EQ(prompts.shown.size(), c.error.isEmpty() ? 1u : 2u);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(prompts.shown[1].text, c.error);
            EXPECT_EQ(prompts.shown[1].caption, "Glintor32");
            EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Error);
        }
    }
}

TEST_F(CursorInsertion, ClosingTheWindowWhilePlacingFreesThePointer)
{
    start();
    TScreenfrm& m = main();
    // The window is first closed normally, then deleted outright; both must end placing and
    // release the pointer.
    for (const bool destroy : {false, true}) {
        TImagefrm* w = greyImage();
        insert(cursorFile);
        ASSERT_TRUE(m.PlacingCursor);
        if (destroy)
            delete w; // gone without a close
        else
            w->close();
        EXPECT_FALSE(m.PlacingCursor) << destroy;
        EXPECT_FALSE(desktop.confinement) << destroy;
        // settle() runs between rounds so the closed window is gone before the next one is made.
        settle();
    }
    // And placing starts again afterwards.
    TImagefrm* w = greyImage();
    // A third window shows that placing still works after both ways of ending it.
    insert(cursorFile);
    click(w->Image, {50, 50});
    EXPECT_EQ(w->bitmap().pixel(50, 50), kRed);
    EXPECT_FALSE(desktop.confinement);
}

TEST_F(CursorInsertion, EscapeGivesUpWithoutAStamp)
{
    start();
    TImagefrm* w = greyImage();
    insert(cursorFile);
    // The move first sets a coordinate title, which Escape must restore.
    mouse(w->Image, QEvent::MouseMove, {7, 8});
    QTest::keyClick(w->Image, Qt::Key_Escape);
    EXPECT_FALSE(main().PlacingCursor);
    EXPECT_FALSE(desktop.confinement);
    EXPECT_EQ(w->windowTitle(), "Untitled1");
    // After Escape, clicks are plain and stamp nothing.
    click(w->Image, {50, 50});
    EXPECT_EQ(stampedPixels(w), 0);
}

TEST_F(CursorInsertion, ExitWhilePlacingFreesThePointer)
{
    start();
    greyImage();
    insert(cursorFile);
    ASSERT_TRUE(desktop.confinement);
    main().Exit1->trigger();
    EXPECT_EQ(quits, 1);
    // The confinement is checked only after stop(), the point by which Exit must have released it.
    stop();
    EXPECT_FALSE(desktop.confinement);
    EXPECT_FALSE(desktop.confinementHistory.back());
}

TEST_F(CursorInsertion, ARefusedConfinementIsRetriedThenReported)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* w = greyImage();

    // Held for a moment (a menu closing): the next attempts succeed.
    desktop.confineFailures = 3;
    insert(cursorFile);
    EXPECT_TRUE(m.PlacingCursor);
    EXPECT_TRUE(desktop.confinement);
    click(w->Image, {40, 40});
    EXPECT_FALSE(m.PlacingCursor);

    // Held for good: a clear message, no placing, the caption untouched.
    desktop.confinementHistory.clear();
    desktop.confineFailures = 1000;
    prompts.clear();
    insert(cursorFile);
    EXPECT_FALSE(m.PlacingCursor);
    EXPECT_FALSE(desktop.confinement);
    // Every attempt is recorded, so a lasting refusal yields exactly kAttempts entries before the
    // message.
    EXPECT_EQ(int(desktop.confinementHistory.size()), ConfinedPointer::kAttempts);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, "Another program is holding the mouse pointer, so the cursor cannot be placed. "
                                     "Close any open menu and try again.");
    // After the failure, moves and clicks do nothing: the title keeps its name and no pixel
    // changes.
    mouse(w->Image, QEvent::MouseMove, {1, 2});
    click(w->Image, {60, 60});
    EXPECT_EQ(w->windowTitle(), "Untitled1");
    EXPECT_EQ(w->bitmap().pixel(60, 60), kGrey);
}
