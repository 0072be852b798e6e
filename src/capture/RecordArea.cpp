/*
 * Checks that the screen can be read live. Then, under a CaptureSession, it lets the user drag a
 * rectangle on the frozen screen, frees the frozen copy and hands the area to a TRecordfrm
 * control, whose run yields the GIF.
 */
#include "capture/RecordArea.h"

#include "app/Errors.h"
#include "capture/Capture.h"
#include "capture/RecordSnap.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QSpinBox>

namespace capture {

std::optional<RecordedGif> RecordArea(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                                      bool showCoordinates, int& rate, int keyCode, const QKeySequence& key)
{
    // Checked before the session exists, so the main window is neither hidden nor shown again.
    if (!platform::desktop().readsScreenLive())
        throwError<EUnavailable>(QCoreApplication::translate(
            "Capture", "An area cannot be recorded in a Wayland session: the desktop hands programs only still "
                       "pictures of the screen. Grab Rectangular Area can take one picture of it."));
    CaptureSession session(mainWindow, captureBmp, options);
    QRect area;
    {
        PointingMode mode;
        mode.kind = PointingMode::Rectangle;
        mode.showCoordinates = showCoordinates;
        TCapturefrm overlay(captureBmp, options, mode);
        if (overlay.exec() != QDialog::Accepted)
            return std::nullopt;
        // Clipped to the screen; a selection wholly off it leaves an empty area and nothing
        // recorded.
        area = overlay.SelRect.intersected(platform::desktop().screenRect());
    }
    captureBmp = core::Bitmap(); // the frozen screen is done with
    if (area.isEmpty())
        return std::nullopt;
    TRecordfrm control(area, rate, options.includeCursor, keyCode, key);
    std::optional<RecordedGif> recorded = control.run();
    // Read only when run returns, so a cancel keeps the user's rate and a thrown failure does not.
    rate = control.Rate->value();
    return recorded;
}

} // namespace capture
