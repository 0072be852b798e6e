#pragma once
// The captures that let the user point, on a frozen copy of the screen:
// a dragged rectangle, a window or its client area, a region of fixed size.
// The chosen rectangle is cut out of the frozen screen in place and opened
// in a new image window; cancelling the overlay opens nothing.

#include "capture/Pipeline.h"

class TCustfrm;

namespace capture {

// Grab Rectangular Area; showCoordinates: the read-out beside the pointer.
void GrabRectangle(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                   bool showCoordinates);

// Grab Window (wholeWindow: frame included) and Client Area. A window
// reaching past the screen gives its whole rectangle, black outside the
// screen.
void GrabPickedWindow(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                      bool wholeWindow);

// Custom Region, once its dialog has been confirmed: a region of the size
// the dialog gives, placed with the mouse.
void GrabCustomRegion(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                      const TCustfrm& dialog);

} // namespace capture
