#include "capture/WndFromPt.h"

namespace capture {
namespace {

platform::WindowId ExcludeWnd = 0;
std::vector<TWndEntry> Entries;
std::vector<int> Depths;      // of each entry: 0 for a top-level window
std::vector<int> Parents;     // the entry of each one's parent window, -1 for a top-level one
platform::WindowId DesktopWnd = 0;
platform::WindowId LastWnd = 0;

TWndEntry entryFor(const platform::WindowInfo& w)
{
    const QRect& r = w.frame;
    return {w.id, r.x(), r.x() + r.width(), r.y(), r.y() + r.height()};
}

void add(const platform::WindowInfo& window, int depth, int parent)
{
    Entries.push_back(entryFor(window));
    Depths.push_back(depth);
    Parents.push_back(parent);
}

void addDescendants(const platform::WindowInfo& window, int depth)
{
    const int parent = int(Entries.size()) - 1;
    for (const platform::WindowInfo& child : window.children) {
        // Child windows come visible only (all their ancestors too).
        if (!child.visible || child.id == ExcludeWnd)
            continue;
        add(child, depth, parent);
        addDescendants(child, depth + 1);
    }
}

bool isAncestor(int ancestor, int of)
{
    for (int p = Parents[std::size_t(of)]; p >= 0; p = Parents[std::size_t(p)])
        if (p == ancestor)
            return true;
    return false;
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
    Parents.clear();
    platform::Desktop& desktop = platform::desktop();
    for (const platform::WindowInfo& top : desktop.windowSnapshot()) {
        if (!top.visible || top.minimized || top.id == ExcludeWnd)
            continue;
        add(top, 0, -1);
        addDescendants(top, 1);
    }
    // Under all of them the desktop, the whole screen: what a point on no
    // window picks, as a desktop window would.
    const auto desk = desktop.desktopWindow();
    DesktopWnd = desk ? desk->id : 0;
    if (desk && desk->id != ExcludeWnd)
        add(*desk, 0, -1);
}

platform::WindowId WindowFromPt(QPoint P)
{
    int chosen = -1;
    int chosenWidth = 0, chosenHeight = 0;
    for (int i = int(Entries.size()) - 1; i >= 0; --i) {
        const TWndEntry& e = Entries[std::size_t(i)];
        if (e.Wnd == DesktopWnd || !inside(e, P))
            continue;
        if (chosen >= 0) {
            const int w = e.Right - e.Left, h = e.Bottom - e.Top;
            // Of two windows the same size, the one on top: one met later
            // lies higher in the stacking order, unless the one taken is
            // its own descendant.
            const bool sameSize = w == chosenWidth && h == chosenHeight;
            if (!(w < chosenWidth) && !(h < chosenHeight) && !(sameSize && !isAncestor(i, chosen)))
                continue;
        }
        LastWnd = e.Wnd;
        chosen = i;
        // The window may have moved since the snapshot: what counts now is
        // its rectangle as it is.
        const auto now = platform::desktop().windowNow(e.Wnd);
        const QRect r = now ? now->frame : QRect(e.Left, e.Top, e.Right - e.Left, e.Bottom - e.Top);
        chosenWidth = r.width();
        chosenHeight = r.height();
    }
    // Where no window is, the desktop: a window as large as the screen that
    // yields to every other, even to one larger still.
    if (chosen < 0 && !Entries.empty() && Entries.back().Wnd == DesktopWnd && DesktopWnd != 0 &&
        inside(Entries.back(), P))
        LastWnd = DesktopWnd;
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
    Parents.clear();
    Parents.shrink_to_fit();
}

const std::vector<TWndEntry>& WindowList() { return Entries; }

} // namespace capture
