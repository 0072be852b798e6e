#pragma once
// A key combination taken for the program on the whole display: a passive
// grab on the root window through Qt's connection, so that its presses
// reach the program whichever window has the keyboard.

#include "platform/Desktop.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <vector>

namespace platform::x11 {

class GlobalKey : public Desktop::KeyWatch, public QAbstractNativeEventFilter {
public:
    // Grabs the combination (a shortcut code); none when the key has no key
    // code on this keyboard or another program holds the combination.
    static std::unique_ptr<GlobalKey> grab(xcb_connection_t* c, xcb_window_t root, int shortcutCode,
                                           std::function<void()> pressed);
    ~GlobalKey() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    GlobalKey(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t key, std::uint16_t modifiers,
              std::function<void()> pressed);

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_keycode_t key_;
    std::uint16_t modifiers_;
    std::vector<std::uint16_t> grabbed_; // the modifier sets grabbed (with Caps and Num Lock)
    std::function<void()> pressed_;
};

} // namespace platform::x11
