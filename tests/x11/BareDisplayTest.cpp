// A display without a window manager, started by the test itself: the
// desktop falls back to the root's children and the input focus, and reads
// the ICCCM properties a client sets for itself.

#include "Support.h"

#include "platform/x11/X11Desktop.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace x11test;
using platform::WindowInfo;

namespace {

// Each test gets a display of its own from display_, which is built first as the first member,
// then an X11Desktop under test and a RawX connection through which the test makes windows and
// properties the way a client would.
class BareDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty name means there is no display, and both connections below would fail.
        ASSERT_FALSE(display_.name().isEmpty()) << "Xvfb did not start";
        // Both connections go to the bare display; Qt stays where it is.
        const QByteArray previous = qgetenv("DISPLAY");
        // DISPLAY points at the private display only while the two connections are opened, then
        // goes back, so the Qt application stays on its own display.
        qputenv("DISPLAY", display_.name().toLatin1());
        desktop_ = std::make_unique<platform::X11Desktop>();
        x_ = std::make_unique<RawX>();
        qputenv("DISPLAY", previous);
    }
    void TearDown() override
    {
        // Both connections close here, before the display_ member is destroyed after TearDown.
        desktop_.reset();
        x_.reset();
    }

    // Makes a window through the raw connection, with depth and visual copied from the parent and
    // geometry cut to the 16-bit protocol fields. A new window goes on top of its siblings; map
    // false leaves it unmapped.
    xcb_window_t create(xcb_window_t parent, QRect r, int border = 0, bool inputOnly = false, bool map = true)
    {
        xcb_connection_t* c = x_->c();
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, std::int16_t(r.x()), std::int16_t(r.y()),
                          std::uint16_t(r.width()), std::uint16_t(r.height()), std::uint16_t(border),
                          inputOnly ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (map)
            xcb_map_window(c, w);
        return w;
    }
    // Interns the name, creating the atom if needed, and gives XCB_NONE when no reply comes.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(x_->c(), xcb_intern_atom(x_->c(), 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }
    // Replaces the property; format is the bits per item (8 or 32), and count is in items, not
    // bytes.
    void setProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format, const void* data, int count)
    {
        xcb_change_property(x_->c(), XCB_PROP_MODE_REPLACE, w, property, type, std::uint8_t(format),
                            std::uint32_t(count), data);
    }
    // A GetInputFocus reply comes only after the server has handled every earlier request on this
    // connection, so the desktop's own connection then sees all the windows, properties and focus
    // set before.
    void sync() { std::free(xcb_get_input_focus_reply(x_->c(), xcb_get_input_focus(x_->c()), nullptr)); }

    PrivateDisplay display_;
    std::unique_ptr<platform::X11Desktop> desktop_;
    std::unique_ptr<RawX> x_;
};

TEST_F(BareDisplayTest, RootChildrenInStackingOrderWithTheirChildWindows)
{
    const xcb_window_t root = x_->root();
    // Made bottom to top: each new window goes on top of its siblings.
    const xcb_window_t t1 = create(root, QRect(10, 20, 100, 50), 3);
    const xcb_window_t c1 = create(t1, QRect(5, 5, 20, 10));
    const xcb_window_t g1 = create(c1, QRect(1, 2, 5, 4));
    const xcb_window_t c2 = create(t1, QRect(30, 5, 20, 10), 1);
    const xcb_window_t g2 = create(c2, QRect(2, 1, 4, 3));
    create(t1, QRect(60, 5, 10, 10), 0, false, false); // unmapped child
    create(t1, QRect(0, 0, 100, 50), 0, true);         // input-only child
    const xcb_window_t t2 = create(root, QRect(200, 100, 80, 60));
    const xcb_window_t t3 = create(root, QRect(300, 100, 80, 60), 0, false, false);
    create(root, QRect(0, 0, 640, 480), 0, true);      // input-only top-level
    const char latin1[] = "caf\xe9";
    setProperty(t1, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1, 4);
    const QByteArray utf8 = QStringLiteral("Zwei ✓").toUtf8();
    setProperty(t2, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, utf8.constData(), int(utf8.size()));
    setProperty(t2, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, "old", 3);
    // Iconic on a window that shows is left over from a manager that has
    // gone; on one that does not, it means minimized.
    const std::uint32_t iconic[] = {3, XCB_NONE};
    setProperty(t2, atom("WM_STATE"), atom("WM_STATE"), 32, iconic, 2);
    setProperty(t3, atom("WM_STATE"), atom("WM_STATE"), 32, iconic, 2);
    sync();

    // The snapshot lists windows top to bottom: t3, made last, comes first, and the input-only
    // top-level above it is dropped.
    const std::vector<WindowInfo> list = desktop_->windowSnapshot();
    EXPECT_EQ(desktop_->screenRect(), QRect(0, 0, 640, 480));
    // t3 is kept although unmapped, because its WM_STATE says iconic. t2 is iconic but mapped, so
    // it counts as visible and not minimized.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, t3);
    EXPECT_FALSE(list[0].visible);
    EXPECT_TRUE(list[0].minimized);
    EXPECT_EQ(list[1].id, t2);
    // _NET_WM_NAME in UTF-8 wins over the WM_NAME "old".
    EXPECT_EQ(list[1].title, QStringLiteral("Zwei ✓"));
    EXPECT_FALSE(list[1].minimized);
    EXPECT_TRUE(list[1].visible);

    const WindowInfo& top = list[2];
    EXPECT_EQ(top.id, t1);
    EXPECT_EQ(top.parent, 0u);
    EXPECT_EQ(top.title, QString::fromLatin1(latin1));
    EXPECT_FALSE(top.minimized);
    // The client origin is inside the 3-pixel border: (10 + 3, 20 + 3). The frame adds the border
    // on both sides: 100 + 2·3 = 106 wide, 50 + 2·3 = 56 high.
    EXPECT_EQ(top.client, QRect(13, 23, 100, 50));
    EXPECT_EQ(top.frame, QRect(10, 20, 106, 56)) << "the border belongs to the frame";
    ASSERT_EQ(top.children.size(), 2u) << "unmapped and input-only children left out";
    const WindowInfo& second = top.children[0];
    const WindowInfo& first = top.children[1];
    EXPECT_EQ(second.id, c2);
    EXPECT_EQ(second.parent, t1);
    // c2's frame starts at t1's client origin plus its offset, (13 + 30, 23 + 5) = (43, 28). Its
    // 1-pixel border moves the client to (44, 29), and the frame grows to 22 x 12.
    EXPECT_EQ(second.client, QRect(13 + 30 + 1, 23 + 5 + 1, 20, 10));
    EXPECT_EQ(second.frame, QRect(13 + 30, 23 + 5, 22, 12));
    EXPECT_EQ(first.id, c1);
    EXPECT_EQ(first.client, QRect(18, 28, 20, 10));
    ASSERT_EQ(second.children.size(), 1u);
    EXPECT_EQ(second.children[0].id, g2);
    EXPECT_EQ(second.children[0].parent, c2);
    // Grandchildren are placed from their parent's client origin: g2 at (44 + 2, 29 + 1).
    EXPECT_EQ(second.children[0].client, QRect(44 + 2, 29 + 1, 4, 3));
    ASSERT_EQ(first.children.size(), 1u);
    EXPECT_EQ(first.children[0].id, g1);
    EXPECT_EQ(first.children[0].parent, c1);
    EXPECT_EQ(first.children[0].client, QRect(19, 30, 5, 4));
    EXPECT_TRUE(first.children[0].children.empty());
}

TEST_F(BareDisplayTest, ForegroundWindowIsTheTopLevelHoldingTheFocus)
{
    const xcb_window_t top = create(x_->root(), QRect(10, 10, 100, 100));
    // inner is a grandchild of top, through an unnamed middle window.
    const xcb_window_t inner = create(create(top, QRect(10, 10, 50, 50)), QRect(5, 5, 10, 10));
    sync();

    const struct {
        xcb_window_t focus;
        std::optional<xcb_window_t> expected;
    } cases[] = {
        {inner, top},
        {top, top},
        {XCB_NONE, std::nullopt},
        {XCB_INPUT_FOCUS_POINTER_ROOT, std::nullopt},
    };
    for (const auto& c : cases) {
        // With no window manager the test sets the focus itself. Focus on any descendant maps up
        // to its top-level, and None or PointerRoot gives no window.
        xcb_set_input_focus(x_->c(), XCB_INPUT_FOCUS_NONE, c.focus, XCB_CURRENT_TIME);
        sync();
        const auto active = desktop_->foregroundWindow();
        ASSERT_EQ(active.has_value(), c.expected.has_value()) << c.focus;
        if (active) {
            EXPECT_EQ(active->id, *c.expected);
            EXPECT_EQ(active->client, QRect(10, 10, 100, 100));
            // The one child is the middle window that holds inner.
            EXPECT_EQ(active->children.size(), 1u);
        }
    }
}

} // namespace
