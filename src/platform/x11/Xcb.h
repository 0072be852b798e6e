#pragma once
// Small helpers over xcb shared by the X11 backend. Only the backend's own
// sources include this header.

#include "platform/x11/CompoundText.h"

#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform::x11 {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};

// An xcb reply, freed when it goes out of scope.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Waits for the reply of a request sent earlier; null when the request
// failed (a window that has gone away, a lost connection). The error itself
// carries nothing the callers could use.
template <class ReplyFn, class Cookie>
auto reply(xcb_connection_t* c, ReplyFn fn, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    auto* r = fn(c, cookie, &error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(r)>>(r);
}

// Whether a request sent with a _checked function succeeded.
inline bool succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    std::free(error);
    return error == nullptr;
}

inline xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                             std::uint32_t longs = 1024)
{
    return xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

// The 32-bit items of a property (atoms, windows, cardinals); empty when it
// is missing or of another format.
inline std::vector<std::uint32_t> words(const xcb_get_property_reply_t* r)
{
    if (!r || r->format != 32)
        return {};
    const auto* p = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    return std::vector<std::uint32_t>(p, p + xcb_get_property_value_length(r) / 4);
}

// A text property: UTF8_STRING, COMPOUND_TEXT (when its atom is given) or
// STRING, which is Latin-1.
inline std::optional<QString> text(const xcb_get_property_reply_t* r, xcb_atom_t utf8String,
                                   xcb_atom_t compoundText = XCB_NONE)
{
    if (!r || r->format != 8 || r->type == XCB_NONE)
        return std::nullopt;
    const char* p = static_cast<const char*>(xcb_get_property_value(r));
    int n = xcb_get_property_value_length(r);
    while (n > 0 && p[n - 1] == '\0')
        --n;
    if (r->type == utf8String)
        return QString::fromUtf8(p, n);
    if (compoundText != XCB_NONE && r->type == compoundText)
        return decodeCompoundText(std::string_view(p, std::size_t(n)));
    return QString::fromLatin1(p, n);
}

// XCB_NONE when the server could not be asked.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    auto r = reply(c, xcb_intern_atom_reply, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name));
    return r ? r->atom : xcb_atom_t(XCB_NONE);
}

} // namespace platform::x11
