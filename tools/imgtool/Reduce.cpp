// imgtool reduce mono|16|256 IN.ppm OUT.ppm
#include "Command.h"
#include "Netpbm.h"

#include "core/image/ColorReduction.h"

#include <stdexcept>

namespace imgtool {
namespace {

// The first argument picks the target depth, and anything but mono, 16 or 256 throws before any
// file is read.
int reduce(const Args& args)
{
    if (args.size() != 3)
        throw std::runtime_error("usage: reduce mono|16|256 IN.ppm OUT.ppm");
    core::ReduceTarget target;
    if (args[0] == "mono")
        target = core::ReduceTarget::Monochrome;
    else if (args[0] == "16")
        target = core::ReduceTarget::Colors16;
    else if (args[0] == "256")
        target = core::ReduceTarget::Colors256;
    else
        throw std::runtime_error("unknown target '" + args[0] + "' (mono, 16 or 256)");
    // The reduced bitmap is written out as 8-bit R,G,B triples through its colours, whatever
    // format the reduction produced.
    writePpm(args[2], core::ReduceColorDepth(target, readPpm(args[1])));
    return 0;
}

const Registration registration("reduce", "mono|16|256 IN.ppm OUT.ppm", reduce);

} // namespace
} // namespace imgtool
