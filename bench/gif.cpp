// The GIF engine against giflib on the same generated inputs: decoding
// (file bytes to frame indices), LZW compression of the same indices, and
// the whole write of 8-bit frames (the animation builder's path) and of
// 24-bit ones. Prints the ratios at the end, and the peak memory of one
// decode of a 3840x2160 file, ours and giflib's, each in a process of its
// own.

#include "Screenshot.h"
#include "SideBySide.h"

#include "core/formats/FileIO.h"
#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"
#include "core/gif/Lzw.h"
#include "core/image/ColorReduction.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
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

const char* const kInputs[] = {"screenshot-1920x1080", "photo-1920x1080", "screenshot-3840x2160", "photo-3840x2160",
                               "animation-20x640x480"};

const Input& input(const std::string& name)
{
    static std::map<std::string, Input> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    Input in;
    const bool big = name.find("3840") != std::string::npos;
    const int w = big ? 3840 : 1920, h = big ? 2160 : 1080;
    if (name.rfind("screenshot", 0) == 0)
        in.indexed.push_back(ReduceColorDepth(ReduceTarget::Colors256, bench::screen(w, h)));
    else if (name.rfind("photo", 0) == 0)
        in.indexed.push_back(ReduceColorDepth(ReduceTarget::Colors256, bench::photo(w, h)));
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

bool giflibDecode(const std::vector<std::uint8_t>& file)
{
    MemoryIn in{&file, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&in, readMemory, &err);
    if (!g)
        return false;
    const bool ok = DGifSlurp(g) == GIF_OK;
    benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
    DGifCloseFile(g, &err);
    return ok;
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

// giflib's writer set up (untimed) with the frames and indices of an input;
// spew() writes the file.
class Spew {
public:
    explicit Spew(const std::string& name) : name_(name) {}
    void prepare()
    {
        const Indexed& ix = indicesOf(name_);
        const Input& in = input(name_);
        out_.bytes.clear();
        int err = 0;
        g_ = EGifOpen(&out_, writeMemory, &err);
        g_->SWidth = in.indexed[0].width();
        g_->SHeight = in.indexed[0].height();
        g_->SColorResolution = 8;
        g_->SBackGroundColor = 0;
        for (std::size_t i = 0; i < ix.indices.size(); ++i) {
            const GifPalette& pal = ix.palettes[i];
            const int bits = BitsForColors(pal.count);
            ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
            for (int c = 0; c < pal.count; ++c)
                map->Colors[c] = GifColorType{red(pal.entries[std::size_t(c)]), green(pal.entries[std::size_t(c)]),
                                              blue(pal.entries[std::size_t(c)])};
            SavedImage* si = GifMakeSavedImage(g_, nullptr);
            si->ImageDesc.Width = in.indexed[i].width();
            si->ImageDesc.Height = in.indexed[i].height();
            si->ImageDesc.ColorMap = map;
            si->RasterBits = static_cast<GifByteType*>(std::malloc(ix.indices[i].size()));
            std::memcpy(si->RasterBits, ix.indices[i].data(), ix.indices[i].size());
        }
    }
    bool spew()
    {
        // giflib frees its structures itself.
        const bool ok = EGifSpew(g_) == GIF_OK;
        benchmark::DoNotOptimize(out_.bytes.data());
        return ok;
    }

private:
    std::string name_;
    MemoryOut out_;
    GifFileType* g_ = nullptr;
};

// Decoding file bytes to frame indices, as the open command does.
void Decode(benchmark::State& state, std::string name)
{
    const auto& file = input(name).file;
    GifImage img;
    bench::sideBySide(
        state, [] {},
        [&] {
            if (!img.loadFromBytes(std::span<const std::uint8_t>(file)))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(img.frame(1).FrameBitmap.data());
        },
        [&] {
            if (!giflibDecode(file))
                state.SkipWithError("giflib read failed");
        });
}

// LZW compression of the same indices.
void Compress(benchmark::State& state, std::string name)
{
    const Indexed& ix = indicesOf(name);
    std::vector<std::uint8_t> out;
    Spew spew(name);
    bench::sideBySide(
        state,
        [&] {
            out.clear();
            spew.prepare();
        },
        [&] {
            for (std::size_t i = 0; i < ix.indices.size(); ++i)
                compressFrame(out, ix.indices[i].data(), ix.indices[i].size(),
                              std::max(BitsForColors(ix.palettes[i].count), 2));
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            if (!spew.spew())
                state.SkipWithError("giflib write failed");
        });
}

// The whole write. From 8-bit frames, as the animation builder and its
// preview hand them over: the writer leaves its frames at 24 bits, so each
// run gets fresh copies (made untimed), and switching them to 24 bits is
// part of the write. From 24-bit frames, read as they are.
void Write(benchmark::State& state, std::string name, bool eightBits)
{
    const Input& in = input(name);
    TAnimationInfo info;
    Spew spew(name);
    bench::sideBySide(
        state,
        [&] {
            info = TAnimationInfo();
            for (const Bitmap& b : eightBits ? in.indexed : in.rgb24) {
                TFrameInfo f;
                if (eightBits)
                    f.Bitmap = std::make_shared<Bitmap>(b.copy());
                else
                    f.Bitmap = std::shared_ptr<Bitmap>(std::shared_ptr<Bitmap>(), const_cast<Bitmap*>(&b));
                f.Delay = 100;
                info.add(std::move(f));
            }
            spew.prepare();
        },
        [&] {
            std::vector<std::uint8_t> out;
            if (!WriteGIF(out, info))
                state.SkipWithError("write failed");
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            if (!spew.spew())
                state.SkipWithError("giflib write failed");
        });
}

// --- peak memory of one decode -------------------------------------------

long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

// In a process of its own: reads the file, then prints by how many KiB one
// decode raised the peak resident memory. Ours decodes as the open command
// does (frames only); "ours+canvas" also asks for the canvas.
int decodePeak(const std::string& which, const std::string& path)
{
    const std::vector<std::uint8_t> file = readFile(path);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    const long before = statusKb("VmRSS:");
    bool ok;
    if (which == "giflib") {
        ok = giflibDecode(file);
    } else {
        GifImage img;
        ok = img.loadFromBytes(std::span<const std::uint8_t>(file)) && img.frameCount() == 1;
        if (which == "ours+canvas")
            benchmark::DoNotOptimize(img.composite().data());
    }
    const long peak = statusKb("VmHWM:");
    if (!ok || before < 0 || peak < 0)
        return 1;
    std::printf("%ld\n", peak - before);
    return 0;
}

long measurePeak(const std::string& which, const std::string& path)
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return -1;
    exe[n] = 0;
    const std::string cmd = std::string("'") + exe + "' --decode-peak " + which + " '" + path + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    long kb = -1;
    if (std::fscanf(p, "%ld", &kb) != 1)
        kb = -1;
    return ::pclose(p) == 0 ? kb : -1;
}

void reportPeaks()
{
    std::printf("\nPeak resident memory added by one decode of a 3840x2160 file (a process each):\n");
    for (const char* name : {"screenshot-3840x2160", "photo-3840x2160"}) {
        const std::string path = "/tmp/glintor_bench_" + std::to_string(::getpid()) + ".gif";
        writeFileAtomically(path, input(name).file);
        const long giflib = measurePeak("giflib", path), ours = measurePeak("ours", path),
                   canvas = measurePeak("ours+canvas", path);
        std::remove(path.c_str());
        std::printf("  %-21s file %.1f MB   giflib %+.1f MB   ours %+.1f MB (%.2fx giflib)   ours with the canvas "
                    "%+.1f MB\n",
                    name, double(input(name).file.size()) / 1e6, double(giflib) * 1024 / 1e6,
                    double(ours) * 1024 / 1e6, giflib > 0 ? double(ours) / double(giflib) : 0.0,
                    double(canvas) * 1024 / 1e6);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--decode-peak") == 0)
        return decodePeak(argv[2], argv[3]);
    bool peaks = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-peaks") == 0) {
            peaks = false;
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    for (const char* name : kInputs) {
        const std::string n = name;
        const auto timed = [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond); };
        timed(benchmark::RegisterBenchmark(("decode/" + n).c_str(), Decode, n));
        timed(benchmark::RegisterBenchmark(("lzw/" + n).c_str(), Compress, n));
        timed(benchmark::RegisterBenchmark(("write8/" + n).c_str(), Write, n, true));
        timed(benchmark::RegisterBenchmark(("write24/" + n).c_str(), Write, n, false));
    }
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);

    std::printf("\nRatios, ours / reference in CPU time, timed in turns (below 1 is faster; medians with "
                "repetitions):\n");
    std::printf("  %-21s %16s %16s %16s %16s\n", "", "decode", "LZW", "WriteGIF 8-bit", "WriteGIF 24-bit");
    std::printf("  %-21s %16s %16s %16s %16s\n", "", "vs DGifSlurp", "vs EGifSpew", "vs EGifSpew", "vs EGifSpew");
    for (const char* name : kInputs) {
        const std::string n = name;
        std::printf("  %-21s %16.2f %16.2f %16.2f %16.2f\n", name, reporter.ratio("decode/" + n),
                    reporter.ratio("lzw/" + n), reporter.ratio("write8/" + n), reporter.ratio("write24/" + n));
    }
    std::printf("  (EGifSpew is given the same indices: the writer's colour lookup is ours alone)\n");
    if (peaks)
        reportPeaks();
    benchmark::Shutdown();
    return 0;
}
