#pragma once
// The builder's list of frames, reordered by dragging: a left press on an
// entry selects it and starts the drag at once (no movement threshold), and
// the release tells on which entry, if any, it was dropped.

#include <QListWidget>

class FrameList : public QListWidget {
    Q_OBJECT
public:
    explicit FrameList(QWidget* parent = nullptr);

    bool dragging() const { return dragging_; }

signals:
    // A left press selected the entry at row and started a drag.
    void dragStarted(int row);
    // The drag ended over the entry at row; -1 when not over an entry.
    void dropped(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void endDrag();
    int rowUnder(const QPoint& pos) const;

    bool dragging_ = false;
    int overRow_ = -1; // where a drop would go, shown by a line above it
};
