/*
 * Implements Save As for the image window as an icon, a bitmap, a JPEG or a GIF file. Each command
 * returns at once for a null window, asks for a name through askFileName, encodes the picture in
 * memory, writes the bytes with writeImageFile, then decodes those same bytes and shows them
 * through showSaved, so the window matches the file. The format options are read from the
 * TImgFormat dialog at the moment each command runs. Only saveAsGif rebuilds the window's GIF
 * record, and only after its file is written.
 */
#include "files/SaveImage.h"

#include "app/Program.h"
#include "app/UserPrompts.h"
#include "core/formats/Bmp.h"
#include "core/formats/FileIO.h"
#include "core/formats/Ico.h"
#include "core/formats/Jpeg.h"
#include "core/formats/SaveFormats.h"
#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"
#include "core/image/PaletteMapping.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "files/ImgFrmtSnap.h"
#include "files/OpenImage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>

#include <memory>
#include <optional>

// The texts of this unit.
class SaveImage {
    Q_DECLARE_TR_FUNCTIONS(SaveImage)
};

namespace {

// The shared save dialog with this command's filter and extension; it
// proposes the name used last, whatever its extension.
std::optional<QString> askFileName(QWidget* parent, FileDialogRequest& dialog, const QString& description,
                                   const QString& patterns, const QString& extension)
{
    // The filter holds a single description and pattern pair, and index 0 selects it.
    dialog.filter = dialogFilter(description + QLatin1Char('|') + patterns);
    dialog.hideFilterDetails = true;
    dialog.filterIndex = 0;
    dialog.defaultSuffix = extension;
    const std::optional<QString> path = prompts().saveFileName(parent, dialog);
    // The name is kept only when the user accepts, so a cancelled dialog leaves the previous
    // proposal in place.
    if (path)
        dialog.fileName = *path;
    return path;
}

void writeImageFile(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    core::writeFileAtomically(QFile::encodeName(path).toStdString(), bytes);
}

// The window shows what the file holds now: this picture, drawn opaque
// unless it carries a transparent colour the file stored.
void showSaved(TImagefrm* window, core::Bitmap picture)
{
    // The transparency is read first because the picture is moved into the control on the next
    // line.
    const bool transparent = picture.transparentColor().has_value();
    window->Image->setBitmap(std::move(picture));
    window->Image->setTransparent(transparent);
}

} // namespace

void saveAsIcon(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window)
{
    if (!window)
        return;
    // This check runs before the dialog, so a picture that cannot be an icon never asks for a
    // name.
    core::checkStandardIcon(window->bitmap(), window->ColorCount);
    const auto path = askFileName(parent, dialog, SaveImage::tr("Icon (*.ico)"), QStringLiteral("*.ico"),
                                  QStringLiteral("ico"));
    if (!path)
        return;
    const std::vector<std::uint8_t> bytes = core::encodeIcon(window->bitmap(), window->ColorCount);
    writeImageFile(*path, bytes);
    // The window gets the icon as decoded from the written bytes, not the picture it was encoded
    // from.
    showSaved(window, core::iconToBitmap(core::readIcon(bytes)));
    window->setWindowTitle(*path);
    // The colour count and the status text stay as they were.
}

void saveAsBitmap(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window, const TImgFormat& options)
{
    if (!window)
        return;
    const auto path = askFileName(parent, dialog, SaveImage::tr("Windows Bitmap (*.bmp)"), QStringLiteral("*.bmp"),
                                  QStringLiteral("bmp"));
    if (!path)
        return;
    // The colour format comes from the BMP page of the options.
    const std::vector<std::uint8_t> bytes = core::encodeBmpAs(window->bitmap(), options.bitmapFormat());
    writeImageFile(*path, bytes);
    showSaved(window, core::readBmp(bytes));
    // The colour count is recomputed from the read-back picture, whose format the chosen option
    // may have changed.
    window->ColorCount = core::colorCount(window->bitmap());
    window->setWindowTitle(*path);
    window->updateHint();
}

void saveAsJpeg(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window, const TImgFormat& options)
{
    if (!window)
        return;
    const auto path = askFileName(parent, dialog, SaveImage::tr("JPEG (*.jpg,*.jpeg)"),
                                  QStringLiteral("*.jpg;*.jpeg"), QStringLiteral("jpg"));
    if (!path)
        return;
    // JPEG is lossy, so the bytes are decoded again below to show what the compression kept.
    const std::vector<std::uint8_t> bytes = core::encodeJpeg(window->bitmap(), options.jpegOptions());
    writeImageFile(*path, bytes);
    window->setWindowTitle(*path);
    // The compressed picture drawn over the window's own: its format and
    // colour count stay.
    core::Bitmap shown = core::convertLike(core::readJpeg(bytes), window->bitmap());
    // A JPEG file has no transparency, so any transparent colour carried over from the window's
    // picture is cleared.
    shown.setTransparentColor(std::nullopt);
    showSaved(window, std::move(shown));
    // The hint is built here from the file name and the size shown, instead of by updateHint.
    window->setHint(SaveImage::tr("%1 - Width: %2, Height: %3, ")
                        .arg(window->fileNamePart(), QString::number(window->Image->width()),
                             QString::number(window->Image->height())));
}

void saveAsGif(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window, const TImgFormat& options)
{
    if (!window)
        return;
    const auto path = askFileName(parent, dialog, SaveImage::tr("GIF (*.gif)"), QStringLiteral("*.gif"),
                                  QStringLiteral("gif"));
    if (!path)
        return;
    const std::optional<core::Color> transparent = options.gifTransparentColor();
    // Both options are read once, so the writer, the record and the read-back all use the same
    // values.
    const bool interlaced = options.Interlaced->isChecked();
    // The writer switches the copy to 24 bits a pixel; it becomes the
    // record's picture.
    auto copy = std::make_shared<core::Bitmap>(window->bitmap().copy());
    std::vector<std::uint8_t> bytes;
    // When no colour is chosen the flag is false and 0 is passed only to fill the argument.
    if (!core::gif::WriteBitmapAsGIF(bytes, *copy, interlaced, transparent.has_value(), transparent.value_or(0))) {
        // On failure nothing has been written and the window keeps its picture, title and
        // attributes.
        prompts().message(parent, applicationTitle(), SaveImage::tr("Error saving"), PromptIcon::None);
        return;
    }
    writeImageFile(*path, bytes);

    core::gif::GifImage back;
    back.loadFromBytes(std::span<const std::uint8_t>(bytes));
    window->setWindowTitle(*path);
    // If the written bytes give no frame, the window is already renamed but keeps its old picture
    // and attributes.
    if (back.frameCount() == 0)
        return;
    const core::gif::TGIFFrame& frame = back.frame(1);
    core::gif::TFrameInfo record;
    // The record shares the copy the writer switched to 24 bits, rather than the window's former
    // picture.
    record.Bitmap = copy;
    record.Width = copy->width();
    record.Height = copy->height();
    record.Interlaced = interlaced;
    record.Transparent = frame.Transparent;
    // With no colour chosen the record stores 0, while its Transparent flag follows what the file
    // read back says.
    record.TransparentColor = transparent.value_or(0);

    // The picture shown is the decoded frame, marked with the transparent RGB the file itself
    // stored.
    core::Bitmap picture = frame.FrameBitmap.copy();
    if (frame.Transparent)
        picture.setTransparentColor(frame.TransparentRGB);
    showSaved(window, std::move(picture));
    // The attributes belong to the picture now shown.
    window->setGIFAttributes(std::move(record));
    // The colour count follows the bit depth of the file as read back.
    window->ColorCount = gifColorCount(back.bitsPerPixel());
    window->updateHint();
}
