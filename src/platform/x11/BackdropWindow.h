#pragma once
// A still picture in an X window of its own, a child covering the window it
// is shown in: the picture is the child's background pixmap, sent to the
// server once, so that the server repaints what is uncovered by itself. The
// inverted region is drawn with an inverting fill and the small picture on
// top with a plain put, both on Qt's connection, so that they keep their
// order with Qt's own requests.

#include "platform/Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRegion>

#include <xcb/xcb.h>

#include <memory>

namespace platform::x11 {

class BackdropWindow : public Desktop::Backdrop, public QAbstractNativeEventFilter {
public:
    // None where the window's pixels are not 32-bit B,G,R,X words (the
    // picture's own layout) or the window has gone.
    static std::unique_ptr<BackdropWindow> show(xcb_connection_t* c, xcb_window_t window, const QImage& picture);
    ~BackdropWindow() override;

    void setInverted(const QRegion& pixels) override;
    void setTop(const QImage& picture, QPoint at) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    BackdropWindow(xcb_connection_t* c, QSize size, std::uint8_t depth);
    bool make(xcb_window_t parent, const QImage& picture);
    void fill(const QRegion& pixels);
    void putTop(const QRegion& within);
    // Paints an area again from scratch: the picture, the inverted part of
    // it, the small picture.
    void repaint(const QRegion& area);

    xcb_connection_t* c_;
    QSize size_;
    std::uint8_t depth_;
    xcb_window_t window_ = 0;
    xcb_pixmap_t pixmap_ = 0;
    xcb_gcontext_t copy_ = 0;
    xcb_gcontext_t invert_ = 0;
    QRegion inverted_;
    QImage top_;
    QRect topRect_;
};

} // namespace platform::x11
