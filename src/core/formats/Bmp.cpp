/*
 * Decodes Windows bitmap data into the model's Bitmap and writes a Bitmap back out as a .bmp file.
 * On the reading side, readBmp strips the 14-byte file header and readDib passes the DIB straight
 * on; both end in decodeDib. decodeDib parses the header, picks a Coding from the bits and
 * compression and a Target model format from that, then reads the colour table. It then either
 * runs decodeRle or copies or converts each row, and for icons it also reads the AND mask. Every
 * decoding failure goes through fail as EInvalidImage.
 */
#include "core/formats/Bmp.h"

#include "core/Error.h"
#include "core/formats/ByteIO.h"
#include "core/formats/FileIO.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace core {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Marked noreturn so that helpers like wrongBits in codingFor can end in it and still type-check
// as returning a value.
[[noreturn]] void fail(const std::string& message) { throw EInvalidImage(message); }

// Compression codes of the info header. Under an OS/2 2.x header, 3 is refused and 4 means RLE24
// rather than JPEG (see codingFor).
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4, kPng = 5, kAlphaBitfields = 6;

// How the pixel data is laid out.
enum class Coding {
    Raw,    // rows in the model's own packing (1, 4, 8, 15, 16, 24, 32 bit)
    Bits2,  // 2-bit indices, widened to 4 bit
    Fields, // 16 or 32 bit pixels split by bit masks
    Bits64, // 16-bit signed fixed-point channels, linear light
    Rle4,
    Rle8,
    Rle24,
};

// The fields of the 12-byte core, OS/2 2.x and Windows header variants brought to one shape, so
// that later steps never look at the header size again.
struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // rows of the whole DIB, positive
    bool topDown = false;
    unsigned planes = 1;
    unsigned bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
    bool core = false; // 12-byte header: 3-byte colour table entries
    bool os2 = false;  // OS/2 2.x header: compression 3 and 4 mean other things
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    std::size_t end = 0; // header plus any bit masks after it
};

// Decides the variant from the first field alone. Windows sizes are listed exactly; 12 is core;
// any other size from 16 to 64 is taken as OS/2 2.x. Fields the header is too short to hold keep
// their defaults.
Header parseHeader(Bytes d)
{
    Header h;
    if (d.size() < 4)
        fail("The bitmap header is truncated");
    h.size = le32(d.data());
    const bool windows = h.size == 40 || h.size == 52 || h.size == 56 || h.size == 108 || h.size == 124;
    h.core = h.size == 12;
    h.os2 = !windows && h.size >= 16 && h.size <= 64;
    if (!windows && !h.core && !h.os2)
        fail("Unsupported bitmap header size");
    if (d.size() < h.size)
        fail("The bitmap header is truncated");
    const std::uint8_t* p = d.data();
    if (h.core) {
        // Core headers store width and height as unsigned 16-bit values, so they can never be
        // negative and never mark a top-down image.
        h.width = le16(p + 4);
        h.height = le16(p + 6);
        h.planes = le16(p + 8);
        h.bits = le16(p + 10);
    } else {
        h.width = sle32(p + 4);
        h.height = sle32(p + 8);
        h.planes = le16(p + 12);
        h.bits = le16(p + 14);
        // OS/2 2.x headers may end after any field.
        if (h.size >= 20)
            h.compression = le32(p + 16);
        if (h.size >= 24)
            h.sizeImage = le32(p + 20);
        if (h.size >= 36)
            h.colorsUsed = le32(p + 32);
    }
    // A negative height means rows are stored top-down, for example -100 becomes height 100 with
    // topDown set. The int64 field keeps the negation of the smallest int32 from overflowing.
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    h.end = h.size;
    // Headers of 52 bytes and up carry the masks at offset 40 (alpha from 56 on). A 40-byte header
    // with bit fields has them after it, so end grows from 40 to 52 or 56.
    if (windows && h.size >= 52) {
        for (int i = 0; i < (h.size >= 56 ? 4 : 3); ++i)
            h.masks[std::size_t(i)] = le32(p + 40 + 4 * i);
    } else if (windows && (h.compression == kBitfields || h.compression == kAlphaBitfields)) {
        // A 40-byte header is followed by the masks.
        const int n = h.compression == kAlphaBitfields ? 4 : 3;
        if (d.size() < h.end + 4 * std::size_t(n))
            fail("The bitmap header is truncated");
        for (int i = 0; i < n; ++i)
            h.masks[std::size_t(i)] = le32(p + h.end + 4 * std::size_t(i));
        h.end += 4 * std::size_t(n);
    }
    return h;
}

// JPEG and PNG payloads are refused before the bits check, so their message wins over "Unsupported
// number of bits per pixel".
Coding codingFor(const Header& h)
{
    if (!h.os2 && h.compression == kJpeg)
        fail("Bitmaps holding JPEG data are not supported");
    if (h.compression == kPng)
        fail("Bitmaps holding PNG data are not supported");
    switch (h.bits) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: case 64:
        break;
    default:
        fail("Unsupported number of bits per pixel");
    }
    // Never returns, because fail throws. It only gives the ternaries below a Coding-typed branch.
    const auto wrongBits = [&]() -> Coding {
        fail("Invalid bitmap: the compression does not suit the bits per pixel");
    };
    switch (h.compression) {
    case kRgb:
        if (h.bits == 2)
            return Coding::Bits2;
        if (h.bits == 64)
            return Coding::Bits64;
        return Coding::Raw;
    case kRle8:
        return h.bits == 8 ? Coding::Rle8 : wrongBits();
    case kRle4:
        return h.bits == 4 ? Coding::Rle4 : wrongBits();
    case kBitfields:
        // An OS/2 2.x header with compression 3 is refused; a Windows one falls through and is
        // treated like alpha bit fields.
        if (h.os2)
            fail("Unsupported bitmap compression");
        [[fallthrough]];
    case kAlphaBitfields:
        return h.bits == 16 || h.bits == 32 ? Coding::Fields : wrongBits();
    // Only OS/2 headers reach here, since the Windows JPEG case was refused at the top.
    case kJpeg: // OS/2 2.x: RLE24
        return h.bits == 24 ? Coding::Rle24 : wrongBits();
    default:
        fail("Unsupported bitmap compression");
    }
}

// One colour channel of a bit-field pixel.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint64_t max = 0; // largest value after the shift; 0 for no channel

    // Example: mask 0x7C00 gives shift 10 and max 31.
    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (m) {
            shift = unsigned(std::countr_zero(m));
            max = std::uint64_t(m) >> shift;
        }
    }
    // Scales the channel to 0..255 with rounding. With max 31, a field of 31 gives (7905+15)/31 =
    // 255, and 16 gives 4095/31 = 132.
    std::uint8_t operator()(std::uint32_t v) const
    {
        if (!max)
            return 0;
        const std::uint64_t c = (v & mask) >> shift;
        return std::uint8_t((c * 255 + max / 2) / max);
    }
};

// Each nonzero mask must fit the pixel width, be one unbroken run of ones, and not overlap an
// earlier mask. For example, 0xF0 gives run 0xF, which passes; 0xB0 gives run 0xB, and 0xB & 0xC
// is nonzero, so it fails. At least one colour mask must be set.
void checkMasks(const Header& h)
{
    const std::uint64_t limit = h.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    std::uint32_t seen = 0;
    for (const std::uint32_t m : h.masks) {
        if (!m)
            continue;
        const std::uint32_t run = m >> std::countr_zero(m);
        if (m > limit || (run & (run + 1)) != 0 || (m & seen))
            fail("Invalid bitmap color masks");
        seen |= m;
    }
    if (!(h.masks[0] | h.masks[1] | h.masks[2]))
        fail("Invalid bitmap color masks");
}

// The model format the pixels go into, and whether 32-bit output carries
// alpha in its X byte.
struct Target {
    PixelFormat format;
    bool alpha;
    bool rawCopy; // the file's rows are already in the model's packing
};

// For uncompressed data, 16 bits means 5-5-5 and 32 bits keeps its fourth byte as possible alpha.
// Bit fields keep the raw copy only when the masks match a model layout exactly.
Target targetFor(Coding coding, const Header& h)
{
    const auto& m = h.masks;
    switch (coding) {
    case Coding::Raw:
        switch (h.bits) {
        case 1: return {PixelFormat::Bpp1, false, true};
        case 4: return {PixelFormat::Bpp4, false, true};
        case 8: return {PixelFormat::Bpp8, false, true};
        case 16: return {PixelFormat::Bpp15, false, true};
        case 24: return {PixelFormat::Bpp24, false, true};
        default: return {PixelFormat::Bpp32, true, true};
        }
    case Coding::Bits2:
    case Coding::Rle4: return {PixelFormat::Bpp4, false, false};
    case Coding::Rle8: return {PixelFormat::Bpp8, false, false};
    case Coding::Rle24: return {PixelFormat::Bpp24, false, false};
    case Coding::Bits64: return {PixelFormat::Bpp32, true, false};
    case Coding::Fields:
        break;
    }
    if (h.bits == 16 && m[3] == 0 && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F)
        return {PixelFormat::Bpp15, false, true};
    if (h.bits == 16 && m[3] == 0 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F)
        return {PixelFormat::Bpp16, false, true};
    if (h.bits == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF && (m[3] == 0 || m[3] == 0xFF000000))
        return {PixelFormat::Bpp32, m[3] != 0, true};
    // Layouts the model lacks: 32 bit files stay 32 bit (alpha, if any, in
    // the X byte); 16 bit ones need 24 bit to keep every colour exactly.
    const bool wide = h.bits == 32 || m[3] != 0;
    return {wide ? PixelFormat::Bpp32 : PixelFormat::Bpp24, m[3] != 0, false};
}

// 64-bit pixels hold linear light with 1.0 = 8192; the model is sRGB.
const std::array<std::uint8_t, 8193>& linearToSrgb()
{
    static const std::array<std::uint8_t, 8193> table = [] {
        std::array<std::uint8_t, 8193> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            const double v = double(i) / 8192.0;
            const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
            t[i] = std::uint8_t(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
        }
        return t;
    }();
    return table;
}

// Reads the field as signed 16-bit and clamps it to 0..8192, so 0xFFFF (-1) becomes 0 and 10000
// becomes 8192. This keeps every index inside the 8193-entry table.
unsigned clampFixed(std::uint16_t raw)
{
    const int v = std::int16_t(raw);
    return unsigned(std::clamp(v, 0, 8192));
}

// Decodes one file row of uncompressed data into a model row.
void convertRow(Coding coding, const Header& h, const Target& t, const std::uint8_t* src, std::uint8_t* dst,
                int width, const Channel* ch)
{
    switch (coding) {
    case Coding::Bits2:
        // ORs each index into a nibble, so it relies on the row starting at zero (these codings
        // never use Bitmap::unfilled). For example, x = 5 reads byte 1 at shift 4 and fills the
        // low nibble of dst[2].
        for (int x = 0; x < width; ++x) {
            const unsigned i = (src[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
            dst[x >> 1] = std::uint8_t(dst[x >> 1] | (i << ((x & 1) ? 0 : 4)));
        }
        break;
    case Coding::Bits64: {
        const auto& srgb = linearToSrgb();
        for (int x = 0; x < width; ++x, src += 8, dst += 4) {
            dst[0] = srgb[clampFixed(le16(src))];
            dst[1] = srgb[clampFixed(le16(src + 2))];
            dst[2] = srgb[clampFixed(le16(src + 4))];
            // Alpha is scaled linearly rather than through the sRGB table: 8192 gives
            // (2088960+4096)/8192 = 255.
            dst[3] = std::uint8_t((clampFixed(le16(src + 6)) * 255 + 4096) / 8192);
        }
        break;
    }
    case Coding::Fields: {
        // Bpp24 output has no fourth byte, so the alpha channel is dropped there.
        const int step = t.format == PixelFormat::Bpp32 ? 4 : 3;
        for (int x = 0; x < width; ++x, dst += step) {
            std::uint32_t v;
            if (h.bits == 16) {
                v = le16(src);
                src += 2;
            } else {
                v = le32(src);
                src += 4;
            }
            // Model pixels are stored blue, green, red (then alpha), hence the reversed mask
            // order.
            dst[0] = ch[2](v);
            dst[1] = ch[1](v);
            dst[2] = ch[0](v);
            if (step == 4)
                dst[3] = ch[3](v);
        }
        break;
    }
    default:
        break;
    }
}

// Run-length coded pixels (RLE4, RLE8, OS/2 RLE24), bottom-up. Pixels that
// the stream skips (deltas, early ends of line or bitmap) stay index 0 or
// black; runs past the right edge are cut off.
void decodeRle(Coding coding, Bytes s, Bitmap& out)
{
    // y counts rows from the bottom of the picture, so the model row written is h-1-y.
    const std::int64_t w = out.width(), h = out.height();
    std::int64_t x = 0, y = 0;
    std::size_t p = 0;
    const auto put = [&](std::int64_t px, unsigned v) {
        std::uint8_t* row = out.row(int(h - 1 - y));
        if (coding == Coding::Rle24) {
            row[3 * px] = std::uint8_t(v);
            row[3 * px + 1] = std::uint8_t(v >> 8);
            row[3 * px + 2] = std::uint8_t(v >> 16);
        } else {
            out.setIndex(int(px), int(h - 1 - y), v);
        }
    };
    const auto pixel24 = [&](std::size_t at) {
        return unsigned(s[at]) | (unsigned(s[at + 1]) << 8) | (unsigned(s[at + 2]) << 16);
    };
    // A delta that moves y to h or beyond ends decoding just as a full last row does.
    while (y < h) {
        // A stream that runs out without the end-of-bitmap marker is accepted only once the top
        // row is complete.
        if (s.size() - p < 2) {
            // Some writers end without a marker once the last row is full.
            if (y == h - 1 && x >= w)
                return;
            fail("The bitmap data is truncated");
        }
        const unsigned n = s[p], c = s[p + 1];
        p += 2;
        // An encoded run. For RLE4 it alternates the high and low nibble of c from the run's
        // start, so n = 3 with c = 0x12 gives 1, 2, 1.
        if (n) {
            unsigned v = c;
            if (coding == Coding::Rle24) {
                if (s.size() - p < 2)
                    fail("The bitmap data is truncated");
                // The RLE24 run colour is c plus the two bytes after it, read as one little-endian
                // pixel.
                v = pixel24(p - 1);
                p += 2;
            }
            const std::int64_t end = std::min<std::int64_t>(x + n, w);
            for (std::int64_t i = x; i < end; ++i)
                put(i, coding == Coding::Rle4 ? (((i - x) & 1) ? (c & 15u) : (c >> 4)) : v);
            x += n;
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            return;
        } else if (c == 2) {
            if (s.size() - p < 2)
                fail("The bitmap data is truncated");
            x += s[p];
            y += s[p + 1];
            p += 2;
        } else {
            // An absolute run of c pixels. Its byte count depends on the coding, for example RLE4
            // with c = 5 needs 3 bytes, and the stream then skips to an even length (4 here).
            const std::size_t bytes = coding == Coding::Rle8 ? c : coding == Coding::Rle4 ? (c + 1) / 2 : 3 * std::size_t(c);
            if (s.size() - p < bytes)
                fail("The bitmap data is truncated");
            const std::int64_t end = std::min<std::int64_t>(x + c, w);
            for (std::int64_t i = x; i < end; ++i) {
                const std::size_t k = std::size_t(i - x);
                unsigned v;
                if (coding == Coding::Rle8)
                    v = s[p + k];
                else if (coding == Coding::Rle4)
                    v = (k & 1) ? (s[p + k / 2] & 15u) : (s[p + k / 2] >> 4);
                else
                    v = pixel24(p + 3 * k);
                put(i, v);
            }
            x += c;
            // Clamped so that a missing final pad byte cannot push p past the end of the stream.
            p += std::min(s.size() - p, (bytes + 1) & ~std::size_t(1));
        }
    }
}

// Clears the bits past the last pixel of a row of 1 or 4 bit pixels.
void clearTail(std::uint8_t* row, int width, int bits)
{
    const int used = (width * bits) % 8;
    if (used)
        row[(width * bits) / 8] &= std::uint8_t(0xFF00u >> used);
}

Dib decodeDib(Bytes dib, std::optional<std::uint64_t> pixelOffset, DibKind kind)
{
    Header h = parseHeader(dib);
    if (h.width <= 0)
        fail("Invalid bitmap width");
    // An icon's header height covers both the colour image and the AND mask, so 64 becomes 32. A
    // height of 1 halves to 0 and is refused below.
    if (kind == DibKind::Icon)
        h.height /= 2;
    if (h.height <= 0)
        fail("Invalid bitmap height");
    // Icon images may also declare 0 planes.
    if (h.planes != 1 && !(kind == DibKind::Icon && h.planes == 0))
        fail("Invalid bitmap: the number of color planes must be 1");
    const Coding coding = codingFor(h);
    const bool compressed = coding == Coding::Rle4 || coding == Coding::Rle8 || coding == Coding::Rle24;
    if (compressed && h.topDown)
        fail("Invalid bitmap: compressed bitmaps cannot be stored top-down");
    if (h.compression == kRgb) {
        // Masks in a V4 or V5 header mean nothing without bit fields.
        h.masks = h.bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                               : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
    }
    if (coding == Coding::Fields)
        checkMasks(h);
    const Target target = targetFor(coding, h);
    // Checked before the int casts below, so that oversized values are never narrowed.
    if (h.width > Bitmap::kMaxDimension || h.height > Bitmap::kMaxDimension ||
        !Bitmap::fits(int(h.width), int(h.height), target.format))
        fail("The image is too large");
    const int width = int(h.width), height = int(h.height);

    // The colour table follows the header; a file's pixel offset may leave
    // room for fewer entries than the header claims.
    const std::uint64_t entrySize = h.core ? 3 : 4;
    // An indexed table holds at most 2^bits entries; colorsUsed 0 (or a core header) means the
    // full 2^bits. Above 8 bits, colorsUsed only reserves room that pixelStart skips.
    const std::uint64_t maxEntries = h.bits <= 8 ? (1u << h.bits) : 0;
    const std::uint64_t tableEntries = h.bits <= 8 ? (h.core || !h.colorsUsed ? maxEntries : h.colorsUsed) : h.colorsUsed;
    const std::uint64_t tableEnd = h.end + tableEntries * entrySize;
    // An offset that points back into the header is ignored, and the pixels are taken to follow
    // the table.
    const std::uint64_t pixelStart = pixelOffset && *pixelOffset >= h.end ? *pixelOffset : tableEnd;
    if (pixelStart > dib.size())
        fail("The bitmap data is truncated");
    std::vector<Color> palette;
    if (h.bits <= 8) {
        // Example: 8 bits with 256 entries claimed but pixels starting 64 bytes after the header
        // gives room for 16, so the palette has 16 colours.
        const std::uint64_t room = (std::min(tableEnd, pixelStart) - h.end) / entrySize;
        const std::uint64_t n = std::min({tableEntries, maxEntries, room});
        if (n == 0)
            fail("The bitmap has no color table");
        palette.reserve(std::size_t(n));
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint8_t* e = dib.data() + h.end + i * entrySize;
            // Table entries are stored blue, green, red.
            palette.push_back(rgb(e[2], e[1], e[0]));
        }
    }

    const Bytes pixels = dib.subspan(std::size_t(pixelStart));
    // Rows are padded to 4 bytes. Width 3 at 24 bits gives srcStride 12 and rowBytes 9.
    const std::uint64_t srcStride = ((std::uint64_t(width) * h.bits + 31) / 32) * 4;
    const std::uint64_t rowBytes = (std::uint64_t(width) * h.bits + 7) / 8;
    std::uint64_t colorBytes;
    if (compressed) {
        // For RLE, sizeImage limits the stream only when it is nonzero and lies within the data.
        colorBytes = h.sizeImage && h.sizeImage <= pixels.size() ? h.sizeImage : pixels.size();
    } else {
        // The last row may lack its padding.
        colorBytes = srcStride * std::uint64_t(height);
        // height is at least 1, so subtracting srcStride cannot wrap.
        if (pixels.size() < colorBytes - srcStride + rowBytes)
            fail("The bitmap data is truncated");
    }

    Dib result;
    // Rows copied as they are fill every byte (padding is set below): no
    // zeroing first. Other codings may leave pixels at 0.
    const bool copied = !compressed && target.rawCopy;
    // Indexed pixels are written straight from the file, so an index may exceed the palette size.
    result.color = copied ? Bitmap::unfilled(width, height, target.format) : Bitmap(width, height, target.format);
    Bitmap& out = result.color;
    if (isIndexed(target.format))
        out.setPalette(std::move(palette));

    if (compressed) {
        decodeRle(coding, pixels.first(std::size_t(colorBytes)), out);
    } else {
        // For uncompressed RGB these are the default masks set above. Only Fields reads them.
        const Channel ch[4] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2]), Channel(h.masks[3])};
        const std::size_t copy = std::size_t(rowBytes);
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* src = pixels.data() + std::uint64_t(r) * srcStride;
            std::uint8_t* dst = out.row(h.topDown ? r : height - 1 - r);
            if (target.rawCopy) {
                std::memcpy(dst, src, copy);
                // Zeroes the model row's own padding past the copied bytes.
                std::memset(dst + copy, 0, out.stride() - copy);
                if (h.bits < 8)
                    clearTail(dst, width, int(h.bits));
            } else {
                convertRow(coding, h, target, src, dst, width, ch);
            }
        }
        // Without an alpha mask the fourth byte of a bit-field pixel is unused.
        if (target.rawCopy && target.format == PixelFormat::Bpp32 && coding == Coding::Fields && !target.alpha)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    out.row(y)[4 * x + 3] = 0;
    }

    // hasAlpha is set only if some pixel has a nonzero fourth byte; the scan stops at the first
    // one. A 32-bit file whose fourth bytes are all zero counts as opaque.
    if (target.format == PixelFormat::Bpp32 && target.alpha) {
        for (int y = 0; y < height && !result.hasAlpha; ++y)
            for (int x = 0; x < width; ++x)
                if (out.row(y)[4 * x + 3]) {
                    result.hasAlpha = true;
                    break;
                }
    }

    if (kind == DibKind::Icon) {
        // The AND mask follows the colours; some files leave it out.
        result.mask = Bitmap(width, height, PixelFormat::Bpp1);
        const std::uint64_t maskStride = ((std::uint64_t(width) + 31) / 32) * 4;
        const std::uint64_t maskRow = (std::uint64_t(width) + 7) / 8;
        // Like the colours, the mask's last row may lack its padding. If the data is short, the
        // mask is left as constructed.
        if (pixels.size() >= colorBytes &&
            pixels.size() - colorBytes >= maskStride * std::uint64_t(height - 1) + maskRow) {
            const std::uint8_t* base = pixels.data() + colorBytes;
            for (int r = 0; r < height; ++r) {
                // The mask follows the same row order as the colour data.
                std::uint8_t* dst = result.mask.row(h.topDown ? r : height - 1 - r);
                std::memcpy(dst, base + std::uint64_t(r) * maskStride, std::size_t(maskRow));
                clearTail(dst, width, 1);
            }
        }
    }
    return result;
}

} // namespace

Dib readDib(std::span<const std::uint8_t> data, DibKind kind)
{
    // No file offset exists here, so the pixels are taken to start right after the colour table.
    return decodeDib(data, std::nullopt, kind);
}

Bitmap readBmp(std::span<const std::uint8_t> data)
{
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M')
        fail("Not a bitmap file");
    if (data.size() < 14)
        fail("The bitmap header is truncated");
    // The file size field is often wrong and is not needed; a pixel offset
    // that points into the headers is ignored too.
    const std::uint32_t offBits = le32(data.data() + 10);
    std::optional<std::uint64_t> pixelOffset;
    // offBits counts from the start of the file and decodeDib counts from the start of the DIB,
    // hence the subtraction of 14.
    if (offBits >= 14)
        pixelOffset = offBits - 14;
    // Only the colour bitmap is kept; a plain DIB has no mask.
    return std::move(decodeDib(data.subspan(14), pixelOffset, DibKind::Plain).color);
}

Bitmap loadBmp(const std::string& path)
{
    return readBmp(readFile(path));
}

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap)
{
    if (bitmap.empty())
        fail("An empty image cannot be saved");
    const PixelFormat f = bitmap.format();
    const int bits = bitmap.bitsPerPixel();
    std::size_t entries = 0;
    if (isIndexed(f))
        entries = std::clamp<std::size_t>(bitmap.palette().size(), 1, std::size_t(1) << bits);
    const bool fields = f == PixelFormat::Bpp16;
    // Example: Bpp4 with 16 colours gives 14 + 40 + 64 = 118. Bpp16 adds 12 bytes of masks.
    const std::size_t offset = 14 + 40 + (fields ? 12 : 0) + 4 * entries;
    const std::size_t imageSize = bitmap.stride() * std::size_t(bitmap.height());
    // Both the file size and the image size fields are 32-bit.
    if (offset + imageSize > 0xFFFFFFFFu)
        fail("The image is too large for a bitmap file");

    std::vector<std::uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    putLe32(out, std::uint32_t(offset + imageSize));
    putLe32(out, 0);
    putLe32(out, std::uint32_t(offset));
    putLe32(out, 40);
    putLe32(out, std::uint32_t(bitmap.width()));
    putLe32(out, std::uint32_t(bitmap.height())); // positive: bottom-up
    putLe16(out, 1);
    putLe16(out, unsigned(bits));
    putLe32(out, fields ? kBitfields : kRgb);
    putLe32(out, std::uint32_t(imageSize));
    putLe32(out, 0); // pixels per metre
    putLe32(out, 0);
    // The colours-used field matches the number of table entries actually written.
    putLe32(out, isIndexed(f) ? std::uint32_t(entries) : 0);
    putLe32(out, 0);
    if (fields) {
        putLe32(out, 0xF800);
        putLe32(out, 0x07E0);
        putLe32(out, 0x001F);
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const Color c = i < bitmap.palette().size() ? bitmap.palette()[i] : kBlack;
        out.push_back(blue(c));
        out.push_back(green(c));
        out.push_back(red(c));
        out.push_back(0);
    }
    // The last model row goes first, as the positive height written above requires. Each row is
    // written with the model's full stride.
    for (int y = bitmap.height() - 1; y >= 0; --y)
        out.insert(out.end(), bitmap.row(y), bitmap.row(y) + bitmap.stride());
    return out;
}

void saveBmp(const std::string& path, const Bitmap& bitmap)
{
    writeFileAtomically(path, encodeBmp(bitmap));
}

} // namespace core
