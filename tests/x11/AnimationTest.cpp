// The real program makes an animated GIF as a user does: two screen
// captures by their key, Options > Create Animated GIF, "Save..." with the
// path typed into the file dialog; gifsicle then describes the file.

#include "Support.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace x11test;

namespace {

constexpr int kWait = 30000; // the machine may be busy

void xdotool(const QStringList& args) { run(QStringLiteral("xdotool"), args); }

TEST(Animation, TwoCapturesSavedThroughTheBuilder)
{
    QTemporaryDir dir, config;
    const QString path = dir.filePath("two.gif");
    const auto screen = run(QStringLiteral("xdotool"), {"getdisplaygeometry"});
    ASSERT_TRUE(screen);
    const QStringList size = screen->split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    ASSERT_EQ(size.size(), 2);

    ProgramRun program(QStringLiteral(GLINTOR32_PATH), config.path());
    const QString mainTitle = QStringLiteral("^Glintor32 v1\\.0 BETA$");
    const auto main = program.findWindow(mainTitle, kWait);
    ASSERT_TRUE(main);
    const QString mainId = QString::number(*main);

    // Grab Screen (Ctrl+Shift+S): the program hides for the capture and
    // comes back with a new image window.
    for (int i = 0; i < 2; ++i) {
        xdotool({"windowactivate", "--sync", mainId});
        xdotool({"key", "ctrl+shift+s"});
        ASSERT_TRUE(waitFor([&] { return !program.findWindow(mainTitle, 0); }, kWait)) << "capture " << i;
        ASSERT_TRUE(program.findWindow(mainTitle, kWait)) << "capture " << i;
    }

    // Options > Create Animated GIF.
    xdotool({"windowactivate", "--sync", mainId});
    xdotool({"key", "alt+o"});
    xdotool({"key", "c"});
    ASSERT_TRUE(program.findWindow(QStringLiteral("^Create GIF Animation$"), kWait));

    // The list has the focus; "Save..." comes just before "Close", the last
    // control.
    xdotool({"key", "shift+Tab", "shift+Tab", "space"});
    ASSERT_TRUE(program.findWindow(QStringLiteral("^Save As$"), kWait));
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "20", path});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(path); }, kWait));
    // The builder stays open after saving.
    ASSERT_TRUE(waitFor([&] { return !program.findWindow(QStringLiteral("^Save As$"), 0); }, kWait));
    EXPECT_TRUE(program.findWindow(QStringLiteral("^Create GIF Animation$"), 0));

    // The file is written whole before it appears.
    const auto info = run(QStringLiteral("gifsicle"), {"--info", path});
    ASSERT_TRUE(info);
    const QString text = *info;
    EXPECT_TRUE(text.contains("2 images")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("logical screen %1x%2").arg(size[0], size[1]))) << text.toStdString();
    EXPECT_TRUE(text.contains("loop forever")) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("image #")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("delay 0.10s")), 2) << text.toStdString();
}

} // namespace
