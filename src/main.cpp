// Glintor32: start-up. Takes nothing from its command line.

#include "app/Program.h"
#include "app/UserPrompts.h"
#include "platform/portal/PortalDesktop.h"
#include "platform/x11/DisplayLoss.h"
#include "platform/x11/X11Desktop.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"

#include <QApplication>

#include <memory>

#ifdef GLINTOR_TRADITIONAL_CHINESE
#include "texts/TraditionalChinese.h"
#endif

int main(int argc, char** argv)
{
    // In a Wayland session the program is a Wayland client, or an X11 one
    // under XWayland where Qt has no Wayland platform; elsewhere it runs on
    // X11, and Qt must not fall back to another platform.
    const bool wayland = platform::isWaylandSession();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb" : "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glintor32"));
    QApplication::setOrganizationName(QStringLiteral("Tarvolin"));
#ifdef GLINTOR_TRADITIONAL_CHINESE
    installTraditionalChinese(app);
#endif
    // Without it, a display that goes away while the user-interface thread
    // waits (the capture delay) would hold the program until the wait ends.
    const platform::x11::DisplayLossWatch displayLoss;

    // The X11 desktop sees only XWayland's windows in a Wayland session.
    std::unique_ptr<platform::Desktop> desktop;
    if (wayland)
        desktop = std::make_unique<platform::PortalDesktop>();
    else
        desktop = std::make_unique<platform::X11Desktop>();
    platform::setDesktop(desktop.get());
    QtUserPrompts userPrompts;
    setPrompts(&userPrompts);

    ProgramWindows windows;
    return QApplication::exec();
}
