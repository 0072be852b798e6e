#include "capture/WndFromPt.h"

namespace capture {
namespace {

platform::WindowId ExcludeWnd = 0;
std::vector<TWndEntry> Entries;
std::vector<int> Depths; // of each entry: 0 for a top-level window
platform::WindowId LastWnd = 0;

TWndEntry entryFor(const platform::WindowInfo& w)
{
    const QRect& r = w.frame;
    return {w.id, r.x(), r.x() + r.width(), r.y(), r.y() + r.height()};
}

void addDescendants(const platform::WindowInfo& window, int depth)
{
    for (const platform::WindowInfo& child : window.children) {
        // Child windows come visible only (all their ancestors too).
        if (!child.visible || child.id == ExcludeWnd)
            continue;
        Entries.push_back(entryFor(child));
        Depths.push_back(depth);
        addDescendants(child, depth + 1);
    }
}

bool inside(const TWndEntry& e, QPoint p)
{
    return e.Left < p.x() && p.x() < e.Right && e.Top < p.y() && p.y() < e.Bottom;
}

bool shows(const TWndEntry& e, QPoint p)
{
    return e.Left <= p.x() && p.x() < e.Right && e.Top <= p.y() && p.y() < e.Bottom;
}

} // namespace

void BuildWindowList(platform::WindowId exclude)
{
    ExcludeWnd = exclude;
    Entries.clear();
    Depths.clear();
    for (const platform::WindowInfo& top : platform::desktop().windowSnapshot()) {
        if (!top.visible || top.minimized || top.id == ExcludeWnd)
            continue;
        Entries.push_back(entryFor(top));
        Depths.push_back(0);
        addDescendants(top, 1);
    }
}

platform::WindowId WindowFromPt(QPoint P)
{
    bool chosen = false;
    int chosenWidth = 0, chosenHeight = 0;
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it) {
        const TWndEntry& e = *it;
        if (!inside(e, P))
            continue;
        if (chosen && !(e.Right - e.Left < chosenWidth) && !(e.Bottom - e.Top < chosenHeight))
            continue;
        LastWnd = e.Wnd;
        chosen = true;
        // The window may have moved since the snapshot: what counts now is
        // its rectangle as it is.
        const auto now = platform::desktop().windowNow(e.Wnd);
        const QRect r = now ? now->frame : QRect(e.Left, e.Top, e.Right - e.Left, e.Bottom - e.Top);
        chosenWidth = r.width();
        chosenHeight = r.height();
    }
    return LastWnd;
}

platform::WindowId WindowShownAt(QPoint P)
{
    // Entries run in pre-order: a window's descendants follow it until an
    // entry no deeper than itself.
    platform::WindowId found = 0;
    int want = 0; // the depth looked for next
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        if (Depths[i] < want)
            break; // past the chosen window's descendants
        if (Depths[i] == want && shows(Entries[i], P)) {
            found = Entries[i].Wnd;
            ++want;
        }
    }
    return found;
}

void FreeWindowList()
{
    Entries.clear();
    Entries.shrink_to_fit();
    Depths.clear();
    Depths.shrink_to_fit();
}

const std::vector<TWndEntry>& WindowList() { return Entries; }

} // namespace capture
