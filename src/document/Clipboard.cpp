#include "document/Clipboard.h"

#include "app/Errors.h"
#include "app/Program.h"
#include "core/Error.h"
#include "core/image/ColorReduction.h"
#include "document/BitmapImage.h"
#include "document/ChldSnap.h"
#include "platform/ClipboardReader.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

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
QStringList rasterTypes(const QStringList& offered)
{
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    QStringList types;
    for (const QString& type : offered)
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

// The picture in one of the types PictureTypes lists; none when the bytes
// do not hold one.
std::optional<core::Bitmap> pictureFromBytes(const QString& type, const QByteArray& bytes)
{
    const std::optional<QImage> image = type == kSvg ? renderSvg(bytes) : decodeRaster(bytes, type);
    if (!image)
        return std::nullopt;
    return displayBitmap(*image);
}

std::exception_ptr noPictureError()
{
    try {
        noPicture();
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

void CopyToClipboard(const core::Bitmap& picture)
{
    // The clipboard keeps the image after the window has gone: a deep copy.
    QApplication::clipboard()->setImage(imageView(picture).copy());
}

QStringList PictureTypes(const QStringList& offered)
{
    QStringList types = rasterTypes(offered);
    if (offered.contains(kSvg))
        types << kSvg;
    return types;
}

bool HasPicture(const QMimeData* data)
{
    return data && (data->hasImage() || !PictureTypes(data->formats()).isEmpty());
}

core::Bitmap PictureFrom(const QMimeData* data)
{
    if (!data)
        noPicture();
    const QStringList types = PictureTypes(data->formats());
    for (const QString& type : types)
        if (auto picture = pictureFromBytes(type, data->data(type)))
            return std::move(*picture);
    // Our own copy (and a clipboard within this program) holds the image itself.
    if (types.isEmpty() && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return displayBitmap(image);
    }
    noPicture();
}

void ClearClipboard() { QApplication::clipboard()->clear(); }

ClipboardPaste::ClipboardPaste(QObject* parent) : QObject(parent)
{
    silence_.setSingleShot(true);
    silence_.setTimerType(Qt::PreciseTimer);
    connect(&silence_, &QTimer::timeout, this, [this] { silenceCheck(); });
    reader_ = platform::desktop().clipboardReader();
    if (reader_) {
        reader_->changed = [this] {
            ownerChanged();
            resume();
        };
        // What the clipboard holds already, learned in the background.
        resume();
    }
}

ClipboardPaste::~ClipboardPaste()
{
    if (reader_) {
        reader_->changed = nullptr;
        if (reading_)
            reader_->cancel();
    }
}

void ClipboardPaste::ownerChanged()
{
    ++generation_;
    known_.reset();
    // What the last owner offers is of no use now; a paste goes on with what
    // it asked for.
    if (presses_ == 0)
        stopReading();
}

bool ClipboardPaste::local() const { return !reader_ || QApplication::clipboard()->ownsClipboard(); }

void ClipboardPaste::pasteToNew()
{
    if (local() && presses_ == 0) {
        runCommand([] {
            core::Bitmap picture = PictureFrom(QApplication::clipboard()->mimeData());
            const int count = core::colorCount(picture);
            NewUntitledImageWindow(std::move(picture), count);
        });
        return;
    }
    // A press during a paste waits for its picture.
    if (presses_++ > 0)
        return;
    candidates_.clear();
    // Asked afresh: a read begun before may have gone to an owner that has
    // let go since.
    stopReading();
    readTypes();
}

void ClipboardPaste::stopReading()
{
    if (!reading_)
        return;
    reader_->cancel();
    silence_.stop();
    reading_ = false;
    readingTypes_ = false;
}

void ClipboardPaste::askForPicture(std::function<void(bool)> answer)
{
    if (local()) {
        answer(HasPicture(QApplication::clipboard()->mimeData()));
        return;
    }
    if (learned_ == generation_) {
        // The news of a new owner may be on its way still (or never come,
        // without XFixes): the display says who holds it now.
        if (reader_->owner() == learnedOwner_) {
            answer(!known_ || !PictureTypes(*known_).isEmpty());
            return;
        }
        ownerChanged();
    }
    askers_.push_back(std::move(answer));
    resume();
}

void ClipboardPaste::resume()
{
    if (!reader_ || reading_)
        return;
    if (local()) {
        answerAskers(HasPicture(QApplication::clipboard()->mimeData()));
        return;
    }
    if (presses_ > 0 || learned_ != generation_)
        readTypes();
}

void ClipboardPaste::readTypes()
{
    reading_ = true;
    readingTypes_ = true;
    readGeneration_ = generation_;
    readOwner_ = reader_->owner();
    reader_->readTypes([this](std::optional<QStringList> types) {
        reading_ = false;
        silence_.stop();
        typesArrived(std::move(types));
    });
    silence_.start(kSilenceLimitMs);
}

void ClipboardPaste::typesArrived(std::optional<QStringList> types)
{
    readingTypes_ = false;
    // An answer about an owner that has since let go tells nothing now.
    if (readGeneration_ == generation_) {
        learned_ = readGeneration_;
        learnedOwner_ = readOwner_;
        known_ = types;
        answerAskers(!types || !PictureTypes(*types).isEmpty());
    }
    if (presses_ == 0) {
        resume();
        return;
    }
    if (!types) {
        endPaste(std::nullopt, noPictureError());
        return;
    }
    candidates_ = PictureTypes(*types);
    readNextType();
}

void ClipboardPaste::readNextType()
{
    if (candidates_.isEmpty()) {
        endPaste(std::nullopt, noPictureError());
        return;
    }
    const QString type = candidates_.takeFirst();
    reading_ = true;
    reader_->readData(type, [this, type](std::optional<QByteArray> bytes) {
        reading_ = false;
        silence_.stop();
        dataArrived(type, std::move(bytes));
    });
    silence_.start(kSilenceLimitMs);
}

void ClipboardPaste::dataArrived(const QString& type, std::optional<QByteArray> bytes)
{
    // A type refused or not a picture after all: the next one.
    if (bytes) {
        try {
            if (auto picture = pictureFromBytes(type, *bytes)) {
                endPaste(std::move(picture), nullptr);
                return;
            }
        } catch (...) {
            endPaste(std::nullopt, std::current_exception());
            return;
        }
    }
    readNextType();
}

void ClipboardPaste::silenceCheck()
{
    using namespace std::chrono;
    const auto quiet = duration_cast<milliseconds>(platform::ClipboardReader::Clock::now() - reader_->lastHeard());
    if (quiet.count() < kSilenceLimitMs) {
        // It spoke lately (a part of a big picture): it gets more time.
        silence_.start(int(kSilenceLimitMs - quiet.count()));
        return;
    }
    const bool types = readingTypes_;
    stopReading();
    if (types)
        typesArrived(std::nullopt);
    else
        endPaste(std::nullopt, noPictureError());
}

void ClipboardPaste::endPaste(std::optional<core::Bitmap> picture, std::exception_ptr error)
{
    const int presses = std::exchange(presses_, 0);
    candidates_.clear();
    runCommand([&] {
        if (error)
            std::rethrow_exception(error);
        const int count = core::colorCount(*picture);
        for (int i = 1; i < presses; ++i)
            NewUntitledImageWindow(picture->copy(), count);
        NewUntitledImageWindow(std::move(*picture), count);
    });
    resume();
}

void ClipboardPaste::answerAskers(bool picture)
{
    for (const auto& answer : std::exchange(askers_, {}))
        answer(picture);
}
