#pragma once
// Text in X's COMPOUND_TEXT encoding, as Xt and Motif programs (xterm's
// title among them) set their window names: ISO 2022 escape sequences that
// switch between character sets, Latin-1 when there are none.

#include <QString>

#include <string_view>

namespace platform::x11 {

// The text, with U+FFFD for what cannot be decoded; control characters
// other than tab and newline are dropped.
QString decodeCompoundText(std::string_view bytes);

} // namespace platform::x11
