#include "platform/x11/X11Desktop.h"

#include "core/Error.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace platform {

struct X11Desktop::Connection {};

X11Desktop::X11Desktop() = default;
X11Desktop::~X11Desktop() = default;

QRect X11Desktop::screenRect() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

int X11Desktop::displayBitsPerPixel() const { return 32; }

core::Bitmap X11Desktop::grabScreen(const QRect&) { throw core::Exception("Screen capture is not available yet"); }

std::vector<WindowInfo> X11Desktop::windowSnapshot() { return {}; }

std::optional<WindowInfo> X11Desktop::foregroundWindow() { return std::nullopt; }

QPoint X11Desktop::cursorPos() { return QCursor::pos(); }

void X11Desktop::setCursorPos(const QPoint& pos) { QCursor::setPos(pos); }

void X11Desktop::confineCursor(const std::optional<QRect>&) {}

std::optional<core::CursorImage> X11Desktop::currentCursor() { return std::nullopt; }

void X11Desktop::beep() { QApplication::beep(); }

bool X11Desktop::openWithAssociatedProgram(const QString& fileOrUrl)
{
    const QUrl url = QUrl::fromUserInput(fileOrUrl, QString(), QUrl::AssumeLocalFile);
    return QDesktopServices::openUrl(url);
}

} // namespace platform
