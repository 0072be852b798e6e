// Saving a 20-frame 640 x 480 animation from image windows through the
// builder dialog, beside the core writer alone on the same frames, in the
// same run. The Builder row carries dialog_share_pct, the processor time
// the dialog adds as a share of the bare write (target: under 20), and
// with_paint_pct the same with the paint that follows the dialog's opening
// (the dialog and the main window behind it, whose image windows turn
// inactive). The size row compares the file with what gifsicle -O3 makes
// of it, and the file saved with "Optimize frames" with that (target: no
// larger, every composed frame the same).
#include "ProgramRun.h"
#include "Screenshot.h"

#include "animation/GIFSnap.h"
#include "app/Program.h"
#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"
#include "core/image/ColorReduction.h"
#include "document/ChldSnap.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QCheckBox>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cstring>


namespace {

constexpr int kFrames = 20;

// The running program with 20 image windows: a 256-colour screenshot with
// a box moving across it.
struct World : bench::ProgramWorld {
    std::vector<core::Bitmap> pictures;

    World()
    {
        const core::Bitmap background =
            core::ReduceColorDepth(core::ReduceTarget::Colors256, bench::screenshotLike(640, 480));
        for (int i = 0; i < kFrames; ++i) {
            core::Bitmap f = background.copy();
            for (int y = 100 + i * 8; y < 180 + i * 8; ++y)
                for (int x = 50 + i * 25; x < 150 + i * 25; ++x)
                    f.setIndex(x, y, unsigned(40 + (x + y + i) % 30));
            pictures.push_back(f.copy());
            NewImageWindow(std::move(f));
        }
    }

    // The frames as the builder would hand them to the writer, in its list
    // order (the newest window first).
    core::gif::TAnimationInfo animation() const
    {
        core::gif::TAnimationInfo info;
        for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
            core::gif::TFrameInfo f;
            f.Bitmap = std::make_shared<core::Bitmap>(it->copy());
            f.Width = f.Bitmap->width();
            f.Height = f.Bitmap->height();
            f.Delay = 100;
            info.add(std::move(f));
        }
        return info;
    }

    static World& get()
    {
        static World w;
        return w;
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening the builder, "Save...", closing it; the processor time of the
// first paint after the opening goes to *painting.
void saveThroughBuilder(const QString& path, double* painting = nullptr, bool optimize = false)
{
    World::get().prompts.saveAs = path;
    TAnimationfrm& builder = *program().Animationfrm;
    builder.Optimizecb->setChecked(optimize);
    builder.show();
    const double start = bench::threadSeconds();
    QCoreApplication::processEvents();
    if (painting)
        *painting += bench::threadSeconds() - start;
    builder.SaveAnimb->click();
    builder.close();
}

void BM_CoreWriter(benchmark::State& state)
{
    World& world = World::get();
    const std::string path = world.dir.filePath("core.gif").toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        core::gif::TAnimationInfo info = world.animation();
        state.ResumeTiming();
        benchmark::DoNotOptimize(core::gif::SaveGIFToFile(path, info));
    }
    state.counters["file_KB"] = double(QFileInfo(QString::fromStdString(path)).size()) / 1024.0;
}

void BM_Builder(benchmark::State& state)
{
    World& world = World::get();
    const QString path = world.dir.filePath("builder.gif");
    double writing = 0, saving = 0, painting = 0;
    bool bareFirst = true;
    const auto bareWrite = [&] {
        state.PauseTiming();
        core::gif::TAnimationInfo info = world.animation();
        const double bare = bench::threadSeconds();
        core::gif::SaveGIFToFile(world.dir.filePath("bare.gif").toStdString(), info);
        writing += bench::threadSeconds() - bare;
        state.ResumeTiming();
    };
    for (auto _ : state) {
        // The bare write runs beside each save, so both see the same
        // machine; first one, then the other, since the second of the two
        // runs measurably slower (the memory the first left behind).
        if (bareFirst)
            bareWrite();
        const double start = bench::threadSeconds();
        saveThroughBuilder(path, &painting);
        saving += bench::threadSeconds() - start;
        if (!bareFirst)
            bareWrite();
        bareFirst = !bareFirst;
    }
    const double n = double(state.iterations());
    const double write = writing / n, paint = painting / n, save = saving / n - paint;
    state.counters["write_cpu_ms"] = write * 1e3;
    state.counters["builder_cpu_ms"] = save * 1e3;
    state.counters["paint_cpu_ms"] = paint * 1e3;
    state.counters["dialog_share_pct"] = 100.0 * (save - write) / write;
    state.counters["with_paint_pct"] = 100.0 * (save + paint - write) / write;
    state.counters["errors"] = world.prompts.messages;
    // The dialog writes exactly what the writer alone does.
    state.counters["same_bytes"] = double(readAll(path) == readAll(world.dir.filePath("bare.gif")));
}

// The file's size against gifsicle -O3 of the same file (frame differences
// cropped, colour tables and LZW optimised).
void BM_SizeAgainstGifsicle(benchmark::State& state)
{
    World& world = World::get();
    const QString ours = world.dir.filePath("sized.gif");
    const QString optimised = world.dir.filePath("sized-O3.gif");
    saveThroughBuilder(ours);
    for (auto _ : state) {
        QProcess gifsicle;
        gifsicle.start(QStringLiteral("gifsicle"), {QStringLiteral("-O3"), ours, QStringLiteral("-o"), optimised});
        if (!gifsicle.waitForFinished(120000) || gifsicle.exitCode() != 0) {
            state.SkipWithError("gifsicle did not run (scripts/setup-deps installs it)");
            return;
        }
    }
    const double ourSize = double(QFileInfo(ours).size());
    const double theirSize = double(QFileInfo(optimised).size());
    state.counters["ours_KB"] = ourSize / 1024.0;
    state.counters["gifsicle_O3_KB"] = theirSize / 1024.0;
    state.counters["ours_over_O3"] = ourSize / theirSize;

    // The builder's "Optimize frames" on the same frames (target: no larger
    // than gifsicle -O3 of the plain file), every frame composed the same.
    const QString frames = world.dir.filePath("sized-optimized.gif");
    saveThroughBuilder(frames, nullptr, true);
    const double optimizedSize = double(QFileInfo(frames).size());
    state.counters["optimized_KB"] = optimizedSize / 1024.0;
    state.counters["optimized_over_O3"] = optimizedSize / theirSize;
    core::gif::GifImage plain, reduced;
    bool same = plain.loadFromFile(ours.toStdString()) && reduced.loadFromFile(frames.toStdString()) &&
                plain.frameCount() == reduced.frameCount();
    for (int k = 1; same && k <= plain.frameCount(); ++k) {
        plain.setCurrentFrame(k);
        reduced.setCurrentFrame(k);
        const core::Bitmap& a = plain.composite();
        const core::Bitmap& b = reduced.composite();
        for (int y = 0; same && y < a.height(); ++y)
            same = std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) == 0;
    }
    state.counters["same_frames"] = same;
}

} // namespace

BENCHMARK(BM_CoreWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Builder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeAgainstGifsicle)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::runProgramBenchmarks(argc, argv, [] { World::get().windows.reset(); });
}
