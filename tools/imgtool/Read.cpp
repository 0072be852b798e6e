// imgtool read IN OUT.ppm: any BMP, ICO, CUR, ANI or JPEG file, by content.
#include "Command.h"
#include "Netpbm.h"

#include "core/formats/Bmp.h"
#include "core/formats/CursorFile.h"
#include "core/formats/FileIO.h"
#include "core/formats/Ico.h"
#include "core/formats/Jpeg.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace imgtool {
namespace {

enum class Kind { Bmp, Ico, Cur, Ani, Jpeg };

// Chooses the decoder from the leading bytes alone. It tries BMP first, then the icon/cursor
// header, then a RIFF ACON container, then JPEG, and throws when none of them matches.
Kind kindOf(const std::vector<std::uint8_t>& d)
{
    // The size check comes first, so data shorter than the magic counts as a mismatch and is never
    // read past its end.
    auto starts = [&](std::size_t at, const char* magic) {
        const std::size_t n = std::strlen(magic);
        return d.size() >= at + n && std::memcmp(d.data() + at, magic, n) == 0;
    };
    if (starts(0, "BM"))
        return Kind::Bmp;
    // Icon and cursor files start with a zero 16-bit word and a little-endian type of 1 or 2;
    // bytes 00 00 02 00 give Cur.
    if (d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[3] == 0 && (d[2] == 1 || d[2] == 2))
        return d[2] == 1 ? Kind::Ico : Kind::Cur;
    if (starts(0, "RIFF") && starts(8, "ACON"))
        return Kind::Ani;
    if (core::isJpeg(d))
        return Kind::Jpeg;
    throw std::runtime_error("Unknown image format");
}

std::string maskPath(const std::string& ppm)
{
    const std::size_t dot = ppm.rfind('.');
    const std::size_t slash = ppm.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return ppm.substr(0, dot) + ".pbm";
    return ppm + ".pbm";
}

// Prints one JSON object on a single line to standard output; hotSpot is added only when a cursor
// is passed.
void printInfo(const char* format, const core::Bitmap& b, const core::CursorImage* cursor)
{
    std::printf("{\"format\":\"%s\",\"width\":%d,\"height\":%d,\"bitsPerPixel\":%d,\"colors\":%d", format, b.width(),
                b.height(), b.bitsPerPixel(), core::colorCount(b));
    if (cursor)
        std::printf(",\"hotSpot\":[%d,%d]", cursor->hotX, cursor->hotY);
    std::printf("}\n");
}

int read(const Args& args)
{
    if (args.size() != 2)
        throw std::runtime_error("usage: read IN OUT.ppm");
    const auto data = core::readFile(args[0]);
    const Kind kind = kindOf(data);
    // BMP and JPEG give a plain bitmap with no mask and no hot spot.
    if (kind == Kind::Bmp || kind == Kind::Jpeg) {
        const core::Bitmap b = kind == Kind::Bmp ? core::readBmp(data) : core::readJpeg(data);
        writePpm(args[1], b);
        printInfo(kind == Kind::Bmp ? "bmp" : "jpeg", b, nullptr);
        return 0;
    }
    // Cur and Ani both go through readCursor; only Ico uses readIcon.
    const core::CursorImage c = kind == Kind::Ico ? core::readIcon(data) : core::readCursor(data);
    // A mask file is written beside the PPM only when the image has an AND mask or, failing that,
    // alpha; with alpha, a pixel whose fourth byte is 0 counts as transparent.
    writePpm(args[1], c.color);
    // 1 (black) where the picture is transparent, as in the file's AND mask.
    if (!c.mask.empty())
        writePbm(maskPath(args[1]), c.mask.width(), c.mask.height(), [&](int x, int y) { return c.mask.index(x, y) != 0; });
    else if (c.hasAlpha)
        writePbm(maskPath(args[1]), c.color.width(), c.color.height(),
                 [&](int x, int y) { return c.color.row(y)[4 * x + 3] == 0; });
    // The list is indexed by the Kind value, so it must stay in the enum's order.
    const char* names[] = {"bmp", "ico", "cur", "ani", "jpeg"};
    // Icons report no hot spot, so only Cur and Ani pass the cursor.
    printInfo(names[int(kind)], c.color, kind == Kind::Ico ? nullptr : &c);
    return 0;
}

// This object is constructed at start-up and adds the command to main's table.
const Registration registration("read", "IN OUT.ppm", read);

} // namespace
} // namespace imgtool
