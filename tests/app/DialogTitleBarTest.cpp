/*
 * Tests that showing a dialog leaves only a close button in its title bar: minimize and maximize
 * hints are dropped, the close and title hints are kept, and the fake desktop receives exactly one
 * close-button-only request for that dialog's window id. Windows with no title bar or that are not
 * dialogs keep their flags and send no request. A dialog that asked for no close button keeps it
 * out.
 */
#include "shell/ConfigSnap.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QWindow>

using DialogTitleBar = AppFixture;

TEST_F(DialogTitleBar, EveryDialogShowsOnlyACloseButton)
{
    start();
    QDialog plain(&main());
    QDialog window(&main(), Qt::Window); // a window asks for every button
    QDialog tool(&main(), Qt::Tool | Qt::WindowMinMaxButtonsHint);
    QMessageBox box(QMessageBox::Question, "Confirmation", "Sure?", QMessageBox::Yes | QMessageBox::No, &main());
    QFileDialog files(&main());
    ASSERT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The list covers plain, window and tool dialogs, a message box, a file dialog, and the
    // program's own Configfrm.
    for (QDialog* d : std::initializer_list<QDialog*>{&plain, &window, &tool, &box, &files, program().Configfrm}) {
        desktop.closeButtonOnly.clear();
        d->show();
        const Qt::WindowFlags f = d->windowFlags();
        EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << d->metaObject()->className();
        EXPECT_TRUE(f & Qt::WindowCloseButtonHint) << d->metaObject()->className();
        EXPECT_TRUE(f & Qt::WindowTitleHint) << d->metaObject()->className();
        ASSERT_TRUE(d->windowHandle());
        // The native window's flags must match the widget's, so the change reaches the window
        // system and not just the widget.
        EXPECT_EQ(d->windowHandle()->flags(), f) << d->metaObject()->className();
        // Exactly one request is expected, and it must carry this dialog's own window id.
        EXPECT_EQ(desktop.closeButtonOnly, std::vector<platform::WindowId>{platform::WindowId(d->winId())})
            << d->metaObject()->className();
        d->hide();
    }

    // Shown again, the dialog asks the window manager again: it is mapped anew.
    desktop.closeButtonOnly.clear();
    plain.show();
    EXPECT_EQ(desktop.closeButtonOnly.size(), 1u);
    plain.hide();
}

TEST_F(DialogTitleBar, WindowsWithoutATitleBarAreLeftAlone)
{
    start();
    QDialog frameless(&main(), Qt::Dialog | Qt::FramelessWindowHint);
    QDialog popup(&main(), Qt::Popup);
    QDialog overlay(&main());
    // A full-screen dialog has no title bar, so it is left alone like the frameless one and the
    // popup.
    overlay.setWindowState(Qt::WindowFullScreen);
    QWidget notADialog(&main(), Qt::Window);
    for (QWidget* w : std::initializer_list<QWidget*>{&frameless, &popup, &overlay, &notADialog}) {
        const Qt::WindowFlags before = w->windowFlags();
        desktop.closeButtonOnly.clear();
        w->show();
        EXPECT_EQ(w->windowFlags(), before);
        EXPECT_TRUE(desktop.closeButtonOnly.empty());
        w->hide();
    }
}

TEST_F(DialogTitleBar, ADialogThatLeftOutItsCloseButtonKeepsItOut)
{
    start();
    QDialog noClose(&main(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    noClose.show();
    // The maximize hint goes even here, but the close button the dialog left out is not added
    // back.
    EXPECT_FALSE(noClose.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(noClose.windowFlags() & Qt::WindowTitleHint);
}
