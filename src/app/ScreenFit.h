#pragma once
// Placing windows: dialogs centred on the main window; windows that size
// themselves to a picture stay within the screen's available area, and what
// does not fit scrolls.

#include <QMargins>
#include <QRect>
#include <QSize>

class QStyle;
class QWidget;

// The available area of the screen a window shows on (its parent's when it
// has one).
QRect availableArea(const QWidget* window);

// The client size for content of this size: the content's own size as far
// as the available area allows (with room for a window frame), plus room
// for the scroll bars of whatever does not fit.
QSize clientSizeWithin(const QRect& available, QSize content, const QStyle* style);

// The window's frame rectangle moved, as little as it takes, into the
// available area (to its top-left corner when it is larger).
QRect keptWithin(const QRect& available, QRect frame);

// The frame around a window's client area; before the window was first
// shown, the one the main window has.
QMargins expectedFrame(const QWidget* window);

// Gives the window this client size with its frame centred on the
// available area.
void centreOnScreen(QWidget* window, QSize client);
// Gives the window this client size, moving it only as far as it takes to
// keep its frame within the available area.
void resizeWithinScreen(QWidget* window, QSize client);

// Places a dialog centred on the main window (outer sizes).
void CenterOnMain(QWidget* dialog);
