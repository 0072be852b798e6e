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
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kScreens[] = {"1920x1080", "3840x2160"};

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

    // Both in turn, so that both see the same load.
    std::vector<double> move, full;
    for (int i = 0; i < 101; ++i) {
        const auto t0 = Clock::now();
        moveBand();
        const auto t1 = Clock::now();
        fullRepaint();
        const auto t2 = Clock::now();
        move.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        full.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double m = median(move), f = median(full);
    std::printf("\n%s, taken in turn 101 times (medians): band move %.1f us, full repaint %.1f us, move / full = "
                "1/%.0f\n",
                size.c_str(), m, f, f / m);
    std::fflush(stdout);
    benchmark::Shutdown();
    o.close();
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* size = std::getenv("GLINTOR_BENCH_SCREEN"))
        return runOn(size, argc, argv);
    return bench::runOnEachScreen(kScreens, argv);
}
