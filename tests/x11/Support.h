#pragma once
// Helpers for the x11 tests: waiting on the event loop, a window of known
// colours, a raw xcb connection for checks that must not go through the
// code under test, and external tools.

#include "core/image/Bitmap.h"
#include "platform/Desktop.h"

#include <QColor>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace x11test {

// Runs the event loop until pred holds or ms have passed; pred's last answer.
bool waitFor(const std::function<bool()>& pred, int ms = 5000);
// Runs the event loop for ms.
void pump(int ms);

// A top-level window painted in four quadrants of known colours, counting
// the mouse events it receives.
class PaintedWindow : public QWidget {
public:
    static constexpr QRgb kColors[4] = {0xFF0000, 0x00C800, 0x0000FF, 0x123456}; // TL, TR, BL, BR
    explicit PaintedWindow(const QString& title, QSize size = QSize(200, 120));

    QRgb expectedAt(QPoint local) const;
    int presses = 0;
    int releases = 0;
    int moves = 0;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

// A connection of our own to the test display.
class RawX {
public:
    RawX();
    // To another display (":5").
    explicit RawX(const QString& display);
    ~RawX();
    RawX(const RawX&) = delete;
    RawX& operator=(const RawX&) = delete;

    xcb_connection_t* c() const { return c_; }
    const xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }

    // Asks the window manager to activate the window, as a pager would.
    void activate(xcb_window_t window);
    // The outer rectangle of the window manager's frame around a client:
    // the root's child that holds it, border included.
    std::optional<QRect> frameWindowRect(xcb_window_t client);
    // Whether the pointer is over the client's frame: no other window is
    // stacked above it there.
    bool pointerOver(xcb_window_t client);
    // Whether this connection can grab the pointer (nobody else holds it);
    // lets go at once.
    bool canGrabPointer();
    // The names of the atoms an ATOM-list property of a window holds
    // (_NET_WM_ALLOWED_ACTIONS, _NET_WM_WINDOW_TYPE).
    QStringList atomNames(xcb_window_t window, const char* property);
    // Holds the pointer as an open menu does, until ungrabPointer.
    bool grabPointer();
    void ungrabPointer();
    // Asks the window manager to add or remove a _NET_WM_STATE atom.
    void changeState(xcb_window_t window, const char* state, bool add);
    // How many windows the root has.
    int rootChildCount();
    // The screen's pixels through a plain GetImage request of this
    // connection, as a 32-bit bitmap; empty when the area is not all on
    // the screen.
    core::Bitmap grab(const QRect& area);
    // Whether the window, or the window manager's frame around it, shows.
    bool viewable(xcb_window_t window);
    // Where the pointer is on the screen.
    QPoint pointer();
    // Takes the selection (CLIPBOARD, say) with an input-only window and
    // answers no request for it, as a program that hangs would: this
    // connection reads no events. Whether the server made it the owner.
    bool takeSelectionAndNeverAnswer(const char* selection);
    // A client's frame as the window manager announces it: the client's
    // rectangle on the screen widened by _NET_FRAME_EXTENTS.
    std::optional<QRect> frameByExtents(xcb_window_t client);

private:
    // The root's child that holds the client; none when it has gone.
    xcb_window_t frameWindow(xcb_window_t client);
    xcb_atom_t atom(const char* name);
    // A client message to the window manager about a window.
    void sendToManager(xcb_window_t window, const char* type, std::array<std::uint32_t, 5> data);

    xcb_connection_t* c_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
};

// A top-level window of this connection, managed by the window manager,
// that shows a picture pixel for pixel whatever Qt's scale: the server
// draws it as the window's background. Asks to be placed at `at`.
class PatternWindow {
public:
    PatternWindow(RawX& x, const core::Bitmap& picture, QPoint at, const char* title);
    ~PatternWindow();
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;

    xcb_window_t id() const { return window_; }
    // Where its pixels are on the screen now.
    QRect client();
    // Waits until the window shows its picture.
    bool shown();
    // Takes the window off the screen for good.
    void destroy();

private:
    RawX& x_;
    core::Bitmap picture_;
    xcb_window_t window_ = XCB_NONE;
    xcb_pixmap_t pixmap_ = XCB_NONE;
};

// Pixels that differ from their neighbours and from each other, so that a
// picture of them shows any shift or scaling.
core::Bitmap noise(int width, int height, unsigned seed = 1);

// Where the picture shows, pixel for pixel, within the area of the screen
// grabbed as `on`; nullopt when it shows nowhere.
std::optional<QPoint> findPicture(const core::Bitmap& on, const core::Bitmap& picture);

// An X server of a test's own (Xvfb, no window manager unless started),
// ended with the object.
class PrivateDisplay {
public:
    explicit PrivateDisplay(QSize size = QSize(640, 480));
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N"; empty when the server did not start.
    const QString& name() const { return name_; }
    // The environment of a program run on this display.
    QProcessEnvironment environment() const;
    // Starts openbox on it; true once openbox manages the screen.
    bool startWindowManager();
    // Kills the server at once, as a crash would, and removes the lock file
    // and socket it leaves behind.
    void kill();

private:
    QTemporaryDir dir_;
    QProcess server_;
    QProcess manager_;
    QString name_;
};

// Runs a program to its end; its standard output, or nullopt when it failed.
std::optional<QString> run(const QString& program, const QStringList& args, int timeoutMs = 10000);

// One run of a program with its own settings folder, killed at the end.
class ProgramRun {
public:
    ProgramRun(const QString& path, const QString& configHome);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The program's visible top-level window whose title matches the
    // pattern (xdotool's regular expression), waiting up to ms.
    std::optional<platform::WindowId> findWindow(const QString& pattern, int ms = 10000);
    // How many of its windows are mapped now (menus and dialogs included).
    int visibleWindowCount();
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
};

// The snapshot's entry for a top-level window.
std::optional<platform::WindowInfo> findWindow(platform::Desktop& desktop, platform::WindowId id);
// Activates the window and waits until the desktop reports it active.
bool activateAndWait(platform::Desktop& desktop, RawX& x, platform::WindowId id);

} // namespace x11test
