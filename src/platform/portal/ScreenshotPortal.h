#pragma once
// The desktop portal's Screenshot interface: a picture of the whole screen
// in sessions where a program may not read the screen itself (Wayland).

#include <QImage>

namespace platform::portal {

// Asks the portal for a picture of the whole screen, without a dialog, and
// reads the file it names at once (a backend may write every picture to the
// same path). The request and its answer together may take timeoutMs.
// Throws core::Exception with a message that names what went wrong: no
// portal, refused or cancelled, failed, no answer in time, an unreadable
// picture.
QImage takeScreenshot(int timeoutMs);

// The messages takeScreenshot throws (translated as the core's are).
extern const char* const kNoScreenshotService;
extern const char* const kScreenshotRefused;
extern const char* const kScreenshotFailed;
extern const char* const kScreenshotTimedOut;
extern const char* const kScreenshotUnreadable;

} // namespace platform::portal
