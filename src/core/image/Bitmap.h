#pragma once
// The one image type of the program: width, height, pixel format, palette,
// optional transparent colour and pixel rows.
//
// Rows are stored top-down, each padded to 4 bytes, pixels packed as in a
// BMP row: 1 and 4 bit most significant bits first, 15 bit x-5-5-5 and 16 bit
// 5-6-5 little-endian words, 24 bit B,G,R, 32 bit B,G,R,X.

#include "core/image/Color.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace core {

enum class PixelFormat : int {
    None = 0,
    Bpp1 = 1,
    Bpp4 = 4,
    Bpp8 = 8,
    Bpp15 = 15,
    Bpp16 = 16,
    Bpp24 = 24,
    Bpp32 = 32,
};

// Bits one pixel takes in a row (15 bit pixels take 16).
int storageBits(PixelFormat format);
bool isIndexed(PixelFormat format);

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class Bitmap {
public:
    // Hostile files must not make us allocate without bound: no picture may
    // need more than this many bytes of pixel rows.
    static constexpr std::size_t kMaxPixelBytes = std::size_t(256) << 20;
    // Widths and heights beyond this are refused even when thin.
    static constexpr int kMaxDimension = 1 << 20;

    Bitmap() = default;
    // Pixels start at zero (index 0, or black). Indexed formats get their
    // default palette: black/white, the 16 standard colours, the halftone
    // palette. Throws EInvalidImage when the size is refused.
    Bitmap(int width, int height, PixelFormat format);
    // The same with rows whose bytes are undefined, for a producer that
    // writes every row in full, padding included (a screen capture, a
    // decoder, a conversion): a big bitmap is not cleared only to be
    // overwritten.
    static Bitmap unfilled(int width, int height, PixelFormat format);

    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;
    // Copies are explicit.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    Bitmap copy() const;
    // A copy whose pixels are held once with this bitmap's until either is
    // changed: the first write through either one (a mutable row or data,
    // a pixel, a fill, a crop) gives that one bytes of its own. Pointers
    // taken for writing before the share would still reach both.
    Bitmap share() const;
    // Whether the two hold the same pixel bytes.
    bool sharesPixelsWith(const Bitmap& other) const { return pixels_ && pixels_ == other.pixels_; }

    // Bytes a row of this width takes, padded to 4; 0 for a refused size.
    static std::size_t strideFor(int width, PixelFormat format);
    // Whether a bitmap of this size may be made.
    static bool fits(int width, int height, PixelFormat format);

    bool empty() const { return width_ <= 0 || height_ <= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    // What the colour count reads: 1, 4, 8, 16 (also for 15 bit), 24, 32.
    int bitsPerPixel() const { return storageBits(format_); }
    std::size_t stride() const { return stride_; }
    std::size_t byteCount() const { return pixels_ ? pixels_->size() : 0; }

    std::uint8_t* data() { return own().data(); }
    const std::uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }
    std::uint8_t* row(int y) { return own().data() + std::size_t(y) * stride_; }
    const std::uint8_t* row(int y) const { return data() + std::size_t(y) * stride_; }

    const std::vector<Color>& palette() const { return palette_; }
    // At most 2^bits entries for indexed formats; ignored otherwise.
    void setPalette(std::vector<Color> palette);

    const std::optional<Color>& transparentColor() const { return transparent_; }
    void setTransparentColor(std::optional<Color> color) { transparent_ = color; }

    // Palette index of an indexed pixel (0 for direct formats).
    unsigned index(int x, int y) const;
    void setIndex(int x, int y, unsigned index);
    // The pixel's colour; an index past the palette reads black.
    Color pixel(int x, int y) const;
    // Direct formats store the colour (15 and 16 bit round it down);
    // indexed formats store the first exactly matching entry, else index 0.
    void setPixel(int x, int y, Color color);

    // Every pixel to one colour (indexed formats: as setPixel does).
    void fill(Color color);

    // Cuts the bitmap down in place to the part of r inside it. An area
    // outside the bitmap leaves it empty.
    void crop(Rect r);
    // Cuts the bitmap to r, which may reach past its edges: the pixels
    // under r move to the top-left corner and the bitmap takes r's size,
    // the parts of r outside it black (index 0). While r lies inside the
    // bitmap its rows move within their own storage, and no second copy of
    // the picture is made.
    void cut(Rect r);

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::None;
    std::size_t stride_ = 0;
    // Growing leaves new bytes as they are (see unfilled); everything else
    // clears them itself.
    template <class T>
    struct UnclearedAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UnclearedAllocator<U>;
        };
        UnclearedAllocator() = default;
        template <class U>
        UnclearedAllocator(const UnclearedAllocator<U>&) noexcept
        {
        }
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    Bitmap(int width, int height, PixelFormat format, bool clear);
    // Moves the w x h pixels at (left, top), all inside, to the top-left
    // corner and takes their size.
    void keepPart(int left, int top, int w, int h);
    // Places the picture at (dx, dy) of a w x h one, black around it.
    void widen(int dx, int dy, int w, int h);
    // Hands back storage a much smaller picture has left unused.
    void releaseUnused();
    void makeEmpty();

    using Pixels = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;
    // The bytes for writing: this bitmap's alone, copied first when shared.
    Pixels& own()
    {
        if (!pixels_ || pixels_.use_count() > 1)
            unshare();
        return *pixels_;
    }
    void unshare();

    std::shared_ptr<Pixels> pixels_;
    std::vector<Color> palette_;
    std::optional<Color> transparent_;
};

// 2 to the power of the bits per pixel (15 bit counts as 16); 32 bit counts
// 16777216 like 24 bit, as 2^32 does not fit; an empty bitmap counts 0.
int colorCount(const Bitmap& bitmap);

} // namespace core
