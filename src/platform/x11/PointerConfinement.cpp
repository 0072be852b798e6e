#include "platform/x11/PointerConfinement.h"

#include "platform/x11/Xcb.h"

#include <algorithm>

namespace platform::x11 {

bool PointerConfinement::confine(xcb_connection_t* connection, xcb_window_t root, const QRect& area)
{
    if (c_ && c_ != connection)
        release();
    c_ = connection;
    const std::int16_t x = std::int16_t(std::clamp(area.x(), -32768, 32767));
    const std::int16_t y = std::int16_t(std::clamp(area.y(), -32768, 32767));
    const std::uint16_t width = std::uint16_t(std::clamp(area.width(), 1, 65535));
    const std::uint16_t height = std::uint16_t(std::clamp(area.height(), 1, 65535));
    if (window_ == XCB_NONE) {
        window_ = xcb_generate_id(c_);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c_, 0, window_, root, x, y, width, height, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        // Beneath everything, so that the pointer still meets the windows
        // above it.
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        xcb_map_window(c_, window_);
    } else {
        const std::uint32_t values[] = {std::uint32_t(x), std::uint32_t(y), width, height};
        xcb_configure_window(c_, window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    // Grabbing again renews the grab (someone may have ended it meanwhile)
    // and moves the confinement to the window's new place.
    auto grabbed = reply(c_, xcb_grab_pointer_reply,
                         xcb_grab_pointer(c_, 1, window_, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, window_,
                                          XCB_NONE, XCB_CURRENT_TIME));
    if (!grabbed || grabbed->status != XCB_GRAB_STATUS_SUCCESS) {
        release();
        return false;
    }
    return true;
}

void PointerConfinement::release()
{
    if (!c_)
        return;
    if (window_ != XCB_NONE) {
        xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
        xcb_destroy_window(c_, window_);
        // A round trip: the pointer is free for every client once we return,
        // not merely once the server gets round to this connection.
        reply(c_, xcb_get_input_focus_reply, xcb_get_input_focus(c_));
    }
    abandon();
}

} // namespace platform::x11
