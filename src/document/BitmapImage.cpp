/*
 * Converts between core::Bitmap and QImage in both directions. imageView wraps the bitmap's own
 * rows wherever a Qt format has the same layout, and copies only 4-bit bitmaps through
 * widenedPart. imageWithTransparency builds on imageView, either editing the colour table or
 * converting to ARGB32. bitmapFromImage goes the other way and copies rows into the closest model
 * format. colorTable supplies the Qt colour table for every indexed path.
 */
#include "document/BitmapImage.h"

#include <cstring>

namespace {

// Turns the palette into qRgb entries, then pads the table to 2^bitsPerPixel entries. For a 1-bit
// bitmap with a one-entry palette, the table becomes that colour followed by black.
QList<QRgb> colorTable(const core::Bitmap& bitmap)
{
    QList<QRgb> table;
    table.reserve(qsizetype(bitmap.palette().size()));
    for (core::Color c : bitmap.palette())
        table.push_back(qRgb(core::red(c), core::green(c), core::blue(c)));
    // Indices past a short palette read black, as the model reads them.
    const qsizetype want = qsizetype(1) << bitmap.bitsPerPixel();
    while (table.size() < want)
        table.push_back(qRgb(0, 0, 0));
    return table;
}

} // namespace

QImage imageView(const core::Bitmap& bitmap)
{
    if (bitmap.empty())
        return {};
    const int w = bitmap.width(), h = bitmap.height();
    const auto stride = qsizetype(bitmap.stride());
    const uchar* bits = bitmap.data();
    switch (bitmap.format()) {
    case core::PixelFormat::Bpp1: {
        // The QImage shares the bitmap's memory; Format_Mono reads the most significant bit as the
        // leftmost pixel.
        QImage img(bits, w, h, stride, QImage::Format_Mono);
        img.setColorTable(colorTable(bitmap));
        return img;
    }
    case core::PixelFormat::Bpp4:
        // Qt has no 4-bit format, so this case returns a widened copy rather than a view.
        return widenedPart(bitmap, QRect(0, 0, w, h));
    case core::PixelFormat::Bpp8: {
        QImage img(bits, w, h, stride, QImage::Format_Indexed8);
        img.setColorTable(colorTable(bitmap));
        return img;
    }
    case core::PixelFormat::Bpp15:
        return QImage(bits, w, h, stride, QImage::Format_RGB555);
    case core::PixelFormat::Bpp16:
        return QImage(bits, w, h, stride, QImage::Format_RGB16);
    case core::PixelFormat::Bpp24:
        return QImage(bits, w, h, stride, QImage::Format_BGR888);
    case core::PixelFormat::Bpp32:
        return QImage(bits, w, h, stride, QImage::Format_RGB32);
    case core::PixelFormat::None:
        break;
    }
    return {};
}

QImage widenedPart(const core::Bitmap& bitmap, const QRect& area)
{
    QImage img(area.size(), QImage::Format_Indexed8);
    img.setColorTable(colorTable(bitmap));
    for (int y = 0; y < area.height(); ++y) {
        const std::uint8_t* src = bitmap.row(area.y() + y);
        uchar* dst = img.scanLine(y);
        for (int x = 0; x < area.width(); ++x) {
            const int sx = area.x() + x;
            // The even pixel of each pair sits in the high nibble. Sx 5 reads byte 2's low nibble;
            // sx 4 reads byte 2's high nibble.
            dst[x] = uchar((sx & 1) ? (src[sx >> 1] & 0x0F) : (src[sx >> 1] >> 4));
        }
    }
    return img;
}

QImage imageWithTransparency(const core::Bitmap& bitmap)
{
    const auto& transparent = bitmap.transparentColor();
    if (!transparent || bitmap.empty())
        return imageView(bitmap);
    const QRgb key = qRgb(core::red(*transparent), core::green(*transparent), core::blue(*transparent));
    if (core::isIndexed(bitmap.format())) {
        // Indexed pictures stay views: the colour table carries the transparency.
        QImage img = imageView(bitmap);
        // Every table entry equal to the key is cleared to 0, which is fully transparent, so
        // duplicate palette entries of that colour all vanish.
        QList<QRgb> table = img.colorTable();
        for (QRgb& c : table)
            if (c == key)
                c = 0;
        img.setColorTable(table);
        return img;
    }
    // Converting to ARGB32 makes a copy, so clearing pixels below leaves the bitmap untouched.
    QImage img = imageView(bitmap).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return img;
}

core::Bitmap bitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const int w = image.width(), h = image.height();
    auto copyRows = [&](core::PixelFormat format, const QImage& src) {
        core::Bitmap b(w, h, format);
        // Copying the smaller of the two row lengths keeps either row from being overrun when
        // their paddings differ.
        const std::size_t bytes = std::min<std::size_t>(b.stride(), std::size_t(src.bytesPerLine()));
        for (int y = 0; y < h; ++y)
            std::memcpy(b.row(y), src.constScanLine(y), bytes);
        return b;
    };
    auto withPalette = [&](core::Bitmap b, const QImage& src) {
        std::vector<core::Color> palette;
        for (QRgb c : src.colorTable())
            palette.push_back(core::rgb(uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c))));
        b.setPalette(std::move(palette));
        return b;
    };
    switch (image.format()) {
    case QImage::Format_Mono:
        return withPalette(copyRows(core::PixelFormat::Bpp1, image), image);
    case QImage::Format_MonoLSB:
        // The least-significant-bit-first order is converted so that the bits match Bpp1's order;
        // the palette is still taken from the original image.
        return withPalette(copyRows(core::PixelFormat::Bpp1, image.convertToFormat(QImage::Format_Mono)), image);
    case QImage::Format_Indexed8:
        return withPalette(copyRows(core::PixelFormat::Bpp8, image), image);
    case QImage::Format_RGB16:
        return copyRows(core::PixelFormat::Bpp16, image);
    case QImage::Format_RGB555:
        return copyRows(core::PixelFormat::Bpp15, image);
    case QImage::Format_BGR888:
        return copyRows(core::PixelFormat::Bpp24, image);
    case QImage::Format_RGB888:
        // RGB888 is byte-swapped into BGR888 before copying, so the row bytes match the Bpp24
        // layout.
        return copyRows(core::PixelFormat::Bpp24, image.convertToFormat(QImage::Format_BGR888));
    default:
        // Every other format, including those with alpha, is brought to RGB32 and stored at 32
        // bits per pixel.
        return copyRows(core::PixelFormat::Bpp32, image.convertToFormat(QImage::Format_RGB32));
    }
}
