// The BMP Suite (good, questionable and bad files) against the reader. The
// suite lives beside the project and is not committed into it.

#include "core/Error.h"
#include "core/formats/Bmp.h"
#include "core/formats/FileIO.h"
#include "core/formats/Png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace core;

namespace {

const fs::path kSuite = fs::path(GLINTOR_SHARED_CORPUS) / "bmpsuite";

// The reference pictures, as 32-bit bitmaps with alpha in the X byte.
Bitmap reference(const std::string& name)
{
    return readPng(readFile((kSuite / "html" / (name + ".png")).string()));
}

// Compares the colours (and alpha where the bitmap keeps it) with the
// reference. The model widens 5- and 6-bit channels by repeating their top
// bits, the reference by rounding: they differ by at most one there. Files
// with channels wider than 8 bits may round either way (slack 1).
::testing::AssertionResult matchesReference(const Bitmap& b, const Bitmap& ref, bool withAlpha, int slack = 0)
{
    if (b.width() != ref.width() || b.height() != ref.height())
        return ::testing::AssertionFailure() << "size " << b.width() << "x" << b.height() << ", reference "
                                             << ref.width() << "x" << ref.height();
    if (b.format() == PixelFormat::Bpp15 || b.format() == PixelFormat::Bpp16)
        slack = 1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const Color c = b.pixel(x, y), r = ref.pixel(x, y);
            const int alpha = ref.row(y)[4 * x + 3];
            bool ok = std::abs(red(c) - red(r)) <= slack && std::abs(green(c) - green(r)) <= slack &&
                      std::abs(blue(c) - blue(r)) <= slack;
            // Fully transparent reference pixels carry no colour.
            if (withAlpha)
                ok = (ok || alpha == 0) && b.row(y)[4 * x + 3] == alpha;
            if (!ok)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << c
                                                     << ", reference " << r << " alpha " << alpha;
        }
    return ::testing::AssertionSuccess();
}

std::vector<fs::path> filesIn(const char* folder)
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kSuite / folder))
        if (e.path().extension() == ".bmp")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The reference picture of each file, as the suite's description pairs them.
std::string referenceFor(const std::string& name)
{
    static const std::map<std::string, std::string> shared = {
        {"pal1wb", "pal1"},      {"pal4rle", "pal4"},     {"pal8-0", "pal8"},      {"pal8rle", "pal8"},
        {"pal8topdown", "pal8"}, {"pal8os2", "pal8"},     {"pal8v4", "pal8"},      {"pal8v5", "pal8"},
        {"rgb16bfdef", "rgb16"}, {"rgb16-565pal", "rgb16-565"}, {"rgb24pal", "rgb24"}, {"rgb32", "rgb24"},
        {"rgb32bfdef", "rgb24"}, {"rgb32bf", "rgb24"},    {"pal8nonsquare", "pal8nonsquare-e"},
        // Questionable files whose pixels the suite gives.
        {"pal1p1", "pal1p1"},    {"pal2", "pal2"},        {"pal2color", "pal2color"}, {"pal8offs", "pal8"},
        {"pal8oversizepal", "pal8"}, {"pal8os2-sz", "pal8"}, {"pal8os2-hs", "pal8"}, {"pal8os2sp", "pal8"},
        {"pal8os2v2", "pal8"},   {"pal8os2v2-16", "pal8"}, {"pal8os2v2-sz", "pal8"}, {"pal8os2v2-40sz", "pal8"},
        {"rgb24rle24", "pal8"},  {"rgb16faketrns", "rgb16"}, {"rgb16-231", "rgb16-231"}, {"rgb16-3103", "rgb16-3103"},
        {"rgba16-4444", "rgba16-4444"}, {"rgba16-5551", "rgba16-5551"}, {"rgba16-1924", "rgba16-1924"},
        {"rgb24largepal", "rgb24"}, {"rgb24prof", "rgb24"}, {"rgb24lprof", "rgb24"}, {"rgb32h52", "rgb24"},
        {"rgb32-xbgr", "rgb24"}, {"rgb32fakealpha", "rgb24"}, {"rgb32-111110", "rgb24"}, {"rgb32-7187", "rgb32-7187"},
        {"rgba32-1", "rgba32"},  {"rgba32-2", "rgba32"},  {"rgba32-1010102", "rgba32-1010102"},
        {"rgba32-81284", "rgba32-81284"}, {"rgba32-61754", "rgba32-61754"}, {"rgba32abf", "rgba32"},
        {"rgba32h56", "rgba32"}, {"rgba64", "rgba32"},   {"pal4rletrns", "pal4rletrns-0"},
        {"pal8rletrns", "pal8rletrns-0"}, {"pal4rlecut", "pal4rlecut-0"}, {"pal8rlecut", "pal8rlecut-0"},
    };
    const auto it = shared.find(name);
    return it == shared.end() ? name : it->second;
}

} // namespace

TEST(BmpSuite, GoodFilesDecodeToTheirReferencePixels)
{
    if (!fs::is_directory(kSuite))
        GTEST_SKIP() << "BMP Suite not found at " << kSuite;
    for (const auto& file : filesIn("g")) {
        SCOPED_TRACE(file.filename().string());
        const Bitmap b = readBmp(readFile(file.string()));
        const Bitmap ref = reference(referenceFor(file.stem().string()));
        EXPECT_TRUE(matchesReference(b, ref, false));
    }
}

TEST(BmpSuite, GoodFilesKeepTheirBitsPerPixel)
{
    if (!fs::is_directory(kSuite))
        GTEST_SKIP() << "BMP Suite not found at " << kSuite;
    const std::map<std::string, PixelFormat> expected = {
        {"pal1", PixelFormat::Bpp1},      {"pal4rle", PixelFormat::Bpp4},     {"pal8os2", PixelFormat::Bpp8},
        {"rgb16", PixelFormat::Bpp15},    {"rgb16bfdef", PixelFormat::Bpp15}, {"rgb16-565", PixelFormat::Bpp16},
        {"rgb24pal", PixelFormat::Bpp24}, {"rgb32bf", PixelFormat::Bpp32},    {"rgb32", PixelFormat::Bpp32},
    };
    for (const auto& [name, format] : expected)
        EXPECT_EQ(readBmp(readFile((kSuite / "g" / (name + ".bmp")).string())).format(), format) << name;
}

// Questionable files: decoded to the suite's pixels where it gives them,
// else refused with a message.
TEST(BmpSuite, QuestionableFilesDecodeOrAreRefusedClearly)
{
    if (!fs::is_directory(kSuite))
        GTEST_SKIP() << "BMP Suite not found at " << kSuite;
    const std::set<std::string> refused = {"pal1huffmsb", "rgb24jpeg", "rgb24png"};
    const std::set<std::string> alpha = {"rgba16-4444", "rgba16-5551", "rgba16-1924", "rgba32-1",
                                         "rgba32-2",    "rgba32-1010102", "rgba32-81284", "rgba32-61754",
                                         "rgba32abf",   "rgba32h56"};
    for (const auto& file : filesIn("q")) {
        const std::string name = file.stem().string();
        SCOPED_TRACE(name);
        const auto bytes = readFile(file.string());
        if (refused.count(name)) {
            try {
                readBmp(bytes);
                ADD_FAILURE() << "decoded";
            } catch (const EInvalidImage& e) {
                EXPECT_GT(std::string(e.what()).size(), 10u);
            }
            continue;
        }
        const Bitmap b = readBmp(bytes);
        // Colour profiles are not applied: this one, whose profile swaps red
        // and green back, shows its stored colours.
        if (name == "rgb24prof2") {
            EXPECT_EQ(b.width(), 127);
            continue;
        }
        const Bitmap ref = reference(referenceFor(name));
        // rgba64 holds linear light, turned back into sRGB here; it and the
        // 11-bit channels may round a step differently from the reference.
        const int slack = name == "rgba64" || name == "rgb32-111110" ? 1 : 0;
        EXPECT_TRUE(matchesReference(b, ref, alpha.count(name) > 0 || name == "rgba64", slack));
    }
}

// Bad files: refused with a message, never a crash. A few hold a picture
// that a careful reader still shows: their wrong fields are ones the reader
// does not need (sizes, density, a palette count beyond the table).
TEST(BmpSuite, BadFilesAreRefusedCleanly)
{
    if (!fs::is_directory(kSuite))
        GTEST_SKIP() << "BMP Suite not found at " << kSuite;
    const std::set<std::string> shown = {"badbitssize", "baddens1",     "baddens2",  "badfilesize",
                                         "badpalettesize", "pal8badindex", "rgb16-880", "badrle",
                                         "badrlebis",   "badrleter",    "badrle4",   "badrle4bis", "badrle4ter"};
    for (const auto& file : filesIn("b")) {
        const std::string name = file.stem().string();
        SCOPED_TRACE(name);
        const auto bytes = readFile(file.string());
        if (shown.count(name)) {
            const Bitmap b = readBmp(bytes);
            EXPECT_EQ(b.width(), 127);
            continue;
        }
        try {
            readBmp(bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EInvalidImage& e) {
            EXPECT_GT(std::string(e.what()).size(), 10u) << e.what();
        }
    }
}
