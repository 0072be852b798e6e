/*
 * Implements the x11 test helpers. It starts external processes (the program under test, Xvfb,
 * openbox, xdotool), polls conditions with waitFor while the Qt event loop runs, and drives or
 * inspects the X server over a private xcb connection held by RawX. PatternWindow keeps a
 * reference to a RawX, so it must be destroyed before that RawX. It uploads its picture as the
 * window's background pixmap, and shown() compares screen grabs against it. PrivateDisplay learns
 * Xvfb's display number from a file in its temporary folder; the destructor ends openbox before
 * the server.
 */
#include "Support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace x11test {

ProgramRun::ProgramRun(const QString& path, const QString& configHome)
{
    // XDG_CONFIG_HOME points the program at its own settings folder, and removing QT_QPA_PLATFORM
    // keeps a platform chosen for the test process from reaching it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process_.setProcessEnvironment(env);
    // Standard error goes to the test's own error output; standard output stays in the QProcess
    // and is never read.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(path, {});
    // The result is not checked here; callers learn whether the program runs from running().
    process_.waitForStarted();
}

ProgramRun::~ProgramRun()
{
    process_.kill();
    // kill() only sends the signal; waiting reaps the process before the QProcess is destroyed.
    process_.waitForFinished();
}

std::optional<platform::WindowId> ProgramRun::findWindow(const QString& pattern, int ms)
{
    std::optional<platform::WindowId> found;
    waitFor(
        [&] {
            const auto out = run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(process_.processId()),
                                  QStringLiteral("--name"), pattern});
            if (out && !out->trimmed().isEmpty())
                found = out->split(QLatin1Char('\n')).first().toUInt();
            // Stops early when the program has exited, so a crash does not cost the whole ms; only
            // the first matching window id is kept.
            return found.has_value() || process_.state() != QProcess::Running;
        },
        ms);
    return found;
}

int ProgramRun::visibleWindowCount()
{
    const auto out = run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(process_.processId()), QStringLiteral("--class"),
                          QStringLiteral(".")});
    // The class pattern "." matches any window with a non-empty class; since run() returns nullopt
    // on a non-zero exit, any xdotool failure counts as 0.
    return out ? int(out->split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : 0;
}

bool waitFor(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Events are processed before each test of pred, so pred sees state that queued events
        // produce. With the 10 ms sleep, each round takes about 20 ms, so ms = 5000 gives about
        // 250 tries. pred runs at least once even when ms is 0.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (pred())
            return true;
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
}

void pump(int ms)
{
    // The predicate never holds, so this always runs for the full ms.
    waitFor([] { return false; }, ms);
}

PaintedWindow::PaintedWindow(const QString& title, QSize size)
{
    setWindowTitle(title);
    setFixedSize(size);
    // Without tracking, moves would be counted only while a button is held.
    setMouseTracking(true);
    // paintEvent fills every pixel, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRgb PaintedWindow::expectedAt(QPoint p) const
{
    // Splits at the same halves paintEvent uses. For 200x120, (100,60) is right and bottom, giving
    // index 3 (0x123456), while (99,59) gives index 0.
    const bool right = p.x() >= width() / 2, bottom = p.y() >= height() / 2;
    return kColors[(bottom ? 2 : 0) + (right ? 1 : 0)];
}

void PaintedWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width() / 2, h = height() / 2;
    painter.fillRect(0, 0, w, h, QColor(kColors[0]));
    // The right and bottom parts take width()-w and height()-h, so odd sizes leave no gap: a width
    // of 201 gives columns 0-99 and 100-200.
    painter.fillRect(w, 0, width() - w, h, QColor(kColors[1]));
    painter.fillRect(0, h, w, height() - h, QColor(kColors[2]));
    painter.fillRect(w, h, width() - w, height() - h, QColor(kColors[3]));
}

RawX::RawX() : RawX(QString()) {}

RawX::RawX(const QString& display)
{
    int number = 0;
    // An empty name passes nullptr, so DISPLAY chooses the server; number receives that display's
    // screen number.
    c_ = xcb_connect(display.isEmpty() ? nullptr : display.toLatin1().constData(), &number);
    // xcb_connect returns a connection object even on failure, so the error has to be checked
    // explicitly.
    if (xcb_connection_has_error(c_))
        throw std::runtime_error("no X display");
    // Steps the roots iterator forward to the screen that xcb_connect reported.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < number; ++i)
        xcb_screen_next(&it);
    screen_ = it.data;
}

RawX::~RawX() { xcb_disconnect(c_); }

bool RawX::takeSelectionAndNeverAnswer(const char* selection)
{
    const xcb_window_t w = xcb_generate_id(c_);
    // A 1x1 input-only window that is never mapped; it exists only to carry the owner id.
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t name = atom(selection);
    xcb_set_selection_owner(c_, w, name, XCB_CURRENT_TIME);
    // SetSelectionOwner has no reply and may fail silently, so reading the owner back both flushes
    // the request and confirms the result.
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, name), nullptr);
    const bool owner = r && r->owner == w;
    std::free(r);
    return owner;
}

xcb_atom_t RawX::atom(const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

void RawX::sendToManager(xcb_window_t window, const char* type, std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    std::copy(data.begin(), data.end(), event.data.data32);
    // EWMH client messages go to the root with the substructure masks so the window manager, which
    // selects SubstructureRedirect there, receives them.
    xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
}

void RawX::activate(xcb_window_t window)
{
    // Source 2: from a pager, which the manager obeys.
    sendToManager(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

void RawX::changeState(xcb_window_t window, const char* state, bool add)
{
    // EWMH layout: action (1 add, 0 remove), first property, no second property, source 2 as a
    // pager.
    sendToManager(window, "_NET_WM_STATE", {add ? 1u : 0u, atom(state), 0, 2, 0});
}

xcb_window_t RawX::frameWindow(xcb_window_t client)
{
    // Walks up the parents until the parent is the root; with no window manager reparenting, the
    // client itself is returned. A failed query, for example on a destroyed window, gives
    // XCB_NONE.
    xcb_window_t w = client;
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        if (!tree)
            return XCB_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root())
            return w;
        w = parent;
    }
}

std::optional<QRect> RawX::frameWindowRect(xcb_window_t client)
{
    const xcb_window_t w = frameWindow(client);
    if (w == XCB_NONE)
        return std::nullopt;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    if (!g)
        return std::nullopt;
    // GetGeometry's x and y give the outer corner relative to the parent, which is the root here,
    // but width and height exclude the border: 400x300 with border 1 gives 402x302.
    const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    std::free(g);
    return r;
}

bool RawX::pointerOver(xcb_window_t client)
{
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root()), nullptr);
    // child is the root's child under the pointer, which is the topmost window at that point.
    const xcb_window_t top = r ? r->child : XCB_NONE;
    std::free(r);
    return top != XCB_NONE && top == frameWindow(client);
}

bool RawX::canGrabPointer()
{
    const bool ok = grabPointer();
    ungrabPointer();
    return ok;
}

bool RawX::grabPointer()
{
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
        c_, xcb_grab_pointer(c_, 0, root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                             XCB_CURRENT_TIME),
        nullptr);
    // Any status other than success, such as a grab held by another client, gives false.
    const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    return ok;
}

void RawX::ungrabPointer()
{
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    // UngrabPointer has no reply, so a GetInputFocus round trip ensures the server has applied it
    // before this returns.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); // done for everyone
}

int RawX::rootChildCount()
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
    // -1 on a failed query, to tell it apart from an empty root.
    const int n = tree ? xcb_query_tree_children_length(tree) : -1;
    std::free(tree);
    return n;
}

QStringList RawX::atomNames(xcb_window_t window, const char* property)
{
    const xcb_atom_t name = atom(property);
    if (name == XCB_NONE)
        return {};
    xcb_get_property_reply_t* value =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, name, XCB_ATOM_ATOM, 0, 1024), nullptr);
    QStringList names;
    if (value && value->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(value));
        // The value length is in bytes, so dividing by 4 gives the atom count; each name costs one
        // round trip.
        for (int i = 0; i < xcb_get_property_value_length(value) / 4; ++i) {
            xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atoms[i]), nullptr);
            if (name)
                names << QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
            std::free(name);
        }
    }
    std::free(value);
    return names;
}

core::Bitmap RawX::grab(const QRect& area)
{
    core::Bitmap out(area.width(), area.height(), core::PixelFormat::Bpp32);
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), std::int16_t(area.x()), std::int16_t(area.y()),
                      std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
        nullptr);
    // The test server's pixels are little-endian words 0x__RRGGBB.
    if (!r || xcb_get_image_data_length(r) < area.width() * area.height() * 4) {
        std::free(r);
        return core::Bitmap();
    }
    const std::uint8_t* data = xcb_get_image_data(r);
    for (int y = 0; y < area.height(); ++y)
        for (int px = 0; px < area.width(); ++px) {
            // Rows are packed at width*4 bytes with no padding; bytes 2, 1 and 0 are red, green
            // and blue.
            const std::uint8_t* p = data + (std::size_t(y) * std::size_t(area.width()) + std::size_t(px)) * 4;
            out.setPixel(px, y, core::rgb(p[2], p[1], p[0]));
        }
    std::free(r);
    return out;
}

bool RawX::viewable(xcb_window_t window)
{
    xcb_window_t top = window;
    // Climbs to the top-level ancestor, which is the frame under a window manager, because only it
    // can be viewable as a whole.
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root())
            break;
        top = parent;
    }
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, top), nullptr);
    // VIEWABLE requires the window and all of its ancestors to be mapped.
    const bool shows = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shows;
}

QPoint RawX::pointer()
{
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root()), nullptr);
    // (-1,-1) when the query fails.
    const QPoint at = r ? QPoint(r->root_x, r->root_y) : QPoint(-1, -1);
    std::free(r);
    return at;
}

std::optional<QRect> RawX::frameByExtents(xcb_window_t client)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, client), nullptr);
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, client, root(), 0, 0), nullptr);
    xcb_get_property_reply_t* extents = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, client, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QRect> frame;
    // Four 32-bit values, i.e. 16 bytes; an absent or malformed property leaves nullopt.
    if (g && origin && extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16) {
        const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(extents)); // left, right, top, bottom
        // Extents are left, right, top, bottom. A client at (100,50) of 300x200 with extents
        // 2,2,20,2 gives (98,30) 304x222.
        frame = QRect(origin->dst_x, origin->dst_y, g->width, g->height)
                    .adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }
    std::free(g);
    std::free(origin);
    std::free(extents);
    return frame;
}

PatternWindow::PatternWindow(RawX& x, const core::Bitmap& picture, QPoint at, const char* title)
    : x_(x), picture_(picture.copy())
{
    xcb_connection_t* c = x.c();
    const int w = picture.width(), h = picture.height();
    pixmap_ = xcb_generate_id(c);
    // A root-depth pixmap holds the picture; the GC exists only for PutImage and is freed
    // afterwards.
    xcb_create_pixmap(c, x.screen()->root_depth, pixmap_, x.root(), std::uint16_t(w), std::uint16_t(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap_, 0, nullptr);
    // The test server's pixels are little-endian words 0x__RRGGBB; a few
    // rows a request keeps each under the request size limit.
    constexpr int kRows = 32;
    std::vector<std::uint8_t> rows(std::size_t(w) * kRows * 4);
    for (int top = 0; top < h; top += kRows) {
        // The last chunk may be short: h=200 sends rows from 0, 32, …, 192, and the last sends 8.
        // Only the first w*n*4 bytes of the buffer go out.
        const int n = std::min(kRows, h - top);
        for (int y = 0; y < n; ++y)
            for (int px = 0; px < w; ++px) {
                const core::Color v = picture.pixel(px, top + y);
                std::uint8_t* p = rows.data() + (std::size_t(y) * std::size_t(w) + std::size_t(px)) * 4;
                p[0] = core::blue(v);
                p[1] = core::green(v);
                p[2] = core::red(v);
                // The same byte layout that grab() reads back.
                p[3] = 0;
            }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, std::uint16_t(w), std::uint16_t(n), 0,
                      std::int16_t(top), 0, x.screen()->root_depth, std::uint32_t(std::size_t(w) * std::size_t(n) * 4),
                      rows.data());
    }
    xcb_free_gc(c, gc);
    window_ = xcb_generate_id(c);
    // A background pixmap is painted by the server on each expose, so the window shows its picture
    // though this connection handles no events.
    const std::uint32_t background = pixmap_;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x.root(), std::int16_t(at.x()), std::int16_t(at.y()),
                      std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen()->root_visual,
                      XCB_CW_BACK_PIXMAP, &background);
    // WM_NAME as an 8-bit STRING, sent without a terminating zero.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(std::strlen(title)), title);
    // WM_NORMAL_HINTS: the place is the user's, the size fixed.
    std::uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 16 | 32; // USPosition, USSize, PMinSize, PMaxSize
    // Fields 1-2 are the position, 3-4 the size, 5-6 the minimum and 7-8 the maximum; equal
    // minimum and maximum fix the size.
    hints[1] = std::uint32_t(at.x());
    hints[2] = std::uint32_t(at.y());
    hints[3] = hints[5] = hints[7] = std::uint32_t(w);
    hints[4] = hints[6] = hints[8] = std::uint32_t(h);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    xcb_map_window(c, window_);
    xcb_flush(c);
}

PatternWindow::~PatternWindow()
{
    // The window goes first; the pixmap is freed only afterwards.
    destroy();
    if (pixmap_ != XCB_NONE)
        xcb_free_pixmap(x_.c(), pixmap_);
    xcb_flush(x_.c());
}

void PatternWindow::destroy()
{
    if (window_ == XCB_NONE)
        return;
    xcb_destroy_window(x_.c(), window_);
    // The round trip makes sure the server has destroyed the window before this returns; resetting
    // window_ makes a second call do nothing.
    std::free(xcb_get_input_focus_reply(x_.c(), xcb_get_input_focus(x_.c()), nullptr));
    window_ = XCB_NONE;
}

QRect PatternWindow::client()
{
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(x_.c(), xcb_translate_coordinates(x_.c(), window_, x_.root(), 0, 0), nullptr);
    // The size comes from the picture, not from the server; the rect is empty when the translation
    // fails.
    const QRect r = origin ? QRect(origin->dst_x, origin->dst_y, picture_.width(), picture_.height()) : QRect();
    std::free(origin);
    return r;
}

bool PatternWindow::shown()
{
    // Waits up to 15 s for an exact pixel match. A grab that is empty because the window is partly
    // off the screen, or any window or decoration covering a pixel, keeps it waiting.
    return waitFor(
        [&] {
            if (!x_.viewable(window_))
                return false;
            const core::Bitmap now = x_.grab(client());
            if (now.empty())
                return false;
            for (int y = 0; y < picture_.height(); ++y)
                for (int px = 0; px < picture_.width(); ++px)
                    if (now.pixel(px, y) != picture_.pixel(px, y))
                        return false;
            return true;
        },
        15000);
}

core::Bitmap noise(int width, int height, unsigned seed)
{
    core::Bitmap out(width, height, core::PixelFormat::Bpp32);
    // A xorshift sequence, so the same seed always gives the same picture; only the low 24 bits
    // become the colour.
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            out.setPixel(x, y, core::Color(state & 0xFFFFFF));
        }
    return out;
}

std::optional<QPoint> findPicture(const core::Bitmap& on, const core::Bitmap& picture)
{
    // A brute-force scan that returns the first match in row order. The first pixel is checked
    // before the full compare, and a picture larger than `on` gives nullopt.
    for (int y = 0; y + picture.height() <= on.height(); ++y)
        for (int x = 0; x + picture.width() <= on.width(); ++x) {
            if (on.pixel(x, y) != picture.pixel(0, 0))
                continue;
            bool same = true;
            for (int py = 0; py < picture.height() && same; ++py)
                for (int px = 0; px < picture.width() && same; ++px)
                    same = on.pixel(x + px, y + py) == picture.pixel(px, py);
            if (same)
                return QPoint(x, y);
        }
    return std::nullopt;
}

PrivateDisplay::PrivateDisplay(QSize size)
{
    const QString displayFile = dir_.filePath(QStringLiteral("display"));
    // The display file is passed to sh as $0 and opened on descriptor 3, where -displayfd makes
    // Xvfb write its display number once it is ready. exec makes the QProcess's process Xvfb
    // itself, so terminate and kill reach the server.
    server_.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1x%2x24 -nolisten tcp 3>\"$0\"")
                       .arg(size.width())
                       .arg(size.height()),
                   displayFile});
    // On failure name_ stays empty, which is how name() reports it.
    if (!server_.waitForStarted())
        return;
    QByteArray number;
    // Reads the file until a number appears or the server exits, with the default 5 s limit; a
    // file holding "7" gives ":7".
    waitFor([&] {
        QFile f(displayFile);
        number = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
        return !number.isEmpty() || server_.state() != QProcess::Running;
    });
    if (!number.isEmpty())
        name_ = QStringLiteral(":") + QString::fromLatin1(number);
}

PrivateDisplay::~PrivateDisplay()
{
    // The manager is ended before the server it depends on; each gets 3 s after terminate before
    // it is killed.
    for (QProcess* p : {&manager_, &server_}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        // Asked to end, the server removes its lock file and socket.
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished();
        }
    }
}

QProcessEnvironment PrivateDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

bool PrivateDisplay::startWindowManager()
{
    if (name_.isEmpty())
        return false;
    // XDG_RUNTIME_DIR must belong to the user with mode 0700.
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    manager_.setProcessEnvironment(env);
    manager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager_.setStandardOutputFile(QProcess::nullDevice());
    // Openbox runs without session management; its standard output is discarded.
    manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!manager_.waitForStarted())
        return false;
    // This constructor throws if the display cannot be reached.
    RawX x(name_);
    const QByteArray check = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(x.c(), xcb_intern_atom(x.c(), 0, std::uint16_t(check.size()), check.constData()), nullptr);
    const xcb_atom_t atom = a ? a->atom : XCB_NONE;
    std::free(a);
    // Openbox manages the screen once the root's _NET_SUPPORTING_WM_CHECK holds one window (4
    // bytes). If openbox exits first, the wait ends early and the final state check returns false.
    return waitFor(
        [&] {
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                x.c(), xcb_get_property(x.c(), 0, x.root(), atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            const bool managed = r && xcb_get_property_value_length(r) == 4;
            std::free(r);
            return managed || manager_.state() != QProcess::Running;
        },
        10000) &&
           manager_.state() == QProcess::Running;
}

void PrivateDisplay::kill()
{
    // SIGKILL leaves no chance to clean up, so the lock and socket are removed by number: ":7"
    // gives /tmp/.X7-lock and /tmp/.X11-unix/X7.
    server_.kill();
    server_.waitForFinished();
    if (name_.isEmpty())
        return;
    const QString number = name_.mid(1);
    QFile::remove(QStringLiteral("/tmp/.X%1-lock").arg(number));
    QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
}

std::optional<QString> run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    // A timeout, a crash or a non-zero exit code all give nullopt; the process is killed and
    // reaped so nothing outlives the call.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::optional<platform::WindowInfo> findWindow(platform::Desktop& desktop, platform::WindowId id)
{
    // A linear search that takes the first entry with the id.
    for (platform::WindowInfo& w : desktop.windowSnapshot())
        if (w.id == id)
            return std::move(w);
    return std::nullopt;
}

bool activateAndWait(platform::Desktop& desktop, RawX& x, platform::WindowId id)
{
    x.activate(id);
    // Activation is asynchronous, so this polls the desktop's foreground window for up to 20 s.
    return waitFor(
        [&] {
            const auto active = desktop.foregroundWindow();
            return active && active->id == id;
        },
        20000);
}

} // namespace x11test
