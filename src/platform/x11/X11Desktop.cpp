#include "platform/x11/X11Desktop.h"

#include "core/Error.h"
#include "platform/x11/BackdropWindow.h"
#include "platform/x11/DialogFrame.h"
#include "platform/x11/GlobalKey.h"
#include "platform/x11/Pixels.h"
#include "platform/x11/PointerConfinement.h"
#include "platform/x11/ScreenGrabber.h"
#include "platform/x11/SelectionReader.h"
#include "platform/x11/WindowTree.h"
#include "platform/x11/Xcb.h"

#include <QApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace platform {

using namespace x11;

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using OwnedConnection = std::unique_ptr<xcb_connection_t, Disconnect>;

OwnedConnection connect(int* screenNumber)
{
    OwnedConnection c(xcb_connect(nullptr, screenNumber));
    if (xcb_connection_has_error(c.get()))
        throw core::Exception("Cannot connect to the X display");
    return c;
}

const xcb_screen_t* screenOf(xcb_connection_t* c, int number)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        throw core::Exception("The X display has no such screen");
    return it.data;
}

bool negotiateXFixes(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return false;
    auto version = reply(c, xcb_xfixes_query_version_reply,
                         xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION));
    return version && version->major_version >= 1;
}

// Monitors came with RandR 1.5.
bool negotiateRandrMonitors(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return false;
    auto version = reply(c, xcb_randr_query_version_reply, xcb_randr_query_version(c, 1, 5));
    return version && (version->major_version > 1 || version->minor_version >= 5);
}

// Whether the window, or the window manager's frame around it, is mapped
// and viewable.
bool onScreen(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    xcb_window_t top = window;
    for (;;) {
        auto tree = reply(c, xcb_query_tree_reply, xcb_query_tree(c, top));
        if (!tree)
            return false;
        if (tree->parent == root || tree->parent == XCB_NONE)
            break;
        top = tree->parent;
    }
    auto attributes = reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, top));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The connection Qt's own windows live on, when the program runs on X11.
xcb_connection_t* qtConnection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

} // namespace

struct X11Desktop::Connection {
    int screenNumber = 0;
    OwnedConnection owner = connect(&screenNumber);
    xcb_connection_t* c = owner.get();
    const xcb_screen_t* screen = screenOf(c, screenNumber);
    ScreenGrabber grabber{c, screen};
    WindowTree windows{c, screen->root};
    bool xfixes = negotiateXFixes(c);
    bool randrMonitors = negotiateRandrMonitors(c);
    PointerConfinement confinement;
    std::unique_ptr<SelectionReader> clipboard;

    ~Connection()
    {
        // Qt's connection may be closed already when the application object
        // went first; the grab ended with it.
        if (confinement.connection() && confinement.connection() != c &&
            confinement.connection() != qtConnection())
            confinement.abandon();
        confinement.release();
    }

    // A pointer grab sends every pointer event to the grabbing connection,
    // so grab through Qt's: its windows then keep their events.
    xcb_connection_t* grabConnection() const
    {
        xcb_connection_t* qt = qtConnection();
        return qt ? qt : c;
    }
};

X11Desktop::X11Desktop() : x_(std::make_unique<Connection>()) {}

X11Desktop::~X11Desktop() = default;

std::vector<Monitor> X11Desktop::monitors()
{
    std::vector<Monitor> out;
    if (x_->randrMonitors) {
        if (auto r = reply(x_->c, xcb_randr_get_monitors_reply, xcb_randr_get_monitors(x_->c, x_->screen->root, 1))) {
            std::vector<xcb_get_atom_name_cookie_t> names;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t& m = *it.data;
                if (m.width == 0 || m.height == 0)
                    continue;
                out.push_back(Monitor{QString(), QRect(m.x, m.y, m.width, m.height), m.primary != 0});
                names.push_back(xcb_get_atom_name(x_->c, m.name));
            }
            for (std::size_t i = 0; i < names.size(); ++i)
                if (auto name = reply(x_->c, xcb_get_atom_name_reply, names[i]))
                    out[i].name = QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                                      xcb_get_atom_name_name_length(name.get()));
        }
    }
    if (out.empty())
        return {Monitor{QString(), x_->grabber.screenRect(), true}};
    // The primary one first; where none is marked, the first stands in.
    const auto primary = std::find_if(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
    if (primary == out.end())
        out.front().primary = true;
    else
        std::rotate(out.begin(), primary, primary + 1);
    return out;
}

int X11Desktop::displayBitsPerPixel() const { return x_->grabber.layout().bitsPerPixel; }

void X11Desktop::readPixels(const QRect& area, const ScreenBand& use, Bands bands)
{
    x_->grabber.read(area, use, bands == Bands::Overlapped ? ScreenGrabber::kBands : 1);
}

std::vector<WindowInfo> X11Desktop::windowSnapshot() { return x_->windows.snapshot(); }

std::optional<WindowInfo> X11Desktop::foregroundWindow()
{
    auto active = x_->windows.active();
    // When no other window takes over, a window manager may leave the
    // active window naming one that has just left the screen.
    if (active && !onScreen(x_->c, x_->screen->root, active->id))
        return std::nullopt;
    return active;
}

std::optional<WindowInfo> X11Desktop::windowNow(WindowId window)
{
    if (window == x_->screen->root)
        return desktopWindow();
    return x_->windows.one(window);
}

std::optional<WindowInfo> X11Desktop::desktopWindow()
{
    // The root: as large as the screen the program captures, whatever other
    // monitors it spans.
    WindowInfo root;
    root.id = x_->screen->root;
    root.frame = root.client = screenRect();
    return root;
}

bool X11Desktop::waitUntilHidden(WindowId window, int limitMs)
{
    // Qt may still hold the unmap in its output buffer.
    if (xcb_connection_t* qt = qtConnection())
        xcb_flush(qt);
    using Clock = std::chrono::steady_clock;
    const auto limit = Clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
    for (;;) {
        // The window manager's frame goes a moment after the window itself:
        // only when it is unmapped too is nothing of ours left on the screen.
        if (!onScreen(x_->c, x_->screen->root, window) && foregroundWindow())
            return true;
        if (Clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void X11Desktop::waitForDrawing()
{
    // A round trip on Qt's connection: the server has then carried out every
    // drawing request Qt sent before it.
    if (xcb_connection_t* qt = qtConnection())
        reply(qt, xcb_get_input_focus_reply, xcb_get_input_focus(qt));
}

std::unique_ptr<Desktop::Backdrop> X11Desktop::showBackdrop(WindowId window, const QImage& picture)
{
    // A child of one of Qt's windows, made on Qt's connection.
    return BackdropWindow::show(qtConnection(), window, picture);
}

QPoint X11Desktop::cursorPos()
{
    auto r = reply(x_->c, xcb_query_pointer_reply, xcb_query_pointer(x_->c, x_->screen->root));
    if (!r)
        throw core::Exception("The mouse pointer's position could not be read");
    return QPoint(r->root_x, r->root_y);
}

void X11Desktop::setCursorPos(const QPoint& pos)
{
    xcb_warp_pointer(x_->c, XCB_NONE, x_->screen->root, 0, 0, 0, 0, std::int16_t(std::clamp(pos.x(), -32768, 32767)),
                     std::int16_t(std::clamp(pos.y(), -32768, 32767)));
    // A round trip, so that the pointer has moved for every client (Qt's
    // connection included) by the time we return.
    reply(x_->c, xcb_get_input_focus_reply, xcb_get_input_focus(x_->c));
}

bool X11Desktop::confineCursor(const std::optional<QRect>& area)
{
    if (area)
        return x_->confinement.confine(x_->grabConnection(), x_->screen->root, *area);
    x_->confinement.release();
    return true;
}

std::optional<core::CursorImage> X11Desktop::currentCursor()
{
    if (!x_->xfixes)
        return std::nullopt;
    auto r = reply(x_->c, xcb_xfixes_get_cursor_image_reply, xcb_xfixes_get_cursor_image(x_->c));
    if (!r || r->width == 0 || r->height == 0 ||
        std::size_t(xcb_xfixes_get_cursor_image_cursor_image_length(r.get())) < std::size_t(r->width) * r->height)
        return std::nullopt;
    return cursorFromArgb(r->width, r->height, r->xhot, r->yhot, xcb_xfixes_get_cursor_image_cursor_image(r.get()));
}

std::unique_ptr<Desktop::KeyWatch> X11Desktop::watchKey(int shortcutCode, std::function<void()> pressed)
{
    // On Qt's connection, whose events the program reads.
    return GlobalKey::grab(qtConnection(), x_->screen->root, shortcutCode, std::move(pressed));
}

void X11Desktop::beep() { QApplication::beep(); }

void X11Desktop::keepOnlyCloseButton(WindowId dialog)
{
    // On Qt's connection, behind Qt's own hints and ahead of its map.
    if (xcb_connection_t* qt = qtConnection())
        x11::keepOnlyCloseButton(qt, x_->screen->root, dialog);
}

void X11Desktop::openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done)
{
    openWithXdgOpen(fileOrUrl, std::move(done));
}

ClipboardReader* X11Desktop::clipboardReader()
{
    if (!x_->clipboard) {
        try {
            x_->clipboard = std::make_unique<SelectionReader>();
        } catch (const core::Exception&) {
            return nullptr; // Qt's clipboard serves, as it can
        }
    }
    return x_->clipboard.get();
}

} // namespace platform
