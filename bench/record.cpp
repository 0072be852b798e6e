// The screen recorder's encoder in real time: 10 s of a 1920x1080 screen at
// 10 and at 30 frames per second while it changes (a terminal printing a
// line every 100 ms, a window being dragged across a photo wallpaper, a
// progress bar). Frames are drawn and handed in on a steady clock, as the
// program's capture does. Reports:
//   on_time_pct  frames handed in less than one period after they were due
//   worker_cores the recorder's processor time over the wall time (the
//                drawing of the scene left out)
//   peak_MB      the process's peak resident memory during the recording
//                above what it held before
//   file_KB, gifsicle_O3_KB, O3_saving_pct  the file beside gifsicle -O3 of
//                it (how much smaller gifsicle makes it)
// The X11 benchmark (record_x11) does the same through the real screen.

#include "Screenshot.h"

#include "core/gif/GifRecorder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kSeconds = 10;

double processSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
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

// The screen at time t (seconds) drawn into rows.
class Scene {
public:
    Scene() : wallpaper_(bench::screenshotLike(kWidth, kHeight)) {}

    void draw(double t, const core::PixelRows32& out) const
    {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(out.row(y), wallpaper_.row(y), std::size_t(kWidth) * 4);
        terminal(t, out);
        window(t, out);
        // A progress bar along the bottom.
        const int filled = int(double(kWidth) * t / kSeconds);
        rect(out, 0, kHeight - 12, filled, 12, 0x3080F0);
    }

private:
    static void rect(const core::PixelRows32& out, int x0, int y0, int w, int h, std::uint32_t c)
    {
        for (int y = std::max(0, y0); y < std::min(kHeight, y0 + h); ++y) {
            std::uint32_t* row = reinterpret_cast<std::uint32_t*>(out.row(y));
            for (int x = std::max(0, x0); x < std::min(kWidth, x0 + w); ++x)
                row[x] = c;
        }
    }

    // 100 columns by 40 lines of 8x16 cells; a line printed every 100 ms,
    // scrolling once the screen is full.
    static void terminal(double t, const core::PixelRows32& out)
    {
        const int x0 = 80, y0 = 60, cols = 100, rows = 40;
        rect(out, x0 - 4, y0 - 4, cols * 8 + 8, rows * 16 + 8, 0x101010);
        const int printed = int(t * 10) + 1;
        const int first = std::max(0, printed - rows);
        for (int line = first; line < printed; ++line) {
            const int length = 20 + int((line * 2654435761u) >> 27) * 2;
            for (int col = 0; col < std::min(length, cols); ++col) {
                const unsigned glyph = (unsigned(line) * 131u + unsigned(col) * 17u) * 2654435761u;
                if ((glyph >> 8) % 6 == 0)
                    continue; // a space
                for (int gy = 3; gy < 13; ++gy)
                    for (int gx = 1; gx < 7; ++gx)
                        if ((glyph >> ((gy * 7 + gx) % 29)) & 1) {
                            std::uint32_t* row =
                                reinterpret_cast<std::uint32_t*>(out.row(y0 + (line - first) * 16 + gy));
                            row[x0 + col * 8 + gx] = line % 7 == 0 ? 0x60E060 : 0xD0D0D0;
                        }
            }
        }
    }

    // A window dragged at 120 pixels a second along a diagonal.
    static void window(double t, const core::PixelRows32& out)
    {
        const int x = 980 + int(t * 60), y = 200 + int(t * 40);
        rect(out, x, y, 420, 24, 0x2B5797);
        rect(out, x, y + 24, 420, 276, 0xF0F0F0);
        for (int k = 0; k < 8; ++k)
            rect(out, x + 20 + k * 48, y + 60 + (k % 3) * 60, 32, 32, 0x203040u * unsigned(k + 1));
    }

    core::Bitmap wallpaper_;
};

void BM_Record(benchmark::State& state)
{
    const int fps = int(state.range(0));
    static const Scene scene;
    char dir[] = "/tmp/glintor_bench_recordXXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/rec.gif", optimised = std::string(dir) + "/rec-O3.gif";
    core::gif::RecordingSummary summary;
    int onTime = 0, frames = 0;
    double wall = 0, drawing = 0, cpu = 0;
    long peakKb = 0;
    for (auto _ : state) {
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5"; // the peak starts again from now
        }
        const long before = statusKb("VmRSS:");
        core::gif::RecorderOptions o;
        o.width = kWidth;
        o.height = kHeight;
        const double cpu0 = processSeconds();
        core::gif::GifRecorder recorder(path, o);
        const auto period = std::chrono::nanoseconds(1'000'000'000 / fps);
        const auto start = Clock::now();
        const int count = int(kSeconds * fps);
        for (int k = 0; k < count; ++k) {
            const auto due = start + k * period;
            std::this_thread::sleep_until(due);
            const auto taken = Clock::now();
            const double d0 = threadSeconds();
            recorder.addFrame(taken, [&](const core::PixelRows32& rows) {
                scene.draw(std::chrono::duration<double>(taken - start).count(), rows);
            });
            drawing += threadSeconds() - d0;
            ++frames;
            if (Clock::now() - due < period)
                ++onTime;
        }
        std::this_thread::sleep_until(start + count * period);
        const auto stopped = Clock::now();
        summary = recorder.finish(stopped, [&](const core::PixelRows32& rows) {
            scene.draw(std::chrono::duration<double>(stopped - start).count(), rows);
        });
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        cpu = processSeconds() - cpu0;
        peakKb = statusKb("VmHWM:") - before;
    }
    const std::string command = "gifsicle -O3 " + path + " -o " + optimised + " 2>/dev/null";
    struct stat ours {}, theirs {};
    if (std::system(command.c_str()) != 0 || stat(path.c_str(), &ours) != 0 || stat(optimised.c_str(), &theirs) != 0) {
        state.SkipWithError("gifsicle did not run (scripts/setup-deps installs it)");
    } else {
        state.counters["file_KB"] = double(ours.st_size) / 1024;
        state.counters["gifsicle_O3_KB"] = double(theirs.st_size) / 1024;
        state.counters["O3_saving_pct"] = 100.0 * double(ours.st_size - theirs.st_size) / double(ours.st_size);
    }
    state.counters["frames"] = frames;
    state.counters["images"] = summary.images;
    state.counters["on_time_pct"] = 100.0 * onTime / std::max(frames, 1);
    state.counters["worker_cores"] = (cpu - drawing) / wall;
    state.counters["peak_MB"] = double(peakKb) / 1024;
    state.counters["duration_s"] = double(summary.durationCs) / 100;
    std::remove(path.c_str());
    std::remove(optimised.c_str());
    rmdir(dir);
}

} // namespace

BENCHMARK(BM_Record)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
