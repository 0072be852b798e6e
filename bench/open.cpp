// Opening files into image windows beside the bare core decode of the same
// files, in the same run: a 3840 x 2160 bitmap, a 1920 x 1080 JPEG and a
// 20-frame 640 x 480 GIF. Each Open row carries window_share_pct, the
// processor time the windows add as a share of the decode (target: under
// 30), and with_paint_pct the same with the first paint that follows; the
// memory row the peak heap growth of one GIF open against the bytes of its
// frames; and the floor of 20 bare MDI children beside the same decode.
#include "ProgramRun.h"
#include "Screenshot.h"

#include "app/Program.h"
#include "core/formats/Bmp.h"
#include "core/formats/FileIO.h"
#include "core/formats/Jpeg.h"
#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"
#include "core/image/ColorReduction.h"
#include "document/ChldSnap.h"
#include "files/OpenImage.h"


#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>

// Every heap allocation of the process is counted, so the peak of one open
// can be read: glibc's own allocator underneath.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace heap {
std::atomic<long long> live{0};
std::atomic<long long> peak{0};

void add(void* p)
{
    if (!p)
        return;
    const long long now = live += static_cast<long long>(malloc_usable_size(p));
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}
void remove(void* p)
{
    if (p)
        live -= static_cast<long long>(malloc_usable_size(p));
}
void resetPeak() { peak = live.load(); }
} // namespace heap

extern "C" {
void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    heap::add(p);
    return p;
}
void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    heap::add(p);
    return p;
}
void* realloc(void* old, size_t n)
{
    heap::remove(old);
    void* p = __libc_realloc(old, n);
    heap::add(p ? p : (n ? old : nullptr));
    return p;
}
void free(void* p)
{
    heap::remove(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n)
{
    void* p = __libc_memalign(alignment, n);
    heap::add(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n)
{
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) { return memalign(4096, n); }
void* pvalloc(size_t n) { return memalign(4096, (n + 4095) & ~size_t(4095)); }
}

namespace {

// The running program and the files, made once.
struct World : bench::ProgramWorld {
    QString bmp, jpeg, gif;
    std::size_t gifFrameBytes = 0;

    World()
    {
        bmp = dir.filePath("screen.bmp");
        core::writeFileAtomically(bmp.toStdString(),
                                  core::encodeBmp(core::convertFormat(bench::screen(3840, 2160), core::PixelFormat::Bpp24)));
        jpeg = dir.filePath("photo.jpg");
        core::writeFileAtomically(jpeg.toStdString(), core::encodeJpeg(bench::screenshotLike(1920, 1080)));
        gif = dir.filePath("walk.gif");
        core::gif::TAnimationInfo info;
        const core::Bitmap background =
            core::ReduceColorDepth(core::ReduceTarget::Colors256, bench::screenshotLike(640, 480));
        for (int i = 0; i < 20; ++i) {
            auto f = std::make_shared<core::Bitmap>(background.copy());
            for (int y = 100 + i * 8; y < 180 + i * 8; ++y)
                for (int x = 50 + i * 25; x < 150 + i * 25; ++x)
                    f->setIndex(x, y, unsigned(40 + (x + y + i) % 30));
            core::gif::TFrameInfo frame;
            frame.Width = f->width();
            frame.Height = f->height();
            frame.Bitmap = f;
            frame.Delay = 100;
            // Every other frame lets the one before show through its black.
            frame.Transparent = i % 2 == 1;
            frame.TransparentColor = core::kBlack;
            gifFrameBytes += f->byteCount();
            info.add(std::move(frame));
        }
        core::gif::SaveGIFToFile(gif.toStdString(), info);
    }

    static World& get()
    {
        static World w;
        return w;
    }
};

void closeAll(std::vector<TImagefrm*>& opened)
{
    for (TImagefrm* w : opened)
        delete w;
    opened.clear();
    QCoreApplication::processEvents();
}

// The core decode alone, the way each Open row's decode runs.
void decodeOnce(const QString& path)
{
    const std::string file = path.toStdString();
    if (path.endsWith(".bmp")) {
        benchmark::DoNotOptimize(core::loadBmp(file).data());
    } else if (path.endsWith(".jpg")) {
        benchmark::DoNotOptimize(core::loadJpeg(file).data());
    } else {
        core::gif::GifImage image;
        benchmark::DoNotOptimize(image.loadFromFile(file));
    }
}

QString pathOf(int which)
{
    World& w = World::get();
    return which == 0 ? w.bmp : which == 1 ? w.jpeg : w.gif;
}

void BM_CoreDecode(benchmark::State& state)
{
    const QString path = pathOf(int(state.range(0)));
    for (auto _ : state)
        decodeOnce(path);
}

void BM_OpenIntoWindows(benchmark::State& state)
{
    World& world = World::get();
    const QString path = pathOf(int(state.range(0)));
    std::vector<TImagefrm*> opened;
    double decoding = 0, opening = 0, painting = 0;
    for (auto _ : state) {
        // The bare decode runs beside each open, so both see the same machine,
        // and after a decode of its own, so both find the heap as the open's
        // decode does: closing the windows handed their memory back to the
        // system, and taking it again (a page fault a page) would be counted
        // to the bare decode alone.
        state.PauseTiming();
        decodeOnce(path);
        const double bare = bench::threadSeconds();
        decodeOnce(path);
        decoding += bench::threadSeconds() - bare;
        state.ResumeTiming();
        const double start = bench::threadSeconds();
        opened = openImageFile(path, *world.main().iGif);
        const double made = bench::threadSeconds();
        QCoreApplication::processEvents(); // the first paint of the main window and the new ones
        painting += bench::threadSeconds() - made;
        opening += made - start;
        state.PauseTiming();
        closeAll(opened);
        state.ResumeTiming();
    }
    const double decode = decoding / double(state.iterations());
    const double perOpen = opening / double(state.iterations());
    const double perPaint = painting / double(state.iterations());
    state.counters["decode_cpu_ms"] = decode * 1e3;
    state.counters["open_cpu_ms"] = perOpen * 1e3;
    state.counters["paint_cpu_ms"] = perPaint * 1e3;
    state.counters["window_share_pct"] = 100.0 * (perOpen - decode) / decode;
    state.counters["with_paint_pct"] = 100.0 * (perOpen + perPaint - decode) / decode;
    state.counters["windows"] = double(path == world.gif ? 20 : 1);
}

// The floor under the windows of a GIF open: 20 bare MDI children (a
// scroll area in each, as an image window has), added to the main window's
// area and shown, beside the bare decode of the GIF. floor_share_pct is
// their time as a share of the decode: what window_share_pct cannot go
// below while every frame gets a window of its own.
void BM_BareMdiWindowsFloor(benchmark::State& state)
{
    World& world = World::get();
    QMdiArea* area = world.main().mdi;
    double decoding = 0, making = 0;
    for (auto _ : state) {
        state.PauseTiming();
        decodeOnce(world.gif);
        const double bare = bench::threadSeconds();
        decodeOnce(world.gif);
        decoding += bench::threadSeconds() - bare;
        state.ResumeTiming();
        const double start = bench::threadSeconds();
        std::vector<QMdiSubWindow*> made;
        for (int i = 0; i < 20; ++i) {
            auto* w = new QMdiSubWindow;
            w->setWidget(new QScrollArea);
            area->addSubWindow(w);
            w->show();
            made.push_back(w);
        }
        making += bench::threadSeconds() - start;
        state.PauseTiming();
        for (QMdiSubWindow* w : made)
            delete w;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double decode = decoding / double(state.iterations()), windows = making / double(state.iterations());
    state.counters["decode_cpu_ms"] = decode * 1e3;
    state.counters["windows_cpu_ms"] = windows * 1e3;
    state.counters["per_window_ms"] = windows * 1e3 / 20;
    state.counters["floor_share_pct"] = 100.0 * windows / decode;
}

// One GIF open: the heap's peak growth against the frames' own bytes.
void BM_GifOpenPeakMemory(benchmark::State& state)
{
    World& world = World::get();
    std::vector<TImagefrm*> opened = openImageFile(world.gif, *world.main().iGif); // caches warm
    closeAll(opened);
    long long growth = 0, kept = 0;
    for (auto _ : state) {
        const long long before = heap::live.load();
        heap::resetPeak();
        opened = openImageFile(world.gif, *world.main().iGif);
        QCoreApplication::processEvents();
        growth = heap::peak.load() - before;
        kept = heap::live.load() - before;
        state.PauseTiming();
        closeAll(opened);
        state.ResumeTiming();
    }
    const double frames = double(world.gifFrameBytes);
    state.counters["frames_MB"] = frames / 1e6;
    state.counters["peak_growth_MB"] = double(growth) / 1e6;
    state.counters["kept_MB"] = double(kept) / 1e6;
    state.counters["peak_per_frame_bytes"] = double(growth) / frames;
}

void files(benchmark::internal::Benchmark* b)
{
    b->ArgName("bmp4k_jpeg1080_gif20");
    for (int i = 0; i < 3; ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_CoreDecode)->Apply(files);
BENCHMARK(BM_OpenIntoWindows)->Apply(files);
BENCHMARK(BM_BareMdiWindowsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpenPeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::runProgramBenchmarks(argc, argv, [] { World::get().windows.reset(); });
}
