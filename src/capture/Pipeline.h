#pragma once
// What every capture command shares: the options it reads as it starts and
// the guarantee it runs under.

#include "core/image/Bitmap.h"
#include "platform/Desktop.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace capture {

// The capture settings, read when the command starts.
struct CaptureOptions {
    bool hideProgram = false;  // "Hide program during captures."
    int delayMs = 0;
    core::PixelFormat depth = core::PixelFormat::Bpp32; // the capture bitmap's format
    bool includeCursor = false;
    platform::CaptureScreen screen = platform::CaptureScreen::Primary; // "Capture:"
};

// The delay field's text in milliseconds: a plain decimal integer, else
// EConvertError; a negative value (a setting edited by hand) counts as 0.
int delayFromText(const QString& text);

// Sleeps the delay: the user-interface thread is blocked, other programs
// repaint.
void sleepDelay(const CaptureOptions& options);

// The guarantee a capture runs under. On entry the screen is chosen as the
// options say, and the main window is hidden when the options ask for it, and the capture goes on only once the window
// is off the screen. On exit, however the capture ends, the capture bitmap
// is released and the main window is shown again and brought to the front,
// also when it was not hidden.
class CaptureSession {
public:
    CaptureSession(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // How long the hide may take when no other window becomes active.
    static constexpr int kHideLimitMs = 500;

private:
    QPointer<QWidget> main_;
    core::Bitmap& captureBmp_;
};

} // namespace capture
