#include "core/formats/Jpeg.h"

#include "core/Error.h"
#include "core/formats/FileIO.h"
#include "core/image/ColorReduction.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <utility>

#include <jpeglib.h>

namespace core {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return. Ours jumps back to the guarded call below. Only libjpeg's C frames
// and lambdas without objects that need destroying lie between the setjmp
// and the longjmp, so no destructor is skipped; C++ objects live in the
// callers, outside the guarded calls.
// Messages are fixed texts, which the program can translate; libjpeg's own
// are not kept.
struct ErrorTrap {
    jpeg_error_mgr mgr; // first, so libjpeg's err pointer is ours
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(ErrorTrap* trap) { std::longjmp(trap->jump, 1); }

void trapExit(j_common_ptr cinfo)
{
    jumpBack(reinterpret_cast<ErrorTrap*>(cinfo->err));
}

// Warnings are not printed; the picture is still used.
void silent(j_common_ptr) {}

void initTrap(ErrorTrap& trap)
{
    jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = trapExit;
    trap.mgr.output_message = silent;
}

// Runs f; false when libjpeg failed inside it.
template <class F>
bool guarded(ErrorTrap& trap, F&& f)
{
    if (setjmp(trap.jump))
        return false;
    f();
    return true;
}

// A progressive file can hold thousands of tiny scans, each of which makes
// libjpeg walk the whole picture again: a small file that takes hours. Real
// encoders write around ten; more than this many is refused.
constexpr int kMaxScans = 500;

struct ScanLimit {
    jpeg_progress_mgr mgr; // first, for the cast below
    ErrorTrap* trap;
};

void checkScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* limit = reinterpret_cast<ScanLimit*>(cinfo->progress);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        jumpBack(limit->trap);
}

struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    ScanLimit scans{};
    Decompressor()
    {
        initTrap(trap);
        info.err = &trap.mgr;
        scans.mgr.progress_monitor = checkScans;
        scans.trap = &trap;
        // jpeg_create zeroes the struct first, so destroying is safe even
        // when it fails half-way.
        if (!guarded(trap, [&] { jpeg_create_decompress(&info); })) {
            jpeg_destroy_decompress(&info);
            fail();
        }
        info.progress = &scans.mgr;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    [[noreturn]] static void fail() { throw EInvalidImage("Invalid JPEG image"); }
};

// Four-component pictures come out of libjpeg as C, M, Y, K, YCCK already
// turned into CMYK (an Adobe marker with transform 2 says YCCK). The common
// writers store them inverted, 255 meaning no ink, and readers take every
// such file so, with an Adobe marker or without one (which then says plain
// CMYK): red = C x K / 255, and so on, as libjpeg's own djpeg does.
void cmykToBgr(const std::uint8_t* in, std::uint8_t* out, int n)
{
    for (int x = 0; x < n; ++x, in += 4, out += 3) {
        const unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        out[0] = std::uint8_t((y * k + 127) / 255);
        out[1] = std::uint8_t((m * k + 127) / 255);
        out[2] = std::uint8_t((c * k + 127) / 255);
    }
}

// The compressed bytes, kept in a malloc'd buffer that grows by doubling;
// libjpeg calls back into it from C, where nothing may throw.
struct MemoryDestination {
    jpeg_destination_mgr mgr; // first, for the casts below
    ErrorTrap* trap = nullptr;
    std::uint8_t* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0; // valid after term

    ~MemoryDestination() { std::free(buffer); }

    static MemoryDestination* of(j_compress_ptr cinfo) { return reinterpret_cast<MemoryDestination*>(cinfo->dest); }

    static void grow(j_compress_ptr cinfo, std::size_t used)
    {
        auto* d = of(cinfo);
        const std::size_t wanted = std::max<std::size_t>(d->capacity * 2, 65536);
        auto* bigger = static_cast<std::uint8_t*>(std::realloc(d->buffer, wanted));
        if (!bigger)
            jumpBack(d->trap);
        d->buffer = bigger;
        d->capacity = wanted;
        d->mgr.next_output_byte = bigger + used;
        d->mgr.free_in_buffer = wanted - used;
    }
    static void init(j_compress_ptr cinfo)
    {
        of(cinfo)->size = 0;
        grow(cinfo, 0);
    }
    static boolean empty(j_compress_ptr cinfo)
    {
        // libjpeg hands the whole buffer over when it asks for more.
        grow(cinfo, of(cinfo)->capacity);
        return TRUE;
    }
    static void term(j_compress_ptr cinfo)
    {
        auto* d = of(cinfo);
        d->size = d->capacity - d->mgr.free_in_buffer;
    }
};

struct Compressor {
    jpeg_compress_struct info{};
    ErrorTrap trap{};
    MemoryDestination dest;
    Compressor()
    {
        initTrap(trap);
        info.err = &trap.mgr;
        if (!guarded(trap, [&] { jpeg_create_compress(&info); })) {
            jpeg_destroy_compress(&info);
            fail();
        }
        dest.trap = &trap;
        dest.mgr.init_destination = MemoryDestination::init;
        dest.mgr.empty_output_buffer = MemoryDestination::empty;
        dest.mgr.term_destination = MemoryDestination::term;
        info.dest = &dest.mgr;
    }
    ~Compressor() { jpeg_destroy_compress(&info); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    [[noreturn]] static void fail() { throw EInvalidImage("Cannot write the JPEG image"); }
};

// Compresses into c.dest.
void compress(Compressor& c, const Bitmap& bitmap, const JpegOptions& options)
{
    if (bitmap.empty())
        throw EInvalidImage("There is no image to save");
    // 24- and 32-bit rows go to libjpeg as they are (the X byte is skipped);
    // everything else is drawn into 24 bits first.
    Bitmap converted;
    const Bitmap* src = &bitmap;
    if (bitmap.format() != PixelFormat::Bpp24 && bitmap.format() != PixelFormat::Bpp32) {
        converted = convertFormat(bitmap, PixelFormat::Bpp24);
        src = &converted;
    }
    jpeg_compress_struct& info = c.info;
    info.image_width = JDIMENSION(src->width());
    info.image_height = JDIMENSION(src->height());
    const bool x32 = src->format() == PixelFormat::Bpp32;
    info.input_components = x32 ? 4 : 3;
    info.in_color_space = x32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    const int quality = std::clamp(options.quality, 1, 100);
    const bool ok = guarded(c.trap, [&] {
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        if (options.greyscale)
            jpeg_set_colorspace(&info, JCS_GRAYSCALE);
        if (options.progressive)
            jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        JSAMPROW rows[16];
        while (info.next_scanline < info.image_height) {
            const JDIMENSION first = info.next_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, info.image_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = const_cast<JSAMPROW>(src->row(int(first + i))); // libjpeg only reads them
            jpeg_write_scanlines(&info, rows, count);
        }
        jpeg_finish_compress(&info);
    });
    if (!ok)
        c.fail();
}

} // namespace

bool isJpeg(std::span<const std::uint8_t> data)
{
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Bitmap readJpeg(std::span<const std::uint8_t> data)
{
    if (data.empty())
        Decompressor::fail();
    Decompressor d;
    jpeg_decompress_struct& info = d.info;
    if (!guarded(d.trap, [&] {
            jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
            jpeg_read_header(&info, TRUE);
        }))
        d.fail();

    // The default output: grey stays grey, CMYK and YCCK come out as CMYK
    // for us to turn into RGB, everything else as B,G,R rows.
    PixelFormat format = PixelFormat::Bpp24;
    bool cmyk = false;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        format = PixelFormat::Bpp8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        info.out_color_space = JCS_EXT_BGR;
        break;
    }
    if (!guarded(d.trap, [&] { jpeg_calc_output_dimensions(&info); }))
        d.fail();
    const long long w = info.output_width, h = info.output_height;
    if (w > Bitmap::kMaxDimension || h > Bitmap::kMaxDimension || !Bitmap::fits(int(w), int(h), format))
        throw EInvalidImage("The image is too large");

    Bitmap bitmap(int(w), int(h), format);
    if (format == PixelFormat::Bpp8) {
        std::vector<Color> grey(256);
        for (unsigned i = 0; i < 256; ++i)
            grey[i] = rgb(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
        bitmap.setPalette(std::move(grey));
    }
    std::vector<std::uint8_t> cmykRow(cmyk ? std::size_t(w) * 4 : 0);
    const bool ok = guarded(d.trap, [&] {
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            const int y = int(info.output_scanline);
            JSAMPROW row = cmyk ? cmykRow.data() : bitmap.row(y);
            if (jpeg_read_scanlines(&info, &row, 1) != 1)
                break; // a suspending source never happens with memory input
            if (cmyk)
                cmykToBgr(cmykRow.data(), bitmap.row(y), int(w));
        }
    });
    if (!ok)
        d.fail();
    return bitmap;
}

Bitmap loadJpeg(const std::string& path) { return readJpeg(readFile(path)); }

std::vector<std::uint8_t> encodeJpeg(const Bitmap& bitmap, const JpegOptions& options)
{
    Compressor c;
    compress(c, bitmap, options);
    return std::vector<std::uint8_t>(c.dest.buffer, c.dest.buffer + c.dest.size);
}

void saveJpeg(const std::string& path, const Bitmap& bitmap, const JpegOptions& options)
{
    Compressor c;
    compress(c, bitmap, options);
    writeFileAtomically(path, std::span<const std::uint8_t>(c.dest.buffer, c.dest.size));
}

} // namespace core
