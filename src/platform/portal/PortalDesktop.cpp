#include "platform/portal/PortalDesktop.h"

#include "platform/portal/ScreenshotPortal.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

bool isWaylandSession()
{
    return qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0 ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

namespace {

QWindow* windowWithId(WindowId id)
{
    const auto windows = QGuiApplication::allWindows();
    // Only windows that have a native window: asking another for its id
    // would make one.
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [id](QWindow* w) { return w->handle() && WindowId(w->winId()) == id; });
    return it == windows.end() ? nullptr : *it;
}

// How long the compositor takes to draw a frame.
int frameMs()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    return int(std::ceil(1000 / rate));
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0))); }

} // namespace

PortalDesktop::PortalDesktop(int timeoutMs) : timeoutMs_(timeoutMs) {}

std::vector<Monitor> PortalDesktop::monitors()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect layout;
    qreal scale = 1;
    for (const QScreen* s : screens) {
        layout |= s->geometry();
        scale = std::max(scale, s->devicePixelRatio());
    }
    QSize picture = layout.size() * scale;
    if (size_.isValid() && !layout.isEmpty()) {
        // The picture tells the scale it was drawn at.
        scale = qreal(size_.width()) / layout.width();
        if (std::abs(layout.height() * scale - size_.height()) > 1)
            return {Monitor{QString(), QRect(QPoint(0, 0), size_), true}};
        picture = size_;
    }
    std::vector<Monitor> out;
    for (const QScreen* s : screens) {
        const QRect g = s->geometry().translated(-layout.topLeft());
        const QRect r(qRound(g.x() * scale), qRound(g.y() * scale), qRound(g.width() * scale),
                      qRound(g.height() * scale));
        out.push_back(Monitor{s->name(), r.intersected(QRect(QPoint(0, 0), picture)), s == QGuiApplication::primaryScreen()});
    }
    if (out.empty())
        return {Monitor{QString(), QRect(QPoint(0, 0), picture), true}};
    std::stable_partition(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
    out.front().primary = true;
    return out;
}

void PortalDesktop::freezeScreen()
{
    frozen_ = QImage();
    frozen_ = portal::takeScreenshot(timeoutMs_);
    size_ = frozen_.size();
    refreshCaptureScreen();
}

void PortalDesktop::readPixels(const QRect& area, const ScreenBand& use)
{
    if (frozen_.isNull())
        freezeScreen();
    QImage picture = std::exchange(frozen_, QImage());
    if (area.isEmpty())
        return;
    constexpr int kBand = 64;
    const QRect inside = area.intersected(picture.rect());
    if (inside == area) {
        // Straight from the picture, which is ours alone now.
        for (int top = 0; top < area.height(); top += kBand)
            use(core::PixelRows32(picture.bits() + std::size_t(area.y() + top) * picture.bytesPerLine() + std::size_t(area.x()) * 4,
                                  picture.bytesPerLine(), area.width(), std::min(kBand, area.height() - top)),
                top);
        return;
    }
    // Partly off the picture: black around what it holds.
    const std::size_t stride = std::size_t(area.width()) * 4;
    std::vector<std::uint8_t> band(stride * kBand);
    for (int top = 0; top < area.height(); top += kBand) {
        const int rows = std::min(kBand, area.height() - top);
        std::fill(band.begin(), band.end(), 0);
        for (int y = 0; y < rows; ++y) {
            const int sy = area.y() + top + y;
            if (sy < inside.top() || sy > inside.bottom() || inside.isEmpty())
                continue;
            std::memcpy(band.data() + std::size_t(y) * stride + std::size_t(inside.x() - area.x()) * 4,
                        picture.constScanLine(sy) + std::size_t(inside.x()) * 4, std::size_t(inside.width()) * 4);
        }
        use(core::PixelRows32(band.data(), stride, area.width(), rows), top);
    }
}

bool PortalDesktop::waitUntilHidden(WindowId window, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QWindow* w = windowWithId(window);
    while (w && w->isExposed() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        w = windowWithId(window);
    }
    // The compositor has our request once the round trip is done, and shows
    // the screen without the window from its next frame on.
    QGuiApplication::sync();
    pause(std::min(3 * frameMs(), std::max(int(limitMs - clock.elapsed()), 0)));
    return !w || !w->isExposed();
}

void PortalDesktop::waitForDrawing()
{
    QGuiApplication::sync();
    pause(2 * frameMs());
}

QPoint PortalDesktop::cursorPos() { return QCursor::pos(); }

void PortalDesktop::beep() { QApplication::beep(); }

void PortalDesktop::openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done)
{
    openWithXdgOpen(fileOrUrl, std::move(done));
}

} // namespace platform
