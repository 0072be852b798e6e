// gif-encode and gif-decode: the GIF engine from the command line.

#include "Command.h"
#include "Netpbm.h"

#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace imgtool {
namespace {

using namespace core::gif;

// std::stol with base 0 accepts decimal, 0x-prefixed hex, and octal with a leading 0, so "010" is
// 8. All of the text must be consumed: "12px" fails because only 2 characters are used. Invalid
// input, overflow and trailing text all end in the same error naming the option.
long parseNumber(const std::string& option, const std::string& text)
{
    try {
        std::size_t used = 0;
        const long v = std::stol(text, &used, 0);
        if (used == text.size())
            return v;
    } catch (const std::exception&) {
    }
    throw std::runtime_error(option + ": not a number: " + text);
}

int gifEncode(const Args& args)
{
    // files collects every argument that does not start with "--". The first one is the output,
    // and the rest are inputs in frame order.
    std::vector<std::string> files;
    TFrameInfo attrs;
    int loop = 0;
    bool local = false;
    bool optimize = false;
    std::vector<std::string> animationOnly;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The lambda returns the argument after the option and advances i past it. If the option
        // is the last argument, it throws instead.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::runtime_error(a + " needs a value");
            return args[++i];
        };
        if (a == "--interlaced") {
            attrs.Interlaced = true;
        } else if (a == "--transparent") {
            attrs.Transparent = true;
            attrs.TransparentColor = core::Color(parseNumber(a, value()));
        } else if (a == "--delay") {
            attrs.Delay = int(parseNumber(a, value()));
            // animationOnly records options that only the multi-frame path uses, so the
            // single-picture path can warn that they are ignored.
            animationOnly.push_back(a);
        } else if (a == "--disposal") {
            attrs.Disposal = std::uint8_t(parseNumber(a, value()));
            animationOnly.push_back(a);
        } else if (a == "--left") {
            attrs.Left = int(parseNumber(a, value()));
            animationOnly.push_back(a);
        } else if (a == "--top") {
            attrs.Top = int(parseNumber(a, value()));
            animationOnly.push_back(a);
        } else if (a == "--comment") {
            attrs.Comment = value();
            animationOnly.push_back(a);
        } else if (a == "--loop") {
            loop = int(parseNumber(a, value()));
            animationOnly.push_back(a);
        } else if (a == "--local") {
            local = true;
            animationOnly.push_back(a);
        } else if (a == "--optimize") {
            optimize = true;
            animationOnly.push_back(a);
        } else if (a.rfind("--", 0) == 0) {
            throw std::runtime_error("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() < 2)
        throw std::runtime_error("gif-encode needs OUT.gif and at least one IN.ppm");
    const std::string out = files.front();
    // Exactly two files means one output and one input, so a single picture.
    if (files.size() == 2) {
        // One picture goes through the single-bitmap writer, which takes
        // only interlacing and transparency.
        for (const auto& o : animationOnly)
            std::fprintf(stderr, "imgtool: %s applies to animations only; ignored\n", o.c_str());
        core::Bitmap b = readPpm(files[1]);
        if (!SaveBitmapAsGIF(out, b, attrs.Interlaced, attrs.Transparent, attrs.TransparentColor))
            throw std::runtime_error("the writer refused the picture (more than 256 colours?)");
        return 0;
    }
    TAnimationInfo info;
    info.LoopCount = loop;
    // --local turns off the shared palette, so each frame gets its own.
    info.SharedPalette = !local;
    for (std::size_t i = 1; i < files.size(); ++i) {
        // Each frame starts as a copy of the option template, then takes its bitmap and its size
        // from its own PPM.
        TFrameInfo f = attrs;
        f.Bitmap = std::make_shared<core::Bitmap>(readPpm(files[i]));
        f.Width = f.Bitmap->width();
        f.Height = f.Bitmap->height();
        info.add(std::move(f));
    }
    // The frame limit is checked only after every input has been read.
    if (info.FrameCount > TAnimationInfo::kMaxFrames)
        throw std::runtime_error("at most 256 frames");
    if (!SaveGIFToFile(out, info, optimize))
        throw std::runtime_error("the writer refused the frames (more than 256 colours in a frame?)");
    return 0;
}

// Keeps only the low 24 bits, written as 0x and six uppercase hex digits. For example, 0x1FF0000
// becomes "0xFF0000".
std::string hexColor(core::Color c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", unsigned(c & 0xFFFFFF));
    return buf;
}

// Checks byte structure only. A lead byte 110xxxxx, 1110xxxx or 11110xxx announces 1, 2 or 3
// continuation bytes, and each of those must be 10xxxxxx. Overlong forms and surrogates are not
// rejected.
bool validUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // i + n reaching the size means the sequence runs past the end. For example, a two-byte
        // lead at the last index of a string fails.
        if (n < 0 || i + std::size_t(n) >= s.size())
            return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + std::size_t(k)]) >> 6) != 2)
                return false;
        i += std::size_t(n) + 1;
    }
    return true;
}

// A JSON string; bytes that are not UTF-8 are read as Latin-1.
std::string jsonString(const std::string& s)
{
    const bool utf8 = validUtf8(s);
    std::string out = "\"";
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        char buf[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || (c >= 0x80 && !utf8)) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            // Bytes of valid UTF-8 are copied as they are.
            out += ch;
        }
    }
    return out + "\"";
}

void writeComposite(const std::string& dir, int step, const GifImage& g)
{
    writePpm(dir + "/composite_" + std::to_string(step) + ".ppm", g.composite());
    // With no mask, every PBM pixel is written black, meaning the whole canvas is opaque.
    const core::Bitmap* mask = g.compositeMask();
    // Black where the canvas is opaque, white where it is transparent.
    writePbm(dir + "/composite_" + std::to_string(step) + ".pbm", g.composite().width(), g.composite().height(),
             [mask](int x, int y) { return !mask || mask->index(x, y) == 0; });
}

int gifDecode(const Args& args)
{
    std::vector<std::string> files;
    bool composites = true;
    for (const std::string& a : args) {
        if (a == "--frames-only")
            composites = false;
        else if (a.rfind("--", 0) == 0)
            throw std::runtime_error("unknown option " + a);
        else
            files.push_back(a);
    }
    if (files.size() != 2)
        throw std::runtime_error("gif-decode needs IN.gif and OUTDIR");
    GifImage g;
    // An unreadable input gives exit status 1 with its own message instead of an exception.
    if (!g.loadFromFile(files[0])) {
        std::fprintf(stderr, "imgtool: %s: not a readable GIF\n", files[0].c_str());
        return 1;
    }
    const std::string dir = files[1];
    std::filesystem::create_directories(dir);

    std::ostringstream js;
    js << "{\n  \"version\": \"" << (g.version() == TGIFVersion::gvGIF89a ? "GIF89a" : "GIF87a") << "\",\n"
       << "  \"width\": " << g.imageWidth() << ",\n  \"height\": " << g.imageHeight() << ",\n"
       << "  \"bits_per_pixel\": " << g.bitsPerPixel() << ",\n  \"loop_count\": " << g.loopCount() << ",\n"
       << "  \"frames\": [";
    // Frames are numbered from 1.
    for (int i = 1; i <= g.frameCount(); ++i) {
        const TGIFFrame& f = g.frame(i);
        js << (i > 1 ? "," : "") << "\n    {\"left\": " << f.Left << ", \"top\": " << f.Top << ", \"width\": " << f.Width
           << ", \"height\": " << f.Height << ", \"delay\": " << f.Delay << ", \"disposal\": " << int(f.Disposal)
           << ", \"interlaced\": " << (f.Interlaced ? "true" : "false")
           << ", \"transparent\": " << (f.Transparent ? "true" : "false")
           << ", \"transparent_index\": " << int(f.TransparentIndex) << ", \"transparent_color\": \""
           << hexColor(f.TransparentRGB) << "\", \"comment\": " << jsonString(f.Comment) << "}";

        // The .idx file holds the raw palette indices, Width bytes per row with no header, so any
        // row padding in the bitmap is left out.
        std::ofstream idx(dir + "/frame_" + std::to_string(i) + ".idx", std::ios::binary);
        for (int y = 0; y < f.Height; ++y)
            idx.write(reinterpret_cast<const char*>(f.FrameBitmap.row(y)), f.Width);
        // The stream state is checked once, after all rows are written.
        if (!idx)
            throw std::runtime_error("cannot write " + dir);
        writePpm(dir + "/frame_" + std::to_string(i) + ".ppm", f.FrameBitmap);
    }
    // With no frames, the empty array closes on the same line.
    js << (g.frameCount() ? "\n  ]\n}\n" : "]\n}\n");
    std::ofstream(dir + "/summary.json") << js.str();

    // The canvas after each step of one pass, as the player composes it
    // (made only for this: the frames alone need no canvas).
    if (!composites)
        return 0;
    // Step 1 is the canvas exactly as it stands after loading.
    if (g.frameCount() > 0)
        writeComposite(dir, 1, g);
    if (g.frameCount() > 1) {
        g.setAnimate(true);
        g.timerTick(); // the step after a read only schedules frame 1
        for (int step = 2; step <= g.frameCount(); ++step) {
            // Each further tick advances one frame, so composite_N shows the canvas once frame N
            // has been drawn.
            g.timerTick();
            writeComposite(dir, step, g);
        }
    }
    return 0;
}

// Both commands register themselves when the program's static objects are initialised, before main
// dispatches.
const Registration encode("gif-encode",
                          "OUT.gif IN1.ppm [IN2.ppm ...] [--interlaced] [--transparent 0xBBGGRR] [--delay MS] "
                          "[--disposal D] [--left X] [--top Y] [--comment TEXT] [--loop N] [--local] [--optimize]",
                          gifEncode);
const Registration decode("gif-decode",
                          "IN.gif OUTDIR [--frames-only]  (summary.json, frame_N.idx/.ppm, composite_N.ppm/.pbm; "
                          "PBM black = opaque)",
                          gifDecode);

} // namespace
} // namespace imgtool
