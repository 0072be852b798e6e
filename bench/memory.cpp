// Memory given back: 20 Grab Screens into image windows, then all 20
// closed, then 200 capture-and-close cycles, each run in a process of its
// own on the fake desktop (1600 x 900 and 3840 x 2160), three ways:
//   none  freed memory stays with the process as the C library decides;
//   trim  the program's own way: freed memory handed back when image
//         windows close or a capture ends (the default);
//   map   instead of that, every block of 128 KB or more in a mapping of its
//         own (mallopt M_MMAP_THRESHOLD), returned when freed.
// Counters: took_mb (resident growth over the 20 captures), held_pct (what
// of it is still resident once they are closed; target: at most 10),
// cycles_mb (resident growth over the cycles after the first; target:
// flat) and grab_ms (processor time of one capture into a window).
#include "ProgramRun.h"

#include "app/MemoryRelease.h"
#include "document/ChldSnap.h"
#include "platform/Sleep.h"
#include "shell/ConfigSnap.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace {

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void closeAll(TScreenfrm& main)
{
    for (TImagefrm* w : main.imageWindows())
        w->close();
    settle();
}

// The child: runs the captures and prints its figures.
int measure(const char* mode, int width, int height)
{
    if (!std::strcmp(mode, "map"))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    setFreedMemoryRelease(!std::strcmp(mode, "trim"));
    bench::ProgramWorld world;
    world.desktop.screen = core::Bitmap(width, height, core::PixelFormat::Bpp32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            world.desktop.screen.setPixel(x, y, core::rgb(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)));
    platform::setSleepFunction([](int) {});
    program().Configfrm->hideprog->setChecked(false);
    program().Configfrm->Delay->setText(QStringLiteral("0"));
    TScreenfrm& main = world.main();
    auto grab = [&main] {
        main.GrabScreenClick(main.GrabScreen);
        settle();
    };
    grab(); // caches, fonts and the first window's one-off costs
    closeAll(main);
    const long before = residentKb();
    const double t0 = bench::threadSeconds();
    for (int i = 0; i < 20; ++i)
        grab();
    const double perGrab = (bench::threadSeconds() - t0) / 20;
    const long full = residentKb();
    closeAll(main);
    const long after = residentKb();
    grab();
    closeAll(main);
    const long cycleStart = residentKb();
    const int cycles = width * height > 2'000'000 ? 20 : 200;
    for (int i = 0; i < cycles; ++i) {
        grab();
        closeAll(main);
    }
    const long cycleEnd = residentKb();
    std::printf("%ld %ld %ld %ld %ld %.6f\n", before, full, after, cycleStart, cycleEnd, perGrab);
    world.windows.reset();
    return 0;
}

void BM_MemoryBack(benchmark::State& state, const char* mode)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    long before = 0, full = 0, after = 0, cycleStart = 0, cycleEnd = 0;
    double perGrab = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--measure"), QString::fromLatin1(mode), QString::number(width),
                     QString::number(height)});
        child.waitForFinished(-1);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 6) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        before = f[0].toLong(), full = f[1].toLong(), after = f[2].toLong();
        cycleStart = f[3].toLong(), cycleEnd = f[4].toLong(), perGrab = f[5].toDouble();
    }
    state.counters["took_mb"] = double(full - before) / 1024;
    state.counters["held_pct"] = 100.0 * double(after - before) / double(full - before);
    state.counters["cycles_mb"] = double(cycleEnd - cycleStart) / 1024;
    state.counters["grab_ms"] = perGrab * 1000;
}

void screens(benchmark::internal::Benchmark* b)
{
    b->Args({1600, 900})->Args({3840, 2160})->Iterations(1)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(BM_MemoryBack, none, "none")->Apply(screens);
BENCHMARK_CAPTURE(BM_MemoryBack, trim, "trim")->Apply(screens);
BENCHMARK_CAPTURE(BM_MemoryBack, map, "map")->Apply(screens);

int main(int argc, char** argv)
{
    if (argc == 5 && !std::strcmp(argv[1], "--measure")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return measure(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    return bench::runProgramBenchmarks(argc, argv, [] {});
}
