/*
 * Reads binary PPM (P6) files into 24-bit bitmaps, and writes bitmaps as P6 or a per-pixel
 * predicate as 1-bit P4. readPpm checks the magic, then takes width, height and maxval through
 * headerNumber, then reads the raster one row at a time and reverses each pixel's byte order into
 * the bitmap. Both writers build each row in a buffer and write it whole. Every error is thrown as
 * std::runtime_error.
 */
#include "Netpbm.h"

#include <cctype>
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace imgtool {
namespace {

// Reads the next header number, skipping white space and comments.
int headerNumber(std::istream& in)
{
    // Leading white space and '#' comments are skipped before the first digit; a '#' eats
    // everything up to the newline, and the outer loop's get then reads the character after that
    // newline.
    int c = in.get();
    while (c != EOF && (std::isspace(c) || c == '#')) {
        if (c == '#')
            while (c != EOF && c != '\n')
                c = in.get();
        c = in.get();
    }
    // Anything but a digit here, including a sign or end of file, counts as a malformed header.
    if (c == EOF || !std::isdigit(c))
        throw std::runtime_error("bad PPM header");
    long v = 0;
    while (c != EOF && std::isdigit(c)) {
        v = v * 10 + (c - '0');
        // Values above 2^24 (16777216) are rejected as soon as they pass it, so the long never
        // overflows and the int result is always in range; "16777217" throws on its last digit.
        if (v > 1 << 24)
            throw std::runtime_error("bad PPM header");
        c = in.get();
    }
    return int(v); // the single white space after the number is consumed
}

} // namespace

core::Bitmap readPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    char magic[2] = {};
    in.read(magic, 2);
    if (magic[0] != 'P' || magic[1] != '6')
        throw std::runtime_error(path + ": not a binary PPM (P6)");
    // Width, height and maxval are read in file order, because the declarators in one declaration
    // are initialised left to right.
    const int w = headerNumber(in), h = headerNumber(in), maxval = headerNumber(in);
    if (maxval != 255)
        throw std::runtime_error(path + ": maxval must be 255");
    core::Bitmap b(w, h, core::PixelFormat::Bpp24);
    std::vector<unsigned char> line(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        // Each row is read whole; a short read anywhere throws rather than leaving rows unfilled,
        // and a zero width reads zero bytes and succeeds.
        if (!in.read(reinterpret_cast<char*>(line.data()), std::streamsize(line.size())))
            throw std::runtime_error(path + ": truncated");
        std::uint8_t* r = b.row(y);
        // The file's R,G,B triples are stored reversed in the bitmap rows, so file bytes 10,20,30
        // become 30,20,10 in the row.
        for (int x = 0; x < w; ++x) {
            r[3 * x] = line[3 * std::size_t(x) + 2];
            r[3 * x + 1] = line[3 * std::size_t(x) + 1];
            r[3 * x + 2] = line[3 * std::size_t(x)];
        }
    }
    return b;
}

void writePpm(const std::string& path, const core::Bitmap& bitmap)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    // Colours come through pixel() and the red/green/blue accessors, so a bitmap of any pixel
    // format is written as 8-bit R,G,B triples.
    out << "P6\n" << bitmap.width() << ' ' << bitmap.height() << "\n255\n";
    std::vector<unsigned char> line(std::size_t(bitmap.width()) * 3);
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const core::Color c = bitmap.pixel(x, y);
            line[3 * std::size_t(x)] = core::red(c);
            line[3 * std::size_t(x) + 1] = core::green(c);
            line[3 * std::size_t(x) + 2] = core::blue(c);
        }
        out.write(reinterpret_cast<const char*>(line.data()), std::streamsize(line.size()));
    }
    // Stream errors from the header or any row are checked only here, once, after the whole
    // raster.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writePbm(const std::string& path, int width, int height, const std::function<bool(int, int)>& set)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out << "P4\n" << width << ' ' << height << '\n';
    // Each row is padded to whole bytes, so a width of 10 gives 2 bytes per row.
    std::vector<unsigned char> line((std::size_t(width) + 7) / 8);
    for (int y = 0; y < height; ++y) {
        // The row must be cleared on every pass because set pixels are ORed in.
        std::fill(line.begin(), line.end(), 0);
        // Pixel x goes into byte x/8, most significant bit first: x = 9 sets bit 0x40 of byte 1.
        for (int x = 0; x < width; ++x)
            if (set(x, y))
                line[std::size_t(x) / 8] |= std::uint8_t(0x80u >> (x % 8));
        out.write(reinterpret_cast<const char*>(line.data()), std::streamsize(line.size()));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace imgtool
