// The window under a point, answered from a snapshot of the fake desktop's
// windows: what the snapshot holds, and the narrower-or-else-shorter rule
// with its strict edges and the previous answer kept.

#include "capture/WndFromPt.h"
#include "platform/FakeDesktop.h"

#include <gtest/gtest.h>

using capture::WindowFromPt;
using platform::WindowInfo;

namespace {

WindowInfo window(platform::WindowId id, QRect frame, std::vector<WindowInfo> children = {})
{
    WindowInfo w;
    w.id = id;
    w.frame = frame;
    w.client = frame.adjusted(4, 24, -4, -4);
    w.children = std::move(children);
    return w;
}

class WindowFromPoint : public ::testing::Test {
protected:
    void SetUp() override { platform::setDesktop(&desktop); }
    void TearDown() override
    {
        capture::FreeWindowList();
        platform::setDesktop(nullptr);
    }

    // A snapshot of the windows given, topmost first.
    void snapshot(std::vector<WindowInfo> windows, platform::WindowId exclude = 0)
    {
        desktop.windows = std::move(windows);
        capture::BuildWindowList(exclude);
    }

    // Makes `id` the previous answer, by asking at a point inside it.
    void answered(platform::WindowId id, QPoint inside) { ASSERT_EQ(WindowFromPt(inside), id); }

    platform::FakeDesktop desktop;
};

TEST_F(WindowFromPoint, SnapshotHoldsVisibleWindowsEachFollowedByItsDescendants)
{
    WindowInfo hiddenChild = window(21, QRect(20, 20, 50, 50), {window(22, QRect(25, 25, 10, 10))});
    hiddenChild.visible = false;
    WindowInfo minimized = window(3, QRect(0, 0, 100, 100), {window(31, QRect(10, 10, 20, 20))});
    minimized.minimized = true;
    minimized.visible = false;
    WindowInfo hidden = window(4, QRect(0, 0, 100, 100), {window(41, QRect(10, 10, 20, 20))});
    hidden.visible = false;
    snapshot({window(1, QRect(10, 10, 300, 200),
                     {window(11, QRect(20, 40, 100, 50), {window(111, QRect(30, 50, 20, 10))}), hiddenChild,
                      window(12, QRect(150, 40, 100, 50))}),
              minimized, hidden,
              window(5, QRect(400, 0, 200, 200), {window(51, QRect(410, 10, 50, 50))}),
              window(6, QRect(0, 300, 640, 100), {window(61, QRect(10, 310, 10, 10))})},
             /*exclude*/ 5);

    std::vector<platform::WindowId> ids;
    for (const capture::TWndEntry& e : capture::WindowList())
        ids.push_back(e.Wnd);
    // Last, below every window, the desktop: the whole screen.
    EXPECT_EQ(ids, (std::vector<platform::WindowId>{1, 11, 111, 12, 6, 61, platform::FakeDesktop::kDesktopId}));
    const capture::TWndEntry& desk = capture::WindowList().back();
    EXPECT_EQ((std::vector<int>{desk.Left, desk.Right, desk.Top, desk.Bottom}), (std::vector<int>{0, 1280, 0, 800}));
    const capture::TWndEntry& first = capture::WindowList().front();
    EXPECT_EQ((std::vector<int>{first.Left, first.Right, first.Top, first.Bottom}),
              (std::vector<int>{10, 310, 10, 210}))
        << "right and bottom are exclusive";

    capture::FreeWindowList();
    EXPECT_TRUE(capture::WindowList().empty());
}

TEST_F(WindowFromPoint, ChoosesNarrowerOrElseShorterWithStrictEdges)
{
    // A dialog with a button, and a full-screen window below it.
    snapshot({window(1, QRect(100, 100, 300, 200), {window(11, QRect(150, 250, 80, 25))}),
              window(2, QRect(0, 0, 1280, 800))});
    const struct {
        QPoint at;
        platform::WindowId want;
        const char* why;
    } cases[] = {
        {{160, 260}, 11, "a point in the button picks the button"},
        {{110, 105}, 1, "a point on the dialog's title bar picks the dialog"},
        {{150, 260}, 1, "the button's leftmost column is not inside it"},
        {{160, 250}, 1, "nor is its top row"},
        {{229, 274}, 11, "its last column and row are"},
        {{230, 260}, 1, "its right edge is not"},
        {{500, 500}, 2, "outside the dialog"},
        {{500, 0}, 2, "the top row of the screen is in no window: the previous answer"},
        {{100, 200}, 2, "the dialog's left edge: the full-screen window"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowFromPt(c.at), c.want) << c.why;
    EXPECT_EQ(WindowFromPt({160, 260}), WindowFromPt({160, 260}));
}

TEST_F(WindowFromPoint, SizesCompareByWidthFirstThenHeight)
{
    // Identical sizes: the one higher in the stacking order, the one that
    // shows; of a window and its child of one size, the child.
    snapshot({window(1, QRect(10, 10, 200, 100)), window(2, QRect(10, 10, 200, 100))});
    EXPECT_EQ(WindowFromPt({50, 50}), 1u);
    snapshot({window(1, QRect(10, 10, 200, 100), {window(11, QRect(10, 10, 200, 100))}),
              window(2, QRect(10, 10, 200, 100))});
    EXPECT_EQ(WindowFromPt({50, 50}), 11u);
    snapshot({window(1, QRect(0, 0, 300, 300), {window(11, QRect(10, 10, 100, 100)), window(12, QRect(10, 10, 100, 100))})});
    EXPECT_EQ(WindowFromPt({50, 50}), 11u) << "the upper of two children";
    // A window as large as the screen over the desktop.
    snapshot({window(1, QRect(0, 0, 1280, 800))});
    EXPECT_EQ(WindowFromPt({50, 50}), 1u);

    // Wider but shorter replaces a taller, narrower one.
    snapshot({window(1, QRect(0, 40, 400, 50)), window(2, QRect(10, 10, 200, 300))});
    EXPECT_EQ(WindowFromPt({50, 60}), 1u);
    // Narrower but taller too.
    snapshot({window(1, QRect(20, 0, 100, 400)), window(2, QRect(10, 10, 200, 300))});
    EXPECT_EQ(WindowFromPt({50, 60}), 1u);

    // A maximised window whose frame reaches past the screen is neither
    // narrower nor shorter than a window below it that covers the screen:
    // its title bar picks the lower window.
    snapshot({window(1, QRect(-4, -4, 1288, 808)), window(2, QRect(0, 0, 1280, 800))});
    EXPECT_EQ(WindowFromPt({600, 3}), 2u);
}

TEST_F(WindowFromPoint, MinimizedWindowsAreNeverChosen)
{
    WindowInfo minimized = window(1, QRect(100, 100, 50, 50), {window(11, QRect(110, 110, 10, 10))});
    minimized.minimized = true;
    snapshot({minimized, window(2, QRect(0, 0, 640, 480))});
    EXPECT_EQ(WindowFromPt({115, 115}), 2u);
}

TEST_F(WindowFromPoint, PreviousAnswerStandsAcrossSnapshots)
{
    // The screen's left column lies inside no window, not even the desktop.
    snapshot({window(7, QRect(100, 100, 50, 50))});
    answered(7, {120, 120});
    EXPECT_EQ(WindowFromPt({0, 10}), 7u);
    capture::FreeWindowList();
    snapshot({window(8, QRect(300, 300, 50, 50))});
    EXPECT_EQ(WindowFromPt({0, 10}), 7u) << "nothing under the point: the answer of the last snapshot";
    EXPECT_EQ(WindowFromPt({320, 320}), 8u);
}

TEST_F(WindowFromPoint, WhereNoWindowIsTheDesktopIsPicked)
{
    snapshot({window(1, QRect(100, 100, 50, 50))});
    EXPECT_EQ(WindowFromPt({500, 500}), platform::FakeDesktop::kDesktopId);
    EXPECT_EQ(capture::WindowShownAt({500, 500}), platform::FakeDesktop::kDesktopId);
    EXPECT_EQ(capture::WindowShownAt({0, 0}), platform::FakeDesktop::kDesktopId) << "edges count there";
    EXPECT_EQ(WindowFromPt({120, 120}), 1u);
    // It yields to every window, even a maximised one whose frame reaches
    // past the screen.
    snapshot({window(2, QRect(-4, -4, 1288, 808))});
    EXPECT_EQ(WindowFromPt({600, 3}), 2u);
    const auto desk = desktop.windowNow(platform::FakeDesktop::kDesktopId);
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->frame, QRect(0, 0, 1280, 800));
    EXPECT_EQ(desk->client, QRect(0, 0, 1280, 800));
}

TEST_F(WindowFromPoint, ChosenRectangleIsReadAfreshFromTheDesktop)
{
    snapshot({window(1, QRect(0, 0, 200, 200)), window(2, QRect(0, 0, 500, 500))});
    // The lower window has shrunk since the snapshot; the upper one is now
    // wider than it, so it no longer replaces it.
    desktop.windows[1].frame = QRect(0, 0, 150, 150);
    desktop.windowQueries = 0;
    EXPECT_EQ(WindowFromPt({100, 100}), 2u);
    EXPECT_EQ(desktop.windowQueries, 1) << "a window is asked for only when it is taken";
}

TEST_F(WindowFromPoint, WindowShownAtIsTheTopmostDeepestWindow)
{
    snapshot({window(1, QRect(100, 100, 300, 200),
                     {window(11, QRect(120, 140, 200, 100), {window(111, QRect(130, 150, 20, 20))}),
                      window(12, QRect(110, 110, 280, 180))}),
              window(2, QRect(0, 0, 640, 480), {window(21, QRect(130, 150, 5, 5))})});
    EXPECT_EQ(capture::WindowShownAt({130, 150}), 111u) << "edges count here";
    EXPECT_EQ(capture::WindowShownAt({300, 150}), 11u);
    EXPECT_EQ(capture::WindowShownAt({115, 115}), 12u);
    EXPECT_EQ(capture::WindowShownAt({500, 400}), 2u);
    EXPECT_EQ(capture::WindowShownAt({700, 400}), platform::FakeDesktop::kDesktopId);
}

} // namespace
