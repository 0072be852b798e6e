#pragma once
// The desktop as the program needs it. The program asks this interface and
// never the window system directly: X11Desktop serves real use, FakeDesktop
// scripts a screen, windows and a cursor for tests.

#include "core/image/Bitmap.h"
#include "core/image/Cursor.h"
#include "core/image/PixelRows.h"
#include "platform/ClipboardReader.h"
#include "platform/OpenWith.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

using WindowId = std::uint32_t;

// One top-level window or child window as the desktop shows it.
struct WindowInfo {
    WindowId id = 0;
    WindowId parent = 0;      // 0 for a top-level window
    QString title;
    QRect frame;              // outer rectangle on the screen, frame included
    QRect client;             // client area on the screen
    bool visible = true;      // mapped and not hidden
    bool minimized = false;
    std::vector<WindowInfo> children; // topmost first
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // The whole screen, in screen pixels.
    virtual QRect screenRect() const = 0;
    // Bits per pixel of the display's pixels (32 on a depth-24 X display).
    virtual int displayBitsPerPixel() const = 0;
    // Pixels of an area of the screen, handed to `use` band by band, top to
    // bottom, each as soon as it has arrived (so that the caller works on
    // one while the next is on its way): 32-bit rows of the area's width,
    // `top` being the first one's row in the area. The part outside the
    // screen is black. The rows are the desktop's own memory, filled again
    // by the next read: `use` may change them but must not keep them.
    using ScreenBand = std::function<void(const core::PixelRows32& rows, int top)>;
    virtual void readScreen(const QRect& area, const ScreenBand& use) = 0;
    // The same pixels as a 32-bit bitmap.
    core::Bitmap grabScreen(const QRect& area);
    // A desktop that can only hand out a picture of the whole screen, taken
    // at one moment (a Wayland session's screenshot portal), takes it here:
    // screenRect then gives its size, and the next readScreen reads from it.
    // A desktop that reads the screen live has nothing to do.
    virtual void freezeScreen() {}

    // What the session lets a program see beyond its own windows. A Wayland
    // session shows nothing of other programs' windows (no list, no active
    // window) nor of the pointer (no position outside our windows, no
    // shape, no moving or confining it).
    virtual bool knowsOtherWindows() const { return true; }
    virtual bool knowsPointer() const { return true; }

    // Top-level windows, topmost first, hidden and minimized ones flagged as
    // such, each with its visible child windows (topmost first).
    virtual std::vector<WindowInfo> windowSnapshot() = 0;
    // The window that has the input focus, if any.
    virtual std::optional<WindowInfo> foregroundWindow() = 0;
    // One window, top-level or child, as it is now: its rectangles, title
    // and state, without its child windows. None when it has gone (or, for
    // a child window, no longer shows).
    virtual std::optional<WindowInfo> windowNow(WindowId window) = 0;

    // After the program hid one of its windows: waits until the window is
    // off the screen and another window has become active, so that what the
    // user worked in shows again. Gives up after limitMs, when no other
    // window takes over; false then.
    virtual bool waitUntilHidden(WindowId window, int limitMs) = 0;
    // Waits until what the program's own windows have drawn is on the screen.
    virtual void waitForDrawing() = 0;

    // The pointer.
    virtual QPoint cursorPos() = 0;
    virtual void setCursorPos(const QPoint& pos) = 0;
    // Keeps the pointer inside the rectangle; an empty optional frees it.
    // False when the pointer could not be confined (another program holds
    // the pointer, an open menu for one); the pointer is then free.
    virtual bool confineCursor(const std::optional<QRect>& area) = 0;
    // The shape the pointer shows now, with its hot spot.
    virtual std::optional<core::CursorImage> currentCursor() = 0;

    virtual void beep() = 0;
    // Asks the window manager to give a dialog only a close button in its
    // title bar. Called with the dialog's native window just before it is
    // mapped.
    virtual void keepOnlyCloseButton(WindowId dialog) = 0;
    // Opens a file or address with the program the desktop associates with
    // it, without waiting; done tells later, from the event loop, whether
    // that worked.
    virtual void openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done) = 0;

    // The clipboard while another program holds it, read without waiting
    // for that program. Null where Qt's clipboard serves (the default: a
    // Wayland session, the offscreen platform).
    virtual ClipboardReader* clipboardReader() { return nullptr; }
};

// The desktop the program uses. Start-up installs the real one; tests
// install a FakeDesktop. Not owned.
Desktop& desktop();
void setDesktop(Desktop* desktop);

// The pixel format of the display's pixels (32 bit on a depth-24 display).
core::PixelFormat displayPixelFormat();

} // namespace platform
