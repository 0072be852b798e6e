#pragma once
// Messages of the core library reach the user through the error report;
// this is where they get their translations.

#include <QString>

// The message in the user's language (unchanged when it is not one of the
// core's fixed messages).
QString translatedCoreMessage(const QString& message);
