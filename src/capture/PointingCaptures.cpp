#include "capture/PointingCaptures.h"

#include "capture/Capture.h"
#include "capture/CustSnap.h"
#include "capture/SessionLimits.h"
#include "capture/WndFromPt.h"
#include "document/ChldSnap.h"
#include "platform/Desktop.h"

#include <optional>

namespace capture {
namespace {

// The pipeline of every pointing capture: hidden, the screen frozen by the
// overlay, the user's choice cut out of it. chosen turns the overlay's
// result into the rectangle to take.
void pointAndCut(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options, PointingMode mode,
                 QRect (*chosen)(const TCapturefrm& overlay, const PointingMode& mode))
{
    CaptureSession session(mainWindow, captureBmp, options);
    TCapturefrm overlay(captureBmp, options, mode);
    std::optional<WindowSnapshot> snapshot;
    if (mode.kind == PointingMode::Window)
        snapshot.emplace(platform::WindowId(overlay.winId()));
    if (overlay.exec() != QDialog::Accepted)
        return;
    // The picture's (0,0) is the screen's top-left pixel.
    const QRect r = chosen(overlay, mode).translated(-platform::desktop().screenRect().topLeft());
    captureBmp.cut({r.x(), r.y(), r.width(), r.height()});
    NewImageWindow(std::move(captureBmp), r.size());
}

QRect selection(const TCapturefrm& overlay, const PointingMode&) { return overlay.SelRect; }

// The region's size is read again as it is cut.
QRect region(const TCapturefrm& overlay, const PointingMode& mode)
{
    return QRect(overlay.SelRect.topLeft(), mode.regionSize());
}

} // namespace

void GrabRectangle(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                   bool showCoordinates)
{
    PointingMode mode;
    mode.kind = PointingMode::Rectangle;
    mode.showCoordinates = showCoordinates;
    pointAndCut(mainWindow, captureBmp, options, mode, selection);
}

void GrabPickedWindow(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                      bool wholeWindow)
{
    requirePickableWindows();
    PointingMode mode;
    mode.kind = PointingMode::Window;
    mode.wholeWindow = wholeWindow;
    pointAndCut(mainWindow, captureBmp, options, mode, selection);
}

void GrabCustomRegion(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                      const TCustfrm& dialog)
{
    PointingMode mode;
    mode.kind = PointingMode::CustomRegion;
    mode.regionSize = [&dialog] { return dialog.regionSize(); };
    pointAndCut(mainWindow, captureBmp, options, mode, region);
}

} // namespace capture
