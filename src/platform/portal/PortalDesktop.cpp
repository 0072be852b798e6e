#include "platform/portal/PortalDesktop.h"

#include "platform/portal/ScreenshotPortal.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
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

namespace {

// Qt's screens as the portal lays them out, and the scale of its picture.
struct Layout {
    QList<QScreen*> screens;
    QRect logical;
    qreal scale = 1;
    QSize picture;
    bool fits = true; // the picture is of this layout
};

Layout layoutFor(QSize picture)
{
    Layout l;
    l.screens = QGuiApplication::screens();
    for (const QScreen* s : l.screens) {
        l.logical |= s->geometry();
        l.scale = std::max(l.scale, s->devicePixelRatio());
    }
    l.picture = l.logical.size() * l.scale;
    if (picture.isValid()) {
        l.picture = picture;
        if (l.logical.isEmpty()) {
            l.fits = false;
        } else {
            // The picture tells the scale it was drawn at.
            l.scale = qreal(picture.width()) / l.logical.width();
            l.fits = std::abs(l.logical.height() * l.scale - picture.height()) <= 1;
        }
    }
    return l;
}

// Where a screen is in the picture, at the picture's scale.
QRect areaOf(const Layout& l, const QScreen* s)
{
    const QRect g = s->geometry().translated(-l.logical.topLeft());
    return QRect(qRound(g.x() * l.scale), qRound(g.y() * l.scale), qRound(g.width() * l.scale),
                 qRound(g.height() * l.scale));
}

// A screen's own pixels: at its place, at its own scale.
QRect ownPixelsOf(const Layout& l, const QScreen* s)
{
    const QRect area = areaOf(l, s);
    if (s->devicePixelRatio() >= l.scale)
        return area;
    return QRect(area.topLeft(), s->geometry().size() * s->devicePixelRatio());
}

// An output's own pixels through grim, where it is installed (it is
// wherever the wlroots portal backend is, which calls it itself).
QImage grimOutput(const QString& name)
{
    QProcess grim;
    grim.start(QStringLiteral("grim"), {QStringLiteral("-o"), name, QStringLiteral("-t"), QStringLiteral("ppm"),
                                        QStringLiteral("-")});
    if (!grim.waitForFinished(10000) || grim.exitStatus() != QProcess::NormalExit || grim.exitCode() != 0) {
        grim.kill();
        grim.waitForFinished();
        return {};
    }
    return QImage::fromData(grim.readAllStandardOutput(), "PPM");
}

} // namespace

std::vector<Monitor> PortalDesktop::monitors()
{
    const Layout l = layoutFor(size_);
    const QRect whole(QPoint(0, 0), l.picture);
    if (!l.fits || l.screens.isEmpty())
        return {Monitor{QString(), whole, true}};
    std::vector<Monitor> out;
    for (const QScreen* s : l.screens)
        out.push_back(Monitor{s->name(), ownPixelsOf(l, s).intersected(whole), s == QGuiApplication::primaryScreen()});
    std::stable_partition(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
    out.front().primary = true;
    return out;
}

QImage PortalDesktop::inOwnPixels(QImage picture)
{
    const Layout l = layoutFor(picture.size());
    if (!l.fits || std::all_of(l.screens.begin(), l.screens.end(),
                               [&](const QScreen* s) { return s->devicePixelRatio() >= l.scale; }))
        return picture;
    QImage out(picture.size(), picture.format());
    out.fill(Qt::black);
    QPainter p(&out);
    for (const QScreen* s : l.screens) {
        const QRect area = areaOf(l, s), own = ownPixelsOf(l, s);
        if (own == area) {
            p.drawImage(area.topLeft(), picture, area);
            continue;
        }
        QImage pixels = grimOutput(s->name());
        // Without grim, the nearest the enlarged picture holds.
        if (pixels.size() != own.size())
            pixels = picture.copy(area).scaled(own.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        p.drawImage(own.topLeft(), pixels);
    }
    return out;
}

void PortalDesktop::freezeScreen()
{
    frozen_ = QImage();
    QImage picture = portal::takeScreenshot(timeoutMs_);
    size_ = picture.size();
    frozen_ = inOwnPixels(std::move(picture));
    refreshCaptureScreen();
}

void PortalDesktop::readPixels(const QRect& area, const ScreenBand& use, Bands)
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
