#pragma once
// The captures that need no pointing: the whole screen, and the active
// window with or without its frame. Each opens its picture in a new image
// window.

#include "capture/Pipeline.h"

namespace capture {

// Grab Screen.
void GrabScreen(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options);

// Grab Active Window (wholeWindow: frame included) and Grab Active Window
// Client. Fails with ENoWindow when no window is active.
void GrabActiveWindow(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                      bool wholeWindow);

} // namespace capture
