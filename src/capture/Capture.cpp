#include "capture/Capture.h"

#include "capture/WndFromPt.h"
#include "core/image/ColorReduction.h"
#include "core/image/CursorDraw.h"
#include "document/BitmapImage.h"
#include "platform/Desktop.h"
#include "platform/DevicePixels.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace capture {

std::optional<Pointer> pointerFor(const CaptureOptions& options)
{
    if (!options.includeCursor)
        return std::nullopt;
    platform::Desktop& desktop = platform::desktop();
    const QPoint position = desktop.cursorPos();
    auto cursor = desktop.currentCursor();
    if (!cursor)
        return std::nullopt;
    return Pointer{position, std::move(*cursor)};
}

core::Bitmap takePixels(const QRect& area, core::PixelFormat depth, const std::optional<Pointer>& pointer)
{
    // The bitmap gets its format before any pixel arrives: the conversion
    // is the copy, and writes every row in full.
    core::Bitmap out = core::Bitmap::unfilled(std::max(area.width(), 0), std::max(area.height(), 0), depth);
    if (out.empty())
        return out;
    platform::desktop().readScreen(area, [&](const core::PixelRows32& rows, int top) {
        // Drawn into the screen's pixels, so the cursor takes the capture's
        // colours as the rest of the picture does.
        if (pointer)
            StampCursor(rows, pointer->cursor, pointer->position - area.topLeft() - QPoint(0, top));
        core::convertPixels(rows, out, top);
    });
    return out;
}

void CopyScreen(core::Bitmap& Target, const CaptureOptions& options)
{
    sleepDelay(options);
    const auto pointer = pointerFor(options);
    platform::Desktop& desktop = platform::desktop();
    desktop.freezeScreen();
    Target = takePixels(desktop.screenRect(), options.depth, pointer);
}

void StampCursor(const core::PixelRows32& rows, const core::CursorImage& cursor, QPoint at)
{
    const int w = cursor.color.width(), h = cursor.color.height();
    const QRect spot =
        QRect(at.x() - cursor.hotX, at.y() - cursor.hotY, w, h).intersected(QRect(0, 0, rows.width(), rows.height()));
    if (spot.isEmpty())
        return;
    // The few rows under the cursor go through a small bitmap, where the
    // core draws it.
    core::Bitmap patch(spot.width(), spot.height(), core::PixelFormat::Bpp32);
    const std::size_t bytes = std::size_t(spot.width()) * 4, left = std::size_t(spot.x()) * 4;
    for (int y = 0; y < spot.height(); ++y)
        std::memcpy(patch.row(y), rows.row(spot.y() + y) + left, bytes);
    core::stampCursor(patch, cursor, at.x() - spot.x(), at.y() - spot.y(), w, h);
    for (int y = 0; y < spot.height(); ++y)
        std::memcpy(rows.row(spot.y() + y) + left, patch.row(y), bytes);
}

namespace {

// When another program holds the pointer (an open menu, a drag), the
// confinement is tried again this often, this many times in all; after
// that the overlay alone keeps the region on the screen.
constexpr int kConfineRetryMs = 50;
constexpr int kConfineTries = 20;

QRect spanned(QPoint a, QPoint b)
{
    const int left = std::min(a.x(), b.x()), top = std::min(a.y(), b.y());
    return QRect(left, top, std::max(a.x(), b.x()) - left, std::max(a.y(), b.y()) - top);
}

} // namespace

QRegion outlinePixels(const QRect& r, int pen)
{
    const QRect box(r.x(), r.y(), std::max(r.width(), 1), std::max(r.height(), 1));
    const int out = pen / 2;
    const QRect outer = box.adjusted(-out, -out, out, out);
    const QRect inner = outer.adjusted(pen, pen, -pen, -pen);
    QRegion ring(outer);
    if (!inner.isEmpty())
        ring -= inner;
    return ring;
}

TCapturefrm::TCapturefrm(core::Bitmap& captureBmp, const CaptureOptions& options, PointingMode mode)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), picture_(captureBmp),
      mode_(std::move(mode))
{
    setObjectName(QStringLiteral("Capturefrm"));
    // The frozen screen covers every pixel: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(mode_.kind == PointingMode::Window ? Qt::PointingHandCursor : Qt::CrossCursor);

    Hint = new QLabel(this);
    Hint->setAutoFillBackground(true);
    QPalette colours = Hint->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    Hint->setPalette(colours);
    // The pointer passes over the read-out to the overlay.
    Hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    Hint->setVisible(mode_.kind == PointingMode::Rectangle && mode_.showCoordinates);

    platform::followPointerExactly();
    coverScreen();
    winId();

    CopyScreen(picture_, options);
    // A desktop that hands out whole pictures knows the screen's size from
    // the picture only.
    if (platform::desktop().screenRect() != screen_)
        coverScreen();
    // Qt has no 4-bit images: those parts are widened as they are painted.
    if (picture_.format() != core::PixelFormat::Bpp4)
        view_ = imageView(picture_);

    confineRetry_.setInterval(kConfineRetryMs);
    connect(&confineRetry_, &QTimer::timeout, this, &TCapturefrm::confinePointer);
}

TCapturefrm::~TCapturefrm() { releasePointer(); }

void TCapturefrm::coverScreen()
{
    platform::Desktop& desktop = platform::desktop();
    screen_ = desktop.screenRect();
    // One monitor: full screen on it. Several: one window over them all, at
    // the scale of the one in the middle; where a window cannot span
    // monitors, the primary one.
    const auto monitors = desktop.monitors();
    auto one = std::find_if(monitors.begin(), monitors.end(), [&](const platform::Monitor& m) { return m.rect == screen_; });
    if (one == monitors.end() && !desktop.windowsSpanMonitors())
        one = monitors.begin();
    if (one != monitors.end()) {
        covered_ = one->rect;
        QScreen* on = platform::screenOf(*one);
        setScreen(on);
        setGeometry(platform::toLogical(on, covered_));
        setWindowState(Qt::WindowFullScreen);
    } else {
        covered_ = screen_;
        QScreen* on = platform::screenAt(screen_.center());
        setScreen(on);
        setGeometry(platform::toLogical(on, screen_));
        setWindowState(Qt::WindowNoState);
    }
}

bool TCapturefrm::GetClientRectEx(platform::WindowId Wnd, QRect& Rect)
{
    const auto window = platform::desktop().windowNow(Wnd);
    if (!window)
        return false;
    Rect = window->client;
    return true;
}

QImage TCapturefrm::shownPicture() const
{
    QImage shown(covered_.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    // A window pixel plus this is the picture's pixel.
    const QPoint shift = covered_.topLeft() - screen_.topLeft();
    const QRect area = QRect(shift, covered_.size()).intersected(QRect(0, 0, picture_.width(), picture_.height()));
    if (!area.isEmpty()) {
        QPainter p(&shown);
        drawPicture(p, area, shift);
    }
    return shown;
}

void TCapturefrm::drawPicture(QPainter& p, const QRect& area, QPoint shift) const
{
    if (!view_.isNull())
        p.drawImage(area.topLeft() - shift, view_, area);
    else
        p.drawImage(area.topLeft() - shift, widenedPart(picture_, area));
}

void TCapturefrm::handOverPicture()
{
    // The read-out is drawn at whole pixels there; at a fractional scale
    // Qt places it between two, so Qt paints then.
    const qreal scale = platform::scaleOf(this);
    if (Hint->isVisible() && std::abs(scale - std::round(scale)) > 1e-9)
        return;
    backdrop_ = platform::desktop().showBackdrop(platform::WindowId(winId()), shownPicture());
    if (!backdrop_)
        return;
    // Nothing Qt paints here would show.
    setUpdatesEnabled(false);
    showHintOnBackdrop();
}

void TCapturefrm::showHintOnBackdrop()
{
    if (!backdrop_)
        return;
    if (!Hint->isVisible()) {
        backdrop_->setTop(QImage(), QPoint());
        return;
    }
    const qreal scale = platform::scaleOf(this);
    const QRect at = platform::pixelsOf(this, QRegion(Hint->geometry())).boundingRect();
    QImage label(at.size(), QImage::Format_RGB32);
    label.setDevicePixelRatio(scale);
    label.fill(Qt::black);
    Hint->render(&label);
    backdrop_->setTop(label, at.topLeft());
}

void TCapturefrm::done(int result)
{
    // Hiding the overlay takes its activation away: that must not turn the
    // choice just made into a cancel.
    if (ending_)
        return;
    ending_ = true;
    // The pointer is free as soon as the choice is made.
    releasePointer();
    QDialog::done(result);
    // Hidden now: the picture may go.
    backdrop_.reset();
}

bool TCapturefrm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        FormDeactivate();
    return QDialog::event(event);
}

void TCapturefrm::FormDeactivate() { reject(); }

void TCapturefrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (started_)
        return;
    started_ = true;
    platform::Desktop& desktop = platform::desktop();
    handOverPicture();
    switch (mode_.kind) {
    case PointingMode::Rectangle:
        if (Hint->isVisible()) {
            const QPoint at = desktop.cursorPos();
            const QPoint shown = at - screen_.topLeft();
            Hint->setText(tr("x - %1, y - %2").arg(QString::number(shown.x()), QString::number(shown.y())));
            Hint->adjustSize();
            placeHint(at + QPoint(1, 1));
            showHintOnBackdrop();
        }
        break;
    case PointingMode::Window:
        // Until the mouse moves, the window the desktop shows under it.
        MousePos = desktop.cursorPos();
        HotWnd = WindowShownAt(MousePos);
        SelRect = hotRect();
        setOutline(SelRect);
        break;
    case PointingMode::CustomRegion: {
        const QPoint pointer = desktop.cursorPos(), place = regionPlace(pointer);
        if (place != pointer)
            desktop.setCursorPos(place);
        confinePointer();
        SelRect = QRect(place, mode_.regionSize());
        setOutline(SelRect);
        break;
    }
    }
    raise();
    activateWindow();
}

QRect TCapturefrm::hotRect() const
{
    platform::Desktop& desktop = platform::desktop();
    std::optional<platform::WindowInfo> window;
    if (HotWnd != 0)
        window = desktop.windowNow(HotWnd);
    // No window, or one closed since it was taken: the desktop shows there.
    if (!window)
        window = desktop.desktopWindow();
    if (!window)
        return QRect();
    return mode_.wholeWindow ? window->frame : window->client;
}

QPoint TCapturefrm::regionPlace(QPoint pointer) const
{
    const QSize size = mode_.regionSize();
    const int right = std::max(screen_.x() + screen_.width() - size.width(), screen_.x());
    const int bottom = std::max(screen_.y() + screen_.height() - size.height(), screen_.y());
    return QPoint(std::clamp(pointer.x(), screen_.x(), right), std::clamp(pointer.y(), screen_.y(), bottom));
}

void TCapturefrm::confinePointer()
{
    // The region's top-left may reach screen size - region size, so that the
    // region can touch the right and bottom edges.
    const QPoint last = regionPlace(screen_.bottomRight() + QPoint(1, 1));
    // Where the session keeps the pointer to itself, the outline alone
    // stays on the screen.
    if (!platform::desktop().knowsPointer())
        return;
    confining_ = true;
    confined_ = platform::desktop().confineCursor(QRect(screen_.topLeft(), last));
    if (!confined_ && ++confineTries_ < kConfineTries)
        confineRetry_.start();
    else
        confineRetry_.stop();
}

void TCapturefrm::releasePointer()
{
    confineRetry_.stop();
    if (!confining_)
        return;
    confining_ = confined_ = false;
    platform::desktop().confineCursor(std::nullopt);
}

void TCapturefrm::setOutline(const QRect& r)
{
    // The outline is the inverse of the pixels under it; drawing it twice
    // would give them back. What is inverted is tracked instead, and moving
    // it paints again only the strips of its old and new places.
    const std::optional<QRect> now = r.isNull() ? std::nullopt : std::optional<QRect>(r);
    if (now == outlined_)
        return;
    QRegion strips;
    if (outlined_)
        strips += outlinePixels(*outlined_, penWidth());
    if (now)
        strips += outlinePixels(*now, penWidth());
    outlined_ = now;
    if (backdrop_)
        backdrop_->setInverted(now ? outlinePixels(*now, penWidth()).translated(-covered_.topLeft()) : QRegion());
    else
        update(toLocal(strips));
}

void TCapturefrm::placeHint(QPoint at)
{
    // Beside the pointer, but never off the screen.
    const QPoint local = platform::localOf(this, at - covered_.topLeft()).toPoint();
    Hint->move(std::max(0, std::min(local.x(), width() - Hint->width())),
               std::max(0, std::min(local.y(), height() - Hint->height())));
}

QPoint TCapturefrm::toScreen(const QMouseEvent* event) const
{
    return covered_.topLeft() + platform::pixelOf(this, event);
}

QRegion TCapturefrm::toLocal(const QRegion& pixels) const
{
    return platform::localCovering(this, pixels.translated(-covered_.topLeft()));
}

void TCapturefrm::paintEvent(QPaintEvent* event)
{
    if (backdrop_)
        return;
    QPainter p(this);
    platform::paintInPixels(p, this); // the window's pixels from here on
    const QRegion dirty = platform::pixelsOf(this, event->region());
    // A window pixel plus this is the picture's pixel.
    const QPoint shift = covered_.topLeft() - screen_.topLeft();
    const QRect picture(0, 0, picture_.width(), picture_.height());
    for (const QRect& r : dirty) {
        const QRect area = r.translated(shift).intersected(picture);
        if (!area.isEmpty())
            drawPicture(p, area, shift);
        for (const QRect& rest : QRegion(r).subtracted(area.translated(-shift)))
            p.fillRect(rest, Qt::black);
    }
    if (outlined_) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        for (const QRect& r : outlinePixels(*outlined_, penWidth()).translated(-covered_.topLeft()).intersected(dirty))
            p.fillRect(r, Qt::black);
    }
}

void TCapturefrm::mousePressEvent(QMouseEvent* event)
{
    if (mode_.kind != PointingMode::Rectangle || event->button() != Qt::LeftButton)
        return;
    const QPoint at = toScreen(event);
    Dragging = true;
    StartX = at.x();
    StartY = at.y();
}

void TCapturefrm::mouseMoveEvent(QMouseEvent* event) { FormMouseMove(toScreen(event)); }

void TCapturefrm::FormMouseMove(QPoint at)
{
    // Counted from the screen's top-left pixel, as the picture is.
    const int X = at.x() - screen_.x(), Y = at.y() - screen_.y();
    QString readOut = tr("x - %1, y - %2").arg(QString::number(X), QString::number(Y));
    if (Dragging) {
        BandShown = true;
        SelRect = spanned(QPoint(StartX, StartY), at);
        readOut += tr(" height - %1, width - %2").arg(QString::number(SelRect.height()), QString::number(SelRect.width()));
        setOutline(SelRect);
    } else if (mode_.kind == PointingMode::CustomRegion) {
        SelRect = QRect(regionPlace(at), mode_.regionSize());
        setOutline(SelRect);
    } else if (mode_.kind == PointingMode::Window) {
        MousePos = at;
        const platform::WindowId W = WindowFromPt(MousePos);
        if (W != HotWnd) {
            HotWnd = W;
            SelRect = hotRect();
            setOutline(SelRect);
        }
    }
    if (Hint->isVisible()) {
        Hint->setText(readOut);
        Hint->adjustSize();
        placeHint(Dragging ? QPoint(StartX, StartY) : at + QPoint(1, 1));
        showHintOnBackdrop();
    }
}

void TCapturefrm::mouseReleaseEvent(QMouseEvent* event)
{
    if (Dragging) {
        Dragging = false;
        const QPoint at = toScreen(event), start(StartX, StartY);
        // A click, or a drag back to where it began: the whole screen.
        SelRect = at == start ? screen_ : spanned(start, at);
        setOutline(QRect());
    }
    accept();
}

} // namespace capture
