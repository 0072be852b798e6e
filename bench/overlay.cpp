// The selection overlay on a frozen screen of 1920x1080 and 3840x2160: the
// cost of one rubber-band move (the outline's old place erased, the new one
// drawn, and the repaint that causes, through to the X server) beside one
// full repaint of the frozen picture. Each size gets an Xvfb of its own,
// whose root shows a screenshot-like picture. Prints the two taken in turn
// and their ratio.

#include "Screenshot.h"
#include "XServer.h"

#include "capture/Capture.h"
#include "platform/Desktop.h"
#include "platform/x11/X11Desktop.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kScreens[] = {"1920x1080", "3840x2160"};

std::int64_t cpuNow() { return bench::serverCpu() + bench::ownCpu(); }

// Counts the overlay's paints, so that a step can wait for the one it caused.
class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

capture::TCapturefrm* overlay = nullptr;
Paints* paints = nullptr;
int width = 0, height = 0;

// Lets Qt paint what is pending, then waits until the X server has it.
void painted(int before)
{
    while (paints->count == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    platform::desktop().waitForDrawing();
}

void moveTo(QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    const int before = paints->count;
    QApplication::sendEvent(overlay, &e);
    painted(before);
}

void fullRepaint()
{
    const int before = paints->count;
    overlay->update();
    painted(before);
}

// The band's moving corner goes back and forth by a pixel, the band
// spanning most of the screen.
void moveBand()
{
    static int step = 0;
    ++step;
    moveTo(QPoint(width - 100 - (step & 1), height - 100 - (step & 1)));
}

void BM_BandMove(benchmark::State& state)
{
    for (auto _ : state)
        moveBand();
}

void BM_FullRepaint(benchmark::State& state)
{
    for (auto _ : state)
        fullRepaint();
}

int runOn(const std::string& size, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    width = std::stoi(size);
    height = std::stoi(size.substr(size.find('x') + 1));

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bench::showPicture(c, bench::screenshotLike(width, height));
    platform::X11Desktop desktop;
    platform::setDesktop(&desktop);
    if (desktop.screenRect().size() != QSize(width, height)) {
        std::fprintf(stderr, "the screen is not %s\n", size.c_str());
        return 1;
    }

    core::Bitmap frozen;
    capture::CaptureOptions options;
    options.depth = core::PixelFormat::Bpp32;
    capture::PointingMode mode;
    mode.kind = capture::PointingMode::Rectangle;
    mode.showCoordinates = true;
    capture::TCapturefrm o(frozen, options, mode);
    Paints counter;
    o.installEventFilter(&counter);
    overlay = &o;
    paints = &counter;
    o.show();
    painted(0);
    // A drag under way: pressed near the top-left corner.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&o, &press);
    moveBand();

    benchmark::RegisterBenchmark(("band_move/" + size).c_str(), BM_BandMove)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("full_repaint/" + size).c_str(), BM_FullRepaint)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Both in turn, so that both see the same load: wall clock, and the
    // CPU time of both sides (server and client), which the load on a
    // shared machine disturbs far less.
    std::vector<double> move, full;
    std::int64_t moveCpu = 0, fullCpu = 0;
    const int rounds = 101;
    for (int i = 0; i < rounds; ++i) {
        const std::int64_t c0 = cpuNow();
        const auto t0 = Clock::now();
        moveBand();
        const auto t1 = Clock::now();
        const std::int64_t c1 = cpuNow();
        fullRepaint();
        const auto t2 = Clock::now();
        const std::int64_t c2 = cpuNow();
        move.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        full.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        moveCpu += c1 - c0;
        fullCpu += c2 - c1;
    }
    const double m = bench::median(move), f = bench::median(full);
    const double mc = double(moveCpu) / 1e3 / rounds, fc = double(fullCpu) / 1e3 / rounds;
    std::printf("\n%s, taken in turn %d times: wall clock (medians) band move %.1f us, full repaint %.1f us, move / "
                "full = 1/%.1f | CPU, server and client (means) band move %.1f us, full repaint %.1f us, move / full "
                "= 1/%.1f\n",
                size.c_str(), rounds, m, f, f / m, mc, fc, fc / mc);
    std::fflush(stdout);
    benchmark::Shutdown();
    o.close();
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return bench::mainOnEachScreen(kScreens, argc, argv, runOn); }
