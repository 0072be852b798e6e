// Colour reduction of a screenshot against one plain pass over the same
// bytes (the memory limit) and against ImageMagick's remap without
// dithering on the same picture.
#include "Screenshot.h"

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

using bench::screen;
using bench::screenSizes;

void BM_PlainPass(benchmark::State& state)
{
    const core::Bitmap& src = screen(int(state.range(0)), int(state.range(1)));
    std::vector<std::uint8_t> dst(src.byteCount());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.byteCount());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.byteCount()));
}
BENCHMARK(BM_PlainPass)->Apply(screenSizes);

// The same pass into a new bitmap, which pays for fresh memory as the
// reduction does for its result.
void BM_PlainCopyToNewBitmap(benchmark::State& state)
{
    const core::Bitmap& src = screen(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        core::Bitmap out = src.copy();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.byteCount()));
}
BENCHMARK(BM_PlainCopyToNewBitmap)->Apply(screenSizes);

void BM_Reduce(benchmark::State& state, core::ReduceTarget target)
{
    const core::Bitmap& src = screen(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        core::Bitmap out = core::ReduceColorDepth(target, src);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.byteCount()));
}
BENCHMARK_CAPTURE(BM_Reduce, 256, core::ReduceTarget::Colors256)->Apply(screenSizes);
BENCHMARK_CAPTURE(BM_Reduce, 16, core::ReduceTarget::Colors16)->Apply(screenSizes);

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
    const core::Bitmap& src = screen(w, h);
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

BENCHMARK_MAIN();
