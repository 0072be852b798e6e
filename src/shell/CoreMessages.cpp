/*
 * Translates the core's messages in the CoreMessages context. The array lists their source texts
 * so the translation tools can extract them, and translatedCoreMessage looks up any message by its
 * UTF-8 text, returning it unchanged when no translation exists.
 */
#include "shell/CoreMessages.h"

#include <QCoreApplication>

namespace {
// The core's fixed messages, listed so the translation tools find them.
[[maybe_unused]] const char* const kCoreMessages[] = {
    QT_TRANSLATE_NOOP("CoreMessages", "File not found!"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid cursor format."),
    QT_TRANSLATE_NOOP("CoreMessages",
                      "Image must be 32x32 pixels and at most 16 colors in order to save as a standard icon."),
    QT_TRANSLATE_NOOP("CoreMessages", "The image is too large"),
    QT_TRANSLATE_NOOP("CoreMessages", "Unsupported pixel format"),
};
} // namespace

QString translatedCoreMessage(const QString& message)
{
    const QByteArray utf8 = message.toUtf8();
    return QCoreApplication::translate("CoreMessages", utf8.constData());
}
