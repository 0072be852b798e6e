#include "capture/Pipeline.h"

#include "app/Convert.h"
#include "app/MemoryRelease.h"
#include "platform/Desktop.h"
#include "platform/Sleep.h"

#include <algorithm>

namespace capture {

int delayFromText(const QString& text) { return std::max(StrToInt(text), 0); }

void sleepDelay(const CaptureOptions& options) { platform::sleepMs(std::max(options.delayMs, 0)); }

CaptureSession::CaptureSession(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options)
    : main_(&mainWindow), captureBmp_(captureBmp)
{
    if (!options.hideProgram)
        return;
    mainWindow.hide();
    // Hiding takes effect in the X server and the window manager a little
    // later; reading the screen before would show the program itself.
    platform::desktop().waitUntilHidden(platform::WindowId(mainWindow.winId()), kHideLimitMs);
}

CaptureSession::~CaptureSession()
{
    // A frozen screen left here was cancelled or failed: its memory goes back.
    if (!captureBmp_.empty()) {
        captureBmp_ = core::Bitmap();
        releaseFreedMemorySoon();
    }
    if (!main_)
        return;
    main_->show();
    main_->raise();
    main_->activateWindow();
}

} // namespace capture
