/*
 * A list widget with its own drag reordering. A left press on an entry starts the drag; while
 * dragging, moves track the entry under the pointer and repaint only when it changes. The release
 * emits dropped with that row or -1, and Escape ends the drag without emitting anything.
 * paintEvent draws a two-pixel highlight line across the top of the target entry.
 */
#include "animation/FrameList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

FrameList::FrameList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The list does its own reordering; Qt's drag and drop stays off.
    setDragDropMode(QAbstractItemView::NoDragDrop);
}

int FrameList::rowUnder(const QPoint& pos) const
{
    const QListWidgetItem* it = itemAt(pos);
    return it ? row(it) : -1;
}

void FrameList::mousePressEvent(QMouseEvent* event)
{
    // The press selects the entry first, as any click does.
    QListWidget::mousePressEvent(event);
    // A press with another button, or one during a drag, changes nothing; neither does a press
    // below the last entry.
    if (event->button() != Qt::LeftButton || dragging_)
        return;
    const int at = rowUnder(event->position().toPoint());
    if (at < 0)
        return;
    setCurrentRow(at);
    dragging_ = true;
    overRow_ = at;
    viewport()->setCursor(Qt::DragMoveCursor);
    emit dragStarted(at);
}

void FrameList::mouseMoveEvent(QMouseEvent* event)
{
    // While dragging the selection stays on the dragged entry.
    if (!dragging_) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    const int at = rowUnder(event->position().toPoint());
    // Repaints only when the target entry changes, so the line moves without redrawing on every
    // move.
    if (at != overRow_) {
        overRow_ = at;
        viewport()->update();
    }
}

void FrameList::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    const int at = rowUnder(event->position().toPoint());
    endDrag();
    emit dropped(at);
}

void FrameList::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels: the drag ends and dropped is never emitted, so the order stays.
    if (dragging_ && event->key() == Qt::Key_Escape) {
        endDrag();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FrameList::endDrag()
{
    dragging_ = false;
    overRow_ = -1;
    viewport()->unsetCursor();
    viewport()->update();
}

void FrameList::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    // No line over the dragged entry itself, since dropping there changes nothing.
    if (!dragging_ || overRow_ < 0 || overRow_ == currentRow())
        return;
    const QRect r = visualItemRect(item(overRow_));
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
}
