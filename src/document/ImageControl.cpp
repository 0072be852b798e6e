/*
 * Keeps the bitmap and a QImage view of it. The view is rebuilt when the pixels change or
 * transparent drawing is switched. The control sizes itself so that each picture pixel covers one
 * screen pixel. Painting draws only the damaged part of the view. Mouse events are turned into
 * picture pixels and emitted as signals before the base handler runs.
 */
#include "document/ImageControl.h"

#include "document/BitmapImage.h"
#include "platform/DevicePixels.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    // Lets mouseMoved fire without a button held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    platform::followPointerExactly();
}

void ImageControl::setBitmap(core::Bitmap bitmap, QSize size)
{
    bitmap_ = std::move(bitmap);
    // The size is kept only for an empty bitmap. A size with a negative side, or any size with a
    // non-empty bitmap, gives 0 by 0.
    emptySize_ = bitmap_.empty() && size.isValid() ? size.expandedTo(QSize(0, 0)) : QSize(0, 0);
    bitmapChanged();
}

void ImageControl::bitmapChanged()
{
    // Only pixel changes raise the revision; setTransparent calls refreshView directly.
    ++revision_;
    refreshView();
}

void ImageControl::refreshView()
{
    view_ = transparent_ ? imageWithTransparency(bitmap_) : imageView(bitmap_);
    fitToPixels();
    update();
}

void ImageControl::fitToPixels()
{
    // Each pixel of the picture on one pixel of the screen.
    setFixedSize(platform::sizeCovering(this, pictureSize()));
}

bool ImageControl::event(QEvent* event)
{
    // On a screen of another scale the picture needs another logical size.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::ScreenChangeInternal)
        fitToPixels();
    return QWidget::event(event);
}

void ImageControl::setTransparent(bool transparent)
{
    if (transparent_ == transparent)
        return;
    transparent_ = transparent;
    refreshView();
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    if (view_.isNull())
        return;
    QPainter painter(this);
    platform::paintInPixels(painter, this);
    // The repainted region is mapped to device pixels and clipped to the view, so a region lying
    // past the picture draws nothing.
    const QRect area = platform::pixelsOf(this, event->region()).boundingRect().intersected(view_.rect());
    if (!area.isEmpty())
        painter.drawImage(area.topLeft(), view_, area);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = platform::pixelOf(this, event);
    emit mouseMoved(event->modifiers(), p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = platform::pixelOf(this, event);
    emit mousePressed(event->button(), event->modifiers(), p.x(), p.y());
    QWidget::mousePressEvent(event);
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = platform::pixelOf(this, event);
    emit mouseReleased(event->button(), event->modifiers(), p.x(), p.y());
    QWidget::mouseReleaseEvent(event);
}
