/*
 * Reads an icon or cursor file by describing every directory entry, ranking the entries by
 * closeness to 32 x 32 and then colour depth, and decoding them in that order until one succeeds,
 * as PNG or as a DIB with its mask. An opened icon is drawn over white into a 16-colour bitmap.
 * Writing makes only the standard 32 x 32, 4-bit icon: fixed headers, the standard palette, the
 * reduced colour rows and a mask built from one transparent colour.
 */
#include "core/formats/Ico.h"

#include "core/Error.h"
#include "core/formats/Bmp.h"
#include "core/formats/ByteIO.h"
#include "core/formats/FileIO.h"
#include "core/formats/Png.h"
#include "core/image/ColorReduction.h"
#include "core/image/CursorDraw.h"
#include "core/image/Palettes.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace core {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The header's type field; a cursor's entries hold a hot spot where an icon's hold the bit count.
constexpr unsigned kIconType = 1, kCursorType = 2;

// One directory entry as readIcon ranks it; data is cut at the file's end, so it may be shorter
// than the directory says.
struct Entry {
    Bytes data;
    long long width = 0;
    long long height = 0;
    int bits = 0;
    int hotX = 0, hotY = 0;
    bool reachable = true; // the data lies inside the file
};

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The directory says what each image is, but often wrongly: the image's own
// header is believed where it can be read.
Entry describe(const std::uint8_t* e, unsigned type, Bytes file)
{
    Entry entry;
    // A byte of 0 stands for 256, which the one-byte field cannot hold.
    entry.width = e[0] ? e[0] : 256;
    entry.height = e[1] ? e[1] : 256;
    if (type == kCursorType) {
        entry.hotX = le16(e + 4);
        entry.hotY = le16(e + 6);
    } else {
        entry.bits = le16(e + 6);
    }
    const std::uint32_t size = le32(e + 8), offset = le32(e + 12);
    // An entry whose offset lies at or past the end still takes part in ranking and fails only
    // when decoded.
    if (offset >= file.size()) {
        entry.reachable = false;
        return entry;
    }
    entry.data = file.subspan(offset, std::min<std::size_t>(size, file.size() - offset));
    const Bytes d = entry.data;
    // Width and height sit at bytes 16 and 20, in the IHDR chunk after the 8-byte signature,
    // stored big-endian; depth counts as 32.
    if (isPng(d) && d.size() >= 24) {
        entry.width = be32(d.data() + 16);
        entry.height = be32(d.data() + 20);
        entry.bits = 32;
    } else if (d.size() >= 16 && le32(d.data()) >= 16) {
        entry.width = sle32(d.data() + 4);
        // The DIB height covers colour rows and mask rows, so it is halved: a 32 x 32 entry stores
        // 64. A negative height counts by its size.
        entry.height = std::llabs(sle32(d.data() + 8)) / 2;
        entry.bits = le16(d.data() + 14);
    }
    return entry;
}

// Like the platform's icon reader: the size nearest 32 x 32 (a larger image
// before an equally distant smaller one), then the deepest colours.
bool betterMatch(const Entry& a, const Entry& b)
{
    // The distance adds both sides' differences from 32: 48 x 48 and 16 x 16 are both 32 away, and
    // then the wider 48 x 48 wins.
    const long long da = std::llabs(a.width - kStandardCursorSize) + std::llabs(a.height - kStandardCursorSize);
    const long long db = std::llabs(b.width - kStandardCursorSize) + std::llabs(b.height - kStandardCursorSize);
    if (da != db)
        return da < db;
    if ((a.width >= kStandardCursorSize) != (b.width >= kStandardCursorSize))
        return a.width >= kStandardCursorSize;
    // Depths above 32 tie with 32; stable_sort then keeps directory order.
    return std::min(a.bits, 32) > std::min(b.bits, 32);
}

CursorImage decodeEntry(const Entry& entry, unsigned type)
{
    if (!entry.reachable)
        throw EInvalidImage("The icon data is truncated");
    CursorImage image;
    if (isPng(entry.data)) {
        image.color = readPng(entry.data);
        image.hasAlpha = true;
    } else {
        Dib dib = readDib(entry.data, DibKind::Icon);
        image.color = std::move(dib.color);
        image.hasAlpha = dib.hasAlpha;
        // An image with alpha needs no mask; the mask is kept only beside opaque colour.
        if (!dib.hasAlpha)
            image.mask = std::move(dib.mask);
    }
    if (type == kCursorType) {
        image.hotX = entry.hotX;
        image.hotY = entry.hotY;
    } else {
        // Icons have no hot spot field, so the centre of the decoded image is used: 32 x 32 gives
        // 16, 16.
        image.hotX = image.color.width() / 2;
        image.hotY = image.color.height() / 2;
    }
    return image;
}

} // namespace

CursorImage readIcon(std::span<const std::uint8_t> data)
{
    if (data.size() < 6 || le16(data.data()) != 0)
        throw EInvalidImage("Not an icon file");
    const unsigned type = le16(data.data() + 2);
    const std::size_t count = le16(data.data() + 4);
    if (type != kIconType && type != kCursorType)
        throw EInvalidImage("Not an icon file");
    if (count == 0)
        throw EInvalidImage("The icon file holds no image");
    if (data.size() < 6 + 16 * count)
        throw EInvalidImage("The icon directory is truncated");
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(describe(data.data() + 6 + 16 * i, type, data));
    std::stable_sort(entries.begin(), entries.end(), betterMatch);
    // A broken image does not spoil the file while another one reads.
    std::optional<EInvalidImage> first;
    for (const Entry& e : entries) {
        try {
            return decodeEntry(e, type);
        } catch (const EInvalidImage& error) {
            if (!first)
                first = error;
        }
    }
    // Reached only when every entry failed; count is nonzero, so first holds the error of the
    // best-ranked entry.
    throw *first;
}

Bitmap iconToBitmap(const CursorImage& icon)
{
    // Drawn twice over white: pixels under the mask come out white whatever
    // colour the image holds there (AND keeps, XOR twice cancels).
    Bitmap canvas(kStandardCursorSize, kStandardCursorSize, PixelFormat::Bpp24);
    canvas.fill(kWhite);
    drawCursor(canvas, icon, 0, 0);
    drawCursor(canvas, icon, 0, 0);
    return ReduceColorDepth(ReduceTarget::Colors16, canvas);
}

Bitmap loadIcon(const std::string& path)
{
    return iconToBitmap(readIcon(readFile(path)));
}

void checkStandardIcon(const Bitmap& bitmap, int colorCount)
{
    if (bitmap.width() != kStandardCursorSize || bitmap.height() != kStandardCursorSize || colorCount > 16)
        throw EIcon("Image must be 32x32 pixels and at most 16 colors in order to save as a standard icon.");
}

std::vector<std::uint8_t> encodeIcon(const Bitmap& bitmap, int colorCount)
{
    constexpr int n = kStandardCursorSize;
    checkStandardIcon(bitmap, colorCount);
    Color transparent;
    // The mask colour: the bitmap's own transparent colour, else white for monochrome, else the
    // pixel at (0, 31).
    if (bitmap.transparentColor())
        transparent = *bitmap.transparentColor();
    else if (bitmap.format() == PixelFormat::Bpp1)
        transparent = kWhite;
    else
        transparent = bitmap.pixel(0, n - 1);
    // Always the standard table, also for a 4-bit picture with its own.
    const Bitmap colors = ReduceColorDepth(ReduceTarget::Colors16, bitmap);

    constexpr std::uint32_t colorRow = n / 2, maskRow = n / 8;
    // 40 header + 64 palette + 16 x 32 colour + 4 x 32 mask = 744 bytes; the file is 22 more, the
    // image starting after the 6-byte header and the 16-byte entry.
    constexpr std::uint32_t imageSize = 40 + 16 * 4 + colorRow * n + maskRow * n;
    std::vector<std::uint8_t> out;
    out.reserve(22 + imageSize);
    putLe16(out, 0); // reserved
    putLe16(out, kIconType);
    putLe16(out, 1); // one image
    out.push_back(std::uint8_t(n));
    out.push_back(std::uint8_t(n));
    putLe16(out, 1 * 4); // planes times bits per pixel
    putLe16(out, 0);
    putLe16(out, 0);
    putLe32(out, imageSize);
    putLe32(out, 22);
    putLe32(out, 40);
    putLe32(out, n);
    putLe32(out, 2 * n);
    putLe16(out, 1);
    putLe16(out, 4);
    putLe32(out, 0); // BI_RGB
    putLe32(out, colorRow * n + maskRow * n);
    for (int i = 0; i < 4; ++i)
        putLe32(out, 0);
    for (const Color c : standardColors()) {
        out.push_back(blue(c));
        out.push_back(green(c));
        out.push_back(red(c));
        out.push_back(0);
    }
    // DIB rows run bottom-up; a 4-bit row of 32 pixels is 16 bytes, already a multiple of 4, so no
    // padding is added.
    for (int y = n - 1; y >= 0; --y)
        out.insert(out.end(), colors.row(y), colors.row(y) + colorRow);
    for (int y = n - 1; y >= 0; --y)
        for (std::uint32_t byte = 0; byte < maskRow; ++byte) {
            std::uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if ((bitmap.pixel(int(byte * 8) + b, y) & 0xFFFFFF) == (transparent & 0xFFFFFF))
                    bits = std::uint8_t(bits | (0x80 >> b));
            out.push_back(bits);
        }
    return out;
}

std::vector<std::uint8_t> encodeIcon(const Bitmap& bitmap)
{
    return encodeIcon(bitmap, colorCount(bitmap));
}

void saveIcon(const std::string& path, const Bitmap& bitmap, int colorCount)
{
    writeFileAtomically(path, encodeIcon(bitmap, colorCount));
}

} // namespace core
