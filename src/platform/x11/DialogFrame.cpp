/*
 * Finds the running EWMH window manager through the root window's supporting-check property and,
 * only under Openbox, rewrites a dialog's window types so that the toolbar type comes first.
 */
#include "platform/x11/DialogFrame.h"

#include "platform/x11/Xcb.h"

namespace platform::x11 {

QString windowManagerName(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    const auto owner = words(reply(c, xcb_get_property_reply, askProperty(c, root, check)).get());
    if (owner.empty() || owner[0] == XCB_NONE)
        return {};
    // A manager that went away may leave its property behind; its window
    // then no longer points at itself.
    const auto self = words(reply(c, xcb_get_property_reply, askProperty(c, owner[0], check)).get());
    // The owner's own property has to name that same window.
    if (self.empty() || self[0] != owner[0])
        return {};
    return text(reply(c, xcb_get_property_reply, askProperty(c, owner[0], name, 64)).get(), utf8).value_or(QString());
}

void keepOnlyCloseButton(xcb_connection_t* c, xcb_window_t root, xcb_window_t dialog)
{
    if (windowManagerName(c, root) != QLatin1String("Openbox"))
        return;
    const xcb_atom_t typeProperty = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t toolbar = internAtom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    // Without both atoms the dialog is left as it is.
    if (typeProperty == XCB_NONE || toolbar == XCB_NONE)
        return;
    // [DIALOG] becomes [TOOLBAR, DIALOG]; a toolbar entry already present is not added twice.
    std::vector<std::uint32_t> types{toolbar};
    for (std::uint32_t t : words(reply(c, xcb_get_property_reply, askProperty(c, dialog, typeProperty)).get()))
        if (t != toolbar)
            types.push_back(t);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, typeProperty, XCB_ATOM_ATOM, 32, std::uint32_t(types.size()),
                        types.data());
    // The flush makes the property change leave before the caller maps the dialog.
    xcb_flush(c);
}

} // namespace platform::x11
