/*
 * Checks the main window through the application fixture: its start-up defaults, its menu
 * captions, hints and shortcuts, and its tool-button hints. It covers menu enabling rules that run
 * when a menu opens or a shortcut fires, held keys and keys that clash with menu-bar letters, and
 * the close-all and exit questions. It also checks window order, error messages and their closing
 * full stop, and the centring of dialogs. Questions take their answers in order from
 * prompts.answers, file dialogs take prompts.fileNames, and every prompt shown is recorded in
 * prompts.shown. quits counts the requests to end the program.
 */
#include "app/Program.h"
#include "app/ScreenFit.h"
#include "capture/CustSnap.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "files/ImgFrmtSnap.h"
#include "shell/AboutSnap.h"
#include "shell/ConfigSnap.h"
#include "shell/ProgramWindows.h"
#include "shell/ShortcutCode.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "support/ChineseTextSet.h"
#include "support/WhenShown.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using MainWindow = AppFixture;

TEST_F(MainWindow, StartsWithItsDefaults)
{
    start();
    TScreenfrm& m = main();
    EXPECT_EQ(m.windowTitle(), "Glintor32 v1.0 BETA");
    // The size is that of the frame, title bar and borders included.
    EXPECT_EQ(m.frameGeometry().size(), QSize(516, 381));
    EXPECT_TRUE(m.isVisible());
    EXPECT_FALSE(m.printb->isEnabled());
    EXPECT_FALSE(m.copyb->isEnabled());
    EXPECT_FALSE(m.Copy1->isEnabled());
    EXPECT_TRUE(m.HighestPossible1->isChecked());
    EXPECT_FALSE(m.Monochrome1->isChecked());
    EXPECT_FALSE(m.Include->isChecked());
    EXPECT_TRUE(m.Autosize1->isChecked());

    // One radio group: checking another item unchecks the others.
    m.N16colors1->trigger();
    EXPECT_TRUE(m.N16colors1->isChecked());
    EXPECT_FALSE(m.HighestPossible1->isChecked());
    // Include and Autosize are independent check items, so each trigger toggles one of them:
    // Include turns on and Autosize, which starts checked, turns off.
    m.Include->trigger();
    m.Autosize1->trigger();
    EXPECT_TRUE(m.Include->isChecked());
    EXPECT_FALSE(m.Autosize1->isChecked());
}

TEST_F(MainWindow, MenusCarryTheirCaptionsHintsAndShortcuts)
{
    start();
    TScreenfrm& m = main();
    struct Row {
        QAction* item;
        const char* caption;
        const char* hint;
        const char* keys;
    };
    const Row rows[] = {
        {m.File1->menuAction(), "&File", "File Options", ""},
        {m.Open1, "&Open...", "Open an image", "Ctrl+O"},
        {m.SaveAs1->menuAction(), "&Save As...", "Save current image", ""},
        {m.Iconico1, "Icon (*.ico)", "", ""},
        {m.JPEGjpg1, "JPEG (*.jpg)", "", ""},
        {m.Options1, "Save Options...", "", ""},
        {m.Print1, "&Print...", "Print image", "Ctrl+P"},
        {m.Exit1, "E&xit", "Exit program", "Ctrl+X"},
        {m.Copy1, "&Copy", "Copy to clipboard", "Ctrl+C"},
        {m.Paste1, "&Paste to New", "Paste clipboard image to new", "Ctrl+V"},
        {m.Clearclipboard1, "Clea&r Clipboard", "", ""},
        {m.GrabScreen, "Grab &Screen", "Capture the entire screen", "Ctrl+Shift+S"},
        {m.GrabRectangle, "Grab &Rectangular Area", "Capture a rectangular area", "Ctrl+Shift+R"},
        {m.GrabWindow, "Grab &Window", "Capture a specific visible window", "Ctrl+Shift+W"},
        {m.GrabActiveWindow1, "&Grab Active Window", "Capture the active window", "Ctrl+Shift+G"},
        {m.GrabActiveWindowClient1, "Grab Ac&tive Window Client", "Capture the client area of active window",
         "Ctrl+Shift+T"},
        {m.CustomRegion1, "&Custom Region...", "Capture a defined pixel rectangle", "Ctrl+Shift+C"},
        {m.Client, "Client &Area", "Capture just the client area of a window", "Ctrl+Shift+A"},
        {m.CreateAnimatedGIF1, "&Create Animated GIF...", "Use images to create an animated GIF", ""},
        {m.N256colors1, "256 colors (8-bit)", "Create 8-bit, 256 color images", ""},
        {m.Autosize1, "&Autosize Windows", "Resize windows to fit the images being created", ""},
        {m.Insertcursorinimage1, "I&nsert Cursor in image...", "", ""},
        {m.Configuration1, "Con&figuration...", "Program configuration", ""},
        {m.Cascae1, "&Cascade", "Cascade all the windows", ""},
        {m.CloseAll, "C&lose All", "Close all the windows", ""},
        {m.About1, "&About...", "About this applicaiton", ""},
    };
    // An item's text holds the caption, a tab, then the shortcut keys. section('\t', 1) takes the
    // part after the tab and is empty when there is none, while caption() gives the caption alone.
    for (const Row& r : rows) {
        EXPECT_EQ(TScreenfrm::caption(r.item), r.caption);
        EXPECT_EQ(r.item->statusTip(), r.hint) << r.caption;
        EXPECT_EQ(r.item->text().section('\t', 1), r.keys) << r.caption;
    }
    // The Window menu holds its six entries only.
    EXPECT_EQ(m.Window1->actions().size(), 6);
    // shortcutOf returns the stored numeric key code, compared here with a fixed value.
    EXPECT_EQ(m.shortcutOf(m.GrabScreen), 24659);
}

TEST_F(MainWindow, ToolButtonsSplitTheirHints)
{
    start();
    TScreenfrm& m = main();
    // A tool button's hint is split in two: the short part becomes the tool tip and the long part
    // becomes the status tip.
    EXPECT_EQ(m.openb->toolTip(), "Open Image");
    EXPECT_EQ(m.openb->statusTip(), "Open an image file");
    EXPECT_EQ(m.activeb->statusTip(), "Capture an image of the active window.");
    EXPECT_EQ(m.Helpb->statusTip(), "About this program");

    // The help button shows no tool tip at all.
    auto tipShown = [&](QAction* button) {
        // Any tip left over from an earlier call is hidden first, so only a tip raised by this
        // ToolTip event at (2, 2) counts. The lambda returns an empty string when no tip appears.
        QToolTip::hideText();
        QWidget* w = m.TB->widgetForAction(button);
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &tip);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipShown(m.Helpb), "");
    EXPECT_EQ(tipShown(m.copyb), "Copy");

    // Status tips land in panel 0; an empty one clears it.
    QStatusTipEvent show(m.copyb->statusTip());
    QApplication::sendEvent(m.TB->widgetForAction(m.copyb), &show);
    // copyb's status tip is "Copy to the clipboard", and it lands in panel 0 unchanged.
    EXPECT_EQ(m.panelText(0), "Copy to the clipboard");
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(m.TB, &none);
    EXPECT_EQ(m.panelText(0), "");
    // Entering a control shows its hint or the nearest one up its parents.
    TImagefrm* w = newImage();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w->Image, &enter);
    // Entering the image control shows the window's hint. Entering the toolbar, which has none up
    // its parents, clears the panel.
    EXPECT_EQ(m.panelText(0), w->hint());
    QApplication::sendEvent(m.TB, &enter);
    EXPECT_EQ(m.panelText(0), "");
    m.DisplayHint("Tip|Status part");
    // DisplayHint keeps only the part after '|'.
    EXPECT_EQ(m.panelText(0), "Status part");
}

TEST_F(MainWindow, MenusEnableByTheNumberOfImageWindows)
{
    start();
    TScreenfrm& m = main();
    // The menu rules are called directly. With no image window, the commands that need one are
    // disabled.
    m.File1Click();
    m.Options2Click();
    EXPECT_FALSE(m.SaveAs1->menuAction()->isEnabled());
    EXPECT_FALSE(m.Print1->isEnabled());
    EXPECT_FALSE(m.DitherImage1->menuAction()->isEnabled());

    newImage();
    m.File1Click();
    m.Options2Click();
    EXPECT_TRUE(m.SaveAs1->menuAction()->isEnabled());
    EXPECT_TRUE(m.Print1->isEnabled());
    EXPECT_TRUE(m.DitherImage1->menuAction()->isEnabled());
    EXPECT_TRUE(m.Insertcursorinimage1->isEnabled());
    // Creating an animated GIF needs at least two image windows: it is disabled with one and
    // enabled once a second window opens.
    EXPECT_FALSE(m.CreateAnimatedGIF1->isEnabled());
    EXPECT_TRUE(m.Copy1->isEnabled() && m.copyb->isEnabled() && m.printb->isEnabled());

    newImage();
    m.Options2Click();
    EXPECT_TRUE(m.CreateAnimatedGIF1->isEnabled());
}

TEST_F(MainWindow, PasteFollowsTheClipboard)
{
    start();
    TScreenfrm& m = main();
    m.Edit1Click();
    // The test expects the clipboard to hold no image at this point, so paste is off on the menu
    // and on the toolbar.
    EXPECT_FALSE(m.Paste1->isEnabled());
    EXPECT_FALSE(m.pasteb->isEnabled());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    m.Edit1Click();
    EXPECT_TRUE(m.Paste1->isEnabled());
    EXPECT_TRUE(m.pasteb->isEnabled());
}

TEST_F(MainWindow, AShortcutRunsTheMenuRulesFirst)
{
    start();
    TScreenfrm& m = main();
    QSignalSpy paste(m.Paste1, &QAction::triggered);
    QSignalSpy open(m.Open1, &QAction::triggered);
    // Paste is enabled by hand. The shortcut must run the Edit menu rule first, which disables it
    // again, so the paste never fires.
    m.Paste1->setEnabled(true); // stale state from an earlier opening
    QApplication::setActiveWindow(&m);
    QTest::keyClick(&m, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(paste.count(), 0); // the Edit menu's rule disabled it first
    EXPECT_FALSE(m.Paste1->isEnabled());
    // A nullopt file name acts as a cancelled dialog, so Open runs and opens nothing.
    prompts.fileNames = {std::nullopt}; // the open dialog, cancelled
    QTest::keyClick(&m, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(open.count(), 1);

    // Capture keys come from the settings and are told apart from the keypad.
    QSignalSpy screen(m.GrabScreen, &QAction::triggered);
    QTest::keyClick(&m, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen.count(), 1);
    m.setCaptureShortcut(m.GrabScreen, shortcut::kCtrl + 0x61); // Ctrl+Num 1
    QTest::keyClick(&m, Qt::Key_1, Qt::ControlModifier);
    // The capture key is keypad 1, so the top-row digit with Ctrl does nothing; only the press
    // carrying KeypadModifier triggers the capture.
    EXPECT_EQ(screen.count(), 1);
    QTest::keyClick(&m, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(screen.count(), 2);
    // The capture key is not part of the caption, which stays unchanged after the key is set.
    EXPECT_EQ(TScreenfrm::caption(m.GrabScreen), "Grab &Screen");
}

TEST_F(MainWindow, AHeldCombinationRunsItsCommandOnce)
{
    start();
    TScreenfrm& m = main();
    // The capture must not hide the program, or the key events that follow would reach a window
    // that is not active.
    program().Configfrm->hideprog->setChecked(false);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    QApplication::setActiveWindow(&m);
    // Three cancelled dialogs are queued, although only one request is expected, so a repeated
    // Open would show up in fileRequests.
    prompts.fileNames = {std::nullopt, std::nullopt, std::nullopt};

    // The key's press, then five of the presses a held key repeats, then
    // its release.
    const struct {
        QAction* command;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {m.GrabScreen, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        {m.Paste1, Qt::Key_V, Qt::ControlModifier},
        {m.Open1, Qt::Key_O, Qt::ControlModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TScreenfrm::caption(c.command).toStdString());
        QSignalSpy runs(c.command, &QAction::triggered);
        for (int i = 0; i <= 5; ++i) {
            // The first press is the real one and presses 1 to 5 are auto-repeats, which must not
            // run the command again.
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(), /*autorep*/ i > 0);
            QApplication::sendEvent(&m, &press);
        }
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
        QApplication::sendEvent(&m, &release);
        EXPECT_EQ(runs.count(), 1);
    }
    // The capture and the paste each open one image window.
    EXPECT_EQ(m.imageWindowCount(), 2) << "one capture, one paste";
    EXPECT_EQ(prompts.fileRequests.size(), 1u) << "one open dialog";
}

TEST_F(MainWindow, CaptureKeysWinOverTheMenuBarLetters)
{
    start();
    TScreenfrm& m = main();
    // The capture runs without hiding the program, which stays active.
    program().Configfrm->hideprog->setChecked(false);
    QApplication::setActiveWindow(&m);
    QSignalSpy fileMenu(m.File1, &QMenu::aboutToShow);
    QSignalSpy screen(m.GrabScreen, &QAction::triggered);
    // Alt+F normally opens the File menu. As a capture key it fires the capture instead: File's
    // aboutToShow is never emitted and no popup opens.
    m.setCaptureShortcut(m.GrabScreen, shortcut::kAlt + 'F');
    QTest::keyClick(&m, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(screen.count(), 1);
    EXPECT_EQ(fileMenu.count(), 0);
    EXPECT_FALSE(QApplication::activePopupWidget());

    // A letter that is no capture key still opens its menu.
    QSignalSpy editMenu(m.Edit1, &QMenu::aboutToShow);
    QTest::keyClick(&m, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(editMenu.count(), 1);
    // The Edit popup is closed so it does not stay open into the next test.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(MainWindow, CloseAllAsksOnceAndNoKeepsEveryWindow)
{
    start();
    TScreenfrm& m = main();
    // With no windows, close-all asks nothing.
    m.CloseAllClick(); // nothing open: no question
    EXPECT_TRUE(prompts.shown.empty());

    program().Configfrm->confirm->setChecked(true);
    newImage();
    newImage();
    // No keeps both windows, and ClosingAll is false again afterwards.
    prompts.answers = {false};
    m.CloseAllClick();
    settle();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, "Confirmation");
    EXPECT_EQ(prompts.shown[0].text, "If you have not saved, all your current images will be lost.  Are you sure "
                                     "you would like to close all the windows?");
    EXPECT_EQ(m.imageWindowCount(), 2);
    EXPECT_FALSE(m.ClosingAll);

    prompts.answers = {true}; // and no per-image questions
    m.CloseAllClick();
    settle();
    // Yes to close-all adds only its own question. The untitled windows, which would ask when
    // closed alone, ask nothing here.
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(m.imageWindowCount(), 0);
    EXPECT_FALSE(m.Copy1->isEnabled());
    EXPECT_FALSE(m.ClosingAll);
}

TEST_F(MainWindow, ClosingAsksEachUnsavedImageThenTheExitQuestion)
{
    start();
    TScreenfrm& m = main();
    program().Configfrm->confirm->setChecked(true);
    TImagefrm* a = newImage();
    TImagefrm* saved = newImage();
    saved->setWindowTitle("/home/u/shot.bmp");
    TImagefrm* frame = newImage();
    frame->setWindowTitle("walk[2]");
    // Activating a puts it first; the rest follow most recently activated first. saved is last
    // because frame was created after it.
    m.mdi->setActiveSubWindow(a); // window order: a, frame, saved

    prompts.answers = {true, true, true};
    EXPECT_TRUE(m.FormCloseQuery());
    // a (Untitled) and frame (brackets) each ask, saved has a path and does not, and the exit
    // question comes last, so three prompts.
    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_EQ(prompts.shown[0].text, "Are you sure you want to close without saving?");
    EXPECT_EQ(prompts.shown[1].text, "Are you sure you want to close without saving?");
    EXPECT_EQ(prompts.shown[2].text,
              "If you have not saved, all your current images will be lost.  Are you sure you want to exit?");

    // A No anywhere keeps the program running and asks no further.
    prompts.clear();
    prompts.answers = {true, false};
    // Yes to a, then No to frame stops the close, so the exit question is never asked.
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_EQ(prompts.shown.size(), 2u);
    prompts.clear();
    prompts.answers = {false};
    EXPECT_FALSE(m.close());
    EXPECT_EQ(quits, 0);
    // A No to the first question keeps the program running, with all three windows still open.
    EXPECT_EQ(m.imageWindowCount(), 3);
}

TEST_F(MainWindow, ExitEndsWithoutAQuestion)
{
    start();
    program().Configfrm->confirm->setChecked(true);
    newImage();
    // Exit asks nothing, even with confirm on and an unsaved window open.
    main().Exit1->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MainWindow, WindowOrderIsMostRecentlyActivatedFirst)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* a = newImage();
    TImagefrm* b = newImage();
    TImagefrm* c = newImage();
    // The newest window comes first. Activating a moves it to the front, and the others keep their
    // order.
    EXPECT_EQ(m.imageWindows(), (std::vector<TImagefrm*>{c, b, a}));
    m.mdi->setActiveSubWindow(a);
    EXPECT_EQ(m.imageWindows(), (std::vector<TImagefrm*>{a, c, b}));
    EXPECT_EQ(m.activeImageWindow(), a);

    m.MinimizeAll1Click();
    for (TImagefrm* w : {a, b, c})
        EXPECT_TRUE(w->isMinimized());
    m.ArrangeIcons1Click();
    m.Cascae1Click();
    m.Tile1Click();
    m.Window1Click();
    // The window commands run with minimized windows open, and the Window menu rule leaves Cascade
    // enabled.
    EXPECT_TRUE(m.Cascae1->isEnabled());
}

TEST_F(MainWindow, ErrorsGetAFullStopAfterALetterOrDigit)
{
    start();
    struct Case {
        const char* message;
        const char* shown;
    };
    // A full stop is added only after a final letter or digit. A final '.' or '!' stays as it is,
    // and an empty message stays empty, with no lone full stop.
    for (const Case c : {Case{"There is currently no active window.", "There is currently no active window."},
                         Case{"Each hot key must be unique from one another",
                              "Each hot key must be unique from one another."},
                         Case{"Error 42", "Error 42."}, Case{"File not found!", "File not found!"},
                         Case{"", ""}}) {
        prompts.clear();
        ReportError(c.message);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, c.shown);
        EXPECT_EQ(prompts.shown[0].caption, "Glintor32");
        EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    }
}

TEST_F(MainWindow, ChineseErrorsEndInTheChineseFullStop)
{
    // With the Chinese text set installed, the added stop is "。".
    ChineseTextSet chinese;
    ASSERT_TRUE(chinese.installed());
    start();
    struct Case {
        const char* message;
        const char* shown;
    };
    // The stop follows a Han character, a digit, a Latin letter or a closing corner bracket. It is
    // not added after "。", "！" or a closing full-width parenthesis, and an empty message stays
    // empty.
    for (const Case c : {Case{"無法儲存空的影像", "無法儲存空的影像。"}, Case{"無效的游標格式。", "無效的游標格式。"},
                         Case{"找不到檔案！", "找不到檔案！"}, Case{"錯誤 42", "錯誤 42。"},
                         Case{"無法開啟「a.bmp」", "無法開啟「a.bmp」。"}, Case{"Error 42", "Error 42。"},
                         Case{"（毫秒）", "（毫秒）"}, Case{"", ""}}) {
        prompts.clear();
        ReportError(QString::fromUtf8(c.message));
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, QString::fromUtf8(c.shown));
        EXPECT_EQ(prompts.shown[0].caption, "Glintor32");
    }
}

TEST_F(MainWindow, CentresDialogsOnItself)
{
    start();
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.resize(101, 51);
    main().move(100, 50);
    CenterOnMain(&dialog);
    dialog.show(); // centred with the frame it gets when shown
    const QRect m = main().frameGeometry();
    // The centre uses frame sizes with integer division. For example, a main frame at x 100 and
    // 516 wide has its centre at 358, so a 121-wide dialog frame starts at 358 - 60 = 298.
    EXPECT_EQ(dialog.frameGeometry().left(), m.left() + m.width() / 2 - dialog.frameGeometry().width() / 2);
    EXPECT_EQ(dialog.frameGeometry().top(), m.top() + m.height() / 2 - dialog.frameGeometry().height() / 2);
}

TEST_F(MainWindow, EveryDialogIsCentredAtItsFirstShowing)
{
    start();
    TScreenfrm& m = main();
    m.move(100, 50);
    NewImageWindow(core::Bitmap(8, 8, core::PixelFormat::Bpp24));
    const struct {
        QAction* command;
        QDialog* dialog;
    } cases[] = {
        {m.Options1, program().ImgFormat},
        {m.CustomRegion1, program().Custfrm},
        {m.Configuration1, program().Configfrm},
        {m.About1, program().Aboutfrm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog->windowTitle().toStdString());
        QRect shown;
        // whenShown runs the callback when the dialog is shown and records its frame then. A
        // rectangle still invalid after the trigger means the dialog never appeared.
        whenShown(c.dialog, [&] { shown = c.dialog->frameGeometry(); });
        c.command->trigger();
        ASSERT_TRUE(shown.isValid());
        const QRect main = m.frameGeometry();
        EXPECT_EQ(shown.left(), main.left() + main.width() / 2 - shown.width() / 2);
        EXPECT_EQ(shown.top(), main.top() + main.height() / 2 - shown.height() / 2);
    }
}
