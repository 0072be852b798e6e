#pragma once
// Title-bar buttons of dialogs under window managers that do not read them
// from the Motif hints Qt writes.

#include <QString>

#include <xcb/xcb.h>

namespace platform::x11 {

// The name the running EWMH window manager gives itself; empty when none
// runs.
QString windowManagerName(xcb_connection_t* c, xcb_window_t root);

// Leaves a dialog that is about to be mapped with only a close button.
// Openbox keeps minimise and maximise whatever the Motif hints say and
// drops them only for toolbar and menu windows, so there the dialog is
// announced as a toolbar first; its own types follow. Other managers read
// the Motif hints and are left alone. Must be sent on the connection that
// maps the window, so that it arrives before the map.
void keepOnlyCloseButton(xcb_connection_t* c, xcb_window_t root, xcb_window_t dialog);

} // namespace platform::x11
