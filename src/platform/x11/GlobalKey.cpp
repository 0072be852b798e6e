#include "platform/x11/GlobalKey.h"

#include "platform/x11/Xcb.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform::x11 {
namespace {

// The key symbol of a shortcut code's virtual key: letters, digits and the
// function keys, the keys a shortcut of this program is made of.
std::uint32_t keysymOf(int virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return std::uint32_t(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9')
        return std::uint32_t(virtualKey);
    if (virtualKey >= 0x70 && virtualKey <= 0x7B) // F1 to F12
        return 0xFFBEu + std::uint32_t(virtualKey - 0x70);
    return 0;
}

xcb_keycode_t keycodeOf(xcb_connection_t* c, std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    auto map = reply(c, xcb_get_keyboard_mapping_reply,
                     xcb_get_keyboard_mapping(c, xcb_keycode_t(first), std::uint8_t(count)));
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < per && i < 2; ++i) // unshifted and shifted
            if (syms[k * per + i] == keysym)
                return xcb_keycode_t(first + k);
    return 0;
}

constexpr std::uint16_t kCombinationMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

} // namespace

std::unique_ptr<GlobalKey> GlobalKey::grab(xcb_connection_t* c, xcb_window_t root, int shortcutCode,
                                           std::function<void()> pressed)
{
    if (!c)
        return nullptr;
    const xcb_keycode_t key = keycodeOf(c, keysymOf(shortcutCode & 0xFF));
    if (!key)
        return nullptr;
    std::uint16_t modifiers = 0;
    if (shortcutCode & 8192)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (shortcutCode & 16384)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (shortcutCode & 32768)
        modifiers |= XCB_MOD_MASK_1;
    std::unique_ptr<GlobalKey> watch(new GlobalKey(c, root, key, modifiers, std::move(pressed)));
    // Caps Lock and Num Lock (usually the second modifier) must not stop the
    // combination from being seen.
    const std::uint16_t lock = XCB_MOD_MASK_LOCK, num = XCB_MOD_MASK_2;
    for (std::uint16_t locks : {std::uint16_t(0), lock, num, std::uint16_t(lock | num)}) {
        const std::uint16_t set = std::uint16_t(modifiers | locks);
        if (!succeeded(c, xcb_grab_key_checked(c, 1, root, set, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)))
            return nullptr; // another program holds it: the destructor lets go of what was taken
        watch->grabbed_.push_back(set);
    }
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

GlobalKey::GlobalKey(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t key, std::uint16_t modifiers,
                     std::function<void()> pressed)
    : c_(c), root_(root), key_(key), modifiers_(modifiers), pressed_(std::move(pressed))
{
}

GlobalKey::~GlobalKey()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    for (std::uint16_t set : grabbed_)
        xcb_ungrab_key(c_, key_, root_, set);
    xcb_flush(c_);
}

bool GlobalKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = e->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
    if (k->detail != key_ || (k->state & kCombinationMask) != modifiers_)
        return false;
    // Both halves are taken, so no window sees a release without its press;
    // the handler runs once the event is done with.
    if (type == XCB_KEY_PRESS)
        QMetaObject::invokeMethod(QCoreApplication::instance(), pressed_, Qt::QueuedConnection);
    return true;
}

} // namespace platform::x11
