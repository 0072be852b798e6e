// BMP encode and decode of a 24-bit 3840 x 2160 screenshot-like picture, to
// and from memory, beside a plain copy of the same bytes into a new buffer
// (the memory bound both sides meet). Target: within 2x of the copy.
#include "Screenshot.h"

#include "core/formats/Bmp.h"
#include "core/image/ColorReduction.h"

#include <benchmark/benchmark.h>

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

void BM_CopySameBytes(benchmark::State& state)
{
    const std::vector<std::uint8_t>& src = file();
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[src.size()]);
        std::memcpy(out.get(), src.data(), src.size());
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.size()));
}

void BM_BmpEncode(benchmark::State& state)
{
    const core::Bitmap& b = picture();
    for (auto _ : state) {
        std::vector<std::uint8_t> out = core::encodeBmp(b);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file().size()));
}

void BM_BmpDecode(benchmark::State& state)
{
    const std::vector<std::uint8_t>& f = file();
    for (auto _ : state) {
        core::Bitmap b = core::readBmp(f);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.size()));
}

} // namespace

BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
