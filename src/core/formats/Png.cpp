/*
 * Decodes an in-memory PNG into a 32-bit bitmap through libpng. Reader feeds libpng from the span
 * and turns its errors into a longjmp back into start or readRows, which then return false. start
 * must run first: it reads the header and sets the transforms, readPng sizes the bitmap from its
 * result, and readRows fills those rows in place.
 */
#include "core/formats/Png.h"

#include "core/Error.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace core {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng reports errors by longjmp. The jumps stay inside the two member
// functions below, which hold no C++ objects, so no destructor is skipped.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data)
    {
        // this goes to libpng as error and read pointer, so a Reader must not be copied.
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Reader::onError, &Reader::onWarning);
        if (png_)
            info_ = png_create_info_struct(png_);
    }
    ~Reader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the header and sets the transforms to 8-bit B, G, R, A.
    bool start(png_uint_32& width, png_uint_32& height)
    {
        if (!png_ || !info_)
            return false;
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_set_read_fn(png_, this, &Reader::onRead);
        // Larger sides are refused while the header is read, before any row memory is taken.
        png_set_user_limits(png_, Bitmap::kMaxDimension, Bitmap::kMaxDimension);
        png_read_info(png_, info_);
        // Palettes, low-bit grey and tRNS are expanded, 16-bit samples scaled, grey copied to
        // three channels, and 0xFF alpha added where there is none.
        png_set_expand(png_);
        png_set_scale_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_bgr(png_);
        png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        width = png_get_image_width(png_, info_);
        height = png_get_image_height(png_, info_);
        // A guard that the transforms gave four bytes a pixel, as readPng's rows hold.
        if (png_get_rowbytes(png_, info_) != png_size_t(width) * 4)
            return false;
        return true;
    }

    bool readRows(png_bytepp rows)
    {
        // A new jump point: the one from start is gone once start returned.
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_image(png_, rows);
        return true;
    }

private:
    static void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void onWarning(png_structp, png_const_charp) {}
    static void onRead(png_structp png, png_bytep out, png_size_t n)
    {
        auto* self = static_cast<Reader*>(png_get_io_ptr(png));
        // pos_ never passes the size, so this cannot wrap; reading past the end becomes a libpng
        // error and a false return.
        if (self->data_.size() - self->pos_ < n)
            png_error(png, "The PNG data is truncated");
        std::memcpy(out, self->data_.data() + self->pos_, n);
        self->pos_ += n;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

} // namespace

bool isPng(std::span<const std::uint8_t> data)
{
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

Bitmap readPng(std::span<const std::uint8_t> data)
{
    if (!isPng(data))
        throw EInvalidImage("Not a PNG image");
    Reader reader(data);
    png_uint_32 width = 0, height = 0;
    if (!reader.start(width, height))
        throw EInvalidImage("Invalid PNG image");
    if (width > png_uint_32(Bitmap::kMaxDimension) || height > png_uint_32(Bitmap::kMaxDimension) ||
        !Bitmap::fits(int(width), int(height), PixelFormat::Bpp32))
        throw EInvalidImage("The image is too large");
    Bitmap out(int(width), int(height), PixelFormat::Bpp32);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.row(int(y));
    if (!reader.readRows(rows.data()))
        throw EInvalidImage("Invalid PNG image");
    return out;
}

} // namespace core
