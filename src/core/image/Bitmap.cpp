/*
 * Implements Bitmap's sizing rules, packed pixel access and in-place cropping. Pixel bytes live in
 * a shared vector, and every write path (row(), data(), setPixel, fill, crop, cut) goes through
 * own(), which copies them first when another Bitmap holds them too; that is why share() costs
 * nothing and copy() forces a copy. crop() and cut() first move the kept rows to the front of the
 * same storage with keepPart; cut() then spreads them out with widen() when r reaches past the
 * edges, and both finish with releaseUnused() to trim capacity.
 */
#include "core/image/Bitmap.h"

#include "core/Error.h"
#include "core/image/Palettes.h"

#include <algorithm>
#include <cstring>

namespace core {

int storageBits(PixelFormat format)
{
    // The enum values are the bit counts, except 15 bit pixels, which sit in 16-bit words.
    return format == PixelFormat::Bpp15 ? 16 : int(format);
}

bool isIndexed(PixelFormat format)
{
    return format == PixelFormat::Bpp1 || format == PixelFormat::Bpp4 || format == PixelFormat::Bpp8;
}

std::size_t Bitmap::strideFor(int width, PixelFormat format)
{
    // A result of 0 is what fits() reads as a refused size.
    if (width <= 0 || width > kMaxDimension || format == PixelFormat::None)
        return 0;
    const std::size_t bits = std::size_t(width) * std::size_t(storageBits(format));
    // Rounds the bit count up to whole 32-bit words: width 3 at 4 bits is 12 bits, so 4 bytes;
    // width 5 at 24 bits is 120 bits, so (151 / 32) * 4 = 16 bytes.
    return ((bits + 31) / 32) * 4;
}

bool Bitmap::fits(int width, int height, PixelFormat format)
{
    if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension)
        return false;
    // Zero-sized bitmaps are allowed; they simply get no pixel storage.
    if (width == 0 || height == 0)
        return true;
    const std::size_t stride = strideFor(width, format);
    // Dividing the limit by the height, rather than multiplying stride by height, keeps the check
    // free of size_t overflow.
    return stride != 0 && stride <= kMaxPixelBytes / std::size_t(height);
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : Bitmap(width, height, format, true) {}

Bitmap Bitmap::unfilled(int width, int height, PixelFormat format) { return Bitmap(width, height, format, false); }

Bitmap::Bitmap(int width, int height, PixelFormat format, bool clear)
{
    if (format == PixelFormat::None)
        throw EInvalidImage("Unsupported pixel format");
    if (!fits(width, height, format))
        throw EInvalidImage("The image is too large");
    format_ = format;
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
        stride_ = strideFor(width, format);
        pixels_ = std::make_shared<Pixels>(stride_ * std::size_t(height));
        // With clear false, the bytes stay undefined: UnclearedAllocator default-initialises each
        // one instead of zeroing it.
        if (clear)
            std::memset(pixels_->data(), 0, pixels_->size());
    }
    switch (format) {
    case PixelFormat::Bpp1:
        palette_ = monochromePalette();
        break;
    case PixelFormat::Bpp4:
        palette_.assign(standardColors().begin(), standardColors().end());
        break;
    case PixelFormat::Bpp8:
        palette_.assign(halftonePalette().begin(), halftonePalette().end());
        break;
    default:
        break;
    }
}

Bitmap Bitmap::copy() const
{
    Bitmap b = share();
    // An empty bitmap keeps null pixels rather than getting an empty vector.
    if (b.pixels_)
        b.unshare();
    return b;
}

Bitmap Bitmap::share() const
{
    Bitmap b;
    b.width_ = width_;
    b.height_ = height_;
    b.format_ = format_;
    b.stride_ = stride_;
    b.pixels_ = pixels_;
    b.palette_ = palette_;
    b.transparent_ = transparent_;
    return b;
}

// Also called by own() when there are no pixels yet; it then makes an empty vector, so own()
// always has one to return.
void Bitmap::unshare()
{
    // One copy of the bytes (the vector's own copy goes byte by byte).
    auto mine = std::make_shared<Pixels>(pixels_ ? pixels_->size() : 0);
    if (pixels_ && !pixels_->empty())
        std::memcpy(mine->data(), pixels_->data(), pixels_->size());
    pixels_ = std::move(mine);
}

void Bitmap::setPalette(std::vector<Color> palette)
{
    if (!isIndexed(format_))
        return;
    // For example, Bpp4 keeps at most 16 entries and Bpp1 at most 2.
    const std::size_t most = std::size_t(1) << storageBits(format_);
    if (palette.size() > most)
        palette.resize(most);
    palette_ = std::move(palette);
}

unsigned Bitmap::index(int x, int y) const
{
    // Nothing checks x or y; callers must keep them inside the bitmap.
    const std::uint8_t* r = row(y);
    switch (format_) {
    case PixelFormat::Bpp1:
        // For example, x = 10 reads byte 1 at bit 5, because the leftmost pixel takes the most
        // significant bit.
        return (r[x >> 3] >> (7 - (x & 7))) & 1u;
    case PixelFormat::Bpp4:
        return (x & 1) ? (r[x >> 1] & 0x0Fu) : (r[x >> 1] >> 4);
    case PixelFormat::Bpp8:
        return r[x];
    default:
        return 0;
    }
}

void Bitmap::setIndex(int x, int y, unsigned index)
{
    // The writable row() goes through own(), so a shared bitmap gets its own bytes here.
    std::uint8_t* r = row(y);
    switch (format_) {
    case PixelFormat::Bpp1: {
        const std::uint8_t bit = std::uint8_t(0x80u >> (x & 7));
        r[x >> 3] = (index & 1u) ? std::uint8_t(r[x >> 3] | bit) : std::uint8_t(r[x >> 3] & ~bit);
        break;
    }
    case PixelFormat::Bpp4: {
        std::uint8_t& b = r[x >> 1];
        // Even columns take the high nibble and odd columns the low one; index is masked to 4
        // bits.
        b = (x & 1) ? std::uint8_t((b & 0xF0u) | (index & 0x0Fu)) : std::uint8_t((b & 0x0Fu) | ((index & 0x0Fu) << 4));
        break;
    }
    case PixelFormat::Bpp8:
        r[x] = std::uint8_t(index);
        break;
    default:
        break;
    }
}

Color Bitmap::pixel(int x, int y) const
{
    const std::uint8_t* r = row(y);
    switch (format_) {
    case PixelFormat::Bpp1:
    case PixelFormat::Bpp4:
    case PixelFormat::Bpp8: {
        const unsigned i = index(x, y);
        return i < palette_.size() ? palette_[i] : kBlack;
    }
    case PixelFormat::Bpp15: {
        // Expands 5 bits to 8 by repeating the top bits, so 31 becomes 248 | 7 = 255 and 0 stays
        // 0.
        const unsigned v = unsigned(r[2 * x]) | (unsigned(r[2 * x + 1]) << 8);
        const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
        return rgb(std::uint8_t((r5 << 3) | (r5 >> 2)), std::uint8_t((g5 << 3) | (g5 >> 2)),
                   std::uint8_t((b5 << 3) | (b5 >> 2)));
    }
    case PixelFormat::Bpp16: {
        const unsigned v = unsigned(r[2 * x]) | (unsigned(r[2 * x + 1]) << 8);
        // The 6-bit green expands the same way: 63 becomes 252 | 3 = 255.
        const unsigned r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
        return rgb(std::uint8_t((r5 << 3) | (r5 >> 2)), std::uint8_t((g6 << 2) | (g6 >> 4)),
                   std::uint8_t((b5 << 3) | (b5 >> 2)));
    }
    case PixelFormat::Bpp24:
        return rgb(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
    case PixelFormat::Bpp32:
        return rgb(r[4 * x + 2], r[4 * x + 1], r[4 * x]);
    case PixelFormat::None:
        break;
    }
    return kBlack;
}

void Bitmap::setPixel(int x, int y, Color c)
{
    std::uint8_t* r = row(y);
    switch (format_) {
    case PixelFormat::Bpp1:
    case PixelFormat::Bpp4:
    case PixelFormat::Bpp8: {
        // A linear search that takes the first exact match; a colour absent from the palette falls
        // back to index 0.
        const auto it = std::find(palette_.begin(), palette_.end(), c);
        setIndex(x, y, it == palette_.end() ? 0u : unsigned(it - palette_.begin()));
        break;
    }
    case PixelFormat::Bpp15: {
        // The low bits are dropped, so setPixel followed by pixel() can return a slightly
        // different colour.
        const unsigned v = (unsigned(red(c) >> 3) << 10) | (unsigned(green(c) >> 3) << 5) | unsigned(blue(c) >> 3);
        r[2 * x] = std::uint8_t(v);
        r[2 * x + 1] = std::uint8_t(v >> 8);
        break;
    }
    case PixelFormat::Bpp16: {
        const unsigned v = (unsigned(red(c) >> 3) << 11) | (unsigned(green(c) >> 2) << 5) | unsigned(blue(c) >> 3);
        r[2 * x] = std::uint8_t(v);
        r[2 * x + 1] = std::uint8_t(v >> 8);
        break;
    }
    case PixelFormat::Bpp24:
        r[3 * x] = blue(c);
        r[3 * x + 1] = green(c);
        r[3 * x + 2] = red(c);
        break;
    case PixelFormat::Bpp32:
        r[4 * x] = blue(c);
        r[4 * x + 1] = green(c);
        r[4 * x + 2] = red(c);
        // The fourth byte is always written as 0.
        r[4 * x + 3] = 0;
        break;
    case PixelFormat::None:
        break;
    }
}

void Bitmap::fill(Color color)
{
    if (empty())
        return;
    // Fill the first row pixel by pixel, then copy it down.
    for (int x = 0; x < width_; ++x)
        setPixel(x, 0, color);
    // Copying the whole stride also copies the first row's padding; setPixel already ran the
    // palette search once per column, not once per pixel.
    for (int y = 1; y < height_; ++y)
        std::memcpy(row(y), row(0), stride_);
}

namespace {

// The w pixel indices of a sub-byte row from column `from` on.
void readIndices(const Bitmap& b, int y, int from, std::vector<unsigned>& out)
{
    // Reads out.size() pixels, so the caller sizes the vector to the row length it needs.
    for (std::size_t x = 0; x < out.size(); ++x)
        out[x] = b.index(from + int(x), y);
}

// Writes indices into a cleared sub-byte row from column `at` on.
void writeIndices(std::uint8_t* row, int bits, int at, const std::vector<unsigned>& idx)
{
    const int perByte = 8 / bits;
    for (std::size_t i = 0; i < idx.size(); ++i) {
        const int x = at + int(i);
        // The shift counts from the top of the byte: with 4 bits, x = 3 gives shift 0 (low
        // nibble); with 1 bit, x = 0 gives shift 7.
        const int shift = 8 - bits * (1 + x % perByte);
        // ORs the index into the byte, so the row must already be zeroed.
        row[x / perByte] = std::uint8_t(row[x / perByte] | (idx[i] << shift));
    }
}

} // namespace

void Bitmap::makeEmpty()
{
    // The format, palette and transparent colour survive.
    width_ = height_ = 0;
    stride_ = 0;
    pixels_.reset();
}

void Bitmap::keepPart(int left, int top, int w, int h)
{
    if (left == 0 && top == 0 && w == width_ && h == height_)
        return;
    const std::size_t newStride = strideFor(w, format_);
    const int bits = storageBits(format_);
    std::vector<unsigned> idx(bits < 8 ? std::size_t(w) : 0);
    // own() comes before the loop, so the moves happen only in this bitmap's bytes, never in a
    // shared buffer.
    Pixels& pixels = own();
    for (int y = 0; y < h; ++y) {
        // The destination offset y*newStride never exceeds (top+y)*stride_, because newStride <=
        // stride_; each row therefore moves toward the front, over rows already read.
        const std::uint8_t* src = pixels.data() + std::size_t(top + y) * stride_;
        std::uint8_t* dst = pixels.data() + std::size_t(y) * newStride;
        if (bits >= 8) {
            // Rows move forward only, so an overlapping move is safe.
            const std::size_t bytes = std::size_t(w) * std::size_t(bits / 8);
            std::memmove(dst, src + std::size_t(left) * std::size_t(bits / 8), bytes);
            std::memset(dst + bytes, 0, newStride - bytes);
        } else {
            // Sub-byte pixels: gathered first, as the row may overlap.
            readIndices(*this, top + y, left, idx);
            std::memset(dst, 0, newStride);
            writeIndices(dst, bits, 0, idx);
        }
    }
    // The stride is updated only after the loop, because readIndices reads rows through index(),
    // which uses the old stride_.
    width_ = w;
    height_ = h;
    stride_ = newStride;
    // Shrinking keeps the capacity; releaseUnused() decides whether to give it back.
    pixels.resize(newStride * std::size_t(h));
}

// Requires dx + width_ <= w and dy + height_ <= h, as cut() computes them.
void Bitmap::widen(int dx, int dy, int w, int h)
{
    const std::size_t oldStride = stride_, newStride = strideFor(w, format_);
    const std::size_t size = newStride * std::size_t(h);
    Pixels& pixels = own();
    if (pixels.capacity() < size)
        pixels.reserve(size); // exactly: growing by the vector's rule could double it
    // The new bytes are left undefined; every one is written below, either by a moved row or by
    // the clears.
    pixels.resize(size);
    const int bits = storageBits(format_);
    std::vector<unsigned> idx(bits < 8 ? std::size_t(width_) : 0);
    // Bottom up: each row lands at or after where it was, past the rows
    // above it that are still to move.
    for (int y = height_ - 1; y >= 0; --y) {
        std::uint8_t* src = pixels.data() + std::size_t(y) * oldStride;
        std::uint8_t* dst = pixels.data() + std::size_t(dy + y) * newStride;
        if (bits >= 8) {
            const std::size_t px = std::size_t(bits / 8), at = std::size_t(dx) * px, bytes = std::size_t(width_) * px;
            // The move goes first: dst lies at or after src, so clearing dst[0, at) beforehand
            // could wipe source bytes not yet moved.
            std::memmove(dst + at, src, bytes);
            std::memset(dst, 0, at);
            std::memset(dst + at + bytes, 0, newStride - at - bytes);
        } else {
            readIndices(*this, y, 0, idx);
            std::memset(dst, 0, newStride);
            writeIndices(dst, bits, dx, idx);
        }
    }
    // The top dy rows held source rows that were being read, so they are cleared only after every
    // row has moved.
    std::memset(pixels.data(), 0, std::size_t(dy) * newStride);
    std::memset(pixels.data() + std::size_t(dy + height_) * newStride, 0,
                std::size_t(h - dy - height_) * newStride);
    width_ = w;
    height_ = h;
    stride_ = newStride;
}

void Bitmap::releaseUnused()
{
    // A second buffer is made here, but only one at most half the size of
    // what is held: a picture cut down a little keeps its storage.
    if (pixels_ && pixels_.use_count() == 1 && pixels_->capacity() / 2 >= pixels_->size())
        pixels_->shrink_to_fit();
}

void Bitmap::crop(Rect r)
{
    const int left = std::max(r.left, 0);
    const int top = std::max(r.top, 0);
    // Computed in long long so that left + width cannot overflow int. For example, left -5 and
    // width 10 on a bitmap 8 wide give columns 0 to 5.
    const long long right = std::min<long long>((long long)r.left + std::max(r.width, 0), width_);
    const long long bottom = std::min<long long>((long long)r.top + std::max(r.height, 0), height_);
    if (right <= left || bottom <= top) {
        makeEmpty();
        return;
    }
    keepPart(left, top, int(right - left), int(bottom - top));
    releaseUnused();
}

void Bitmap::cut(Rect r)
{
    const int w = std::max(r.width, 0), h = std::max(r.height, 0);
    if (w == 0 || h == 0) {
        makeEmpty();
        return;
    }
    // Checked before anything changes, so a throw leaves the bitmap as it was.
    if (!fits(w, h, format_))
        throw EInvalidImage("The image is too large");
    const long long left = std::max<long long>(r.left, 0), top = std::max<long long>(r.top, 0);
    const long long right = std::min<long long>((long long)r.left + w, width_);
    const long long bottom = std::min<long long>((long long)r.top + h, height_);
    if (right <= left || bottom <= top) {
        // Nothing of the picture in it: all black.
        Bitmap black(w, h, format_);
        // The moved palette replaces the default palette the constructor gave the black bitmap.
        black.palette_ = std::move(palette_);
        black.transparent_ = transparent_;
        *this = std::move(black);
        return;
    }
    keepPart(int(left), int(top), int(right - left), int(bottom - top));
    if (width_ != w || height_ != h)
        widen(int(left - r.left), int(top - r.top), w, h);
    releaseUnused();
}

int colorCount(const Bitmap& bitmap)
{
    if (bitmap.empty())
        return 0;
    const int bits = bitmap.bitsPerPixel();
    // For example, 4 bits gives 16 and 15 bits (stored as 16) gives 65536.
    return bits >= 24 ? 16777216 : 1 << bits;
}

} // namespace core
