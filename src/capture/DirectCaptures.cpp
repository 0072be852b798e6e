#include "capture/DirectCaptures.h"

#include "app/Errors.h"
#include "capture/Capture.h"
#include "capture/SessionLimits.h"
#include "document/ChldSnap.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QPointer>

namespace capture {
namespace {

// An image window that has its caption but not yet its picture; a capture
// that fails before the picture arrives takes the empty window away again.
class UnfilledWindow {
public:
    UnfilledWindow() : window_(BeginImageWindow()) {}
    ~UnfilledWindow() { delete window_.data(); }
    UnfilledWindow(const UnfilledWindow&) = delete;
    UnfilledWindow& operator=(const UnfilledWindow&) = delete;

    void fill(core::Bitmap bitmap, QSize size)
    {
        FinishImageWindow(window_, std::move(bitmap), size);
        window_.clear();
    }

private:
    QPointer<TImagefrm> window_;
};

// Puts on the screen what the window shows now: laid out, painted, and
// through to the X server, so that a capture of it shows it.
void showDrawn(QWidget& window)
{
    QCoreApplication::sendPostedEvents();
    window.repaint();
    platform::desktop().waitForDrawing();
}

} // namespace

void GrabScreen(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options)
{
    CaptureSession session(mainWindow, captureBmp, options);
    CopyScreen(captureBmp, options);
    NewImageWindow(std::move(captureBmp));
}

void GrabActiveWindow(QWidget& mainWindow, core::Bitmap& captureBmp, const CaptureOptions& options,
                      bool wholeWindow)
{
    requireActiveWindow();
    CaptureSession session(mainWindow, captureBmp, options);
    sleepDelay(options);
    platform::Desktop& desktop = platform::desktop();
    const auto window = desktop.foregroundWindow();
    if (!window)
        throwError<ENoWindow>(QCoreApplication::translate("Capture", "There is currently no active window."));
    const auto pointer = pointerFor(options);

    // The new window is there before any pixel is taken: when the program
    // captures itself, the picture shows it.
    UnfilledWindow image;
    if (mainWindow.isVisible())
        showDrawn(mainWindow);

    // What the window shows on the screen, frame and all or its client area.
    const QRect area = wholeWindow ? window->frame : window->client;
    captureBmp = takePixels(area, options.depth, pointer);
    image.fill(std::move(captureBmp), area.size());
}

} // namespace capture
