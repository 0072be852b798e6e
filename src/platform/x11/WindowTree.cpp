/*
 * Builds the window list the desktop interface reports, from requests on a connection it is
 * handed. snapshot and active pick top-level ids: the EWMH manager's stacking list or active
 * window, the focused window's top-level ancestor, or the root's children. describe turns ids into
 * WindowInfo with titles, rectangles and minimized flags, and addChildren then adds viewable
 * descendants one tree level at a time. Requests go out in batches before their replies are read,
 * so each step costs one round trip, and a window that vanishes meanwhile is dropped rather than
 * failing the call. Only the atoms, interned at construction, are kept between calls.
 */
#include "platform/x11/WindowTree.h"

#include "platform/x11/Xcb.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::x11 {
namespace {

constexpr std::uint32_t kIconicState = 3; // ICCCM WM_STATE
// Cap on the title properties asked for, handed to askProperty as its length.
constexpr std::uint32_t kMaxTitleLongs = 16384;

// A missing reply gives no children.
std::vector<xcb_window_t> treeChildren(const xcb_query_tree_reply_t* tree)
{
    if (!tree)
        return {};
    const xcb_window_t* p = xcb_query_tree_children(tree);
    // The server lists children bottom-most first.
    return std::vector<xcb_window_t>(std::make_reverse_iterator(p + xcb_query_tree_children_length(tree)),
                                     std::make_reverse_iterator(p));
}

} // namespace

WindowTree::WindowTree(xcb_connection_t* connection, xcb_window_t root) : c_(connection), root_(root)
{
    // The order here must match the fields of Atoms, which the assignment at the end fills
    // position by position.
    static constexpr std::array<const char*, 10> names = {
        "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW",   "_NET_SUPPORTING_WM_CHECK",
        "_NET_WM_NAME",              "UTF8_STRING",          "_NET_FRAME_EXTENTS",
        "_NET_WM_STATE",             "_NET_WM_STATE_HIDDEN", "WM_STATE",
        "COMPOUND_TEXT"};
    // Every intern request goes out before any reply is read; an atom whose reply fails stays 0,
    // that is XCB_NONE.
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies;
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, names.size()> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (auto r = reply(c_, xcb_intern_atom_reply, cookies[i]))
            atoms[i] = r->atom;
    atoms_ = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8], atoms[9]};
}

bool WindowTree::hasEwmhManager()
{
    // The manager proves it is alive by a child window that names itself.
    const auto check = words(reply(c_, xcb_get_property_reply, askProperty(c_, root_, atoms_.supportingWmCheck)).get());
    // No property, or a zero window, means no EWMH manager.
    if (check.empty() || check[0] == XCB_NONE)
        return false;
    const auto self = words(reply(c_, xcb_get_property_reply, askProperty(c_, check[0], atoms_.supportingWmCheck)).get());
    // When the root's property names a window that has been destroyed, the second read brings
    // nothing and the check fails.
    return !self.empty() && self[0] == check[0];
}

std::vector<xcb_window_t> WindowTree::topLevelIds(bool ewmh)
{
    if (ewmh) {
        auto r = reply(c_, xcb_get_property_reply,
                       xcb_get_property(c_, 0, root_, atoms_.clientListStacking, XCB_ATOM_WINDOW, 0, ~0u >> 2));
        // A list of another type, or none, falls back to the root's children below.
        if (r && r->type == XCB_ATOM_WINDOW) {
            auto ids = words(r.get()); // bottom-most first
            std::reverse(ids.begin(), ids.end());
            return ids;
        }
    }
    // Without an EWMH manager or its list, the root's children stand for top-level windows, frames
    // included.
    return treeChildren(reply(c_, xcb_query_tree_reply, xcb_query_tree(c_, root_)).get());
}

std::optional<xcb_window_t> WindowTree::topLevelOf(xcb_window_t window)
{
    // Walks up one round trip per level until the parent is the root. Example: client C in frame F
    // under the root: C's parent F is not the root, so the walk moves to F, whose parent is the
    // root, and F is returned. The root itself, XCB_NONE or a vanished window give nullopt.
    while (window != XCB_NONE && window != root_) {
        auto tree = reply(c_, xcb_query_tree_reply, xcb_query_tree(c_, window));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root_)
            return window;
        window = tree->parent;
    }
    return std::nullopt;
}

WindowTree::Described WindowTree::describe(const std::vector<xcb_window_t>& ids, bool topLevel, bool ewmh,
                                           std::vector<std::size_t>* kept)
{
    // The cookies for one window; the last three are set only for top-level windows and only then
    // read.
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_query_tree_cookie_t tree;
        xcb_get_property_cookie_t netName, name, extents, state, icccmState;
    };
    // Every request first, then every reply: one round trip for the lot.
    std::vector<Asked> asked;
    asked.reserve(ids.size());
    for (xcb_window_t w : ids) {
        Asked a;
        a.attributes = xcb_get_window_attributes(c_, w);
        a.geometry = xcb_get_geometry(c_, w);
        a.origin = xcb_translate_coordinates(c_, w, root_, 0, 0);
        a.tree = xcb_query_tree(c_, w);
        a.netName = askProperty(c_, w, atoms_.wmName, kMaxTitleLongs);
        a.name = askProperty(c_, w, XCB_ATOM_WM_NAME, kMaxTitleLongs);
        if (topLevel) {
            a.extents = askProperty(c_, w, atoms_.frameExtents, 4);
            a.state = askProperty(c_, w, atoms_.wmState);
            a.icccmState = askProperty(c_, w, atoms_.icccmState, 2);
        }
        asked.push_back(a);
    }

    Described out;
    std::vector<xcb_window_t> parents; // of each window described
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Asked& a = asked[i];
        auto attributes = reply(c_, xcb_get_window_attributes_reply, a.attributes);
        auto geometry = reply(c_, xcb_get_geometry_reply, a.geometry);
        auto origin = reply(c_, xcb_translate_coordinates_reply, a.origin);
        auto tree = reply(c_, xcb_query_tree_reply, a.tree);
        auto netName = reply(c_, xcb_get_property_reply, a.netName);
        auto name = reply(c_, xcb_get_property_reply, a.name);
        Reply<xcb_get_property_reply_t> extents, state, icccmState;
        if (topLevel) {
            extents = reply(c_, xcb_get_property_reply, a.extents);
            state = reply(c_, xcb_get_property_reply, a.state);
            icccmState = reply(c_, xcb_get_property_reply, a.icccmState);
        }
        if (!attributes || !geometry || !origin)
            continue; // gone meanwhile
        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // Input-only windows have no pixels to show or capture.
        if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY || (!topLevel && !viewable))
            continue;

        WindowInfo info;
        info.id = ids[i];
        // The EWMH name wins over WM_NAME; with neither, the title is empty.
        info.title = text(netName.get(), atoms_.utf8String, atoms_.compoundText)
                         .value_or(text(name.get(), atoms_.utf8String, atoms_.compoundText).value_or(QString()));
        // origin is the client's top-left corner in root coordinates, translated from (0,0).
        info.client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const int border = geometry->border_width;
        QMargins frame(border, border, border, border);
        if (const auto e = words(extents.get()); e.size() >= 4)
            frame += QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3])); // left, right, top, bottom
        // Without a reparenting ancestor this stays the frame; takeFramesFromAncestors may replace
        // it.
        info.frame = info.client.marginsAdded(frame);
        info.visible = viewable;
        if (ewmh) {
            // The manager says so. Its ICCCM state says Iconic also for a
            // shaded window and one on another desktop.
            const auto states = words(state.get());
            info.minimized = std::find(states.begin(), states.end(), atoms_.wmStateHidden) != states.end();
        } else {
            // The state may be left over from a manager that has gone: a
            // window that shows is not minimized.
            const auto icccm = words(icccmState.get());
            info.minimized = !viewable && !icccm.empty() && icccm[0] == kIconicState;
        }
        out.windows.push_back(std::move(info));
        // A vanished tree counts as a child of the root, which takeFramesFromAncestors skips;
        // parents and children stay aligned with out.windows.
        parents.push_back(tree ? tree->parent : root_);
        out.children.push_back(treeChildren(tree.get()));
        if (kept)
            kept->push_back(i);
    }
    if (topLevel)
        takeFramesFromAncestors(out.windows, parents);
    return out;
}

void WindowTree::takeFramesFromAncestors(std::vector<WindowInfo>& windows, const std::vector<xcb_window_t>& parents)
{
    // Under a reparenting manager the frame is the window's ancestor
    // directly under the root, whatever the client's size says: a shaded
    // window's frame is its title bar alone. Walked level by level, one
    // round trip each.
    struct Walk {
        std::size_t index;
        xcb_window_t window;
    };
    std::vector<Walk> walking, found;
    // Windows whose parent is already the root, or unknown, keep the frame describe worked out.
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (parents[i] != root_ && parents[i] != XCB_NONE)
            walking.push_back({i, parents[i]});
    // At most 16 levels are walked; a window nested deeper keeps its computed frame.
    for (int depth = 0; depth < 16 && !walking.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const Walk& w : walking)
            cookies.push_back(xcb_query_tree(c_, w.window));
        std::vector<Walk> next;
        for (std::size_t k = 0; k < walking.size(); ++k) {
            auto tree = reply(c_, xcb_query_tree_reply, cookies[k]);
            if (!tree)
                continue; // gone meanwhile: keep the frame worked out
            // The ancestor sits right under the root, so its geometry is in root coordinates.
            if (tree->parent == root_)
                found.push_back(walking[k]);
            else
                next.push_back({walking[k].index, tree->parent});
        }
        walking = std::move(next);
    }
    std::vector<xcb_get_geometry_cookie_t> cookies;
    for (const Walk& w : found)
        cookies.push_back(xcb_get_geometry(c_, w.window));
    // The frame counts the ancestor's border on each side. Example: 90,50 of 820x640 with border 1
    // gives 90,50 822x642.
    for (std::size_t k = 0; k < found.size(); ++k)
        if (auto g = reply(c_, xcb_get_geometry_reply, cookies[k]))
            windows[found[k].index].frame =
                QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

void WindowTree::addChildren(std::vector<WindowInfo>& windows, std::vector<std::vector<xcb_window_t>> children)
{
    // Level by level, so that each level of the whole tree costs one round
    // trip, and no recursion follows however deep a client nests.
    std::vector<WindowInfo*> parents;
    for (WindowInfo& w : windows)
        parents.push_back(&w);
    // The loop ends on a level where no parent has a viewable child.
    while (!parents.empty()) {
        std::vector<xcb_window_t> ids;
        std::vector<std::size_t> owner;
        // Ids of the level, flattened in parent order; owner[i] names the parent of ids[i].
        for (std::size_t p = 0; p < parents.size(); ++p)
            for (xcb_window_t id : children[p]) {
                ids.push_back(id);
                owner.push_back(p);
            }
        std::vector<std::size_t> kept;
        // Described as children: no frame extents, and windows that are not viewable are left out.
        Described level = describe(ids, false, false, &kept);
        for (std::size_t k = 0; k < level.windows.size(); ++k) {
            // Example: ids {a,b,c} owned by {0,0,1}, with b gone: kept is {0,2}, so a goes to
            // parent 0 and c to parent 1.
            WindowInfo* parent = parents[owner[kept[k]]];
            level.windows[k].parent = parent->id;
            parent->children.push_back(std::move(level.windows[k]));
        }
        // Every parent's list is complete now, so pointers into it stay put.
        std::vector<WindowInfo*> next;
        std::vector<std::vector<xcb_window_t>> nextChildren;
        // k walks level.children in step: each parent's list holds only this level's windows,
        // appended in ids order, so the k-th child met here is level.windows' k-th.
        std::size_t k = 0;
        for (WindowInfo* parent : parents)
            for (WindowInfo& child : parent->children) {
                next.push_back(&child);
                nextChildren.push_back(std::move(level.children[k++]));
            }
        parents = std::move(next);
        children = std::move(nextChildren);
    }
}

std::vector<WindowInfo> WindowTree::snapshot()
{
    // Each call asks afresh whether an EWMH manager runs.
    const bool ewmh = hasEwmhManager();
    Described top = describe(topLevelIds(ewmh), true, ewmh, nullptr);
    addChildren(top.windows, std::move(top.children));
    return std::move(top.windows);
}

std::optional<WindowInfo> WindowTree::active()
{
    std::optional<xcb_window_t> window;
    const bool ewmh = hasEwmhManager();
    if (ewmh) {
        auto r = reply(c_, xcb_get_property_reply, askProperty(c_, root_, atoms_.activeWindow));
        // Only the first word counts; zero means no active window.
        for (const std::uint32_t id : words(r.get())) {
            if (id != XCB_NONE)
                window = id;
            break;
        }
    } else if (auto focus = reply(c_, xcb_get_input_focus_reply, xcb_get_input_focus(c_))) {
        // PointerRoot and None name no window; any other focus may be a child, so it is walked up
        // to its top-level ancestor.
        if (focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT)
            window = topLevelOf(focus->focus);
    }
    if (!window)
        return std::nullopt;
    // Described as top-level, so it gets the manager's frame and minimized state; a window gone
    // meanwhile gives nullopt.
    Described d = describe({*window}, true, ewmh, nullptr);
    if (d.windows.empty())
        return std::nullopt;
    addChildren(d.windows, std::move(d.children));
    return std::move(d.windows.front());
}

std::optional<WindowInfo> WindowTree::one(xcb_window_t window)
{
    // A top-level window's frame is the window manager's; a child's is its
    // own border.
    const bool ewmh = hasEwmhManager();
    const auto tops = topLevelIds(ewmh);
    // Top-level means listed by topLevelIds, so under an EWMH manager a frame window counts as a
    // child.
    const bool topLevel = std::find(tops.begin(), tops.end(), window) != tops.end();
    Described d = describe({window}, topLevel, ewmh, nullptr);
    if (d.windows.empty())
        return std::nullopt;
    WindowInfo& w = d.windows.front();
    // describe leaves parent unset; only a child gets it here, at the cost of one more round trip.
    if (!topLevel)
        if (auto tree = reply(c_, xcb_query_tree_reply, xcb_query_tree(c_, window)))
            w.parent = tree->parent;
    return std::move(w);
}

} // namespace platform::x11
