#pragma once
// Record Area to GIF: an area of the screen recorded into an animated GIF.

#include "capture/AreaRecording.h"
#include "capture/Pipeline.h"

#include <QKeySequence>

#include <optional>

namespace capture {

// The area is chosen as Grab Rectangular Area chooses it (hidden, the
// delay, the frozen screen, a drag; a click takes the whole screen), then
// recorded from the live screen under the control (TRecordfrm) until it is
// stopped. rate: the control's rate to start with, and the one used on
// return. None when the choice or the recording was cancelled. Throws
// EUnavailable, before anything is hidden or shown, where the desktop does
// not show the screen live (a Wayland session).
std::optional<RecordedGif> RecordArea(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                                      bool showCoordinates, int& rate, int keyCode, const QKeySequence& key);

} // namespace capture
