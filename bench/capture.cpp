// Grab Screen from the command to the finished bitmap (delay 0, the program
// not hidden), beside a bare MIT-SHM grab of the same screen that made its
// segment once before timing. Each screen size gets an Xvfb of its own,
// started here, whose root shows a screenshot-like picture; the benchmarks
// run in a child process on that display. Prints the ratios, measured by
// alternating the two grabs, and the peak memory above what was resident
// before a grab (the shared segment included there).

#include "Screenshot.h"
#include "XServer.h"

#include "capture/Capture.h"
#include "capture/Pipeline.h"
#include "platform/Desktop.h"
#include "platform/x11/X11Desktop.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <malloc.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kScreens[] = {"1920x1080", "3840x2160"};

// ---- the child: benchmarks on one display ----------------------------------

using bench::firstScreen;
using bench::showPicture;

// The reference: one segment, made and attached before timing, and a
// ShmGetImage of the whole screen into it.
class BareGrab {
public:
    BareGrab(int width, int height) : width_(width), height_(height)
    {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = firstScreen(c_)->root;
        id_ = shmget(IPC_PRIVATE, std::size_t(width) * std::size_t(height) * 4, IPC_CREAT | 0600);
        addr_ = shmat(id_, nullptr, 0);
        seg_ = xcb_generate_id(c_);
        xcb_shm_attach(c_, seg_, std::uint32_t(id_), 0);
        shmctl(id_, IPC_RMID, nullptr);
        grab(); // the segment's pages are in place before timing
    }
    ~BareGrab()
    {
        xcb_shm_detach(c_, seg_);
        shmdt(addr_);
        xcb_disconnect(c_);
    }
    // The floor for a call that hands back a bitmap of its own: the grab,
    // then one copy of the segment into a buffer allocated for it.
    std::unique_ptr<std::uint8_t[]> grabAndCopy()
    {
        grab();
        const std::size_t bytes = std::size_t(width_) * std::size_t(height_) * 4;
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bytes]);
        std::memcpy(out.get(), addr_, bytes);
        benchmark::DoNotOptimize(out.get());
        return out;
    }
    void grab()
    {
        auto* r = xcb_shm_get_image_reply(c_,
                                          xcb_shm_get_image(c_, root_, 0, 0, std::uint16_t(width_),
                                                            std::uint16_t(height_), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                            seg_, 0),
                                          nullptr);
        if (!r)
            std::abort();
        std::free(r);
        benchmark::DoNotOptimize(addr_);
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    int width_, height_;
    int id_ = -1;
    void* addr_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
};

struct Depth {
    const char* name;
    core::PixelFormat format;
};
const Depth kDepths[] = {{"Highest", core::PixelFormat::Bpp32},
                         {"256", core::PixelFormat::Bpp8},
                         {"16", core::PixelFormat::Bpp4},
                         {"Monochrome", core::PixelFormat::Bpp1}};

QWidget* mainWindow = nullptr;
BareGrab* bare = nullptr;

// Grab Screen up to its finished bitmap, which is handed back (a capture
// hands it on to its image window; freeing it is no part of the grab).
core::Bitmap grabScreen(core::PixelFormat depth)
{
    core::Bitmap captureBmp, finished;
    capture::CaptureOptions options;
    options.hideProgram = false;
    options.delayMs = capture::delayFromText(QStringLiteral("0"));
    options.depth = depth;
    {
        capture::CaptureSession session(*mainWindow, captureBmp, options);
        capture::CopyScreen(captureBmp, options);
        finished = std::move(captureBmp);
    }
    return finished;
}

void BM_BareGrab(benchmark::State& state)
{
    for (auto _ : state)
        bare->grab();
}

void BM_BareGrabAndCopy(benchmark::State& state)
{
    for (auto _ : state) {
        auto copy = bare->grabAndCopy();
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}

void BM_DesktopGrabScreen(benchmark::State& state)
{
    platform::Desktop& d = platform::desktop();
    const QRect screen = d.screenRect();
    for (auto _ : state) {
        core::Bitmap b = d.grabScreen(screen);
        benchmark::DoNotOptimize(b.data());
        state.PauseTiming();
        b = core::Bitmap();
        state.ResumeTiming();
    }
}

// The desktop's read of the whole screen alone, the rows left unused.
void BM_DesktopRead(benchmark::State& state)
{
    platform::Desktop& d = platform::desktop();
    for (auto _ : state)
        d.readScreen(d.screenRect(), [](const core::PixelRows32& rows, int) { benchmark::DoNotOptimize(rows.row(0)); });
}

void BM_GrabScreen(benchmark::State& state, core::PixelFormat depth)
{
    for (auto _ : state) {
        core::Bitmap b = grabScreen(depth);
        benchmark::DoNotOptimize(b.data());
        state.PauseTiming();
        b = core::Bitmap();
        state.ResumeTiming();
    }
}

using bench::ownCpu;
using bench::serverCpu;

// The two grabs taken in turn, so that both see the same load: the medians
// of their wall-clock times, and the CPU time both sides (server and
// client) spent on each in all, which the load on a shared machine
// disturbs far less.
struct Paired {
    double bareMs, oursMs, bareCpuMs, oursCpuMs;
};
Paired paired(core::PixelFormat depth, int rounds)
{
    std::vector<double> a, b;
    std::int64_t bareCpu = 0, oursCpu = 0;
    for (int i = 0; i < rounds; ++i) {
        const std::int64_t s0 = serverCpu(), c0 = ownCpu();
        const auto t0 = Clock::now();
        bare->grab();
        const auto t1 = Clock::now();
        const std::int64_t s1 = serverCpu(), c1 = ownCpu();
        const auto t2 = Clock::now();
        core::Bitmap bmp = grabScreen(depth);
        const auto t3 = Clock::now();
        const std::int64_t s2 = serverCpu(), c2 = ownCpu();
        benchmark::DoNotOptimize(bmp.data());
        a.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        b.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        bareCpu += (s1 - s0) + (c1 - c0);
        oursCpu += (s2 - s1) + (c2 - c1);
    }
    return {bench::median(a), bench::median(b), double(bareCpu) / 1e6 / rounds, double(oursCpu) / 1e6 / rounds};
}

// X11Desktop::grabScreen against the floor above, in turn: wall-clock
// medians and the CPU time of both sides. Each result is freed outside the
// timing, as a caller keeps it.
Paired pairedDesktopGrab(int rounds)
{
    platform::Desktop& d = platform::desktop();
    const QRect screen = d.screenRect();
    std::vector<double> a, b;
    std::int64_t floorCpu = 0, oursCpu = 0;
    for (int i = 0; i < rounds; ++i) {
        const std::int64_t s0 = serverCpu(), c0 = ownCpu();
        const auto t0 = Clock::now();
        auto copy = bare->grabAndCopy();
        const auto t1 = Clock::now();
        const std::int64_t s1 = serverCpu(), c1 = ownCpu();
        copy.reset();
        const std::int64_t s2 = serverCpu(), c2 = ownCpu();
        const auto t2 = Clock::now();
        core::Bitmap bmp = d.grabScreen(screen);
        const auto t3 = Clock::now();
        const std::int64_t s3 = serverCpu(), c3 = ownCpu();
        benchmark::DoNotOptimize(bmp.data());
        a.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        b.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        floorCpu += (s1 - s0) + (c1 - c0);
        oursCpu += (s3 - s2) + (c3 - c2);
    }
    return {bench::median(a), bench::median(b), double(floorCpu) / 1e6 / rounds, double(oursCpu) / 1e6 / rounds};
}

long statusKb(const char* field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Peak resident memory during one grab above what was resident before it
// (the shared segment is resident by then), in bytes.
long peakAbove(core::PixelFormat depth)
{
    grabScreen(depth); // everything made once
    malloc_trim(0);    // memory freed since is not counted as resident
    const long before = statusKb("VmRSS:");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5"; // the peak starts again from now
    }
    grabScreen(depth);
    return (statusKb("VmHWM:") - before) * 1024;
}

int runOn(const std::string& size, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int width = std::stoi(size), height = std::stoi(size.substr(size.find('x') + 1));

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    showPicture(c, bench::screenshotLike(width, height));
    platform::X11Desktop desktop;
    platform::setDesktop(&desktop);
    QWidget main;
    mainWindow = &main;
    BareGrab reference(width, height);
    bare = &reference;
    if (desktop.screenRect().size() != QSize(width, height)) {
        std::fprintf(stderr, "the screen is not %s\n", size.c_str());
        return 1;
    }

    benchmark::RegisterBenchmark(("bare_shm_grab/" + size).c_str(), BM_BareGrab)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("bare_shm_grab_and_copy/" + size).c_str(), BM_BareGrabAndCopy)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("desktop_grab_screen/" + size).c_str(), BM_DesktopGrabScreen)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("desktop_read/" + size).c_str(), BM_DesktopRead)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const Depth& d : kDepths)
        benchmark::RegisterBenchmark(("grab_screen/" + std::string(d.name) + "/" + size).c_str(), BM_GrabScreen,
                                     d.format)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const std::size_t segment = std::size_t(width) * std::size_t(height) * 4;
    {
        const Paired p = pairedDesktopGrab(41);
        std::printf("\n%s, X11Desktop::grabScreen against a kept-segment grab and one copy into a new buffer, in "
                    "turn 41 times: wall clock (medians) floor %6.2f ms, grabScreen %6.2f ms, ratio %.3f | CPU, "
                    "server and client (means) floor %6.2f ms, grabScreen %6.2f ms, ratio %.3f\n",
                    size.c_str(), p.bareMs, p.oursMs, p.oursMs / p.bareMs, p.bareCpuMs, p.oursCpuMs,
                    p.oursCpuMs / p.bareCpuMs);
    }
    std::printf("\n%s, the two grabs taken in turn 41 times (wall clock: medians; CPU: means):\n", size.c_str());
    for (const Depth& d : kDepths) {
        const Paired p = paired(d.format, 41);
        const long peak = peakAbove(d.format);
        const std::size_t bitmap = core::Bitmap::strideFor(width, d.format) * std::size_t(height);
        std::printf("  %-10s wall clock: bare %6.2f ms, Grab Screen %6.2f ms, ratio %.2f | CPU, server and "
                    "client: bare %6.2f ms, Grab Screen %6.2f ms, ratio %.2f\n"
                    "             peak memory above the segment %.1f MB (the bitmap %.1f MB; the segment %.1f MB)\n",
                    d.name, p.bareMs, p.oursMs, p.oursMs / p.bareMs, p.bareCpuMs, p.oursCpuMs,
                    p.oursCpuMs / p.bareCpuMs, double(peak) / 1048576.0, double(bitmap) / 1048576.0,
                    double(segment) / 1048576.0);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return bench::mainOnEachScreen(kScreens, argc, argv, runOn); }
