// Glintor32: start-up. Takes nothing from its command line.

#include "platform/x11/X11Desktop.h"
#include "shell/Program.h"
#include "shell/UserPrompts.h"
#include "shell/mainSnap.h"

#include <QApplication>

#ifdef GLINTOR_TRADITIONAL_CHINESE
#include "texts/TraditionalChinese.h"
#endif

int main(int argc, char** argv)
{
    // The program runs on X11; Qt must not fall back to another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glintor32"));
    QApplication::setOrganizationName(QStringLiteral("Tarvolin"));
#ifdef GLINTOR_TRADITIONAL_CHINESE
    installTraditionalChinese(app);
#endif

    platform::X11Desktop desktop;
    platform::setDesktop(&desktop);
    QtUserPrompts userPrompts;
    setPrompts(&userPrompts);

    ProgramWindows windows;
    return QApplication::exec();
}
