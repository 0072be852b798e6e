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

#include "RecordScene.h"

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

void BM_Record(benchmark::State& state)
{
    const int fps = int(state.range(0));
    static const bench::RecordScene scene(kWidth, kHeight, kSeconds);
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
