// Grab Screen in a Wayland session, through the desktop portal, beside grim
// alone writing its PNG of the same screen (what the portal's wlr backend
// runs for each picture). Each screen size gets a headless sway session of
// its own (tests/wayland/sway-session.sh), showing a screenshot-like
// picture full-screen; the benchmarks run in a child process inside it.
// Prints the medians of the two taken in turn, and their ratio.

#include "Screenshot.h"

#include "capture/Capture.h"
#include "capture/Pipeline.h"
#include "platform/Desktop.h"
#include "platform/portal/PortalDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Declared so that both posix_spawn calls can hand this process's environment to their children;
// this is how the session script gets the size variables set in main, and how grim gets the
// session's display.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// main starts one headless sway session for each entry here, one after another; each entry is
// parsed as width, then height after the 'x'.
const char* const kScreens[] = {"1280x800", "1920x1080", "3840x2160"};

// ---- inside the session ----------------------------------------------------

std::string grimFile;

// grim alone: the screen into a PNG file, as the portal backend runs it.
void grim()
{
    // The "--" makes grim take the path as its output file even if the path begins with a dash.
    // grimFile is set in runInSession before any call reaches this function.
    const char* args[] = {"grim", "--", grimFile.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for grim. A failed start, a death by signal or a non-zero exit
    // aborts the whole run, so a failed shot is never timed as if it were a real one.
    if (posix_spawnp(&pid, "grim", nullptr, nullptr, const_cast<char**>(args), environ) != 0)
        std::abort();
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

// Kept across calls so that the readiness loop in runInSession can check what the last grab took.
core::Bitmap captureBmp;

// The capture pipeline of Grab Screen (delay 0, no hiding, Highest).
void grabScreen()
{
    capture::CaptureOptions options;
    options.depth = core::PixelFormat::Bpp32;
    // CopyScreen goes through whichever desktop setDesktop installed. In runInSession that is the
    // PortalDesktop, so every grab is a portal request.
    capture::CopyScreen(captureBmp, options);
    benchmark::DoNotOptimize(captureBmp.data());
}

void BM_Grim(benchmark::State& state)
{
    for (auto _ : state)
        grim();
}

void BM_PortalGrabScreen(benchmark::State& state)
{
    for (auto _ : state)
        grabScreen();
}

// A full-screen window showing the picture.
class Picture : public QWidget {
public:
    explicit Picture(QImage image) : image_(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

private:
    QImage image_;
};

// Takes its own copy because nth_element reorders the values. With an even count this returns the
// upper middle value: for {4, 1, 3, 2} it returns v[2], which is 3. An empty vector cannot be
// passed here, because the loop always runs at least 5 rounds.
double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

int runInSession(const std::string& size, int argc, char** argv)
{
    QApplication app(argc, argv);
    const int width = std::stoi(size), height = std::stoi(size.substr(size.find('x') + 1));
    const core::Bitmap picture = bench::screenshotLike(width, height);
    // This only wraps picture's buffer as RGB32 without copying it; the copy on the next line
    // gives the window pixels of its own.
    const QImage view(picture.data(), width, height, int(picture.stride()), QImage::Format_RGB32);
    Picture window(view.copy());
    window.showFullScreen();
    platform::PortalDesktop desktop;
    platform::setDesktop(&desktop);
    QTemporaryDir dir;
    grimFile = dir.filePath(QStringLiteral("grim.png")).toStdString();

    // Ready once the portal's picture is ours.
    QElapsedTimer clock;
    clock.start();
    // Events are processed between grabs so the window can be mapped and painted. The loop stops
    // when the grab has the screen's size and matches the picture at the centre and at the
    // bottom-right pixel; it gives up after 20 s.
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        grabScreen();
        if (captureBmp.width() == width && captureBmp.height() == height &&
            captureBmp.pixel(width / 2, height / 2) == picture.pixel(width / 2, height / 2) &&
            captureBmp.pixel(width - 1, height - 1) == picture.pixel(width - 1, height - 1))
            break;
        if (clock.elapsed() > 20000) {
            std::fprintf(stderr, "the picture did not show full-screen at %s\n", size.c_str());
            return 1;
        }
    }

    // Only the 3840-wide screen is at least 3000 wide, so it gets 3 iterations and the smaller
    // screens get 8.
    const int iterations = width >= 3000 ? 3 : 8;
    benchmark::RegisterBenchmark(("grim/" + size).c_str(), BM_Grim)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
    benchmark::RegisterBenchmark(("portal_grab_screen/" + size).c_str(), BM_PortalGrabScreen)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::ClearRegisteredBenchmarks();

    std::vector<double> a, b;
    // Each round runs grim and then the grab back to back, so both see the same machine load. a
    // holds grim's times and b the grab's.
    const int rounds = width >= 3000 ? 5 : 11;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        grim();
        const auto t1 = Clock::now();
        grabScreen();
        const auto t2 = Clock::now();
        a.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        b.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double grimMs = median(a), oursMs = median(b);
    std::printf("\n%s, the two taken in turn %d times (wall-clock medians): grim %.1f ms, Grab Screen through the "
                "portal %.1f ms, ratio %.2f\n\n",
                size.c_str(), rounds, grimMs, oursMs, oursMs / grimMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Initialize strips the benchmark flags from argv before argv is passed on to the session. The
    // size variable and a Wayland display together mean this process is the child running inside a
    // session.
    benchmark::Initialize(&argc, argv);
    if (const char* size = std::getenv("GLINTOR_BENCH_SIZE"); size && std::getenv("WAYLAND_DISPLAY"))
        return runInSession(size, argc, argv);

    int failures = 0;
    for (const std::string size : kScreens) {
        const std::string w = size.substr(0, size.find('x')), h = size.substr(size.find('x') + 1);
        setenv("GLINTOR_BENCH_SIZE", size.c_str(), 1);
        setenv("SWAY_WIDTH", w.c_str(), 1);
        setenv("SWAY_HEIGHT", h.c_str(), 1);
        // The session script is asked to run this same program with the remaining arguments. It
        // reads SWAY_WIDTH and SWAY_HEIGHT from the environment inherited above.
        std::vector<const char*> args = {GLINTOR_SWAY_SESSION, argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, GLINTOR_SWAY_SESSION, nullptr, nullptr, const_cast<char**>(args.data()), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", GLINTOR_SWAY_SESSION);
            return 1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A session that fails at one size is counted and the loop goes on to the next size.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the session at %s failed (or sway is missing: status 77)\n", size.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
