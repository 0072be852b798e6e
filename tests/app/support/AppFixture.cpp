/*
 * Sets up and takes down a running program for each app test. SetUp installs the fake desktop, the
 * scripted prompts and a sleep that returns at once, after removing the settings file and clearing
 * the clipboard. start then builds the real windows and counts quit requests instead of quitting.
 * Both TearDown and stop destroy the windows and let deferred deletions run, and TearDown removes
 * the hooks only after that, so the closing windows still reach the fakes.
 */
#include "support/AppFixture.h"

#include "document/ChldSnap.h"
#include "platform/Sleep.h"
#include "shell/mainSnap.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

void AppFixture::SetUp()
{
    removeSettings();
    QApplication::clipboard()->clear();
    platform::setDesktop(&desktop);
    setPrompts(&prompts);
    // Any wait the program asks for returns at once, so tests never pause.
    platform::setSleepFunction([](int) {});
}

void AppFixture::TearDown()
{
    windows_.reset();
    settle();
    platform::setSleepFunction(nullptr);
    setPrompts(nullptr);
    platform::setDesktop(nullptr);
}

void AppFixture::start()
{
    windows_ = std::make_unique<ProgramWindows>();
    main().quitApplication = [this] { ++quits; };
}

QString AppFixture::settingsPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tarvolin/Glintor32.conf"));
}

void AppFixture::removeSettings()
{
    QFile::remove(settingsPath());
}

void AppFixture::stop()
{
    windows_.reset();
    settle();
}

TImagefrm* AppFixture::newImage(int width, int height, int bitsPerPixel)
{
    return NewImageWindow(core::Bitmap(width, height, core::PixelFormat(bitsPerPixel)));
}

void AppFixture::settle()
{
    // Three passes, because an object deleted in one pass can post further deletions or events for
    // the next.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
