#pragma once
// A scripted desktop for tests: a screen picture, windows, a foreground
// window and a cursor that a test sets up, and a record of what the program
// asked of it.

#include "platform/Desktop.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <utility>

namespace platform {

// The clipboard as another program holds it, answering from the event loop
// (or, told so, never answering).
class FakeClipboard : public QObject, public ClipboardReader {
public:
    std::vector<std::pair<QString, QByteArray>> offered; // types in the owner's order, with their bytes
    bool answers = true;                                  // false: takes every request, answers none
    QStringList asked;                                    // the reads, "TARGETS" for the types
    int cancels = 0;

    void readTypes(TypesAnswer answer) override;
    void readData(const QString& type, DataAnswer answer) override;
    void cancel() override;
    std::uint32_t owner() override { return owner_; }
    Clock::time_point lastHeard() const override { return lastHeard_; }
    // Another program takes the clipboard with what `offered` holds.
    void take();

private:
    void reply(std::function<void()> answer);
    std::uint32_t owner_ = 1;
    std::uint64_t serial_ = 0;
    Clock::time_point lastHeard_ = Clock::now();
};

class FakeDesktop : public Desktop {
public:
    FakeDesktop();

    // Scripted state.
    core::Bitmap screen;                      // 32 bit: the whole desktop, from (0,0)
    std::vector<Monitor> monitorList;         // none: one monitor, the whole picture
    std::vector<WindowInfo> windows;          // topmost first
    static constexpr WindowId kDesktopId = 0xD35C;
    bool hasDesktopWindow = true;             // a desktop window of the screen's size, below all others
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
    std::unique_ptr<FakeClipboard> clipboard; // another program's; none: Qt's clipboard serves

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
    std::optional<WindowInfo> desktopWindow() override;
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
    ClipboardReader* clipboardReader() override { return clipboard.get(); }

private:
    struct Watch;
    std::vector<Watch*> watches_;
};

} // namespace platform
