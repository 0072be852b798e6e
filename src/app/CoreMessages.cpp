/*
 * Gives the core library's fixed English messages their translations. The array below is never
 * read at run time: QT_TRANSLATE_NOOP only marks each string so that the translation tools extract
 * it under the context "CoreMessages". translatedCoreMessage then looks up a message by its exact
 * text in that same context. A core message missing from the list, or worded even slightly
 * differently in the core, therefore reaches the user untranslated, so a new or reworded core
 * message needs a matching entry here.
 */
#include "app/CoreMessages.h"

#include <QCoreApplication>

namespace {
// The core's fixed messages, listed so the translation tools find them.
[[maybe_unused]] const char* const kCoreMessages[] = {
    QT_TRANSLATE_NOOP("CoreMessages", "File not found!"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid cursor format."),
    QT_TRANSLATE_NOOP("CoreMessages", "Image must be 32x32 pixels and at most 16 colors in order to save as a standard icon."),
    QT_TRANSLATE_NOOP("CoreMessages", "The image is too large"),
    QT_TRANSLATE_NOOP("CoreMessages", "Unsupported pixel format"),
    QT_TRANSLATE_NOOP("CoreMessages", "Not a PNG image"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid PNG image"),
    QT_TRANSLATE_NOOP("CoreMessages", "The PNG data is truncated"),
    QT_TRANSLATE_NOOP("CoreMessages", "The icon data is truncated"),
    QT_TRANSLATE_NOOP("CoreMessages", "Not an icon file"),
    QT_TRANSLATE_NOOP("CoreMessages", "The icon file holds no image"),
    QT_TRANSLATE_NOOP("CoreMessages", "The icon directory is truncated"),
    QT_TRANSLATE_NOOP("CoreMessages", "The bitmap header is truncated"),
    QT_TRANSLATE_NOOP("CoreMessages", "Unsupported bitmap header size"),
    QT_TRANSLATE_NOOP("CoreMessages", "Bitmaps holding JPEG data are not supported"),
    QT_TRANSLATE_NOOP("CoreMessages", "Bitmaps holding PNG data are not supported"),
    QT_TRANSLATE_NOOP("CoreMessages", "Unsupported number of bits per pixel"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid bitmap: the compression does not suit the bits per pixel"),
    QT_TRANSLATE_NOOP("CoreMessages", "Unsupported bitmap compression"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid bitmap color masks"),
    QT_TRANSLATE_NOOP("CoreMessages", "The bitmap data is truncated"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid bitmap width"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid bitmap height"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid bitmap: the number of color planes must be 1"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid bitmap: compressed bitmaps cannot be stored top-down"),
    QT_TRANSLATE_NOOP("CoreMessages", "The bitmap has no color table"),
    QT_TRANSLATE_NOOP("CoreMessages", "Not a bitmap file"),
    QT_TRANSLATE_NOOP("CoreMessages", "An empty image cannot be saved"),
    QT_TRANSLATE_NOOP("CoreMessages", "The image is too large for a bitmap file"),
    QT_TRANSLATE_NOOP("CoreMessages", "Invalid JPEG image"),
    QT_TRANSLATE_NOOP("CoreMessages", "Cannot write the JPEG image"),
    QT_TRANSLATE_NOOP("CoreMessages", "There is no image to save"),
    QT_TRANSLATE_NOOP("CoreMessages", "The pixels do not fit the picture"),
    QT_TRANSLATE_NOOP("CoreMessages", "Not a GIF image"),
    QT_TRANSLATE_NOOP("CoreMessages", "The GIF data is truncated"),
    QT_TRANSLATE_NOOP("CoreMessages", "The GIF file holds a frame without pixels"),
    QT_TRANSLATE_NOOP("CoreMessages", "The GIF file holds no image"),
    QT_TRANSLATE_NOOP("CoreMessages", "Not enough memory"),
    QT_TRANSLATE_NOOP("CoreMessages", "The area is too large to record"),
    QT_TRANSLATE_NOOP("CoreMessages", "A frame does not have the size of the area recorded"),
    QT_TRANSLATE_NOOP("CoreMessages", "The recording is over"),
    // From the desktop.
    QT_TRANSLATE_NOOP("CoreMessages", "The screen could not be read"),
    QT_TRANSLATE_NOOP("CoreMessages", "This Wayland session offers no screenshot service: the desktop portal (xdg-desktop-portal, with a backend that takes screenshots) is not running"),
    QT_TRANSLATE_NOOP("CoreMessages", "The desktop refused the screenshot, or it was cancelled"),
    QT_TRANSLATE_NOOP("CoreMessages", "The desktop could not take the screenshot"),
    QT_TRANSLATE_NOOP("CoreMessages", "The desktop did not answer the screenshot request in time"),
    QT_TRANSLATE_NOOP("CoreMessages", "The desktop's screenshot could not be read"),
};
} // namespace

// The lookup matches the whole text. A message with anything added, such as a file name or a
// number, is not found and comes back unchanged, because translate returns its source text when it
// has no translation. The result is a copy, so a translator installed later does not change a
// string already returned.
QString translatedCoreMessage(const QString& message)
{
    // translate takes the source text as a UTF-8 C string. The named array keeps that buffer alive
    // for the whole call, which a temporary's constData would not.
    const QByteArray utf8 = message.toUtf8();
    // The context must be spelled exactly as in the macros above, or every lookup misses. When no
    // translator is loaded for the user's language, the English text is returned as it is.
    return QCoreApplication::translate("CoreMessages", utf8.constData());
}
