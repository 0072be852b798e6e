#pragma once
// The picture control of an image window: shows a bitmap at its natural
// size at the top-left corner, each of its pixels on one pixel of the
// screen, optionally with its transparent colour showing the background.
// Mouse positions are the picture's pixels.

#include "core/image/Bitmap.h"

#include <QImage>
#include <QWidget>

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    const core::Bitmap& bitmap() const { return bitmap_; }
    // Takes the bitmap; the control resizes to it. An empty picture may
    // still have one side: size gives it (a capture 0 pixels wide by 1023
    // high shows as that).
    void setBitmap(core::Bitmap bitmap, QSize size = QSize());
    // The picture's size in its own pixels, an empty picture's one side kept.
    QSize pictureSize() const { return bitmap_.empty() ? emptySize_ : QSize(bitmap_.width(), bitmap_.height()); }
    // Call after changing the bitmap's pixels in place.
    void bitmapChanged();
    // Counts the pictures shown: grows with every new picture or change of
    // its pixels (not with a change of transparent drawing).
    quint64 revision() const { return revision_; }
    // Lets the window's background show through the transparent colour.
    void setTransparent(bool transparent);
    bool transparent() const { return transparent_; }
    // Mutable access for commands that draw into the picture.
    core::Bitmap& mutableBitmap() { return bitmap_; }

signals:
    void mouseMoved(Qt::KeyboardModifiers modifiers, int x, int y);
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshView();
    void fitToPixels();

    core::Bitmap bitmap_;
    QSize emptySize_; // of an empty picture
    quint64 revision_ = 0;
    QImage view_;
    bool transparent_ = false;
};
