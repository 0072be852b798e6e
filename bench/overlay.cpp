// The selection overlay on a frozen screen of 1920x1080 and 3840x2160: the
// cost of one rubber-band move (the outline's old place given back, the new
// one drawn, the coordinate read-out changed, through to the X server)
// beside one full repaint of the frozen picture as Qt paints it (into its
// back buffer, then the whole screen to the server). The overlay keeps the
// frozen screen with the X server (a background pixmap) and draws the
// outline itself; the reference is the overlay painted by Qt, as it is on a
// desktop that cannot keep a picture. Each size gets an Xvfb of its own,
// whose root shows a screenshot-like picture. Prints the two taken in turn
// (blocks of each, one after the other) and their ratio, with the band move
// of the Qt-painted overlay beside them and the X requests each sends.

#include "Screenshot.h"
#include "XServer.h"

#include "capture/Capture.h"
#include "platform/Desktop.h"
#include "platform/x11/X11Desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kScreens[] = {"1920x1080", "3840x2160"};

std::int64_t cpuNow() { return bench::serverCpu() + bench::ownCpu(); }

// The X11 desktop, with the keeping of pictures switched off for the
// reference.
class BenchDesktop : public platform::X11Desktop {
public:
    bool backdrops = true;
    std::unique_ptr<Backdrop> showBackdrop(platform::WindowId window, const QImage& picture) override
    {
        return backdrops ? X11Desktop::showBackdrop(window, picture) : nullptr;
    }
};

BenchDesktop* desktop = nullptr;
int width = 0, height = 0;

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

// An overlay with a drag under way, pressed near the top-left corner.
class Session {
public:
    explicit Session(bool keptByServer)
    {
        desktop->backdrops = keptByServer;
        capture::CaptureOptions options;
        options.depth = core::PixelFormat::Bpp32;
        capture::PointingMode mode;
        mode.kind = capture::PointingMode::Rectangle;
        mode.showCoordinates = true;
        overlay = std::make_unique<capture::TCapturefrm>(frozen, options, mode);
        overlay->installEventFilter(&paints);
        qtPaints = !keptByServer;
        overlay->show();
        while (!overlay->windowHandle() || !overlay->windowHandle()->isExposed() || (qtPaints && paints.count == 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        platform::desktop().waitForDrawing();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(overlay.get(), &press);
        moveBand();
    }
    ~Session() { overlay->reject(); }

    // The band's moving corner goes back and forth by a pixel, the band
    // spanning most of the screen.
    void moveBand()
    {
        ++step_;
        const QPointF at(width - 100 - (step_ & 1), height - 100 - (step_ & 1));
        QMouseEvent e(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        const int before = paints.count;
        QApplication::sendEvent(overlay.get(), &e);
        settle(before);
    }

    void fullRepaint()
    {
        const int before = paints.count;
        overlay->update();
        settle(before);
    }

private:
    // Lets Qt paint what is pending (when Qt paints), then waits until the
    // X server has it.
    void settle(int before)
    {
        if (qtPaints)
            while (paints.count == before)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        platform::desktop().waitForDrawing();
    }

    core::Bitmap frozen;
    std::unique_ptr<capture::TCapturefrm> overlay;
    Paints paints;
    bool qtPaints = false;
    int step_ = 0;
};

void BM_BandMove(benchmark::State& state)
{
    Session s(true);
    for (auto _ : state)
        s.moveBand();
}

void BM_FullRepaintByQt(benchmark::State& state)
{
    Session s(false);
    for (auto _ : state)
        s.fullRepaint();
}

// Requests sent on Qt's connection by one step.
template <class Step>
unsigned requestsOf(Step step)
{
    xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    auto sequence = [c] {
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
        std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
        return cookie.sequence;
    };
    const unsigned before = sequence();
    step();
    return sequence() - before - 1;
}

struct Times {
    std::vector<double> wall;
    std::int64_t cpu = 0;
    int count = 0;
    template <class Step>
    void take(Step step)
    {
        const std::int64_t c0 = cpuNow();
        const auto t0 = Clock::now();
        step();
        const auto t1 = Clock::now();
        cpu += cpuNow() - c0;
        wall.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++count;
    }
    double median() const { return bench::median(wall); }
    double cpuMean() const { return double(cpu) / 1e3 / count; }
};

int runOn(const std::string& size, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    width = std::stoi(size);
    height = std::stoi(size.substr(size.find('x') + 1));

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bench::showPicture(c, bench::screenshotLike(width, height));
    BenchDesktop x11;
    desktop = &x11;
    platform::setDesktop(&x11);
    if (x11.screenRect().size() != QSize(width, height)) {
        std::fprintf(stderr, "the screen is not %s\n", size.c_str());
        return 1;
    }

    benchmark::RegisterBenchmark(("band_move/" + size).c_str(), BM_BandMove)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("full_repaint_by_qt/" + size).c_str(), BM_FullRepaintByQt)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // In turn, so that both see the same load: blocks of band moves on the
    // overlay as the program shows it, and of full repaints (and band
    // moves) of the Qt-painted one. Wall clock, and the CPU time of both
    // sides (server and client), which the load on a shared machine
    // disturbs far less.
    // The floor of any step that waits for the server: one round trip.
    Times move, full, qtMove, roundTrip;
    unsigned moveRequests = 0, fullRequests = 0, qtMoveRequests = 0;
    const int blocks = 10, steps = 11;
    for (int b = 0; b < blocks; ++b) {
        {
            Session s(true);
            moveRequests = requestsOf([&] { s.moveBand(); });
            for (int i = 0; i < steps; ++i) {
                move.take([&] { s.moveBand(); });
                roundTrip.take([] { platform::desktop().waitForDrawing(); });
            }
        }
        {
            Session s(false);
            fullRequests = requestsOf([&] { s.fullRepaint(); });
            qtMoveRequests = requestsOf([&] { s.moveBand(); });
            for (int i = 0; i < steps; ++i) {
                full.take([&] { s.fullRepaint(); });
                qtMove.take([&] { s.moveBand(); });
            }
        }
    }
    const double m = move.median(), f = full.median(), q = qtMove.median();
    const double mc = move.cpuMean(), fc = full.cpuMean(), qc = qtMove.cpuMean();
    std::printf("\n%s, %d blocks of %d in turn: wall clock (medians) band move %.1f us, full repaint by Qt %.1f us, "
                "move / full = 1/%.1f | CPU, server and client (means) band move %.1f us, full repaint %.1f us, "
                "move / full = 1/%.1f\n"
                "  band move on the Qt-painted overlay: %.1f us wall, %.1f us CPU (1/%.1f of the full repaint)\n"
                "  X requests on Qt's connection: band move %u, full repaint by Qt %u, band move painted by Qt %u\n"
                "  one round trip to the server alone: %.1f us wall, %.1f us CPU (1/%.1f of the full repaint)\n",
                size.c_str(), blocks, steps, m, f, f / m, mc, fc, fc / mc, q, qc, fc / qc, moveRequests, fullRequests,
                qtMoveRequests, roundTrip.median(), roundTrip.cpuMean(), f / roundTrip.median());
    std::fflush(stdout);
    benchmark::Shutdown();
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return bench::mainOnEachScreen(kScreens, argc, argv, runOn); }
