#pragma once
// Between Qt's logical coordinates and the screens' own (device) pixels:
// the one place where the two meet. Everything the program measures in
// pixels is in device pixels, at any scale factor Qt runs with
// (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, Xft.dpi, fractional or whole).
//
// A screen keeps its top-left pixel where Qt puts its logical top-left (on
// X11, its place in the root window); within it, a logical length is
// devicePixelRatio pixels long. Inside a window, a widget's pixels are
// counted from the pixel its top-left falls on.

#include "platform/Desktop.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>

class QMouseEvent;
class QPainter;
class QScreen;
class QWidget;

namespace platform {

// The screen Qt shows a monitor on: the one of its name, else the one at
// its top-left, else the primary screen.
QScreen* screenOf(const Monitor& monitor);
// The screen a device pixel of the desktop lies on (the primary one when
// none holds it).
QScreen* screenAt(QPoint pixel);

// A screen's logical coordinates to the desktop's pixels and back.
QPoint toDevice(const QScreen* screen, QPointF logical);
QRect toDevice(const QScreen* screen, const QRect& logical);
QPointF toLogical(const QScreen* screen, QPoint pixel);
// The smallest logical rectangle that covers the pixels.
QRect toLogical(const QScreen* screen, const QRect& pixels);

// A widget's own coordinates to its pixels and back.
qreal scaleOf(const QWidget* widget);
QPoint pixelOf(const QWidget* widget, QPointF local);
QPointF localOf(const QWidget* widget, QPoint pixel);
// The pixels a region of the widget touches, and the logical region that
// covers a region of its pixels.
QRegion pixelsOf(const QWidget* widget, const QRegion& local);
QRegion localCovering(const QWidget* widget, const QRegion& pixels);
// The logical size of a widget that shows this many pixels.
QSize sizeCovering(const QWidget* widget, QSize pixels);
// The widget's pixels on the desktop: where its top-left pixel is, and
// how many it covers.
QRect deviceRectOf(const QWidget* widget);

// Where a mouse event happened in the widget, as exactly as the window
// system said: Qt rounds the positions it gives widgets to whole logical
// units, which at scale 2 skips every other pixel. Widgets that need the
// pixel call followPointerExactly() once (their constructor will do).
void followPointerExactly();
QPointF exactPosition(const QWidget* receiver, const QMouseEvent* event);
// The pixel of the widget under a mouse event.
QPoint pixelOf(const QWidget* widget, const QMouseEvent* event);

// Sets a painter on a widget to draw in the widget's pixels: one unit is
// one pixel of the screen, and (0,0) the widget's top-left pixel.
void paintInPixels(QPainter& painter, const QWidget* widget);

} // namespace platform
