// Colour reduction of screenshots and photos to the halftone palette and to
// the 16 colours, each timed in turns with one plain pass over the same
// pixels that reads 4 bytes and writes 1 into a new bitmap (the memory
// limit); prints the ratios at the end. Then ImageMagick's remap without
// dithering on the same picture, for scale.
#include "Screenshot.h"
#include "SideBySide.h"

#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::screenSizes;

const core::Bitmap& picture(bool photo, int w, int h) { return photo ? bench::photo(w, h) : bench::screen(w, h); }

// One plain pass: each pixel's 4 bytes read, one byte written, into a new
// 8-bit bitmap as the reduction makes one.
core::Bitmap plainPass(const core::Bitmap& src)
{
    core::Bitmap out = core::Bitmap::unfilled(src.width(), src.height(), core::PixelFormat::Bpp8);
    const int w = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* o = out.row(y);
        for (int x = 0; x < w; ++x)
            o[x] = std::uint8_t(in[4 * x] ^ in[4 * x + 1] ^ in[4 * x + 2]);
        std::memset(o + w, 0, out.stride() - std::size_t(w));
    }
    return out;
}

void Reduce(benchmark::State& state, bool photo, core::ReduceTarget target)
{
    const core::Bitmap& src = picture(photo, int(state.range(0)), int(state.range(1)));
    bench::sideBySide(
        state, [] {},
        [&] {
            core::Bitmap out = core::ReduceColorDepth(target, src);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            core::Bitmap out = plainPass(src);
            benchmark::DoNotOptimize(out.data());
        });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK_CAPTURE(Reduce, screenshot_256, false, core::ReduceTarget::Colors256)->Apply(sizes);
BENCHMARK_CAPTURE(Reduce, photo_256, true, core::ReduceTarget::Colors256)->Apply(sizes);
BENCHMARK_CAPTURE(Reduce, screenshot_16, false, core::ReduceTarget::Colors16)->Apply(sizes);
BENCHMARK_CAPTURE(Reduce, photo_16, true, core::ReduceTarget::Colors16)->Apply(sizes);

void writePpm(const std::string& path, int w, int h, const std::function<core::Color(int, int)>& pixel)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << ' ' << h << "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const core::Color c = pixel(x, y);
            const char rgb[3] = {char(core::red(c)), char(core::green(c)), char(core::blue(c))};
            out.write(rgb, 3);
        }
}

// The external command, timed whole (start, read, remap, write), on PPM
// files in /tmp.
void BM_ImageMagickRemap(benchmark::State& state, int colours)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const core::Bitmap& src = bench::screen(w, h);
    const std::string dir = "/tmp/glintor_bench_" + std::to_string(::getpid());
    std::system(("mkdir -p " + dir).c_str());
    const std::string in = dir + "/in.ppm", map = dir + "/map.ppm", out = dir + "/out.ppm";
    writePpm(in, w, h, [&](int x, int y) { return src.pixel(x, y); });
    writePpm(map, colours, 1, [&](int x, int) {
        return colours == 16 ? core::standardColors()[std::size_t(x)] : core::halftonePalette()[std::size_t(x)];
    });
    const std::string cmd = "/usr/bin/convert " + in + " -dither None -remap " + map + " " + out;
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("convert failed");
            break;
        }
    std::system(("rm -rf " + dir).c_str());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.byteCount()));
}
BENCHMARK_CAPTURE(BM_ImageMagickRemap, 256, 256)->Apply(screenSizes)->Iterations(3);
BENCHMARK_CAPTURE(BM_ImageMagickRemap, 16, 16)->Apply(screenSizes)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    std::printf("\nRatios, reduction / one plain read-4-write-1 pass in CPU time, timed in turns (below 1.5 is "
                "the target; medians with repetitions):\n");
    std::printf("  %-12s %14s %14s %14s %14s\n", "", "256 1920x1080", "256 3840x2160", "16 1920x1080", "16 3840x2160");
    for (const char* kind : {"screenshot", "photo"}) {
        std::printf("  %-12s", kind);
        for (const char* target : {"256", "16"})
            for (const char* size : {"1920/1080", "3840/2160"})
                std::printf(" %14.2f",
                            reporter.ratio(std::string("Reduce/") + kind + "_" + target + "/" + size));
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
