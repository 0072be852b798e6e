// BMP encode and decode of a 24-bit 3840 x 2160 screenshot-like picture, to
// and from memory, each timed in turns with a plain copy of the same bytes
// into a new buffer (the memory bound both sides meet); prints the ratios.
#include "Screenshot.h"
#include "SideBySide.h"

#include "core/formats/Bmp.h"
#include "core/image/ColorReduction.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const core::Bitmap& picture()
{
    static const core::Bitmap b = core::convertFormat(bench::screen(3840, 2160), core::PixelFormat::Bpp24);
    return b;
}

const std::vector<std::uint8_t>& file()
{
    static const std::vector<std::uint8_t> f = core::encodeBmp(picture());
    return f;
}

// The same bytes into a new buffer.
void copyBytes(const std::vector<std::uint8_t>& src)
{
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[src.size()]);
    std::memcpy(out.get(), src.data(), src.size());
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
}

void Encode(benchmark::State& state)
{
    const core::Bitmap& b = picture();
    bench::sideBySide(
        state, [] {},
        [&] {
            std::vector<std::uint8_t> out = core::encodeBmp(b);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        [&] { copyBytes(file()); });
}

void Decode(benchmark::State& state)
{
    const std::vector<std::uint8_t>& f = file();
    bench::sideBySide(
        state, [] {},
        [&] {
            core::Bitmap b = core::readBmp(f);
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        },
        [&] { copyBytes(f); });
}

} // namespace

BENCHMARK(Encode)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Decode)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    std::printf("\nRatios, ours / memcpy of the same bytes into a new buffer, CPU time, timed in turns (below 1.2 is "
                "the target; medians with repetitions):\n  24-bit 3840x2160 encode %.2f   decode %.2f\n",
                reporter.ratio("Encode"), reporter.ratio("Decode"));
    benchmark::Shutdown();
    return 0;
}
