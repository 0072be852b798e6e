// gif-record: the screen recorder's encoder on pictures from files, as if
// they had been taken from the screen one after another.

#include "Command.h"
#include "Netpbm.h"

#include "core/gif/GifRecorder.h"
#include "core/image/ColorReduction.h"

#include <cstdio>
#include <stdexcept>

namespace imgtool {
namespace {

using namespace core::gif;

// Options and file names may be mixed in any order; the first non-option argument is the output
// GIF, and the rest are the inputs in frame order.
int gifRecord(const Args& args)
{
    std::vector<std::string> files;
    long interval = 100;
    long stop = -1;
    bool dither = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option as its value and skips it in the main loop;
        // std::stol throws on a non-number, and main reports that.
        auto number = [&]() {
            if (i + 1 >= args.size())
                throw std::runtime_error(a + " needs a value");
            return std::stol(args[++i]);
        };
        if (a == "--interval")
            interval = number();
        else if (a == "--stop")
            stop = number();
        else if (a == "--dither")
            dither = true;
        else if (a.rfind("--", 0) == 0)
            throw std::runtime_error("unknown option " + a);
        else
            files.push_back(a);
    }
    if (files.size() < 2)
        throw std::runtime_error("gif-record needs OUT.gif and at least one IN.ppm");
    std::vector<core::Bitmap> frames;
    // Every input is converted to 32 bits per pixel, the layout the recorder reads through
    // PixelRows32.
    for (std::size_t i = 1; i < files.size(); ++i)
        frames.push_back(core::convertFormat(readPpm(files[i]), core::PixelFormat::Bpp32));
    RecorderOptions o;
    // The recording size comes from the first frame.
    o.width = frames[0].width();
    o.height = frames[0].height();
    o.dither = dither;
    // By default recording stops one interval after the last frame: 3 frames at 100 ms are taken
    // at 0, 100 and 200 ms and stopped at 300 ms.
    if (stop < 0)
        stop = interval * long(frames.size());
    const auto t0 = GifRecorder::Clock::now();
    auto rows = [](core::Bitmap& b) { return core::PixelRows32(b.data(), b.stride(), b.width(), b.height()); };
    GifRecorder recorder(files[0], o);
    // Timestamps are computed from t0 rather than measured while frames are added.
    for (std::size_t i = 0; i < frames.size(); ++i)
        recorder.addFrame(rows(frames[i]), t0 + std::chrono::milliseconds(interval * long(i)));
    // finish is given the last frame again, together with the stop time.
    const RecordingSummary s = recorder.finish(rows(frames.back()), t0 + std::chrono::milliseconds(stop));
    std::printf("frames %d images %d duration_cs %lld exact %d colors %d bytes %llu\n", s.framesTaken, s.images,
                s.durationCs, s.exactColors ? 1 : 0, s.colors, static_cast<unsigned long long>(s.fileBytes));
    return 0;
}

const Registration record("gif-record",
                          "OUT.gif IN1.ppm [IN2.ppm ...] [--interval MS] [--stop MS] [--dither]  (frames taken "
                          "every MS, stopped at --stop)",
                          gifRecord);

} // namespace
} // namespace imgtool
