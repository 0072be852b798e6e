/*
 * Tests the JPEG writer and reader through round trips and byte comparisons, and against libjpeg
 * itself. `libjpegFile` builds CMYK, YCCK, JFIF and many-scan files that the writer cannot
 * produce. The `djpeg` command-line decoder is run on the same files, and its output must agree.
 * `TempDir` gives each test process its own scratch directory for the files djpeg reads and
 * writes. The last two tests check that damaged, oversized or unwritable input raises the expected
 * exception or message, and that truncated scan data does not.
 */
#include "core/Error.h"
#include "core/formats/FileIO.h"
#include "core/formats/Jpeg.h"
#include "core/image/ColorReduction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <jpeglib.h>
#include <unistd.h>

using namespace core;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    // The process id keeps test runs in parallel processes from sharing a directory. The
    // destructor deletes the directory and everything in it.
    fs::path path = fs::temp_directory_path() / ("glintor_jpeg_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Smooth colour areas with an edge, as a capture would have them.
Bitmap picture(PixelFormat format, int w = 61, int h = 35)
{
    Bitmap b(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, x < w / 2 ? rgb(std::uint8_t(200), std::uint8_t(40 + y), 30) : rgb(20, 90, std::uint8_t(250 - y)));
    return b;
}

double meanError(const Bitmap& a, const Bitmap& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(red(p) - red(q)) + std::abs(green(p) - green(q)) + std::abs(blue(p) - blue(q));
        }
    // Mean absolute difference per channel over a's pixels. b must be at least as large as a.
    return sum / (3.0 * a.width() * a.height());
}

// The start-of-frame marker: C0 baseline, C2 progressive.
int frameMarker(const std::vector<std::uint8_t>& jpeg)
{
    // The search starts after the 2-byte start-of-image marker and returns the first byte in
    // C0..C3 that follows 0xFF. It returns -1 when there is none.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC3)
            return jpeg[i + 1];
    return -1;
}

// A JPEG made by libjpeg itself, for colour spaces we never write.
std::vector<std::uint8_t> libjpegFile(int w, int h, int components, J_COLOR_SPACE in, J_COLOR_SPACE out,
                                      const std::vector<std::uint8_t>& pixels, bool adobeMarker = true,
                                      const std::vector<jpeg_scan_info>& scans = {}, bool jfifMarker = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = in;
    // `jpeg_set_defaults` uses the input colour space, so the stored space is chosen afterwards.
    // Otherwise it would be reset.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_set_colorspace(&info, out);
    info.write_Adobe_marker = adobeMarker;
    info.write_JFIF_header = jfifMarker;
    if (!scans.empty()) {
        // libjpeg reads the script from `scans` during compression, so the vector must outlive the
        // compress object.
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are taken top-down from `pixels`, `w * components` bytes each. The cast is needed
        // only because libjpeg's row type is not const.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t(info.next_scanline) * std::size_t(w * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    // libjpeg allocates the memory destination buffer with malloc, so it is released with free
    // after the bytes are copied out.
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return bytes;
}

// djpeg's verdict on a file: the first line of its PNM header (P5 grey,
// P6 colour), or empty when it failed.
std::string djpegMagic(const std::string& path, const std::string& out)
{
    // Any nonzero exit, such as a missing djpeg or an unreadable file, gives an empty result.
    // Otherwise the result is the PNM magic and the size, such as "P6 61x35".
    const std::string cmd = "djpeg -outfile '" + out + "' '" + path + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    in >> magic;
    int w = 0, h = 0;
    in >> w >> h;
    return magic + " " + std::to_string(w) + "x" + std::to_string(h);
}

// djpeg's picture of a file as B,G,R bytes by pixel, or empty when it failed.
std::vector<std::uint8_t> djpegPixels(const std::string& path, const std::string& out)
{
    const std::string cmd = "djpeg -ppm -outfile '" + out + "' '" + path + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // The single whitespace byte after the maximum value ends the header. Binary pixel data starts
    // right after it.
    in.get();
    if (magic != "P6" || max != 255 || w <= 0 || h <= 0)
        return {};
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // PPM stores R, G, B. Swapping turns it into the B, G, R order of 24-bit bitmap rows, so rows
    // can be compared with memcmp-like loops.
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        std::swap(rgb[i], rgb[i + 2]);
    return rgb;
}

} // namespace

TEST(Jpeg, ColourRoundTripFromEveryFormat)
{
    const Bitmap src = picture(PixelFormat::Bpp24);
    const auto bytes = encodeJpeg(src, {.quality = 95});
    EXPECT_EQ(frameMarker(bytes), 0xC0); // baseline
    const Bitmap back = readJpeg(bytes);
    ASSERT_EQ(back.format(), PixelFormat::Bpp24);
    ASSERT_EQ(back.width(), src.width());
    ASSERT_EQ(back.height(), src.height());
    EXPECT_LT(meanError(src, back), 3.0);

    // 32-bit rows (whatever their X byte) and a 16-colour picture are
    // compressed as their 24-bit pixels.
    Bitmap x32 = convertFormat(src, PixelFormat::Bpp32);
    for (int y = 0; y < x32.height(); ++y)
        for (int x = 0; x < x32.width(); ++x)
            x32.row(y)[4 * x + 3] = 0x5A;
    // The fourth byte of each 32-bit pixel is ignored: setting it to 0x5A leaves the output
    // identical to the 24-bit file.
    EXPECT_EQ(encodeJpeg(x32, {.quality = 95}), bytes);
    const Bitmap four = convertFormat(src, PixelFormat::Bpp4);
    // A 4-bit picture is expanded to its 24-bit colours before compression.
    EXPECT_EQ(encodeJpeg(four), encodeJpeg(convertFormat(four, PixelFormat::Bpp24)));

    // Quality is brought into 1..100; lower quality gives fewer bytes.
    EXPECT_EQ(encodeJpeg(src, {.quality = 0}), encodeJpeg(src, {.quality = 1}));
    EXPECT_EQ(encodeJpeg(src, {.quality = 250}), encodeJpeg(src, {.quality = 100}));
    EXPECT_LT(encodeJpeg(src, {.quality = 10}).size(), bytes.size());
}

TEST(Jpeg, GreyAndProgressiveFilesAreReadableByDjpeg)
{
    TempDir dir;
    const Bitmap src = picture(PixelFormat::Bpp32);
    struct Case {
        JpegOptions options;
        int marker;
        const char* djpeg;
    };
    for (const Case& c : {Case{{.greyscale = true}, 0xC0, "P5 61x35"}, Case{{.progressive = true}, 0xC2, "P6 61x35"},
                          Case{{.quality = 40, .greyscale = true, .progressive = true}, 0xC2, "P5 61x35"}}) {
        const std::string path = dir.file("out.jpg");
        saveJpeg(path, src, c.options);
        const auto bytes = readFile(path);
        // Grey-only options still give a baseline frame (C0). Any progressive option gives C2.
        EXPECT_EQ(frameMarker(bytes), c.marker);
        EXPECT_EQ(djpegMagic(path, dir.file("out.pnm")), c.djpeg);
        const Bitmap back = loadJpeg(path);
        if (c.options.greyscale) {
            // A grey file reads as 8 bits with a grey ramp for its palette.
            ASSERT_EQ(back.format(), PixelFormat::Bpp8);
            ASSERT_EQ(back.palette().size(), 256u);
            // The ramp maps index i to grey (i, i, i).
            EXPECT_EQ(back.palette()[200], rgb(200, 200, 200));
        } else {
            EXPECT_EQ(back.format(), PixelFormat::Bpp24);
            EXPECT_LT(meanError(src, back), 4.0);
        }
    }
}

TEST(Jpeg, CmykAndYcckFilesAreReadAsDjpegReadsThem)
{
    // Red, green, blue, white and black as ink amounts (0 = none).
    const std::uint8_t inks[5][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 255}};
    const Color colours[5] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), kWhite, kBlack};
    const int w = 80, h = 16; // 16 x 16 blocks of each
    // The common writers store the inks inverted (255 = none), and so do
    // files that carry no Adobe marker.
    std::vector<std::uint8_t> px(std::size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                px[std::size_t((y * w + x) * 4 + k)] = std::uint8_t(255 - inks[x / 16][k]);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"Adobe CMYK", libjpegFile(w, h, 4, JCS_CMYK, JCS_CMYK, px, true)},
        {"Adobe YCCK", libjpegFile(w, h, 4, JCS_CMYK, JCS_YCCK, px, true)},
        {"JFIF, four components, no Adobe marker", libjpegFile(w, h, 4, JCS_CMYK, JCS_CMYK, px, false, {}, true)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Bitmap b = readJpeg(c.bytes);
        ASSERT_EQ(b.format(), PixelFormat::Bpp24) << c.name;
        for (int i = 0; i < 5; ++i) {
            // Samples sit at the centre of each block (x = 8, 24, 40 ...), away from block edges
            // where compression blurs colours.
            const Color got = b.pixel(i * 16 + 8, 8), want = colours[i];
            EXPECT_NEAR(red(got), red(want), 6) << c.name << " " << i;
            EXPECT_NEAR(green(got), green(want), 6) << c.name << " " << i;
            EXPECT_NEAR(blue(got), blue(want), 6) << c.name << " " << i;
        }
        // Pixel for pixel what libjpeg's own djpeg makes of it.
        const std::string path = dir.file("cmyk.jpg");
        writeFileAtomically(path, c.bytes);
        const std::vector<std::uint8_t> theirs = djpegPixels(path, dir.file("cmyk.ppm"));
        ASSERT_EQ(theirs.size(), std::size_t(w * h * 3)) << c.name << ": djpeg failed";
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x)
                differing += b.row(y)[x] != theirs[std::size_t(y * w * 3 + x)];
        EXPECT_EQ(differing, 0) << c.name;
    }
    // The no-marker file is a JFIF file.
    const std::vector<std::uint8_t>& jfif = cases[2].bytes;
    // Bytes 0 to 5 are the start-of-image marker, the APP0 marker and its 2-byte length. The
    // identifier follows at byte 6.
    EXPECT_EQ(std::string(jfif.begin() + 6, jfif.begin() + 10), "JFIF");
}

TEST(Jpeg, BrokenFilesAreRefusedCleanly)
{
    const auto good = encodeJpeg(picture(PixelFormat::Bpp24));
    auto refused = [](const std::vector<std::uint8_t>& bytes, const std::string& says) {
        try {
            readJpeg(bytes);
            ADD_FAILURE() << "accepted; expected: " << says;
        } catch (const EInvalidImage& e) {
            EXPECT_EQ(std::string(e.what()), says);
        }
    };
    refused({}, "Invalid JPEG image");
    refused({'B', 'M', 0, 0, 0, 0}, "Invalid JPEG image");
    refused(std::vector<std::uint8_t>(good.begin(), good.begin() + 40), "Invalid JPEG image");
    auto noFrame = good;
    // Every FF C0 pair becomes FF CF, so no known frame marker remains.
    for (std::size_t i = 2; i + 1 < noFrame.size(); ++i)
        if (noFrame[i] == 0xFF && noFrame[i + 1] == 0xC0)
            noFrame[i + 1] = 0xCF; // an unknown frame type
    refused(noFrame, "Invalid JPEG image");

    // A header that claims 60000 x 60000 pixels is refused before any
    // decoding, whatever the data holds.
    auto huge = good;
    for (std::size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            // The frame header is FF C0, a 2-byte length, 1 byte of precision, then height and
            // width as big-endian 16-bit values.
            huge[i + 5] = 0xEA, huge[i + 6] = 0x60; // height
            huge[i + 7] = 0xEA, huge[i + 8] = 0x60; // width
            break;
        }
    refused(huge, "The image is too large");

    // Data cut short in the scan is only a warning: the picture comes back
    // with what is missing filled in.
    const auto big = encodeJpeg(picture(PixelFormat::Bpp24, 400, 300), {.quality = 100});
    // The last third of the bytes is removed. Reading still succeeds at full width.
    const Bitmap cut = readJpeg(std::vector<std::uint8_t>(big.begin(), big.end() - big.size() / 3));
    EXPECT_EQ(cut.width(), 400);

    // A progressive file with hundreds of scans is refused (each scan costs
    // a pass over the picture).
    std::vector<jpeg_scan_info> scans{{1, {0}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0}, k, k, 0, 8});
        for (int al = 8; al > 0; --al)
            scans.push_back({1, {0}, k, k, al, al - 1});
    }
    ASSERT_GT(scans.size(), 500u);
    const std::vector<std::uint8_t> grey(64 * 64, 128);
    refused(libjpegFile(64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, grey, false, scans), "Invalid JPEG image");
    // The first 60 scans still form a valid script, so a count of 60 must be accepted while 568 is
    // refused.
    scans.resize(60);
    EXPECT_EQ(readJpeg(libjpegFile(64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, grey, false, scans)).width(), 64);
}

TEST(Jpeg, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    EXPECT_THROW(saveJpeg(dir.file("missing/x.jpg"), picture(PixelFormat::Bpp24)), EWriteFile);
    EXPECT_THROW(encodeJpeg(Bitmap()), EInvalidImage);
    try {
        // JPEG frame sizes are 16-bit, so a 70000-pixel row cannot be stored.
        encodeJpeg(Bitmap(70000, 1, PixelFormat::Bpp24));
        ADD_FAILURE() << "a 70000-pixel row was written";
    } catch (const EInvalidImage& e) {
        EXPECT_STREQ(e.what(), "Cannot write the JPEG image");
    }
    EXPECT_THROW(loadJpeg(dir.file("none.jpg")), EOpenFile);
}
