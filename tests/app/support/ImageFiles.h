/*
 * Builds small test bitmaps and encodes them to GIF bytes with the program's own writer.
 * writeBytes and readBytes move bytes to and from disk and report no errors.
 */
#pragma once
// Small image files made in the tests, and reading files back.

#include "core/gif/GifTypes.h"
#include "core/gif/GifWriter.h"
#include "core/image/Bitmap.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr core::Color kRed = core::rgb(255, 0, 0);
inline constexpr core::Color kGreen = core::rgb(0, 255, 0);
inline constexpr core::Color kBlue = core::rgb(0, 0, 255);

inline void writeBytes(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile f(path);
    // If the file cannot be opened, nothing is written and nothing is reported.
    if (f.open(QIODevice::WriteOnly))
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

inline std::vector<std::uint8_t> readBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty file both give an empty vector.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<std::uint8_t>(all.begin(), all.end());
}

// A 24-bit picture in one colour.
inline core::Bitmap solidPicture(int width, int height, core::Color color)
{
    core::Bitmap b(width, height, core::PixelFormat::Bpp24);
    b.fill(color);
    return b;
}

// Width and Height are read before the picture is moved into the shared bitmap, so this order
// matters.
inline core::gif::TFrameInfo gifFrame(core::Bitmap picture, int left, int top)
{
    core::gif::TFrameInfo f;
    f.Width = picture.width();
    f.Height = picture.height();
    f.Bitmap = std::make_shared<core::Bitmap>(std::move(picture));
    f.Left = left;
    f.Top = top;
    return f;
}

inline std::vector<std::uint8_t> writeGif(core::gif::TAnimationInfo info)
{
    std::vector<std::uint8_t> bytes;
    // WriteGIF fills the vector passed to it.
    core::gif::WriteGIF(bytes, info);
    return bytes;
}

// Three frames in five colours: 10x8 at 0,0; 6x4 at 2,3 with red
// transparent; 12x9 at 1,1 interlaced.
inline std::vector<std::uint8_t> threeFrameGif()
{
    core::gif::TAnimationInfo info;
    // A black field with one white pixel at 1,1.
    core::Bitmap first = solidPicture(10, 8, core::kBlack);
    first.setPixel(1, 1, core::kWhite);
    info.add(gifFrame(std::move(first), 0, 0));
    core::Bitmap second = solidPicture(6, 4, kRed);
    // Everything but this pixel is red, and red is the transparent colour. So on the screen the
    // frame shows only one green pixel, at 2,3.
    second.setPixel(0, 0, kGreen);
    core::gif::TFrameInfo f2 = gifFrame(std::move(second), 2, 3);
    f2.Transparent = true;
    f2.TransparentColor = kRed;
    info.add(std::move(f2));
    // At 1,1 and 12x9, this frame reaches past the first frame's 10x8 on the right and bottom.
    core::gif::TFrameInfo f3 = gifFrame(solidPicture(12, 9, kBlue), 1, 1);
    f3.Interlaced = true;
    info.add(std::move(f3));
    return writeGif(std::move(info));
}

inline std::vector<std::uint8_t> oneFrameGif()
{
    core::gif::TAnimationInfo info;
    // A 7x5 solid green frame at the origin.
    info.add(gifFrame(solidPicture(7, 5, kGreen), 0, 0));
    return writeGif(std::move(info));
}

// A valid header and screen, then the trailer.
inline std::vector<std::uint8_t> gifWithoutFrames()
{
    return {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, 0x3B};
}
