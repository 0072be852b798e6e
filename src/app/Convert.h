#pragma once
// Text to integer as the program's fields need it.

#include <QString>

// A plain decimal integer: an optional minus sign and digits, nothing else
// (no blanks, no plus sign), within the range of int. Anything else throws
// EConvertError "'%s' is not a valid integer value".
int StrToInt(const QString& text);
