#pragma once
// The desktop of an X11 session, over its own xcb connection (MIT-SHM for
// the screen's pixels, XFixes for the cursor's image, RandR for the
// monitors).

#include "platform/Desktop.h"

#include <memory>

namespace platform {

class X11Desktop : public Desktop {
public:
    // Connects to the display named by DISPLAY; throws core::Exception when
    // there is none.
    X11Desktop();
    ~X11Desktop() override;

    // RandR's monitors; the whole root window where RandR has none.
    std::vector<Monitor> monitors() override;
    int displayBitsPerPixel() const override;
    std::vector<WindowInfo> windowSnapshot() override;
    std::optional<WindowInfo> foregroundWindow() override;
    std::optional<WindowInfo> windowNow(WindowId window) override;
    std::optional<WindowInfo> desktopWindow() override;
    bool waitUntilHidden(WindowId window, int limitMs) override;
    void waitForDrawing() override;
    std::unique_ptr<Backdrop> showBackdrop(WindowId window, const QImage& picture) override;
    QPoint cursorPos() override;
    void setCursorPos(const QPoint& pos) override;
    bool confineCursor(const std::optional<QRect>& area) override;
    std::optional<core::CursorImage> currentCursor() override;
    std::unique_ptr<KeyWatch> watchKey(int shortcutCode, std::function<void()> pressed) override;
    void beep() override;
    void keepOnlyCloseButton(WindowId dialog) override;
    void openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done) override;
    // Over a connection of its own, made at the first read.
    ClipboardReader* clipboardReader() override;

protected:
    void readPixels(const QRect& area, const ScreenBand& use, Bands bands) override;

private:
    struct Connection;
    std::unique_ptr<Connection> x_;
};

} // namespace platform
