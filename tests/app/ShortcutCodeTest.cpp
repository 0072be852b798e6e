/*
 * Checks the conversions between integer hot key codes and Qt key sequences and key events. Each
 * code is a key number plus the modifier values kShift, kCtrl and kAlt. The first test round-trips
 * every key in the table under six modifier sets; the second feeds synthetic key presses and
 * expects the code of the physical key pressed.
 */
#include "shell/ShortcutCode.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace shortcut;

TEST(ShortcutCode, EveryTableKeyRoundTrips)
{
    std::vector<int> keys;
    for (int vk = 0x41; vk <= 0x5A; ++vk)
        keys.push_back(vk);
    for (int vk = 0x30; vk <= 0x39; ++vk)
        keys.push_back(vk);
    for (int vk = 0x70; vk <= 0x87; ++vk)
        keys.push_back(vk);
    for (int vk = 0x60; vk <= 0x6F; ++vk)
        if (vk != 0x6C)
            keys.push_back(vk);
    for (int vk : {0x08, 0x09, 0x0D, 0x13, 0x14, 0x1B, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2C, 0x2D,
                   0x2E, 0x5D, 0x90, 0x91, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE})
        keys.push_back(vk);
    for (int vk : keys)
        for (int mods : {0, kShift, kCtrl, kAlt, kCtrl + kShift, kCtrl + kAlt + kShift}) {
            const int code = vk + mods;
            const QKeySequence seq = toKeySequence(code);
            // An empty sequence here means the key has no entry in the conversion table.
            ASSERT_FALSE(seq.isEmpty()) << std::hex << code;
            EXPECT_EQ(fromKeySequence(seq), code) << std::hex << code << " " << seq.toString().toStdString();
        }
    EXPECT_TRUE(toKeySequence(0).isEmpty());
    // 16463 is 16384 + 0x4F, Ctrl with the O key.
    EXPECT_EQ(toKeySequence(16463), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(text(24659), "Ctrl+Shift+S");
    EXPECT_NE(text(16384 + 0x61), text(16384 + 0x31)); // keypad 1 reads unlike 1
}

TEST(ShortcutCode, KeyPressesMapBackToTheirKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    // Shifted symbols map to the key that types them: ':' to 0xBA, '}' to 0xDD and Shift+'*' to
    // 0x38, while keypad '*' keeps 0x6A; Backtab becomes Tab with Shift, and a lone Shift gives 0.
    const Case cases[] = {
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 24659},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, kCtrl + kShift + 0x31}, // X11 sends the symbol
        {Qt::Key_Colon, Qt::ControlModifier | Qt::ShiftModifier, kCtrl + kShift + 0xBA},
        {Qt::Key_BraceRight, Qt::AltModifier | Qt::ShiftModifier, kAlt + kShift + 0xDD},
        {Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier, kCtrl + 0x6A},
        {Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier, kCtrl + kShift + 0x38},
        {Qt::Key_7, Qt::AltModifier | Qt::KeypadModifier, kAlt + 0x67},
        {Qt::Key_Home, Qt::ControlModifier | Qt::KeypadModifier, kCtrl + 0x24},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, kCtrl + 0x0D},
        {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, kCtrl + kShift + 0x09},
        {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_Shift, Qt::ShiftModifier, 0},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(fromKeyEvent(e), c.code) << std::hex << c.key;
    }
    // Ctrl+Pause comes without a key; X11 names it Break.
    QKeyEvent pause(QEvent::KeyPress, 0, Qt::ControlModifier, 0, 0xff6b, 0);
    EXPECT_EQ(fromKeyEvent(pause), kCtrl + 0x13);
}
