// imgtool's write, read and reduce commands, run as a user would.
#include "ByteFixtures.h"

#include "core/formats/FileIO.h"
#include "core/image/Palettes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
    // The tool's exit code, or -1 when it did not exit normally.
    int status;
    std::string output; // stdout and stderr
};

ToolRun imgtool(const std::string& args)
{
    // 2>&1 makes the shell send stderr down the same pipe, so error messages land in output too.
    const std::string cmd = std::string(GLINTOR_IMGTOOL) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ToolRun r{-1, {}};
    char buf[512];
    // Reads until fread returns 0 at the end of the pipe.
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        r.output.append(buf, n);
    const int rc = ::pclose(p);
    // A tool killed by a signal gives -1, a status that no assertion here expects.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

struct Dir {
    // One directory per process id, so concurrent runs don't share files. The destructor removes
    // the directory with everything in it.
    fs::path path = fs::temp_directory_path() / ("glintor_tool_" + std::to_string(::getpid()));
    Dir() { fs::create_directories(path); }
    ~Dir() { fs::remove_all(path); }
    // Gives the full path of a file inside the directory as a string.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void writePpm(const std::string& path, const Bitmap& b)
{
    std::ofstream out(path, std::ios::binary);
    // Binary PPM: a P6 header with width, height and maximum 255, then three bytes per pixel, row
    // by row, with no padding.
    out << "P6\n" << b.width() << ' ' << b.height() << "\n255\n";
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const Color c = b.pixel(x, y);
            out.put(char(red(c))).put(char(green(c))).put(char(blue(c)));
        }
}

// 32 x 32 in four of the standard colours, grey in the bottom-left corner.
Bitmap iconPicture()
{
    Bitmap b(32, 32, PixelFormat::Bpp24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            b.setPixel(x, y, y >= 24 && x < 8 ? standardColors()[7] : standardColors()[std::size_t(9 + (x / 8) % 3)]);
    return b;
}

std::string info(const char* format, int w, int h, int bits, int colours)
{
    // The JSON is left unclosed, so callers append "}" or further fields such as hotSpot.
    return "{\"format\":\"" + std::string(format) + "\",\"width\":" + std::to_string(w) + ",\"height\":" +
           std::to_string(h) + ",\"bitsPerPixel\":" + std::to_string(bits) + ",\"colors\":" + std::to_string(colours);
}

} // namespace

TEST(SaveFormatTool, WrittenFilesReadBackWithTheirFormat)
{
    Dir dir;
    const std::string in = dir / "in.ppm", icon = dir / "icon.ppm";
    Bitmap photo(40, 30, PixelFormat::Bpp24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            photo.setPixel(x, y, rgb(std::uint8_t(x * 6), std::uint8_t(y * 8), 90));
    writePpm(in, photo);
    writePpm(icon, iconPicture());
    struct Case {
        std::string args;
        std::string json;
    };
    const Case cases[] = {
        {"bmp1 " + in, info("bmp", 40, 30, 1, 2)},
        {"bmp4 " + in, info("bmp", 40, 30, 4, 16)},
        {"bmp8 " + in, info("bmp", 40, 30, 8, 256)},
        {"bmp16 " + in, info("bmp", 40, 30, 16, 65536)},
        {"bmp24 " + in, info("bmp", 40, 30, 24, 16777216)},
        {"bmp32 " + in, info("bmp", 40, 30, 32, 16777216)},
        {"jpeg " + in + " --quality 90", info("jpeg", 40, 30, 24, 16777216)},
        {"jpeg " + in + " --grey --progressive", info("jpeg", 40, 30, 8, 256)},
        {"ico " + icon, info("ico", 32, 32, 4, 16)},
    };
    for (const Case& c : cases) {
        const std::string file = dir / "out.bin", ppm = dir / "back.ppm";
        // Removes the mask left by an earlier case, so the exists check below sees only what this
        // read wrote.
        fs::remove(dir / "back.pbm");
        // Splits the case into words. For "jpeg in --grey --progressive", format is jpeg, input is
        // in, and options is " --grey --progressive" with its leading space, which is appended
        // after the output file.
        const std::string format = c.args.substr(0, c.args.find(' '));
        const std::string rest = c.args.substr(c.args.find(' ') + 1);
        const std::string input = rest.substr(0, rest.find(' '));
        const std::string options = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' '));
        ASSERT_EQ(imgtool("write " + format + " " + input + " " + file + options).status, 0) << c.args;
        const ToolRun back = imgtool("read " + file + " " + ppm);
        ASSERT_EQ(back.status, 0) << c.args << ": " << back.output;
        EXPECT_EQ(back.output, c.json + "}\n") << c.args;
        EXPECT_TRUE(fs::exists(ppm)) << c.args;
        // Only the icon has a mask: its grey corner (the bottom-left colour).
        EXPECT_EQ(fs::exists(dir / "back.pbm"), format == "ico") << c.args;
    }
    // The ico case is last, so back.pbm is its mask.
    const auto pbm = readFile(dir / "back.pbm");
    const std::string header = "P4\n32 32\n";
    // P4 packs one bit per pixel: 32 pixels make 4 bytes per row, for 32 rows.
    ASSERT_EQ(pbm.size(), header.size() + 32 * 4);
    // Row 31 starts 124 bytes after the header. 0xFF sets its first 8 bits, the grey block; the
    // next byte and row 0's first byte are 0.
    EXPECT_EQ(pbm[header.size() + 31 * 4], 0xFF); // bottom row, first 8 pixels transparent
    EXPECT_EQ(pbm[header.size() + 31 * 4 + 1], 0x00);
    EXPECT_EQ(pbm[header.size()], 0x00);
}

TEST(SaveFormatTool, CursorsShowTheirHotSpotAndMask)
{
    Dir dir;
    // The colour image is white only on a 2 x 16 bar at x 15-16, y 8-23, where the mask is 0. The
    // mask is white everywhere else.
    Bitmap color(32, 32, PixelFormat::Bpp4), mask(32, 32, PixelFormat::Bpp1);
    mask.fill(kWhite);
    for (int y = 8; y < 24; ++y)
        for (int x = 15; x < 17; ++x) {
            color.setPixel(x, y, kWhite);
            mask.setIndex(x, y, 0);
        }
    // The output expected below shows the tool reading this fixture as format cur with hot spot
    // 16,16.
    const auto file = fixtures::iconFile(2, {{fixtures::iconImage(color, mask), 32, 32, 16, 16}});
    writeFileAtomically(dir / "beam.cur", file);
    const ToolRun r = imgtool("read " + (dir / "beam.cur") + " " + (dir / "beam.ppm"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, info("cur", 32, 32, 4, 16) + ",\"hotSpot\":[16,16]}\n");
    EXPECT_TRUE(fs::exists(dir / "beam.pbm"));
}

TEST(SaveFormatTool, RefusedInputExitsWithTheMessage)
{
    Dir dir;
    const std::string junk = dir / "junk.bmp";
    // A BM signature followed by only three bytes. The tool must fail with status 1 and an
    // "imgtool: " message, and write no output.
    writeFileAtomically(junk, std::vector<std::uint8_t>{'B', 'M', 1, 2, 3});
    ToolRun r = imgtool("read " + junk + " " + (dir / "x.ppm"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("imgtool: "), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "x.ppm"));

    writeFileAtomically(dir / "text.txt", std::vector<std::uint8_t>{'h', 'i'});
    r = imgtool("read " + (dir / "text.txt") + " " + (dir / "x.ppm"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Unknown image format"), std::string::npos) << r.output;

    // An icon must be 32 x 32 with at most 16 colours.
    Bitmap wide(33, 32, PixelFormat::Bpp24);
    // One column wider than an icon allows, so the write must be refused and leave no .ico behind.
    writePpm(dir / "wide.ppm", wide);
    r = imgtool("write ico " + (dir / "wide.ppm") + " " + (dir / "wide.ico"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Image must be 32x32 pixels and at most 16 colors in order to save as a standard icon."),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(dir / "wide.ico"));
}

TEST(SaveFormatTool, ReduceTurnsGreyBlackInMonochrome)
{
    Dir dir;
    Bitmap b(3, 1, PixelFormat::Bpp24);
    b.setPixel(0, 0, kWhite);
    b.setPixel(1, 0, rgb(0xC0, 0xC0, 0xC0));
    b.setPixel(2, 0, rgb(0x00, 0x80, 0x00));
    writePpm(dir / "in.ppm", b);
    // mono turns silver and green black and keeps white. The 16-colour reduction keeps all three
    // pixels unchanged, as the expected bytes below show.
    ASSERT_EQ(imgtool("reduce mono " + (dir / "in.ppm") + " " + (dir / "mono.ppm")).status, 0);
    ASSERT_EQ(imgtool("reduce 16 " + (dir / "in.ppm") + " " + (dir / "16.ppm")).status, 0);
    const auto mono = readFile(dir / "mono.ppm"), sixteen = readFile(dir / "16.ppm");
    const std::string header = "P6\n3 1\n255\n";
    ASSERT_EQ(mono.size(), header.size() + 9);
    EXPECT_EQ(std::vector<std::uint8_t>(mono.begin() + long(header.size()), mono.end()),
              (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(sixteen.begin() + long(header.size()), sixteen.end()),
              (std::vector<std::uint8_t>{255, 255, 255, 0xC0, 0xC0, 0xC0, 0, 0x80, 0}));
    // 8 is not accepted as a reduce target, so the tool exits with 1.
    EXPECT_EQ(imgtool("reduce 8 " + (dir / "in.ppm") + " " + (dir / "x.ppm")).status, 1);
}
