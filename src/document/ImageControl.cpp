#include "document/ImageControl.h"

#include "document/BitmapImage.h"

#include <QMouseEvent>
#include <QPainter>

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageControl::setBitmap(core::Bitmap bitmap, QSize size)
{
    bitmap_ = std::move(bitmap);
    emptySize_ = bitmap_.empty() && size.isValid() ? size.expandedTo(QSize(0, 0)) : QSize(0, 0);
    bitmapChanged();
}

void ImageControl::bitmapChanged()
{
    ++revision_;
    refreshView();
}

void ImageControl::refreshView()
{
    view_ = transparent_ ? imageWithTransparency(bitmap_) : imageView(bitmap_);
    setFixedSize(bitmap_.empty() ? emptySize_ : QSize(bitmap_.width(), bitmap_.height()));
    update();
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
    painter.drawImage(event->rect().topLeft(), view_, event->rect());
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseMoved(event->modifiers(), p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mousePressed(event->button(), event->modifiers(), p.x(), p.y());
    QWidget::mousePressEvent(event);
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseReleased(event->button(), event->modifiers(), p.x(), p.y());
    QWidget::mouseReleaseEvent(event);
}
