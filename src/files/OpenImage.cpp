/*
 * Turns an image file into new image windows, choosing the decoder by the file name's extension.
 * GIF files are decoded by the shared TGIFImage control, whose frame records are then taken out of
 * it and made into one window each; bitmap, JPEG and icon files each give a single window.
 * openImage runs the open dialog, keeps the chosen folder in the dialog request and passes the
 * path to openImageFile. Every refusal made here leaves through couldNotOpen as a thrown
 * EOpenFile.
 */
#include "files/OpenImage.h"

#include "app/CoreMessages.h"
#include "app/Errors.h"
#include "app/UserPrompts.h"
#include "core/Error.h"
#include "core/formats/Bmp.h"
#include "core/formats/Ico.h"
#include "core/formats/Jpeg.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "gif/GIFImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The texts of this unit.
class OpenImage {
    Q_DECLARE_TR_FUNCTIONS(OpenImage)
};

namespace {

// The reason, when given, goes on its own line under the fixed message; an empty reason leaves the
// message alone.
[[noreturn]] void couldNotOpen(const QString& reason = QString())
{
    const QString message = OpenImage::tr("Could not open image.");
    throwError<core::EOpenFile>(reason.isEmpty() ? message : message + QLatin1Char('\n') + reason);
}

// One window per frame, the last frame's first, so that frame 1 ends on top.
std::vector<TImagefrm*> openGifFrames(const QString& path, TGIFImage& gif)
{
    // A read that fails and one that yields no frames are both refused. The engine's reason is
    // copied before Clear runs, and Clear runs before the throw, so the control is emptied on both
    // paths.
    if (!gif.LoadFromFile(path) || gif.FrameCount() == 0) {
        const std::string reason = gif.image().failure();
        gif.Clear();
        couldNotOpen(translatedCoreMessage(QString::fromStdString(reason)));
    }
    // The type was chosen because the name ends in ".gif", so dropping the last four characters
    // leaves the bare name: "walk.gif" gives "walk", and its frames are titled "walk[1]",
    // "walk[2]" and so on.
    const QString animationName = QFileInfo(path).fileName().chopped(4);
    const bool animated = gif.IsAnimated();
    // For example, 8 bits a pixel gives 256 colours, shared by every frame's window.
    const int colors = gifColorCount(gif.BitsPerPixel());
    // The records take the decoded pictures; each window shows its record's
    // pixels, held once until either changes them.
    std::vector<core::gif::TFrameInfo> frames = gif.TakeFrameInfos();
    std::vector<TImagefrm*> windows;
    const ImageWindowBatch batch;
    // n counts down and is 1-based: for three frames the windows are made for 3, 2 and then 1, and
    // n - 1 indexes the vector.
    for (int n = int(frames.size()); n >= 1; --n) {
        core::gif::TFrameInfo& info = frames[std::size_t(n - 1)];
        core::Bitmap picture = info.Bitmap->share();
        if (info.Transparent)
            picture.setTransparentColor(info.TransparentColor);
        TImagefrm* w =
            NewImageWindow(std::move(picture), animated ? QStringLiteral("%1[%2]").arg(animationName, QString::number(n)) : path);
        // The record is moved only after its bitmap has been shared and its transparency read,
        // since those lines need it intact.
        w->setGIFAttributes(std::move(info));
        w->ColorCount = colors;
        // This reads the record the window now holds, so it must come after setGIFAttributes.
        w->Image->setTransparent(w->GIFInfo.Transparent);
        w->updateHint();
        windows.push_back(w);
    }
    return windows;
}

} // namespace

std::optional<ImageFileType> imageFileTypeOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Matching ignores case, so "PHOTO.JPEG" gives Jpeg; a name with none of these endings gives
    // no type.
    auto is = [&](const char* extension) { return name.endsWith(QLatin1String(extension), Qt::CaseInsensitive); };
    if (is(".gif"))
        return ImageFileType::Gif;
    if (is(".bmp"))
        return ImageFileType::Bitmap;
    if (is(".jpg") || is(".jpeg"))
        return ImageFileType::Jpeg;
    if (is(".ico"))
        return ImageFileType::Icon;
    return std::nullopt;
}

// The exponent is clamped to 0..8: 8 gives 256, 1 gives 2, 12 still gives 256, and a negative
// value gives 1.
int gifColorCount(int bitsPerPixel) { return 1 << std::clamp(bitsPerPixel, 0, 8); }

QString openImageFilter()
{
    // Descriptions are translated; patterns are not.
    return dialogFilter(QStringList{
        OpenImage::tr("All Formats (*.bmp,*.gif,*.jpg,*.jpeg,*.ico)") + QStringLiteral("|*.bmp;*.jpg;*.jpeg;*.gif;*.ico"),
        OpenImage::tr("Bitmap (*.bmp)") + QStringLiteral("|*.bmp"),
        OpenImage::tr("GIF (*.gif)") + QStringLiteral("|*.gif"),
        OpenImage::tr("JPEG (*.jpg)") + QStringLiteral("|*.jpg;*.jpeg"),
        OpenImage::tr("Icon (*.ico)") + QStringLiteral("|*.ico"),
    }.join(QLatin1Char('|')));
}

std::vector<TImagefrm*> openImageFile(const QString& path, TGIFImage& gif)
{
    // A missing file is not an error; the caller gets an empty list and no window is made.
    if (!QFileInfo::exists(path))
        return {};
    const std::optional<ImageFileType> type = imageFileTypeOf(path);
    if (!type)
        couldNotOpen();
    // The core readers take a narrow path, so the name is converted with Qt's file-name encoding.
    const std::string file = QFile::encodeName(path).toStdString();
    core::Bitmap picture;
    // GIF returns early with its own windows; the other readers fill the picture, and any of them
    // may throw before a window exists.
    switch (*type) {
    case ImageFileType::Gif:
        return openGifFrames(path, gif);
    case ImageFileType::Bitmap:
        picture = core::loadBmp(file);
        break;
    case ImageFileType::Jpeg:
        picture = core::loadJpeg(file);
        break;
    case ImageFileType::Icon:
        picture = core::loadIcon(file);
        break;
    }
    TImagefrm* w = NewImageWindow(std::move(picture));
    w->setWindowTitle(path);
    w->updateHint();
    return {w};
}

void openImage(QWidget* parent, FileDialogRequest& dialog, TGIFImage& gif)
{
    dialog.filter = openImageFilter();
    dialog.hideFilterDetails = true;
    const std::optional<QString> path = prompts().openFileName(parent, dialog);
    if (!path)
        return;
    // The folder is remembered in the request so the next open dialog starts there.
    dialog.directory = QFileInfo(*path).absolutePath();
    // The windows returned are not needed here; making them is the whole effect.
    openImageFile(*path, gif);
}
