#pragma once
// Freezing the screen: the whole screen, or a part of it, taken in the
// capture colour depth, with the mouse cursor drawn in when asked; and the
// selection overlay, which shows the frozen screen over the real one for
// the user to point at what to take.

#include "capture/Pipeline.h"
#include "core/image/Bitmap.h"
#include "core/image/Cursor.h"
#include "core/image/PixelRows.h"
#include "platform/Desktop.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPainter;

namespace capture {

// The pointer as the capture draws it: where it is and what it shows.
struct Pointer {
    QPoint position; // on the screen
    core::CursorImage cursor;
};

// The pointer to draw into a capture: none unless the options include the
// cursor (or when the desktop cannot tell its shape).
std::optional<Pointer> pointerFor(const CaptureOptions& options);

// The pixels of an area of the screen in a new bitmap of the given format,
// converted straight from the screen's memory (no copy of the screen is
// made), with the pointer drawn in when there is one. Outside the screen is
// black.
core::Bitmap takePixels(const QRect& area, core::PixelFormat depth, const std::optional<Pointer>& pointer);

// Waits the delay, then fills Target with the whole screen in the capture
// colour depth, the cursor drawn in when the options ask for it.
void CopyScreen(core::Bitmap& Target, const CaptureOptions& options);

// Draws the cursor into the rows at its own size, its hot spot on `at`
// (in the rows' coordinates, which may lie outside them: rows that are a
// band of a picture get the part of the cursor that falls on them), as the
// screen shows it.
void StampCursor(const core::PixelRows32& rows, const core::CursorImage& cursor, QPoint at);

// What the overlay lets the user point at.
struct PointingMode {
    enum Kind {
        Rectangle,    // a rubber band dragged with the left button
        Window,       // the window (or client area) under the mouse, highlighted
        CustomRegion, // a region of fixed size that follows the mouse
    };
    Kind kind = Rectangle;
    bool wholeWindow = false;     // window mode: whole windows, else client areas
    bool showCoordinates = false; // rectangle mode: the read-out beside the pointer
    std::function<QSize()> regionSize; // custom region mode: asked whenever needed
};

// The pixels an outline of a rectangle covers: a frame pen pixels wide,
// centred on the rectangle's one-pixel border (a rectangle of no width or
// height still shows as a line).
QRegion outlinePixels(const QRect& r, int pen);

// The selection overlay: a frameless window over the whole screen, on top
// of every other and managed by the window manager like any window, showing
// the screen as it was frozen. Outlines invert the pixels under them; moving
// one repaints only the strips of its old and new places. It ends, when
// shown modally, with OK on the release of any mouse button, SelRect
// holding the choice in screen coordinates, and with Cancel when it loses
// activation (another program or window activated) or on Esc.
class TCapturefrm : public QDialog {
    Q_OBJECT
public:
    // Freezes the screen into captureBmp (CopyScreen: the delay, the
    // capture depth, the cursor), which must outlive the overlay; throws
    // what CopyScreen throws. The window is made, still hidden, so that it
    // can be left out of a window snapshot.
    TCapturefrm(core::Bitmap& captureBmp, const CaptureOptions& options, PointingMode mode);
    ~TCapturefrm() override;

    QLabel* Hint = nullptr; // the coordinate read-out

    bool Dragging = false;
    bool BandShown = false;
    int StartX = 0;
    int StartY = 0;
    QRect SelRect;                // the choice, in the desktop's pixels
    platform::WindowId HotWnd = 0;
    QPoint MousePos;

    // A window's client area on the screen; false when it has gone.
    static bool GetClientRectEx(platform::WindowId Wnd, QRect& Rect);

    int penWidth() const { return mode_.kind == PointingMode::Window ? 4 : 1; }
    // Whether the pointer is held on the screen by the desktop (custom
    // region mode), rather than by the overlay keeping the region there.
    bool pointerConfined() const { return confined_; }

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormMouseMove(QPoint at);
    void FormDeactivate();
    // Shows the outline of r alone (a null r: none), inverting the pixels
    // under it.
    void setOutline(const QRect& r);
    // The highlighted window's rectangle as it is now: its frame, or its
    // client area.
    QRect hotRect() const;
    // Custom region mode: the region's place for a pointer position, the
    // whole region on the screen.
    QPoint regionPlace(QPoint pointer) const;
    void confinePointer();
    void releasePointer();
    void placeHint(QPoint at);
    // Covers the screen as the desktop now has it.
    void coverScreen();
    // The frozen screen as the window shows it: a window pixel each, black
    // beyond the picture.
    QImage shownPicture() const;
    // The picture's pixels in area onto window pixels, area moved back by
    // shift.
    void drawPicture(QPainter& p, const QRect& area, QPoint shift) const;
    // Where the desktop can keep the frozen screen in the window by itself,
    // it is handed over once as the window shows; from then on the window
    // paints nothing, and the outline and read-out go to the desktop.
    void handOverPicture();
    // The read-out as the desktop shows it over the picture.
    void showHintOnBackdrop();
    // Between the desktop's pixels and the window's own coordinates.
    QPoint toScreen(const QMouseEvent* event) const;
    QRegion toLocal(const QRegion& pixels) const;

    core::Bitmap& picture_;
    PointingMode mode_;
    QRect screen_;                  // the screen, in the desktop's pixels
    QRect covered_;                 // what the window covers of it
    QImage view_;                   // the frozen screen, where Qt can show it as it is
    std::unique_ptr<platform::Desktop::Backdrop> backdrop_; // the frozen screen kept by the desktop
    std::optional<QRect> outlined_; // the outline shown now
    bool started_ = false;
    bool ending_ = false;
    bool confined_ = false;
    bool confining_ = false;
    int confineTries_ = 0;
    QTimer confineRetry_;
};

} // namespace capture
