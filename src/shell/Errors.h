#pragma once
// Failures of the program's own commands (messages already in the user's
// language).

#include "core/Error.h"

#include <QString>

GLINTOR_DECLARE_EXCEPTION(EHotKey);
GLINTOR_DECLARE_EXCEPTION(EConvertError);
GLINTOR_DECLARE_EXCEPTION(ERegistryException);

template <class E>
[[noreturn]] void throwError(const QString& message)
{
    throw E(message.toStdString());
}
