// Record Area to GIF through the real screen: a 1920x1080 Xvfb whose root
// window changes as the recording goes (a terminal printing a line every
// 100 ms, a window dragged across a photo wallpaper, a progress bar), drawn
// by a thread of this program on a connection of its own; the whole screen
// recorded for 10 s at 10 and at 30 frames per second (and for 60 s at 10,
// for the memory a long recording takes) by the program's own
// recording (frames from the kept shared-memory segment on the capture
// thread, the GIF engine's worker). Reports per rate:
//   on_time_pct    frames handed in less than one period after they were due
//   cores          the recording's processor time over the wall time (the
//                  drawing thread's own left out; the X server's not counted)
//   peak_MB        peak resident memory during the recording above what was
//                  held before
//   file_KB, gifsicle_O3_KB, O3_saving_pct   the file beside gifsicle -O3 of
//                  it (how much smaller gifsicle makes it)
// Each screen size gets an Xvfb of its own; the benchmark runs in a child
// process on that display.

#include "RecordScene.h"
#include "XServer.h"

#include "capture/AreaRecording.h"
#include "platform/Desktop.h"
#include "platform/x11/X11Desktop.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
const char* const kScreens[] = {"1920x1080"};
constexpr double kSeconds = 10;

long statusKb(const char* field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Keeps the root window changing, 50 times a second, on a connection of
// its own; counts its own processor time.
class Animator {
public:
    Animator(int width, int height) : scene_(width, height, kSeconds), width_(width), height_(height)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Animator()
    {
        stop_ = true;
        thread_.join();
    }
    double cpuSeconds() const { return cpu_.load(); }

private:
    void run()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* s = bench::firstScreen(c);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, s->root, 0, nullptr);
        core::Bitmap frame(width_, height_, core::PixelFormat::Bpp32);
        const core::PixelRows32 rows(frame.data(), frame.stride(), width_, height_);
        const auto start = Clock::now();
        double last = 0;
        for (int k = 0; !stop_; ++k) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * k));
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            const double t0 = threadSeconds();
            scene_.draw(t, rows);
            for (const core::Rect& r : scene_.changes(last, t))
                for (int y = r.top; y < r.top + r.height; y += 16) {
                    const int n = std::min(16, r.top + r.height - y);
                    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, gc, std::uint16_t(r.width),
                                  std::uint16_t(n), std::int16_t(r.left), std::int16_t(y), 0, s->root_depth,
                                  std::uint32_t(std::size_t(r.width) * 4 * std::size_t(n)),
                                  frame.row(y) + 4 * std::size_t(r.left));
                }
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            last = t;
            cpu_ = cpu_.load() + threadSeconds() - t0;
        }
        xcb_disconnect(c);
    }

    bench::RecordScene scene_;
    int width_, height_;
    std::atomic<bool> stop_{false};
    std::atomic<double> cpu_{0};
    std::thread thread_;
};

Animator* animator = nullptr;
QRect screenArea;

void BM_RecordScreen(benchmark::State& state)
{
    const int fps = int(state.range(0));
    const double seconds = double(state.range(1));
    capture::RecordedGif gif;
    int taken = 0, late = 0, due = 0;
    double wall = 0, cores = 0;
    long peakKb = 0;
    for (auto _ : state) {
        malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5"; // the peak starts again from now
        }
        const long before = statusKb("VmRSS:");
        const std::int64_t cpu0 = bench::ownCpu();
        const double drawn0 = animator->cpuSeconds();
        capture::AreaRecording recording(screenArea, false);
        const auto start = Clock::now();
        recording.start(fps);
        std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds));
        gif = recording.stop();
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        taken = recording.framesTaken() - 1; // the stop's frame is no frame due
        late = recording.framesLate();
        due = int(seconds * fps);
        cores = (double(bench::ownCpu() - cpu0) * 1e-9 - (animator->cpuSeconds() - drawn0)) / wall;
        peakKb = statusKb("VmHWM:") - before;
    }
    const QString optimised = gif.path + QStringLiteral(".O3.gif");
    QProcess gifsicle;
    gifsicle.start(QStringLiteral("gifsicle"), {QStringLiteral("-O3"), gif.path, QStringLiteral("-o"), optimised});
    if (!gifsicle.waitForFinished(600000) || gifsicle.exitCode() != 0) {
        state.SkipWithError("gifsicle did not run (scripts/setup-deps installs it)");
        return;
    }
    const double ours = double(QFileInfo(gif.path).size()), theirs = double(QFileInfo(optimised).size());
    state.counters["frames_due"] = due;
    state.counters["frames_taken"] = taken;
    state.counters["on_time_pct"] = 100.0 * double(due - late) / double(due);
    state.counters["images"] = gif.summary.images;
    state.counters["cores"] = cores;
    state.counters["peak_MB"] = double(peakKb) / 1024;
    state.counters["duration_s"] = double(gif.summary.durationCs) / 100;
    state.counters["file_KB"] = ours / 1024;
    state.counters["gifsicle_O3_KB"] = theirs / 1024;
    state.counters["O3_saving_pct"] = 100.0 * (ours - theirs) / ours;
    QFile::remove(optimised);
}

int runOn(const std::string& size, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int width = std::stoi(size), height = std::stoi(size.substr(size.find('x') + 1));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bench::RecordScene still(width, height, kSeconds);
    bench::showPicture(c, still.wallpaper());
    platform::X11Desktop desktop;
    platform::setDesktop(&desktop);
    screenArea = desktop.screenRect();
    Animator moving(width, height);
    animator = &moving;

    for (auto [fps, seconds] : {std::pair{10, 10}, {30, 10}, {10, 60}})
        benchmark::RegisterBenchmark(("record_screen/" + size).c_str(), BM_RecordScreen)
            ->Args({fps, seconds})
            ->ArgNames({"fps", "seconds"})
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    animator = nullptr;
    platform::setDesktop(nullptr);
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return bench::mainOnEachScreen(kScreens, argc, argv, runOn); }
