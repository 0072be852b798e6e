// The GIF engine against giflib on the same generated inputs: decoding
// (file bytes to frame indices), LZW compression of the same indices, and
// the whole write from 24-bit pixels. Prints the ratios at the end.

#include "Screenshot.h"

#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"
#include "core/gif/Lzw.h"
#include "core/image/ColorReduction.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace core;
using namespace core::gif;

// One input: its frames as 8-bit bitmaps (palette and indices), the same
// frames at 24 bits, and the file our writer makes of them.
struct Input {
    std::vector<Bitmap> indexed;
    std::vector<Bitmap> rgb24;
    std::vector<std::uint8_t> file;
};

Bitmap photoLike(int w, int h)
{
    Bitmap b(w, h, PixelFormat::Bpp32);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned n = rng() % 24;
            const unsigned r = (x * 255 / w + n) & 255, g = (y * 255 / h + n / 2) & 255,
                           bl = ((x + y) * 128 / (w + h) + 60 + n) & 255;
            b.setPixel(x, y, rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(bl)));
        }
    return b;
}

// A moving scene: background, a bouncing block and a changing bar.
std::vector<Bitmap> animationFrames()
{
    std::vector<Bitmap> frames;
    const Bitmap background = ReduceColorDepth(ReduceTarget::Colors256, bench::screenshotLike(640, 480));
    for (int i = 0; i < 20; ++i) {
        Bitmap f = background.copy();
        for (int y = 100 + i * 8; y < 180 + i * 8; ++y)
            for (int x = 50 + i * 25; x < 150 + i * 25; ++x)
                f.setIndex(x, y, unsigned(40 + (x + y + i) % 30));
        for (int x = 0; x < 640 * (i + 1) / 20; ++x)
            for (int y = 460; y < 470; ++y)
                f.setIndex(x, y, 200);
        frames.push_back(std::move(f));
    }
    return frames;
}

const Input& input(const std::string& name)
{
    static std::map<std::string, Input> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    Input in;
    if (name == "screenshot")
        in.indexed.push_back(ReduceColorDepth(ReduceTarget::Colors256, bench::screenshotLike(1920, 1080)));
    else if (name == "photo")
        in.indexed.push_back(ReduceColorDepth(ReduceTarget::Colors256, photoLike(1920, 1080)));
    else
        in.indexed = animationFrames();
    TAnimationInfo info;
    for (const Bitmap& b : in.indexed) {
        in.rgb24.push_back(convertFormat(b, PixelFormat::Bpp24));
        TFrameInfo f;
        f.Bitmap = std::make_shared<Bitmap>(in.rgb24.back().copy());
        f.Delay = 100;
        info.add(std::move(f));
    }
    if (!WriteGIF(in.file, info)) {
        std::fprintf(stderr, "cannot write the %s input\n", name.c_str());
        std::exit(1);
    }
    return cache.emplace(name, std::move(in)).first->second;
}

// The indices our writer puts in the file, per frame, with the palette size.
struct Indexed {
    std::vector<std::vector<std::uint8_t>> indices;
    std::vector<GifPalette> palettes;
};
const Indexed& indicesOf(const std::string& name)
{
    static std::map<std::string, Indexed> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    Indexed out;
    for (const Bitmap& b : input(name).rgb24) {
        Bitmap copy = b.copy();
        GifPalette pal;
        std::vector<std::uint8_t> idx(std::size_t(b.width()) * std::size_t(b.height()));
        std::optional<std::uint8_t> t;
        BuildIndices(copy, false, false, 0, pal, idx.data(), t);
        out.indices.push_back(std::move(idx));
        out.palettes.push_back(pal);
    }
    return cache.emplace(name, std::move(out)).first->second;
}

const char* const kInputs[] = {"screenshot", "photo", "animation"};

void setBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

std::size_t pixels(const std::string& name)
{
    std::size_t n = 0;
    for (const Bitmap& b : input(name).indexed)
        n += std::size_t(b.width()) * std::size_t(b.height());
    return n;
}

// --- decoding ------------------------------------------------------------

void OursDecode(benchmark::State& state, std::string name)
{
    const auto& file = input(name).file;
    GifImage img;
    for (auto _ : state) {
        if (!img.loadFromBytes(file))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(img.frame(1).FrameBitmap.data());
    }
    setBytes(state, pixels(name));
}

struct MemoryIn {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos;
};
int readMemory(GifFileType* g, GifByteType* buf, int n)
{
    auto* m = static_cast<MemoryIn*>(g->UserData);
    const std::size_t k = std::min<std::size_t>(std::size_t(n), m->bytes->size() - m->pos);
    std::memcpy(buf, m->bytes->data() + m->pos, k);
    m->pos += k;
    return int(k);
}

void GiflibDecode(benchmark::State& state, std::string name)
{
    const auto& file = input(name).file;
    for (auto _ : state) {
        MemoryIn in{&file, 0};
        int err = 0;
        GifFileType* g = DGifOpen(&in, readMemory, &err);
        if (!g || DGifSlurp(g) != GIF_OK)
            state.SkipWithError("giflib read failed");
        benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
        DGifCloseFile(g, &err);
    }
    setBytes(state, pixels(name));
}

// --- LZW compression of the same indices ---------------------------------

void OursCompress(benchmark::State& state, std::string name)
{
    const Indexed& ix = indicesOf(name);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.clear();
        for (std::size_t i = 0; i < ix.indices.size(); ++i)
            compressFrame(out, ix.indices[i].data(), ix.indices[i].size(),
                          std::max(BitsForColors(ix.palettes[i].count), 2));
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state, pixels(name));
}

struct MemoryOut {
    std::vector<std::uint8_t> bytes;
};
int writeMemory(GifFileType* g, const GifByteType* buf, int n)
{
    auto* m = static_cast<MemoryOut*>(g->UserData);
    m->bytes.insert(m->bytes.end(), buf, buf + n);
    return n;
}

void GiflibSpew(benchmark::State& state, std::string name)
{
    const Indexed& ix = indicesOf(name);
    const Input& in = input(name);
    MemoryOut out;
    for (auto _ : state) {
        // Setting up giflib's structures (it frees them itself) is not timed.
        state.PauseTiming();
        out.bytes.clear();
        int err = 0;
        GifFileType* g = EGifOpen(&out, writeMemory, &err);
        g->SWidth = in.indexed[0].width();
        g->SHeight = in.indexed[0].height();
        g->SColorResolution = 8;
        g->SBackGroundColor = 0;
        for (std::size_t i = 0; i < ix.indices.size(); ++i) {
            const GifPalette& pal = ix.palettes[i];
            const int bits = BitsForColors(pal.count);
            ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
            for (int c = 0; c < pal.count; ++c)
                map->Colors[c] = GifColorType{red(pal.entries[std::size_t(c)]), green(pal.entries[std::size_t(c)]),
                                              blue(pal.entries[std::size_t(c)])};
            SavedImage* si = GifMakeSavedImage(g, nullptr);
            si->ImageDesc.Width = in.indexed[i].width();
            si->ImageDesc.Height = in.indexed[i].height();
            si->ImageDesc.ColorMap = map;
            si->RasterBits = static_cast<GifByteType*>(std::malloc(ix.indices[i].size()));
            std::memcpy(si->RasterBits, ix.indices[i].data(), ix.indices[i].size());
        }
        state.ResumeTiming();
        if (EGifSpew(g) != GIF_OK)
            state.SkipWithError("giflib write failed");
        benchmark::DoNotOptimize(out.bytes.data());
    }
    setBytes(state, pixels(name));
}

// --- the whole write from 24-bit pixels ----------------------------------

void OursWrite24(benchmark::State& state, std::string name)
{
    const Input& in = input(name);
    for (auto _ : state) {
        TAnimationInfo info;
        for (const Bitmap& b : in.rgb24) {
            TFrameInfo f;
            // The writer reads 24-bit pixels as they are (no conversion).
            f.Bitmap = std::shared_ptr<Bitmap>(std::shared_ptr<Bitmap>(), const_cast<Bitmap*>(&b));
            f.Delay = 100;
            info.add(std::move(f));
        }
        std::vector<std::uint8_t> out;
        if (!WriteGIF(out, info))
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state, pixels(name));
}

// Keeps each run's CPU time per iteration to print the ratios (CPU time:
// the machine the benchmarks run on is shared, and wall time wanders).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    for (const char* name : kInputs) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("decode/ours/" + n).c_str(), OursDecode, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/giflib/" + n).c_str(), GiflibDecode, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("compress/ours/" + n).c_str(), OursCompress, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("compress/giflib/" + n).c_str(), GiflibSpew, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("write24/ours/" + n).c_str(), OursWrite24, n)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios (giflib CPU time / ours; above 1 means we are faster):\n");
    for (const char* name : kInputs) {
        const std::string n = name;
        auto ratio = [&](const std::string& ours, const std::string& theirs) {
            const auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
            return a == reporter.times.end() || b == reporter.times.end() ? 0.0 : b->second / a->second;
        };
        std::printf("  %-10s decode %.2fx   LZW compress %.2fx   whole write from 24-bit vs EGifSpew %.2fx\n", name,
                    ratio("decode/ours/" + n, "decode/giflib/" + n), ratio("compress/ours/" + n, "compress/giflib/" + n),
                    ratio("write24/ours/" + n, "compress/giflib/" + n));
    }
    benchmark::Shutdown();
    return 0;
}
