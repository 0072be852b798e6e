// imgtool write FORMAT IN.ppm OUT [--quality Q] [--grey] [--progressive]
#include "Command.h"
#include "Netpbm.h"

#include "core/formats/Bmp.h"
#include "core/formats/Ico.h"
#include "core/formats/Jpeg.h"
#include "core/formats/SaveFormats.h"
#include "core/image/ColorReduction.h"

#include <map>
#include <set>
#include <stdexcept>

namespace imgtool {
namespace {

// The colour count a document of this picture would show: what the app
// checks before writing an icon. A PPM is always 24 bits, so count the
// colours it really uses.
int documentColorCount(const core::Bitmap& b)
{
    std::set<core::Color> seen;
    // Inserting stops once a 17th distinct colour is seen in a row, because from then on the exact
    // count comes from core::colorCount.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width() && seen.size() <= 16; ++x)
            seen.insert(b.pixel(x, y));
    // Rounds to the document's depths: 0 to 2 colours give 2, 3 to 16 give 16, and more give the
    // full count.
    return seen.size() <= 2 ? 2 : seen.size() <= 16 ? 16 : core::colorCount(b);
}

int write(const Args& args)
{
    if (args.size() < 3)
        throw std::runtime_error("usage: write FORMAT IN.ppm OUT [--quality Q] [--grey] [--progressive]");
    const std::string& format = args[0];
    core::JpegOptions jpeg;
    // Options come after FORMAT, IN and OUT and are parsed for every format, but only jpeg uses
    // them.
    for (std::size_t i = 3; i < args.size(); ++i) {
        // A --quality with no value after it falls through to the unknown-option error.
        if (args[i] == "--quality" && i + 1 < args.size()) {
            const std::string& q = args[++i];
            // Only one to three digits get through, so std::stoi here can neither throw nor
            // overflow.
            if (q.empty() || q.size() > 3 || q.find_first_not_of("0123456789") != std::string::npos)
                throw std::runtime_error("--quality takes a number from 1 to 100");
            jpeg.quality = std::stoi(q);
        }
        else if (args[i] == "--grey")
            jpeg.greyscale = true;
        else if (args[i] == "--progressive")
            jpeg.progressive = true;
        else
            throw std::runtime_error("unknown option " + args[i]);
    }
    // The input is read only after the options are checked, so a bad option fails without opening
    // the file.
    const core::Bitmap in = readPpm(args[1]);
    const std::string& out = args[2];
    // bmp1 to bmp24 go through saveBmpAs; bmp32 is handled separately, by converting to 32 bits
    // and saving as it is.
    static const std::map<std::string, core::BmpSaveFormat> bmp = {
        {"bmp1", core::BmpSaveFormat::Monochrome}, {"bmp4", core::BmpSaveFormat::Colors16},
        {"bmp8", core::BmpSaveFormat::Colors256},  {"bmp16", core::BmpSaveFormat::Bits16},
        {"bmp24", core::BmpSaveFormat::AsIs},
    };
    if (const auto it = bmp.find(format); it != bmp.end())
        core::saveBmpAs(out, in, it->second);
    else if (format == "bmp32")
        core::saveBmp(out, core::convertFormat(in, core::PixelFormat::Bpp32));
    else if (format == "ico")
        core::saveIcon(out, in, documentColorCount(in));
    else if (format == "jpeg")
        core::saveJpeg(out, in, jpeg);
    else
        throw std::runtime_error("unknown format '" + format + "' (bmp1, bmp4, bmp8, bmp16, bmp24, bmp32, ico, jpeg)");
    return 0;
}

const Registration registration("write", "bmp1|bmp4|bmp8|bmp16|bmp24|bmp32|ico|jpeg IN.ppm OUT [--quality Q] [--grey] [--progressive]",
                                write);

} // namespace
} // namespace imgtool
