/*
 * Converts between Qt's logical coordinates and device pixels, for screens and for widgets at
 * fractional scales. Starts and ends use floor and ceil with a small slack, and a widget's start
 * pixel uses half-up rounding, so painting and pointer input agree on pixels. An application-wide
 * event filter records the latest window-level mouse event, which lets exactPosition recover an
 * unrounded position for a widget's event. paintInPixels switches a painter to pixel units
 * anchored at the same start pixel that pixelOf counts from.
 */
#include "platform/DevicePixels.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace platform {
namespace {

// Positions Qt computed by dividing a whole pixel by the scale come back a
// hair short of it when multiplied again.
constexpr qreal kSlack = 1.0 / 4096;

// At scale 1.5, 2.99999 plus the slack floors to 3, not 2; ceilPixel likewise turns 4.00001 into
// 4.
int floorPixel(qreal v) { return int(std::floor(v + kSlack)); }
int ceilPixel(qreal v) { return int(std::ceil(v - kSlack)); }
// Half-way rounds up, for negative values too: the painter and the
// pointer must agree on which pixel a widget starts at.
int nearestPixel(qreal v) { return int(std::floor(v + 0.5)); }

// Without a screen, the origin is 0 and the ratio 1, so the conversions become the identity.
QPoint originOf(const QScreen* screen) { return screen ? screen->geometry().topLeft() : QPoint(); }
qreal ratioOf(const QScreen* screen) { return screen ? screen->devicePixelRatio() : 1.0; }

// The widget's top-left within its window, in logical units and in pixels
// (the pixel it starts at).
struct Offset {
    QPointF logical;
    QPoint pixel;
};

Offset offsetOf(const QWidget* widget)
{
    const QPoint o = widget->isWindow() ? QPoint() : widget->mapTo(widget->window(), QPoint(0, 0));
    const qreal f = scaleOf(widget);
    // A window itself is at offset 0; a child at logical offset 3 on a 1.5 scale starts at pixel 5
    // (4.5 rounded up).
    return {QPointF(o), QPoint(nearestPixel(o.x() * f), nearestPixel(o.y() * f))};
}

struct LastEvent {
    QPointer<QWindow> window;
    QPointF position;
    quint64 timestamp = 0;
    QEvent::Type type = QEvent::None;
};

// Watches the mouse events the window system hands to windows, which still
// carry their exact positions, before the widgets get rounded ones.
class ExactPointer : public QObject {
public:
    explicit ExactPointer(QObject* app) : QObject(app) { app->installEventFilter(this); }
    LastEvent last;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (watched->isWindowType()) {
                const auto* m = static_cast<const QMouseEvent*>(event);
                // Each event overwrites the last; only QWindow targets are kept, and widgets'
                // copies of the same events are skipped.
                last = {static_cast<QWindow*>(watched), m->position(), m->timestamp(), event->type()};
            }
            break;
        default:
            break;
        }
        // Returning false lets every event go on to its receiver unchanged.
        return false;
    }
};

// A QPointer, so it reads null once the application that owns the filter is gone.
QPointer<ExactPointer> exactPointer;

} // namespace

QScreen* screenOf(const Monitor& monitor)
{
    // Matches by name first, unless the name is empty, then by top-left corner, and falls back to
    // the primary screen.
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (!monitor.name.isEmpty() && s->name() == monitor.name)
            return s;
    for (QScreen* s : screens)
        if (s->geometry().topLeft() == monitor.rect.topLeft())
            return s;
    return QGuiApplication::primaryScreen();
}

QScreen* screenAt(QPoint pixel)
{
    // Each screen's logical geometry is converted to its own pixels before testing; a pixel on no
    // screen gives the primary one.
    for (QScreen* s : QGuiApplication::screens())
        if (toDevice(s, s->geometry()).contains(pixel))
            return s;
    return QGuiApplication::primaryScreen();
}

QPoint toDevice(const QScreen* screen, QPointF logical)
{
    const QPoint o = originOf(screen);
    const qreal f = ratioOf(screen);
    // Scaling is relative to the screen's origin, which is the same in both systems: origin
    // (1920,0), ratio 2 and logical x 2000 give 1920 + 160 = 2080.
    return QPoint(o.x() + floorPixel((logical.x() - o.x()) * f), o.y() + floorPixel((logical.y() - o.y()) * f));
}

QRect toDevice(const QScreen* screen, const QRect& logical)
{
    const QPoint end = toDevice(screen, QPointF(logical.topLeft() + QPoint(logical.width(), logical.height())));
    // The exclusive end corner minus one: logical (0,0) size 10x10 at ratio 1.5 ends at 15, giving
    // pixels 0 to 14.
    return QRect(toDevice(screen, QPointF(logical.topLeft())), end - QPoint(1, 1));
}

QPointF toLogical(const QScreen* screen, QPoint pixel)
{
    const QPoint o = originOf(screen);
    const qreal f = ratioOf(screen);
    // The exact inverse, left unrounded.
    return QPointF(o) + QPointF(pixel - o) / f;
}

QRect toLogical(const QScreen* screen, const QRect& pixels)
{
    const QPointF a = toLogical(screen, pixels.topLeft());
    const QPointF b = toLogical(screen, pixels.topLeft() + QPoint(pixels.width(), pixels.height()));
    const QPoint from(floorPixel(a.x()), floorPixel(a.y()));
    // Start floored and end ceiled, so the result covers every pixel: 3x3 pixels at ratio 2 end at
    // 1.5, ceiled to 2, giving logical 0 to 1.
    return QRect(from, QPoint(ceilPixel(b.x()), ceilPixel(b.y())) - QPoint(1, 1));
}

qreal scaleOf(const QWidget* widget) { return widget->devicePixelRatioF(); }

QPoint pixelOf(const QWidget* widget, QPointF local)
{
    const Offset o = offsetOf(widget);
    const qreal f = scaleOf(widget);
    // Counted from the widget's own start pixel, so pixel 0 is the first pixel the widget is drawn
    // on.
    return QPoint(floorPixel((local.x() + o.logical.x()) * f) - o.pixel.x(),
                  floorPixel((local.y() + o.logical.y()) * f) - o.pixel.y());
}

QPointF localOf(const QWidget* widget, QPoint pixel)
{
    const Offset o = offsetOf(widget);
    const qreal f = scaleOf(widget);
    return QPointF((pixel.x() + o.pixel.x()) / f - o.logical.x(), (pixel.y() + o.pixel.y()) / f - o.logical.y());
}

QRegion pixelsOf(const QWidget* widget, const QRegion& local)
{
    const Offset o = offsetOf(widget);
    const qreal f = scaleOf(widget);
    QRegion out;
    for (const QRect& r : local) {
        const QPoint a(floorPixel((r.x() + o.logical.x()) * f), floorPixel((r.y() + o.logical.y()) * f));
        const QPoint b(ceilPixel((r.x() + r.width() + o.logical.x()) * f),
                       ceilPixel((r.y() + r.height() + o.logical.y()) * f));
        // Each rectangle is grown outward to whole pixels, so every pixel it touches is included.
        out += QRect(a - o.pixel, b - o.pixel - QPoint(1, 1));
    }
    return out;
}

QRegion localCovering(const QWidget* widget, const QRegion& pixels)
{
    const Offset o = offsetOf(widget);
    const qreal f = scaleOf(widget);
    QRegion out;
    for (const QRect& r : pixels) {
        const QPoint a(floorPixel((r.x() + o.pixel.x()) / f - o.logical.x()),
                       floorPixel((r.y() + o.pixel.y()) / f - o.logical.y()));
        const QPoint b(ceilPixel((r.x() + r.width() + o.pixel.x()) / f - o.logical.x()),
                       ceilPixel((r.y() + r.height() + o.pixel.y()) / f - o.logical.y()));
        out += QRect(a, b - QPoint(1, 1));
    }
    return out;
}

QSize sizeCovering(const QWidget* widget, QSize pixels)
{
    const qreal f = scaleOf(widget);
    // At a fractional scale the widget may start half a pixel before the
    // pixel it is drawn from.
    const qreal phase = std::abs(f - std::round(f)) < kSlack ? 0.0 : 0.5;
    // At f 1.5, 3 pixels need (3+0.5)/1.5 = 2.33, ceiled to 3 units; at f 2, 3 pixels need 2.
    // Sizes of 0 or less give 0.
    return QSize(pixels.width() > 0 ? ceilPixel((pixels.width() + phase) / f) : 0,
                 pixels.height() > 0 ? ceilPixel((pixels.height() + phase) / f) : 0);
}

QRect deviceRectOf(const QWidget* widget)
{
    const QWidget* top = widget->window();
    const qreal f = scaleOf(widget);
    QPoint origin = toDevice(top->screen(), QPointF(top->geometry().topLeft()));
    // Qt keeps a window's place in whole logical units; the desktop knows
    // the pixel.
    if (top->windowHandle() && top->windowHandle()->handle() && desktop().knowsOtherWindows())
        if (const auto info = desktop().windowNow(WindowId(top->winId())))
            origin = info->client.topLeft();
    const Offset o = offsetOf(widget);
    // Rounded half-up like offsetOf, so the right and bottom edges fall where painting puts them.
    const QPoint end(nearestPixel((o.logical.x() + widget->width()) * f),
                     nearestPixel((o.logical.y() + widget->height()) * f));
    return QRect(origin + o.pixel, origin + end - QPoint(1, 1));
}

void followPointerExactly()
{
    // Installed once, and only after the application object exists.
    if (!exactPointer && QCoreApplication::instance())
        exactPointer = new ExactPointer(QCoreApplication::instance());
}

QPointF exactPosition(const QWidget* receiver, const QMouseEvent* event)
{
    if (!exactPointer)
        return event->position();
    const LastEvent& last = exactPointer->last;
    const QWidget* top = receiver->window();
    // Falls back to the widget's position when no filter is installed, or when the last recorded
    // event came from another window, at another time or of another type.
    if (!last.window || last.window != top->windowHandle() || last.timestamp != event->timestamp() ||
        last.type != event->type())
        return event->position();
    // The recorded position is in the top-level window's coordinates; this maps it into the
    // receiver's.
    const QPointF p = receiver == top ? last.position : receiver->mapFrom(top, last.position);
    // Only a position that rounds to the widget's own is the same event's.
    const QPointF off = p - event->position();
    return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1 ? p : event->position();
}

QPoint pixelOf(const QWidget* widget, const QMouseEvent* event) { return pixelOf(widget, exactPosition(widget, event)); }

void paintInPixels(QPainter& painter, const QWidget* widget)
{
    const qreal f = scaleOf(widget);
    // After this, one painter unit is one device pixel.
    painter.scale(1 / f, 1 / f);
    // Where the widget starts between two pixels, it is drawn from the one
    // its pointer positions count from.
    const QTransform t = painter.deviceTransform();
    // Moves the origin by the fraction to the nearest whole pixel: a dx of 7.5 becomes 8 through a
    // shift of 0.5.
    painter.translate(nearestPixel(t.dx()) - t.dx(), nearestPixel(t.dy()) - t.dy());
}

} // namespace platform
