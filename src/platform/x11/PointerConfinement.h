#pragma once
// Keeps the pointer inside a rectangle: an input-only window at the
// rectangle, mapped beneath every other window, and an active pointer grab
// confined to it. The grab reports pointer events to their own windows when
// those belong to the grabbing connection (owner events), so the program's
// windows keep receiving them if the grab is made on the program's own
// connection.

#include <QRect>

#include <xcb/xcb.h>

namespace platform::x11 {

class PointerConfinement {
public:
    PointerConfinement() = default;
    ~PointerConfinement() { release(); }
    PointerConfinement(const PointerConfinement&) = delete;
    PointerConfinement& operator=(const PointerConfinement&) = delete;

    // Confines the pointer to area (at least one pixel) through a grab made
    // on connection; a new area replaces the old one. False when the server
    // refused the grab (another client holds one); nothing is left behind.
    bool confine(xcb_connection_t* connection, xcb_window_t root, const QRect& area);
    // Ungrabs and destroys the window.
    void release();
    // Forgets the grab without a word to the server: its connection has
    // been closed, and the grab with it.
    void abandon() { c_ = nullptr; window_ = XCB_NONE; }

    xcb_connection_t* connection() const { return c_; }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
};

} // namespace platform::x11
