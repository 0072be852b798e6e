#pragma once
// The window under a point while the selection overlay covers the screen:
// a snapshot of the visible windows taken once, before the overlay shows,
// answers every later question. The rule prefers narrow and short windows,
// so that a point in a dialog's button picks the button, and a point on the
// dialog's frame the dialog.

#include "platform/Desktop.h"

#include <QPoint>

#include <vector>

namespace capture {

// One window of the snapshot and its window rectangle (frame included) on
// the screen when the snapshot was taken; Right and Bottom are exclusive.
struct TWndEntry {
    platform::WindowId Wnd = 0;
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};

// Takes the snapshot: the top-level windows from the top of the stacking
// order down, each followed by its visible descendants (children, their
// children and so on, topmost first), and last the desktop window, the
// whole screen. A hidden, minimised or excluded top-level window is left
// out with all its descendants, and so is an excluded child.
void BuildWindowList(platform::WindowId ExcludeWnd);

// The window chosen for a screen point. Scanning the snapshot from its end,
// a window whose rectangle holds the point on the inside (all four edges
// strictly outside) is taken when nothing is yet, or when it is narrower, or
// else shorter, than the one taken, or the same size and above it; the
// rectangle of the one taken is read afresh from the desktop as it is taken.
// The desktop is taken only where no other window holds the point. When
// nothing holds it the previous answer stands: the last window taken in
// this run, even under an earlier snapshot, or 0.
platform::WindowId WindowFromPt(QPoint P);

// The window the desktop itself shows at a point: the topmost top-level
// window whose rectangle holds it (edges included), then down through its
// child windows to the deepest one under the point; 0 when none.
platform::WindowId WindowShownAt(QPoint P);

// Lets the snapshot go.
void FreeWindowList();

// The snapshot as it stands (empty when there is none).
const std::vector<TWndEntry>& WindowList();

// Holds a snapshot for one scope.
class WindowSnapshot {
public:
    explicit WindowSnapshot(platform::WindowId exclude) { BuildWindowList(exclude); }
    ~WindowSnapshot() { FreeWindowList(); }
    WindowSnapshot(const WindowSnapshot&) = delete;
    WindowSnapshot& operator=(const WindowSnapshot&) = delete;
};

} // namespace capture
