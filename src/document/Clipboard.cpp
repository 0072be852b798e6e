#include "document/Clipboard.h"

#include "app/Errors.h"
#include "core/Error.h"
#include "core/image/ColorReduction.h"
#include "document/BitmapImage.h"
#include "document/ChldSnap.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <optional>

namespace {

const QString kSvg = QStringLiteral("image/svg+xml");
const QString kPng = QStringLiteral("image/png");

[[noreturn]] void noPicture()
{
    throwError<EClipboardPaste>(
        QCoreApplication::translate("Clipboard", "Clipboard does not contain recognizable graphic data."));
}

void refuseLarge(QSize size)
{
    if (!core::Bitmap::fits(size.width(), size.height(), core::PixelFormat::Bpp32))
        throw core::EInvalidImage("The image is too large");
}

// The raster image types on offer that Qt can read, PNG first, then in the
// clipboard's order. SVG is drawn by us, within our size limit.
QStringList rasterTypes(const QMimeData& data)
{
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    QStringList types;
    for (const QString& type : data.formats())
        if (type != kSvg && type.startsWith(QLatin1String("image/")) && readable.contains(type.toLatin1()))
            types << type;
    std::stable_partition(types.begin(), types.end(), [](const QString& t) { return t == kPng; });
    return types;
}

// Decodes only as the offered type says, so that nothing else (an SVG under
// a raster name) is drawn past the size check.
std::optional<QImage> decodeRaster(const QByteArray& bytes, const QString& type)
{
    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(type.toLatin1());
    if (bytes.isEmpty() || formats.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formats.first());
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid())
        refuseLarge(size);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> renderSvg(const QByteArray& bytes)
{
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return std::nullopt;
    const QSize size = renderer.defaultSize();
    if (size.isEmpty())
        return std::nullopt;
    refuseLarge(size);
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        throw core::EInvalidImage("The image is too large");
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

core::Bitmap displayBitmap(const QImage& picture)
{
    refuseLarge(picture.size());
    QImage opaque = picture;
    if (picture.hasAlphaChannel()) {
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    core::Bitmap bitmap = bitmapFromImage(opaque.convertToFormat(QImage::Format_RGB32));
    const core::PixelFormat display = platform::displayPixelFormat();
    return bitmap.format() == display ? std::move(bitmap) : core::convertFormat(bitmap, display);
}

} // namespace

void CopyToClipboard(const core::Bitmap& picture)
{
    // The clipboard keeps the image after the window has gone: a deep copy.
    QApplication::clipboard()->setImage(imageView(picture).copy());
}

bool HasPicture(const QMimeData* data)
{
    return data && (data->hasImage() || data->hasFormat(kSvg) || !rasterTypes(*data).isEmpty());
}

bool ClipboardHasPicture() { return HasPicture(QApplication::clipboard()->mimeData()); }

core::Bitmap PictureFrom(const QMimeData* data)
{
    if (!data)
        noPicture();
    const QStringList raster = rasterTypes(*data);
    for (const QString& type : raster)
        if (const auto image = decodeRaster(data->data(type), type))
            return displayBitmap(*image);
    const bool svg = data->hasFormat(kSvg);
    // Our own copy (and a clipboard within this program) holds the image itself.
    if (raster.isEmpty() && !svg && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return displayBitmap(image);
    }
    if (svg)
        if (const auto image = renderSvg(data->data(kSvg)))
            return displayBitmap(*image);
    noPicture();
}

core::Bitmap ClipboardPicture() { return PictureFrom(QApplication::clipboard()->mimeData()); }

TImagefrm* PasteToNew()
{
    core::Bitmap picture = ClipboardPicture();
    const int count = core::colorCount(picture);
    return NewUntitledImageWindow(std::move(picture), count);
}

void ClearClipboard() { QApplication::clipboard()->clear(); }
