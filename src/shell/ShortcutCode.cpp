/*
 * Converts between stored key-combination codes, Qt key sequences and key events. A virtual key is
 * found by ranges for letters, digits, function keys and keypad digits, then by one table of other
 * keys flagged for the keypad. Each held modifier adds its fixed bit. Key events first pass
 * through an unshift table, so a shifted symbol counts as its key. text renders a code for menus
 * and hot-key fields.
 */
#include "shell/ShortcutCode.h"

#include <QKeyEvent>

#include <array>

namespace shortcut {
namespace {

// A virtual key, its Qt key, and whether the entry is the keypad's; one Qt key may appear twice,
// once for each.
struct KeyEntry {
    int vk;
    Qt::Key key;
    bool keypad;
};

// Virtual keys that are neither letters, digits nor function keys.
constexpr std::array<KeyEntry, 42> kKeys = {{
    {0x08, Qt::Key_Backspace, false}, {0x09, Qt::Key_Tab, false},        {0x0D, Qt::Key_Return, false},
    {0x13, Qt::Key_Pause, false},     {0x14, Qt::Key_CapsLock, false},   {0x1B, Qt::Key_Escape, false},
    {0x20, Qt::Key_Space, false},     {0x21, Qt::Key_PageUp, false},     {0x22, Qt::Key_PageDown, false},
    {0x23, Qt::Key_End, false},       {0x24, Qt::Key_Home, false},       {0x25, Qt::Key_Left, false},
    {0x26, Qt::Key_Up, false},        {0x27, Qt::Key_Right, false},      {0x28, Qt::Key_Down, false},
    {0x2C, Qt::Key_Print, false},     {0x2D, Qt::Key_Insert, false},     {0x2E, Qt::Key_Delete, false},
    {0x5D, Qt::Key_Menu, false},      {0x90, Qt::Key_NumLock, false},    {0x91, Qt::Key_ScrollLock, false},
    {0x6A, Qt::Key_Asterisk, true},   {0x6B, Qt::Key_Plus, true},        {0x6D, Qt::Key_Minus, true},
    {0x6E, Qt::Key_Period, true},     {0x6F, Qt::Key_Slash, true},       {0xBA, Qt::Key_Semicolon, false},
    {0xBB, Qt::Key_Equal, false},     {0xBC, Qt::Key_Comma, false},      {0xBD, Qt::Key_Minus, false},
    {0xBE, Qt::Key_Period, false},    {0xBF, Qt::Key_Slash, false},      {0xC0, Qt::Key_QuoteLeft, false},
    {0xDB, Qt::Key_BracketLeft, false}, {0xDC, Qt::Key_Backslash, false}, {0xDD, Qt::Key_BracketRight, false},
    {0xDE, Qt::Key_Apostrophe, false}, {0x0D, Qt::Key_Enter, true},      {0x2E, Qt::Key_Delete, true},
    {0x2D, Qt::Key_Insert, true},     {0x24, Qt::Key_Home, true},        {0x23, Qt::Key_End, true},
}};

// With Shift held, X11 reports the shifted symbol; the combination names the key.
constexpr std::array<std::pair<Qt::Key, Qt::Key>, 21> kUnshift = {{
    {Qt::Key_Exclam, Qt::Key_1},       {Qt::Key_At, Qt::Key_2},           {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},       {Qt::Key_Percent, Qt::Key_5},      {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},    {Qt::Key_Asterisk, Qt::Key_8},     {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},   {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_Less, Qt::Key_Comma},     {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash}, {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft}, {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_Bar, Qt::Key_Backslash},  {Qt::Key_BraceRight, Qt::Key_BracketRight}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
}};

// Keypad keys with Num Lock off arrive as navigation keys.
constexpr std::array<std::pair<Qt::Key, int>, 9> kKeypadNavigation = {{
    {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23}, {Qt::Key_Home, 0x24}, {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26}, {Qt::Key_Right, 0x27}, {Qt::Key_Down, 0x28}, {Qt::Key_Clear, 0x0C},
}};

// The virtual key of a Qt key, 0 when there is none.
int virtualKey(int key, bool keypad)
{
    // Keypad digits are tested first, so keypad 5 gives 0x60 + 5 = 0x65 and not the main row's
    // 0x35.
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + (key - Qt::Key_0);
    // These use the main navigation keys' codes, so keypad PageUp with Num Lock off and PageUp are
    // one combination.
    if (keypad)
        for (const auto& [k, vk] : kKeypadNavigation)
            if (k == key)
                return vk;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 0x41 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x30 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    // Matching the keypad flag exactly keeps keypad Minus at 0x6D apart from the main row's 0xBD.
    for (const KeyEntry& e : kKeys)
        if (e.key == key && e.keypad == keypad)
            return e.vk;
    // Example: a keypad Key_Equal has no keypad entry, so it falls back to the main row's 0xBB.
    if (keypad) // keypad keys that have no keypad code of their own
        for (const KeyEntry& e : kKeys)
            if (e.key == key)
                return e.vk;
    return 0;
}

// Meta and the keypad mark add nothing; each of Shift, Ctrl and Alt adds its bit once.
int modifierCode(Qt::KeyboardModifiers m)
{
    int code = 0;
    if (m & Qt::ShiftModifier)
        code += kShift;
    if (m & Qt::ControlModifier)
        code += kCtrl;
    if (m & Qt::AltModifier)
        code += kAlt;
    return code;
}

} // namespace

bool isValid(int code)
{
    if (code == 0)
        return true;
    // Example: 8192 alone has no key byte, and 256 sets a bit outside the key and modifier bits,
    // so both fail, as does anything above 0xFFFF.
    return code > 0 && code <= 0xFFFF && (code & kKeyMask) != 0 && (code & ~(kKeyMask | kShift | kCtrl | kAlt)) == 0;
}

QKeySequence toKeySequence(int code)
{
    const int vk = code & kKeyMask;
    int key = 0;
    Qt::KeyboardModifiers mods;
    if (vk >= 0x41 && vk <= 0x5A)
        key = Qt::Key_A + (vk - 0x41);
    else if (vk >= 0x30 && vk <= 0x39)
        key = Qt::Key_0 + (vk - 0x30);
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else if (vk >= 0x60 && vk <= 0x69) {
        key = Qt::Key_0 + (vk - 0x60);
        mods |= Qt::KeypadModifier;
    } else {
        // The first entry with the code wins, so the shared 0x0D reads back as Return and not as
        // the keypad's Enter.
        for (const KeyEntry& e : kKeys)
            if (e.vk == vk) {
                key = e.key;
                // Only the keypad operators 0x6A to 0x6F get the keypad mark. The keypad's Enter,
                // Delete, Insert, Home and End share main-row codes and read back as those keys.
                if (e.keypad && vk >= 0x6A && vk <= 0x6F)
                    mods |= Qt::KeypadModifier;
                break;
            }
    }
    if (key == 0)
        return {};
    if (code & kShift)
        mods |= Qt::ShiftModifier;
    if (code & kCtrl)
        mods |= Qt::ControlModifier;
    if (code & kAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

int fromKeySequence(const QKeySequence& sequence)
{
    if (sequence.count() != 1)
        return 0;
    const QKeyCombination c = sequence[0];
    const int vk = virtualKey(c.key(), c.keyboardModifiers() & Qt::KeypadModifier);
    // Example: Ctrl+O gives virtual key 0x41 + 14 = 0x4F, plus 16384 for Ctrl, which is 16463.
    return vk ? vk + modifierCode(c.keyboardModifiers()) : 0;
}

int modifiersOf(const QKeyEvent& event) { return modifierCode(event.modifiers()); }

int fromKeyEvent(const QKeyEvent& event)
{
    int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    int vk = 0;
    if (key == Qt::Key_Backtab) {
        vk = 0x09; // Shift+Tab
    } else if (key == 0 || key == Qt::Key_unknown) {
        // Ctrl+Pause arrives without a key; X11 names it Break.
        if (event.nativeVirtualKey() == 0xff6b || event.nativeVirtualKey() == 0xff13)
            vk = 0x13;
    } else {
        // Skipped on the keypad, where Key_Asterisk and Key_Plus are keys of their own. Example:
        // Shift+1 arriving as Key_Exclam becomes Key_1, so 0x31 + 8192 = 8241.
        if (!keypad)
            for (const auto& [shifted, plain] : kUnshift)
                if (shifted == key) {
                    key = plain;
                    break;
                }
        vk = virtualKey(key, keypad);
    }
    // A lone modifier or an unmapped key ends here with 0.
    if (vk == 0)
        return 0;
    int code = vk + modifierCode(event.modifiers());
    // Or-ed, not added. When the event already carries ShiftModifier, 0x09 + 8192 = 8201 stays
    // 8201; when it does not, the bit is set here.
    if (event.key() == Qt::Key_Backtab)
        code |= kShift;
    return code;
}

QString text(int code)
{
    if (code == 0)
        return {};
    const QKeySequence s = toKeySequence(code);
    if (!s.isEmpty())
        return s.toString(QKeySequence::NativeText);
    // A code whose key the table lacks still gets a name, with modifiers in the order Ctrl, Shift,
    // Alt.
    QString prefix;
    if (code & kCtrl)
        prefix += QStringLiteral("Ctrl+");
    if (code & kShift)
        prefix += QStringLiteral("Shift+");
    if (code & kAlt)
        prefix += QStringLiteral("Alt+");
    // Example: Ctrl with key byte 0xE5 reads "Ctrl+#E5"; toUpper touches only the number part, and
    // a small key pads to two digits, as in "#07".
    return prefix + QStringLiteral("#%1").arg(code & kKeyMask, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace shortcut
