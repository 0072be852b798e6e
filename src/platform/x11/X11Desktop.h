#pragma once
// The desktop of an X11 session, over its own xcb connection (MIT-SHM for
// the screen's pixels, XFixes for the cursor's image).

#include "platform/Desktop.h"

#include <memory>

namespace platform {

class X11Desktop : public Desktop {
public:
    // Connects to the display named by DISPLAY; throws core::Exception when
    // there is none.
    X11Desktop();
    ~X11Desktop() override;

    QRect screenRect() const override;
    int displayBitsPerPixel() const override;
    void readScreen(const QRect& area, const ScreenBand& use) override;
    std::vector<WindowInfo> windowSnapshot() override;
    std::optional<WindowInfo> foregroundWindow() override;
    std::optional<WindowInfo> windowNow(WindowId window) override;
    bool waitUntilHidden(WindowId window, int limitMs) override;
    void waitForDrawing() override;
    QPoint cursorPos() override;
    void setCursorPos(const QPoint& pos) override;
    bool confineCursor(const std::optional<QRect>& area) override;
    std::optional<core::CursorImage> currentCursor() override;
    void beep() override;
    void keepOnlyCloseButton(WindowId dialog) override;
    void openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done) override;
    // Over a connection of its own, made at the first read.
    ClipboardReader* clipboardReader() override;

private:
    struct Connection;
    std::unique_ptr<Connection> x_;
};

} // namespace platform
