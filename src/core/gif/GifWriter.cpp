#include "core/gif/GifWriter.h"

#include "core/formats/FileIO.h"
#include "core/gif/Lzw.h"
#include "core/image/ColorReduction.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace core::gif {

namespace {

// Switches a bitmap to 24 bits a pixel in place, keeping its transparent
// colour.
void to24Bits(Bitmap& b)
{
    if (b.format() == PixelFormat::Bpp24)
        return;
    Bitmap out = convertFormat(b, PixelFormat::Bpp24);
    out.setTransparentColor(b.transparentColor());
    b = std::move(out);
}

// Colour to palette index without scanning the palette: open addressing
// over 512 slots for at most 257 colours.
class ColorIndex {
public:
    explicit ColorIndex(const GifPalette& pal)
    {
        std::memset(keys_, 0, sizeof keys_);
        for (int i = 0; i < std::min(pal.count, 256); ++i)
            insert(pal.entries[std::size_t(i)], std::uint8_t(i));
    }
    int find(Color c) const
    {
        for (unsigned h = slot(c);; h = (h + 1) & (kSlots - 1)) {
            if (keys_[h] == 0)
                return -1;
            if (keys_[h] == c + 1)
                return values_[h];
        }
    }
    void insert(Color c, std::uint8_t index)
    {
        unsigned h = slot(c);
        while (keys_[h] != 0)
            h = (h + 1) & (kSlots - 1);
        keys_[h] = c + 1;
        values_[h] = index;
    }

private:
    static constexpr unsigned kSlots = 512;
    static unsigned slot(Color c) { return (c * 0x9E3779B1u) >> 23; }
    std::uint32_t keys_[kSlots]; // colour + 1; 0 marks an empty slot
    std::uint8_t values_[kSlots];
};

} // namespace

namespace {

// The rows in the order they are written: top to bottom, or the four
// interlace passes; calls row(y) for each.
template <class Row>
void forRowsInFileOrder(int height, bool interlaced, Row row)
{
    static constexpr int start[4] = {0, 4, 2, 1};
    static constexpr int step[4] = {8, 8, 4, 2};
    const int passes = interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = interlaced ? start[pass] : 0; y < height; y += interlaced ? step[pass] : 1)
            row(y);
}

// The palette of a frame being indexed, growing in order of first
// appearance, and the transparent colour being looked for.
class PaletteBuilder {
public:
    PaletteBuilder(GifPalette& palette, bool transparent, Color transparentColor,
                   std::optional<std::uint8_t>& transparentIndex)
        : palette_(palette), lookup_(palette), wanted_(transparentColor & 0xFFFFFF),
          seek_(transparent && !transparentIndex), transparentIndex_(transparentIndex)
    {
    }

    // The index of colour c (0x00BBGGRR, first seen at this pixel), -1
    // when it would be the 257th.
    int indexOf(Color c)
    {
        int i = lookup_.find(c);
        if (i < 0) {
            if (palette_.count >= 256) {
                palette_.count = 257;
                return -1;
            }
            i = palette_.count++;
            palette_.entries[std::size_t(i)] = c;
            lookup_.insert(c, std::uint8_t(i));
        }
        // The first pixel of the transparent colour gives its index.
        if (seek_ && c == wanted_) {
            transparentIndex_ = std::uint8_t(i);
            seek_ = false;
        }
        return i;
    }

private:
    GifPalette& palette_;
    ColorIndex lookup_;
    Color wanted_;
    bool seek_;
    std::optional<std::uint8_t>& transparentIndex_;
};

// A frame with a palette: the colour of each entry is known, so each entry
// is looked up once, at its first pixel, and the pixels go through a table.
// Entries of one colour share an index; entries past the palette are black.
template <PixelFormat Format>
bool indexPaletted(const Bitmap& bitmap, bool interlaced, PaletteBuilder& builder, std::uint8_t* out)
{
    const std::vector<Color>& pal = bitmap.palette();
    std::uint16_t table[256];
    std::fill(std::begin(table), std::end(table), std::uint16_t(256)); // not met yet
    bool full = false;
    const int w = bitmap.width();
    forRowsInFileOrder(bitmap.height(), interlaced, [&](int y) {
        if (full)
            return;
        const std::uint8_t* row = bitmap.row(y);
        for (int x = 0; x < w; ++x) {
            unsigned entry;
            if constexpr (Format == PixelFormat::Bpp8)
                entry = row[x];
            else if constexpr (Format == PixelFormat::Bpp4)
                entry = x & 1 ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4u;
            else
                entry = (row[x >> 3] >> (7 - (x & 7))) & 1u;
            unsigned i = table[entry];
            if (i >= 256) [[unlikely]] {
                const int found = builder.indexOf(entry < pal.size() ? pal[entry] & 0xFFFFFF : kBlack);
                if (found < 0) {
                    full = true;
                    return;
                }
                i = table[entry] = std::uint16_t(found);
            }
            *out++ = std::uint8_t(i);
        }
    });
    return !full;
}

// A frame of 24- or 32-bit pixels: each pixel's colour is looked up,
// unless it repeats the pixel before.
template <int Bytes>
bool indexDirect(const Bitmap& bitmap, bool interlaced, PaletteBuilder& builder, std::uint8_t* out)
{
    const int w = bitmap.width();
    Color last = 0xFFFFFFFF;
    std::uint8_t lastIndex = 0;
    bool full = false;
    forRowsInFileOrder(bitmap.height(), interlaced, [&](int y) {
        if (full)
            return;
        const std::uint8_t* p = bitmap.row(y);
        for (int x = 0; x < w; ++x, p += Bytes) {
            const Color c = rgb(p[2], p[1], p[0]);
            if (c != last) {
                const int i = builder.indexOf(c);
                if (i < 0) {
                    full = true;
                    return;
                }
                last = c;
                lastIndex = std::uint8_t(i);
            }
            *out++ = lastIndex;
        }
    });
    return !full;
}

// BuildIndices without switching the bitmap to 24 bits.
bool takeIndices(const Bitmap& bitmap, bool interlaced, bool transparent, Color transparentColor,
                 GifPalette& palette, std::uint8_t* indices, std::optional<std::uint8_t>& transparentIndex)
{
    PaletteBuilder builder(palette, transparent, transparentColor, transparentIndex);
    switch (bitmap.format()) {
    case PixelFormat::Bpp1:
        return indexPaletted<PixelFormat::Bpp1>(bitmap, interlaced, builder, indices);
    case PixelFormat::Bpp4:
        return indexPaletted<PixelFormat::Bpp4>(bitmap, interlaced, builder, indices);
    case PixelFormat::Bpp8:
        return indexPaletted<PixelFormat::Bpp8>(bitmap, interlaced, builder, indices);
    case PixelFormat::Bpp24:
        return indexDirect<3>(bitmap, interlaced, builder, indices);
    case PixelFormat::Bpp32:
        return indexDirect<4>(bitmap, interlaced, builder, indices);
    default:
        return indexDirect<3>(convertFormat(bitmap, PixelFormat::Bpp24), interlaced, builder, indices);
    }
}

} // namespace

bool BuildIndices(Bitmap& bitmap, bool interlaced, bool transparent, Color transparentColor, GifPalette& palette,
                  std::uint8_t* indices, std::optional<std::uint8_t>& transparentIndex)
{
    const bool ok = takeIndices(bitmap, interlaced, transparent, transparentColor, palette, indices, transparentIndex);
    to24Bits(bitmap);
    return ok;
}

bool WriteGIF(std::vector<std::uint8_t>& stream, TAnimationInfo& info)
{
    const int n = info.FrameCount;
    if (n < 1 || n > TAnimationInfo::kMaxFrames || std::size_t(n) > info.Frames.size())
        return false;
    int screenW = 0, screenH = 0;
    for (int i = 0; i < n; ++i) {
        const TFrameInfo& f = info.Frames[std::size_t(i)];
        if (!f.Bitmap || f.Bitmap->empty() || f.Bitmap->width() > 65535 || f.Bitmap->height() > 65535)
            return false;
        screenW = std::max(screenW, f.Bitmap->width() + clamp16(f.Left));
        screenH = std::max(screenH, f.Bitmap->height() + clamp16(f.Top));
    }

    auto pixels = [&](int i) {
        const Bitmap& b = *info.Frames[std::size_t(i)].Bitmap;
        return std::size_t(b.width()) * std::size_t(b.height());
    };
    // Frames are indexed as they are and switched to 24 bits once, when the
    // write ends, whichever way: every frame indexed by then is switched.
    std::vector<bool> indexed(static_cast<std::size_t>(n), false);
    auto finish = [&](bool result) {
        for (std::size_t i = 0; i < indexed.size(); ++i)
            if (indexed[i])
                to24Bits(*info.Frames[i].Bitmap);
        return result;
    };
    // Index buffers are written whole before they are read: no zeroing.
    using Indices = std::unique_ptr<std::uint8_t[]>;
    auto index = [&](int i, GifPalette& pal, Indices& buf, std::optional<std::uint8_t>& t) {
        TFrameInfo& f = info.Frames[std::size_t(i)];
        if (!buf)
            buf.reset(new std::uint8_t[pixels(i)]);
        indexed[std::size_t(i)] = true;
        return takeIndices(*f.Bitmap, f.Interlaced, f.Transparent, f.TransparentColor, pal, buf.get(), t);
    };

    // First pass: one palette for all frames while it lasts. With local
    // palettes from the start, frames are indexed in the second pass only.
    GifPalette pal;
    std::vector<Indices> buffers(static_cast<std::size_t>(n));
    std::vector<std::optional<std::uint8_t>> transparentIndex(static_cast<std::size_t>(n));
    const bool localFromStart = n > 1 && !info.SharedPalette;
    for (int i = 0; i < n && !localFromStart; ++i) {
        if (!info.SharedPalette && i > 0)
            break;
        if (!index(i, pal, buffers[std::size_t(i)], transparentIndex[std::size_t(i)])) {
            if (info.SharedPalette && pal.count > 256 && i > 0) {
                info.SharedPalette = false;
                break;
            }
            return finish(false);
        }
    }
    const bool global = n == 1 || info.SharedPalette;

    // The file goes straight onto the stream (room for a typical one made
    // first), which is cut back to where it was when a frame fails or
    // anything throws half way.
    const std::size_t start = stream.size();
    std::size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += pixels(i);
    stream.reserve(start + 1024 + total / 2);
    std::vector<std::uint8_t>& out = stream;
    try {
        const int globalBits = global ? BitsForColors(pal.count) : 0;
        putHeader(out, screenW, screenH, globalBits);
        if (global)
            putColorTable(out, pal, globalBits);
        if (n > 1)
            putLoop(out, info.LoopCount);

        for (int i = 0; i < n; ++i) {
            TFrameInfo& f = info.Frames[std::size_t(i)];
            Indices& buf = buffers[std::size_t(i)];
            std::optional<std::uint8_t>& tIndex = transparentIndex[std::size_t(i)];
            int bits = globalBits;
            if (!global) {
                // Each frame on its own table, its transparent index found
                // afresh in it.
                pal = GifPalette();
                tIndex.reset();
                if (!index(i, pal, buf, tIndex)) {
                    out.resize(start);
                    return finish(false);
                }
                bits = BitsForColors(pal.count);
            }
            if (!f.Comment.empty())
                putComment(out, f.Comment);

            const bool markTransparent = f.Transparent && tIndex.has_value();
            putGraphicControl(out, f.Disposal, f.Delay / 10, markTransparent ? tIndex : std::nullopt);
            putImageDescriptor(out, f.Left, f.Top, f.Bitmap->width(), f.Bitmap->height(), global ? 0 : bits,
                               f.Interlaced);
            if (!global)
                putColorTable(out, pal, bits);
            compressFrame(out, buf.get(), pixels(i), std::max(bits, 2));
            buf.reset();
        }
        putEnd(out);
    } catch (...) {
        stream.resize(start);
        throw;
    }
    return finish(true);
}

bool SaveGIFToFile(const std::string& fileName, TAnimationInfo& info)
{
    std::vector<std::uint8_t> bytes;
    if (!WriteGIF(bytes, info))
        return false;
    writeFileAtomically(fileName, bytes);
    return true;
}

namespace {
TAnimationInfo singleFrame(Bitmap& bitmap, bool interlaced, bool transparent, Color transparentColor)
{
    TAnimationInfo info;
    TFrameInfo f;
    // The record refers to the caller's bitmap without owning it.
    f.Bitmap = std::shared_ptr<Bitmap>(std::shared_ptr<Bitmap>(), &bitmap);
    f.Width = bitmap.width();
    f.Height = bitmap.height();
    f.Interlaced = interlaced;
    f.Transparent = transparent;
    f.TransparentColor = transparentColor;
    info.add(std::move(f));
    info.LoopCount = 0;
    info.SharedPalette = true;
    return info;
}
} // namespace

bool WriteBitmapAsGIF(std::vector<std::uint8_t>& stream, Bitmap& bitmap, bool interlaced, bool transparent,
                      Color transparentColor)
{
    TAnimationInfo info = singleFrame(bitmap, interlaced, transparent, transparentColor);
    return WriteGIF(stream, info);
}

bool SaveBitmapAsGIF(const std::string& fileName, Bitmap& bitmap, bool interlaced, bool transparent,
                     Color transparentColor)
{
    TAnimationInfo info = singleFrame(bitmap, interlaced, transparent, transparentColor);
    return SaveGIFToFile(fileName, info);
}

} // namespace core::gif
