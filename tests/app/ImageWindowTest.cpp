/*
 * Drives image child windows through the shared application fixture. Each test calls start(),
 * opens windows with newImage(), and checks captions, the status text and its colour counts,
 * keyboard closing, autosize, close confirmation, the main window's panels and command states, and
 * pointer details. Prompts are scripted: a question takes its answer from prompts.answers and is
 * recorded in prompts.shown, so nothing blocks. settle() runs between a close and any window count
 * that depends on it.
 */
#include "app/Program.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "shell/ConfigSnap.h"
#include "shell/ProgramWindows.h"
#include "shell/ShortcutCode.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QApplication>

using ImageWindow = AppFixture;

TEST_F(ImageWindow, CaptionsCountTheOpenWindows)
{
    start();
    TImagefrm* first = newImage();
    TImagefrm* second = newImage();
    EXPECT_EQ(first->windowTitle(), "Untitled1");
    EXPECT_EQ(second->windowTitle(), "Untitled2");
    first->close(); // confirm is off by default: no question
    settle();
    // One window is left, so the new caption is Untitled2 again. The number follows the count of
    // open windows, not a running counter, so it can repeat a number still in use.
    EXPECT_EQ(newImage()->windowTitle(), "Untitled2"); // numbers need not be unique
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(ImageWindow, StatusTextNamesTheFileSizeAndColours)
{
    start();
    struct Case {
        int bits;
        int colors;
    };
    // The colour count is two to the power of the bits, except that 15 and 16 bits both give 65536
    // and 32 bits gives the same 16777216 as 24. For example, 4 bits gives 16.
    for (const Case c : {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{15, 65536}, Case{16, 65536}, Case{24, 16777216},
                         Case{32, 16777216}}) {
        TImagefrm* w = newImage(64, 48, c.bits);
        EXPECT_EQ(w->ColorCount, c.colors) << c.bits;
        EXPECT_EQ(w->hint(), QString("%1 - Width: 64, Height: 48, Colors: %2").arg(w->windowTitle()).arg(c.colors));
    }
    TImagefrm* w = newImage(640, 480, 8);
    w->setWindowTitle("/home/user/shots/a.bmp");
    w->updateHint();
    // Only the part after the last slash reaches the hint, so /home/user/shots/a.bmp shows as
    // a.bmp.
    EXPECT_TRUE(w->hint().startsWith("a.bmp - Width: 640, Height: 480"));
    EXPECT_EQ(w->Image->toolTip(), w->hint());
}

TEST_F(ImageWindow, StatusTextKeepsPercentSignsOfTheFileName)
{
    start();
    TImagefrm* w = newImage(30, 256, 8);
    // Each name carries QString::arg markers such as %1, %L1 or %99, or a lone %. The hint must
    // repeat them unchanged, so the name must not pass through a later arg() call that would
    // replace them.
    for (const char* name : {"shot%1.bmp", "%4%3%2%1", "100%.bmp", "a%%1b", "%L1.gif", "%99.jpg", "%"}) {
        w->setWindowTitle(QStringLiteral("/tmp/") + name);
        w->updateHint();
        EXPECT_EQ(w->hint(), QString::fromUtf8(name) + " - Width: 30, Height: 256, Colors: 256") << name;
    }
}

TEST_F(ImageWindow, OnlyCtrlF4ClosesItFromTheKeyboard)
{
    start();
    QApplication::setActiveWindow(&main());
    TImagefrm* w = newImage();
    // Ctrl+W alone must not close the window; the count stays at 1.
    QTest::keyClick(w->Image, Qt::Key_W, Qt::ControlModifier);
    settle();
    ASSERT_EQ(main().imageWindowCount(), 1);

    // Ctrl+W is free for a capture key (a capture that does not hide the
    // program, which stays active).
    program().Configfrm->hideprog->setChecked(false);
    // hideprog is unchecked so the capture leaves the program active for the key that follows.
    main().setCaptureShortcut(main().GrabScreen, shortcut::kCtrl + 'W');
    QSignalSpy screen(main().GrabScreen, &QAction::triggered);
    QTest::keyClick(w->Image, Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_EQ(screen.count(), 1);
    main().setCaptureShortcut(main().GrabScreen, 0);

    // The capture opens a window of its own, so the count is read here instead of being assumed.
    const int open = main().imageWindowCount();
    QPointer<TImagefrm> active = main().activeImageWindow();
    ASSERT_TRUE(active);
    QTest::keyClick(active->Image, Qt::Key_F4, Qt::ControlModifier);
    settle();
    // The QPointer turns null only when the window object is deleted, so this shows Ctrl+F4
    // destroyed the window rather than hiding it.
    EXPECT_FALSE(active);
    EXPECT_EQ(main().imageWindowCount(), open - 1);
}

TEST_F(ImageWindow, AutosizeFitsTheClientAreaToThePicture)
{
    start();
    TImagefrm* fitted = newImage(123, 77);
    // Autosize starts on, so the client widget takes exactly the picture's 123x77.
    EXPECT_EQ(fitted->widget()->size(), QSize(123, 77));

    main().Autosize1->trigger(); // off: the window keeps the default size and scrolls
    TImagefrm* big = newImage(2000, 1500);
    // With autosize off, the window keeps 260x212 and the full 2000x1500 image sits inside a
    // QScrollArea.
    EXPECT_EQ(big->size(), QSize(260, 212));
    auto* scroll = qobject_cast<QScrollArea*>(big->widget());
    ASSERT_TRUE(scroll);
    EXPECT_EQ(big->Image->size(), QSize(2000, 1500));
}

TEST_F(ImageWindow, AsksBeforeClosingOnlyUnsavedImages)
{
    start();
    struct Case {
        const char* caption;
        bool confirm;
        bool asks;
    };
    // A caption that starts with "Untitled" (case matters) or holds square brackets counts as
    // unsaved. A file path or "untitled" does not, and with confirm off nothing asks.
    for (const Case c : {Case{"Untitled3", true, true}, Case{"Untitled", true, true}, Case{"anim[2]", true, true},
                         Case{"/shots/[old]/a.bmp", true, true}, Case{"/shots/a.bmp", true, false},
                         Case{"untitled", true, false}, Case{"Untitled1", false, false}}) {
        program().Configfrm->confirm->setChecked(c.confirm);
        TImagefrm* w = newImage();
        w->setWindowTitle(c.caption);
        prompts.clear();
        // Answering No makes close() return false. The Yes that follows lets the same window
        // close.
        prompts.answers = {false};
        const bool closed = w->close();
        EXPECT_EQ(prompts.shown.size(), c.asks ? 1u : 0u) << c.caption;
        EXPECT_EQ(closed, !c.asks) << c.caption;
        if (c.asks) {
            EXPECT_EQ(prompts.shown[0].text, "Are you sure you want to close without saving?");
            EXPECT_EQ(prompts.shown[0].caption, "Confirmation");
            prompts.answers = {true};
            EXPECT_TRUE(w->close());
        }
        prompts.answers.clear();
        settle();
    }
}

TEST_F(ImageWindow, TheLastWindowToCloseDisablesCopyAndPrint)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* a = newImage();
    TImagefrm* b = newImage();
    m.setPanelText(0, "hint");
    m.setPanelText(1, "40x30");
    a->close();
    // The panels are cleared by the close itself, before settle() runs.
    EXPECT_EQ(m.panelText(0), "");
    EXPECT_EQ(m.panelText(1), "");
    settle();
    // Window a is still open, so copy and print stay enabled until b closes as well.
    EXPECT_TRUE(m.Copy1->isEnabled() && m.copyb->isEnabled() && m.printb->isEnabled());
    b->close();
    settle();
    EXPECT_FALSE(m.Copy1->isEnabled());
    EXPECT_FALSE(m.copyb->isEnabled());
    EXPECT_FALSE(m.printb->isEnabled());
}

TEST_F(ImageWindow, PointerDetailsFollowTheMouse)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* w = newImage();
    m.setPanelText(1, "stale");
    w->ImageMouseMove({}, 3, 4);
    // An image without GIF details clears the stale panel 1.
    EXPECT_EQ(m.panelText(1), "");

    // GIF frames show their details; each piece brings its own blanks.
    w->HasGIFInfo = true;
    w->GIFInfo.Width = 40;
    w->GIFInfo.Height = 30;
    w->ImageMouseMove({}, 3, 4);
    EXPECT_EQ(m.panelText(1), "40x30");
    w->GIFInfo.Interlaced = w->GIFInfo.Transparent = true;
    w->ImageMouseMove({}, 3, 4);
    // Each piece brings its own separator and blanks, which gives the double space between
    // "Interlaced -" and "Transparent".
    EXPECT_EQ(m.panelText(1), "Interlaced -  Transparent - 40x30");

    m.PlacingCursor = true;
    w->beginPlacing();
    w->ImageMouseMove({}, 12, 40);
    // While placing the cursor, the caption shows the pointer position in brackets after the
    // window name.
    EXPECT_EQ(w->windowTitle(), "Untitled1: [12,40]");
    w->endPlacing();
    m.PlacingCursor = false;

    m.setPanelText(1, "stale");
    // Moving over the main window itself clears panel 1.
    m.FormMouseMove();
    EXPECT_EQ(m.panelText(1), "");
}
