#pragma once
// The windows on the screen as the desktop interface describes them: the
// window manager's clients in stacking order (or the root's children when
// no EWMH window manager runs), their frame and client rectangles, titles,
// states and child windows.

#include "platform/Desktop.h"

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace platform::x11 {

class WindowTree {
public:
    WindowTree(xcb_connection_t* connection, xcb_window_t root);

    // Top-level windows topmost first, hidden and minimized ones flagged,
    // each with its viewable child windows.
    std::vector<WindowInfo> snapshot();
    // The active window, if any.
    std::optional<WindowInfo> active();
    // One window as it is now, without its child windows.
    std::optional<WindowInfo> one(xcb_window_t window);

private:
    struct Atoms {
        xcb_atom_t clientListStacking, activeWindow, supportingWmCheck, wmName, utf8String, frameExtents, wmState,
            wmStateHidden, icccmState, compoundText;
    };
    struct Described {
        std::vector<WindowInfo> windows;
        std::vector<std::vector<xcb_window_t>> children; // per window, topmost first
    };

    bool hasEwmhManager();
    std::vector<xcb_window_t> topLevelIds(bool ewmh);
    std::optional<xcb_window_t> topLevelOf(xcb_window_t window);
    // Describes the windows in order, leaving out those that are gone or take
    // input only and, among child windows, those that are not viewable. kept
    // receives the index in ids of each window described. ewmh: an EWMH
    // window manager runs (its state decides what is minimized).
    Described describe(const std::vector<xcb_window_t>& ids, bool topLevel, bool ewmh,
                       std::vector<std::size_t>* kept);
    // Top-level windows: the frame is the ancestor under the root, when the
    // window manager has put the window into one (parents: each window's).
    void takeFramesFromAncestors(std::vector<WindowInfo>& windows, const std::vector<xcb_window_t>& parents);
    void addChildren(std::vector<WindowInfo>& windows, std::vector<std::vector<xcb_window_t>> children);

    xcb_connection_t* c_;
    xcb_window_t root_;
    Atoms atoms_{};
};

} // namespace platform::x11
