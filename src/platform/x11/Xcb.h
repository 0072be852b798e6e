#pragma once
// Small helpers over xcb shared by the X11 backend. Only the backend's own
// sources include this header.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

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

} // namespace platform::x11
