// The x11 tests run on the private X session that xsession.sh started: its
// display is in <session>/display. Listing the tests needs no display.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    const QByteArray session = qEnvironmentVariableIsSet("GLINTOR_X11_SESSION")
                                   ? qgetenv("GLINTOR_X11_SESSION")
                                   : QByteArray(GLINTOR_X11_SESSION);
    QFile displayFile(QString::fromLocal8Bit(session + "/display"));
    if (!displayFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "No X session in %s: start one with tests/x11/xsession.sh start %s, or run the x11 tests "
                             "through ctest\n",
                     session.constData(), session.constData());
        return 1;
    }
    qputenv("DISPLAY", displayFile.readAll().trimmed());
    qputenv("XDG_RUNTIME_DIR", session + "/runtime");
    // The program's windows in this process keep their settings to themselves.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
