#pragma once
// Key combinations as stored and compared: the virtual-key code in the low
// byte plus 8192 for Shift, 16384 for Ctrl and 32768 for Alt (Ctrl+O is
// 16463). One table converts them to and from Qt's keys.

#include <QKeySequence>
#include <QString>

class QKeyEvent;

namespace shortcut {

constexpr int kShift = 8192;
constexpr int kCtrl = 16384;
constexpr int kAlt = 32768;
constexpr int kKeyMask = 0xFF;

// Whether a stored number is a combination at all: 0 (none), or a key in
// the low byte with nothing but the Shift, Ctrl and Alt bits above it.
bool isValid(int code);

// The key sequence of a code; empty for 0 or a key the table lacks.
QKeySequence toKeySequence(int code);
// The code of a single-chord sequence; 0 when the table lacks its key.
int fromKeySequence(const QKeySequence& sequence);
// The code a key press stands for, with X11's shifted symbols mapped back
// to their keys (US layout) and keypad keys told apart. 0 for a lone
// modifier or an unknown key.
int fromKeyEvent(const QKeyEvent& event);
// The modifier part of a code for the held modifiers of an event.
int modifiersOf(const QKeyEvent& event);
// How a code reads in menus and hot-key fields ("Ctrl+Shift+S").
QString text(int code);

} // namespace shortcut
