/*
 * Parses field text strictly as a decimal int and throws EConvertError on anything else.
 */
#include "app/Convert.h"

#include "app/Errors.h"

#include <QCoreApplication>

#include <limits>

int StrToInt(const QString& text)
{
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Empty text or a lone minus sign fails here.
    bool plain = text.size() > digitsFrom;
    for (qsizetype i = digitsFrom; plain && i < text.size(); ++i)
        plain = text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    bool ok = false;
    // The value is read as 64 bits, so "2147483648" parses and the range check below rejects it.
    const qlonglong value = plain ? text.toLongLong(&ok) : 0;
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throwError<EConvertError>(
            QCoreApplication::translate("Settings", "'%1' is not a valid integer value").arg(text));
    return int(value);
}
