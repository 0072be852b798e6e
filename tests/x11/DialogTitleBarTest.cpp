// The real program's dialogs under openbox, which keeps minimise and
// maximise buttons unless a window's type rules them out.

#include "Support.h"

#include "platform/x11/X11Desktop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace x11test;

// Starts the program with a fresh configuration directory, so no settings from another run apply,
// and expects the dialog to offer closing only and to become the active window.
TEST(DialogTitleBar, TheConfigurationDialogCanOnlyBeClosedAndTakesTheFocus)
{
    QTemporaryDir config;
    platform::X11Desktop desktop;
    RawX x;
    ProgramRun program(QStringLiteral(GLINTOR32_PATH), config.path());
    const auto main = program.findWindow(QStringLiteral("^Glintor32 v1\\.0 BETA$"));
    ASSERT_TRUE(main);
    ASSERT_TRUE(activateAndWait(desktop, x, *main));

    // Options > Configuration... from the keyboard; the open menu shows by
    // its pointer grab.
    std::optional<platform::WindowId> dialog;
    // Up to three tries, in case alt+o arrives before the main window takes keys; an open menu
    // holds the pointer grab, so a failed grab on x shows it opened before f picks the item.
    for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+o")});
        if (waitFor([&] { return !x.canGrabPointer(); }))
            run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("f")});
        dialog = program.findWindow(QStringLiteral("^Program Configuration$"));
    }
    ASSERT_TRUE(dialog) << "the configuration dialog did not open";

    QStringList actions;
    // Waiting until the list holds the close action means the window manager has filled it in; an
    // empty list would otherwise pass the three checks below.
    ASSERT_TRUE(waitFor([&] {
        actions = x.atomNames(*dialog, "_NET_WM_ALLOWED_ACTIONS");
        return actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
    }));
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"))) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ"))) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT"))) << actions.join(' ').toStdString();
    // Compared by id, as the foreground window may still be the main window for a moment.
    EXPECT_TRUE(waitFor([&] {
        const auto active = desktop.foregroundWindow();
        return active && active->id == *dialog;
    }));
}
