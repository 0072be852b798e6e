#pragma once
// A scripted desktop for tests: a screen picture, windows, a foreground
// window and a cursor that a test sets up, and a record of what the program
// asked of it.

#include "platform/Desktop.h"

#include <QStringList>

namespace platform {

class FakeDesktop : public Desktop {
public:
    FakeDesktop();

    // Scripted state.
    core::Bitmap screen;                      // 32 bit: the whole desktop, from (0,0)
    std::vector<Monitor> monitorList;         // none: one monitor, the whole picture
    std::vector<WindowInfo> windows;          // topmost first
    std::optional<WindowInfo> foreground;
    QPoint pointer;
    std::optional<core::CursorImage> cursor;
    bool openSucceeds = true;                 // what opening reports
    bool openForReal = false;                 // run xdg-open (a stub on PATH) instead
    int confineFailures = 0;                  // the next confinements to refuse
    bool hideTakesEffect = true;              // what waitUntilHidden answers
    std::function<void()> onHide;             // runs as the program waits for a hide (the window
                                              // manager activating another window, say)
    std::function<void(const QRect&)> onRead; // runs as the program reads the screen (may throw)
    int bandRows = 100;                       // the screen is handed out in bands this high
    bool otherWindowsKnown = true;            // false: a session that hides other windows
    bool pointerKnown = true;                 // false: a session that hides the pointer
    bool screenLive = true;                   // false: a session that hands out still pictures only
    bool keysWatched = true;                  // false: no key reaches the program from elsewhere

    // What the program did.
    int beeps = 0;
    QStringList opened;
    std::optional<QRect> confinement;
    std::vector<std::optional<QRect>> confinementHistory;
    std::vector<QRect> grabs;
    std::vector<WindowId> closeButtonOnly;
    std::vector<WindowId> hideWaits;
    int drawingWaits = 0;
    int windowQueries = 0;                    // calls of windowNow
    // The key combinations watched now, and pressing one as if anywhere on
    // the desktop (false when none is watched).
    std::vector<int> watchedKeys() const;
    bool pressWatchedKey(int shortcutCode);

    std::vector<Monitor> monitors() override;
    int displayBitsPerPixel() const override { return 32; }
    void readPixels(const QRect& area, const ScreenBand& use, Bands bands) override;
    std::vector<WindowInfo> windowSnapshot() override { return windows; }
    std::optional<WindowInfo> foregroundWindow() override { return foreground; }
    std::optional<WindowInfo> windowNow(WindowId window) override;
    bool waitUntilHidden(WindowId window, int limitMs) override;
    void waitForDrawing() override { ++drawingWaits; }
    bool knowsOtherWindows() const override { return otherWindowsKnown; }
    bool knowsPointer() const override { return pointerKnown; }
    bool readsScreenLive() const override { return screenLive; }
    std::unique_ptr<KeyWatch> watchKey(int shortcutCode, std::function<void()> pressed) override;
    QPoint cursorPos() override { return pointer; }
    void setCursorPos(const QPoint& pos) override { pointer = pos; }
    bool confineCursor(const std::optional<QRect>& area) override;
    std::optional<core::CursorImage> currentCursor() override;
    void beep() override { ++beeps; }
    void keepOnlyCloseButton(WindowId dialog) override { closeButtonOnly.push_back(dialog); }
    void openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done) override;

private:
    struct Watch;
    std::vector<Watch*> watches_;
};

} // namespace platform
