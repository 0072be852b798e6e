#pragma once
// The desktop as the program needs it. The program asks this interface and
// never the window system directly: X11Desktop serves real use, FakeDesktop
// scripts a screen, windows and a cursor for tests.

#include "core/image/Bitmap.h"
#include "core/image/Cursor.h"
#include "core/image/PixelRows.h"
#include "platform/ClipboardReader.h"
#include "platform/OpenWith.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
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

// One monitor: where it shows on the desktop, in the desktop's own pixels
// (on X11, the root window's coordinates).
struct Monitor {
    QString name; // as the window system names it (a RandR output, a Qt screen)
    QRect rect;
    bool primary = false;
};

// Which monitors the capture commands take as "the screen".
enum class CaptureScreen {
    Primary = 0,      // the primary monitor
    UnderPointer = 1, // the monitor the pointer is on
    All = 2,          // every monitor: their bounding box, black where none is
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // The monitors, the primary one first: the one the window system marks
    // primary, else the first it lists. Never empty.
    virtual std::vector<Monitor> monitors() = 0;
    // The primary monitor's rectangle.
    QRect primaryMonitor();

    // Fixes "the screen" of the capture commands, with the monitors as they
    // are now (the pointer's monitor: where the pointer is now). Until a
    // choice is made, the screen is the primary monitor.
    void chooseCaptureScreen(CaptureScreen which);
    // The screen, in the desktop's pixels; its top-left pixel is (0,0) of a
    // capture of the screen.
    QRect screenRect();
    // The part of screenRect that monitors show (all of it, unless every
    // monitor is taken and they leave gaps).
    QRegion screenRegion();

    // Bits per pixel of the display's pixels (32 on a depth-24 X display).
    virtual int displayBitsPerPixel() const = 0;
    // Pixels of an area of the desktop, handed to `use` band by band, top to
    // bottom, each as soon as it has arrived (so that the caller works on
    // one while the next is on its way): 32-bit rows of the area's width,
    // `top` being the first one's row in the area. The part outside the
    // screen (screenRegion) is black. The rows are the desktop's own memory,
    // filled again by the next read: `use` may change them but must not
    // keep them. A caller with nothing to do between bands (a plain copy)
    // asks for one band: each hand-over costs more than it saves then.
    using ScreenBand = std::function<void(const core::PixelRows32& rows, int top)>;
    enum class Bands { Overlapped, One };
    void readScreen(const QRect& area, const ScreenBand& use, Bands bands = Bands::Overlapped);
    // The same pixels as a 32-bit bitmap.
    core::Bitmap grabScreen(const QRect& area);
    // A desktop that can only hand out a picture of the whole desktop, taken
    // at one moment (a Wayland session's screenshot portal), takes it here;
    // the next readScreen reads from it, and the monitors are those of the
    // picture (the screen is chosen again among them). A desktop that reads
    // the screen live has nothing to do.
    virtual void freezeScreen() {}
    // Whether readScreen shows the screen as it is at each call, so that it
    // can be recorded; false where it only hands out still pictures.
    virtual bool readsScreenLive() const { return true; }

    // What the session lets a program see beyond its own windows. A Wayland
    // session shows nothing of other programs' windows (no list, no active
    // window) nor of the pointer (no position outside our windows, no
    // shape, no moving or confining it).
    virtual bool knowsOtherWindows() const { return true; }
    virtual bool knowsPointer() const { return true; }
    // Whether one window can cover several monitors (in a Wayland session
    // a full-screen window takes one output).
    virtual bool windowsSpanMonitors() const { return true; }

    // Top-level windows, topmost first, hidden and minimized ones flagged as
    // such, each with its visible child windows (topmost first).
    virtual std::vector<WindowInfo> windowSnapshot() = 0;
    // The window that has the input focus, if any.
    virtual std::optional<WindowInfo> foregroundWindow() = 0;
    // One window, top-level or child, as it is now: its rectangles, title
    // and state, without its child windows. None when it has gone (or, for
    // a child window, no longer shows). The desktop window is the one below.
    virtual std::optional<WindowInfo> windowNow(WindowId window) = 0;
    // The desktop itself, shown wherever no window is: a window below all
    // others whose rectangles are the whole screen (on X11 the root window,
    // under a window manager that draws no desktop window of its own). None
    // where the session shows no windows.
    virtual std::optional<WindowInfo> desktopWindow() { return std::nullopt; }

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

    // A key combination (a shortcut code: virtual key + 8192 Shift + 16384
    // Ctrl + 32768 Alt) that reaches the program wherever the keyboard is,
    // while the watch lives: `pressed` runs on the user-interface thread at
    // each press. None where the session keeps keys to the window that has
    // the focus.
    class KeyWatch {
    public:
        virtual ~KeyWatch() = default;
    };
    virtual std::unique_ptr<KeyWatch> watchKey(int shortcutCode, std::function<void()> pressed);

    // A still picture that the window system keeps in a window by itself,
    // repainting whatever is uncovered without asking the program; on it, a
    // region of pixels shown inverted (an outline) and one small picture
    // laid over everything (a read-out). A change sends the server only
    // what changed.
    class Backdrop {
    public:
        virtual ~Backdrop() = default;
        // The window pixels shown as the inverse of the picture's.
        virtual void setInverted(const QRegion& pixels) = 0;
        // The small picture, its top-left on a window pixel; a null image
        // takes it away.
        virtual void setTop(const QImage& picture, QPoint at) = 0;
    };
    // Shows a picture (one pixel on each window pixel from the window's
    // top-left, black beyond it) over everything the window draws itself.
    // None where the desktop cannot: the window then paints for itself.
    virtual std::unique_ptr<Backdrop> showBackdrop(WindowId window, const QImage& picture);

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

protected:
    // The backend's pixels of an area, as readScreen hands them on; only
    // what lies outside the whole desktop need be black.
    virtual void readPixels(const QRect& area, const ScreenBand& use, Bands bands) = 0;
    // Works out the chosen screen again (a frozen picture changes the
    // monitors).
    void refreshCaptureScreen();

private:
    CaptureScreen choice_ = CaptureScreen::Primary;
    bool chosen_ = false;
    QRect screen_;
    QRegion shown_;
};

// The desktop the program uses. Start-up installs the real one; tests
// install a FakeDesktop. Not owned.
Desktop& desktop();
void setDesktop(Desktop* desktop);

// The pixel format of the display's pixels (32 bit on a depth-24 display).
core::PixelFormat displayPixelFormat();

} // namespace platform
