#pragma once
// Failures of the program's own commands (messages already in the user's
// language).

#include "core/Error.h"

#include <QString>

GLINTOR_DECLARE_EXCEPTION(EHotKey);
GLINTOR_DECLARE_EXCEPTION(EConvertError);
GLINTOR_DECLARE_EXCEPTION(ERegistryException);
// Nothing on the clipboard that can become a picture.
GLINTOR_DECLARE_EXCEPTION(EClipboardPaste);
// The pointer cannot be kept inside the image window.
GLINTOR_DECLARE_EXCEPTION(ECursorConfinement);
// A capture of the active window when there is none.
GLINTOR_DECLARE_EXCEPTION(ENoWindow);
// A command that the session does not allow (a Wayland session hides other
// windows and the pointer).
GLINTOR_DECLARE_EXCEPTION(EUnavailable);

template <class E>
[[noreturn]] void throwError(const QString& message)
{
    throw E(message.toStdString());
}
