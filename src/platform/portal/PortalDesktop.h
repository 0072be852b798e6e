#pragma once
// The desktop of a Wayland session. A program sees only its own windows
// there: the screen comes as a whole picture from the desktop portal, and
// other programs' windows and the pointer stay unknown.

#include "platform/Desktop.h"

#include <QImage>

namespace platform {

// Whether the program runs in a Wayland session (XDG_SESSION_TYPE says so,
// or WAYLAND_DISPLAY is set), whichever Qt platform it runs on.
bool isWaylandSession();

class PortalDesktop : public Desktop {
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    // timeoutMs: how long the portal may take for one picture (a desktop may
    // first ask the user for permission).
    explicit PortalDesktop(int timeoutMs = kDefaultTimeoutMs);

    // Qt's screens, placed as the portal draws them: the whole layout at
    // one scale, the screens' highest. A screen of a lower scale has its
    // own pixels, at the top-left of its place. A picture that does not fit
    // the layout is one monitor.
    std::vector<Monitor> monitors() override;
    int displayBitsPerPixel() const override { return 32; }
    void freezeScreen() override;
    // Still pictures only: a screen cannot be recorded through them.
    bool readsScreenLive() const override { return false; }
    bool knowsOtherWindows() const override { return false; }
    bool knowsPointer() const override { return false; }
    bool windowsSpanMonitors() const override { return false; }
    std::vector<WindowInfo> windowSnapshot() override { return {}; }
    std::optional<WindowInfo> foregroundWindow() override { return std::nullopt; }
    std::optional<WindowInfo> windowNow(WindowId) override { return std::nullopt; }
    // Waits until the window is no longer shown and the compositor has drawn
    // a frame or two without it.
    bool waitUntilHidden(WindowId window, int limitMs) override;
    void waitForDrawing() override;
    // Only where the pointer is over one of the program's own windows.
    QPoint cursorPos() override;
    void setCursorPos(const QPoint&) override {}
    // The pointer cannot be confined: false for every area.
    bool confineCursor(const std::optional<QRect>& area) override { return !area; }
    std::optional<core::CursorImage> currentCursor() override { return std::nullopt; }
    void beep() override;
    void keepOnlyCloseButton(WindowId) override {}
    void openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done) override;

protected:
    // Reads from the frozen picture (taking one first when there is none),
    // which is then let go.
    void readPixels(const QRect& area, const ScreenBand& use, Bands bands) override;

private:
    // The portal's picture with each screen at its own scale: the portal
    // enlarges (and smooths) a screen of a lower scale than the highest.
    QImage inOwnPixels(QImage picture);

    int timeoutMs_;
    QImage frozen_;
    QSize size_;
};

} // namespace platform
