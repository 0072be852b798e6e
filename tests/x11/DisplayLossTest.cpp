// The real program on an X server of the test's own, which the test kills
// while the program is idle, shows an image window, waits out the capture
// delay, shows the selection overlay or a dialog, or waits on a clipboard
// owner that never answers: each time the program ends within moments, with
// a message on stderr and a status other than 0.

#include "Support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <poll.h>

using namespace x11test;

namespace {

// What the program is doing when its server goes away.
enum class State { Idle, ImageWindow, CaptureDelay, Overlay, Dialog, ClipboardRead };

// One scenario: the settings the program starts with and the key that drives it into the state.
struct Case {
    const char* name;
    State state;
    int delayMs;     // the capture delay
    bool hide;       // "Hide program during captures."
    const char* key; // what the user presses; none when idle
};

// Idle presses nothing. CaptureDelayRunning's 60000 ms delay is far longer than the 20 s waits
// below, so the server dies during the delay. Only SelectionOverlayShown runs with Hideprog=0.
const Case kCases[] = {
    {"Idle", State::Idle, 0, true, nullptr},
    {"ImageWindowOpen", State::ImageWindow, 0, true, "ctrl+shift+s"},
    {"CaptureDelayRunning", State::CaptureDelay, 60000, true, "ctrl+shift+s"},
    {"SelectionOverlayShown", State::Overlay, 0, false, "ctrl+shift+r"},
    {"DialogOpen", State::Dialog, 0, true, "ctrl+o"},
    {"ClipboardOwnerAsked", State::ClipboardRead, 0, true, "ctrl+v"},
};

// googletest prints a parameter through this, so failures name the case instead of dumping its
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Interns the name on c; a failed request gives XCB_NONE. The reply is freed with free, as xcb
// allocates it.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

// Waits up to ms for an event of the connection that pred accepts.
bool waitForEvent(xcb_connection_t* c, const std::function<bool(const xcb_generic_event_t*)>& pred, int ms)
{
    // Drains events already queued, then polls the connection's descriptor for the time left.
    // Events pred rejects are freed and lost.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool found = pred(e);
            std::free(e);
            if (found)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // A broken connection ends the wait at once instead of polling a dead descriptor until the
        // deadline.
        if (left.count() <= 0 || xcb_connection_has_error(c))
            return false;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
    }
}

// The top bit marks events sent with SendEvent, so masking it lets synthetic and real events match
// alike.
std::uint8_t kind(const xcb_generic_event_t* e) { return e->response_type & 0x7F; }

class DisplayLoss : public ::testing::TestWithParam<Case> {
protected:
    // A private Xvfb with openbox. Root's substructure events report windows mapped directly under
    // root: window manager frames and override-redirect windows such as the overlay.
    void SetUp() override
    {
        ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
        x = std::make_unique<RawX>(display.name());
        const std::uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x->c(), x->root(), XCB_CW_EVENT_MASK, &substructure);
        xcb_flush(x->c());
    }

    // Settings go where the program reads them through XDG_CONFIG_HOME; e.g. CaptureDelayRunning
    // writes Hideprog=1 and Time=60000.
    void writeSettings(const Case& c)
    {
        QDir(config.path()).mkpath(QStringLiteral("Tarvolin"));
        QFile f(config.filePath(QStringLiteral("Tarvolin/Glintor32.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[General]\nHideprog=%1\nConfirm=0\nCoords=1\nTime=%2\n")
                    .arg(c.hide ? 1 : 0)
                    .arg(c.delayMs)
                    .toLatin1());
    }

    // The program's main window, once it is on the screen.
    xcb_window_t mainWindow()
    {
        // Finds the client-list window whose _NET_WM_PID equals the program's process id. The
        // search ends early if the program is no longer running, so a crash at start-up fails
        // fast.
        xcb_connection_t* c = x->c();
        const xcb_atom_t clients = atom(c, "_NET_CLIENT_LIST"), pid = atom(c, "_NET_WM_PID");
        xcb_window_t found = XCB_NONE;
        waitFor(
            [&] {
                xcb_get_property_reply_t* list =
                    xcb_get_property_reply(c, xcb_get_property(c, 0, x->root(), clients, XCB_ATOM_WINDOW, 0, 256), nullptr);
                // The length is in bytes and each window id is 4 of them; at most 256 ids are
                // fetched.
                const int count = list ? xcb_get_property_value_length(list) / 4 : 0;
                const auto* windows = list ? static_cast<const xcb_window_t*>(xcb_get_property_value(list)) : nullptr;
                for (int i = 0; i < count && !found; ++i) {
                    xcb_get_property_reply_t* owner = xcb_get_property_reply(
                        c, xcb_get_property(c, 0, windows[i], pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                    // Only a single 32-bit CARDINAL counts; windows without the property are
                    // skipped.
                    if (owner && xcb_get_property_value_length(owner) == 4 &&
                        *static_cast<const std::uint32_t*>(xcb_get_property_value(owner)) ==
                            std::uint32_t(program.processId()))
                        found = windows[i];
                    std::free(owner);
                }
                std::free(list);
                return found != XCB_NONE || program.state() != QProcess::Running;
            },
            60000);
        // Being listed is not enough: keys sent before the window is viewable could be lost.
        if (found && !waitFor([&] { return x->viewable(found); }, 20000)) {
            ADD_FAILURE() << "its window " << found << " never became viewable";
            found = XCB_NONE;
        }
        return found;
    }

    // Presses the keys in the program's main window.
    bool press(xcb_window_t window, const char* keys)
    {
        // Runs in the private display's environment; --sync makes xdotool wait until the window is
        // active before it sends the keys.
        QProcess xdotool;
        xdotool.setProcessEnvironment(display.environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                 QString::number(window), QStringLiteral("key"),
                                                 QStringLiteral("--clearmodifiers"), QString::fromLatin1(keys)});
        return xdotool.waitForFinished(20000) && xdotool.exitCode() == 0;
    }

    // Its 800 x 600 size is the screen rectangle the Overlay case compares against.
    PrivateDisplay display{QSize(800, 600)};
    std::unique_ptr<RawX> x;
    QTemporaryDir config;
    QProcess program;
};

} // namespace

TEST_P(DisplayLoss, TheProgramEndsWithAMessage)
{
    const Case& c = GetParam();
    writeSettings(c);
    QProcessEnvironment env = display.environment();
    // Both point at the temporary directory, so the program reads the settings written above.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), config.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLINTOR32_PATH), {});
    ASSERT_TRUE(program.waitForStarted());
    const xcb_window_t main = mainWindow();
    ASSERT_NE(main, XCB_NONE) << "the main window never showed; the program "
                              << (program.state() == QProcess::Running ? "runs" : "ended") << ", its errors: "
                              << program.readAllStandardError().toStdString();
    // Root's substructure events show the frame the window manager puts around main, not main
    // itself; this asks for main's own map and unmap events.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x->c(), main, XCB_CW_EVENT_MASK, &structure);
    xcb_flush(x->c());

    // A clipboard owner that never answers, but notes that it was asked.
    RawX owner(display.name());
    // Taken before the key is pressed, so Ctrl+V asks this owner, which notes the request and
    // never replies.
    if (c.state == State::ClipboardRead) {
        ASSERT_TRUE(owner.takeSelectionAndNeverAnswer("CLIPBOARD"));
    }
    if (c.key) {
        ASSERT_TRUE(press(main, c.key)) << "xdotool failed";
    }
    const QRect screen(0, 0, 800, 600);
    // Accepts only map events and passes the mapped window to accept.
    auto mapped = [&](const xcb_generic_event_t* e, auto&& accept) {
        if (kind(e) != XCB_MAP_NOTIFY)
            return false;
        return accept(reinterpret_cast<const xcb_map_notify_event_t*>(e)->window);
    };
    bool reached = true;
    switch (c.state) {
    case State::Idle:
        break;
    // An unmap of main followed by a map again; a map without the earlier unmap is not counted.
    case State::ImageWindow: {
        // Hidden for the capture and shown again with the capture in it.
        bool hidden = false;
        reached = waitForEvent(
            x->c(),
            [&](const xcb_generic_event_t* e) {
                if (kind(e) == XCB_UNMAP_NOTIFY && reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == main)
                    hidden = true;
                return hidden && kind(e) == XCB_MAP_NOTIFY &&
                       reinterpret_cast<const xcb_map_notify_event_t*>(e)->window == main;
            },
            20000);
        break;
    }
    // The unmap alone: with the long delay the window stays hidden.
    case State::CaptureDelay:
        reached = waitForEvent(
            x->c(),
            [&](const xcb_generic_event_t* e) {
                return kind(e) == XCB_UNMAP_NOTIFY &&
                       reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == main;
            },
            20000);
        break;
    case State::Overlay:
        // A window over the whole screen.
        reached = waitForEvent(
            x->c(),
            [&](const xcb_generic_event_t* e) {
                return mapped(e, [&](xcb_window_t w) {
                    // A window already gone gives no reply, and is then not taken as the overlay.
                    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x->c(), xcb_get_geometry(x->c(), w), nullptr);
                    const bool whole = g && QRect(g->x, g->y, g->width, g->height) == screen;
                    std::free(g);
                    return whole;
                });
            },
            20000);
        break;
    case State::Dialog:
        // A window of its own beside the main window.
        reached = waitForEvent(
            x->c(), [&](const xcb_generic_event_t* e) { return mapped(e, [&](xcb_window_t w) { return w != main; }); },
            20000);
        break;
    // The request arrives on the owner's own connection, proving the program is now waiting on it.
    case State::ClipboardRead:
        reached = waitForEvent(
            owner.c(), [](const xcb_generic_event_t* e) { return kind(e) == XCB_SELECTION_REQUEST; }, 20000);
        break;
    }
    ASSERT_TRUE(reached) << "the program never got to " << c.name;
    // The program must still be running here, or the kill would test nothing.
    ASSERT_EQ(program.state(), QProcess::Running);

    display.kill();
    // Standard error is read before any kill, so the message is kept whether or not the program
    // ended.
    const bool ended = program.waitForFinished(20000);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // Keeps a hung program from outliving the test.
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running 20 s after its X server went away";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed: " << err.toStdString();
    // A normal exit with status 0 would hide the loss; it must be non-zero.
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("the X server of display %1 has gone away").arg(display.name())))
        << err.toStdString();
}

// Each instance is named after its case, e.g. DisplayLoss.TheProgramEndsWithAMessage/Idle.
INSTANTIATE_TEST_SUITE_P(, DisplayLoss, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
