#pragma once
// For benchmarks of the program's windows: the processor time of the
// calling thread, prompts that show nothing, the running program offscreen
// over a fake desktop, and the main() such a benchmark runs.

#include "app/UserPrompts.h"
#include "platform/FakeDesktop.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace bench {

// The work is all on this thread: its processor time is what is compared,
// so that other programs on the machine do not blur the shares.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A benchmark shows no dialog: save dialogs answer saveAs (nothing by
// default), every other prompt is cancelled; messages are counted.
class QuietPrompts : public UserPrompts {
public:
    std::optional<QString> saveAs;
    int messages = 0;

    void message(QWidget*, const QString&, const QString&, PromptIcon) override { ++messages; }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> openFileName(QWidget*, FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> saveFileName(QWidget*, FileDialogRequest&) override { return saveAs; }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&, const QString&, int) override
    {
        return std::nullopt;
    }
    bool printDialog(QWidget*, QPrinter&) override { return false; }
};

// The program as it starts, with its own settings folder, the fake desktop
// and the quiet prompts.
struct ProgramWorld {
    QTemporaryDir dir;
    platform::FakeDesktop desktop;
    QuietPrompts prompts;
    std::unique_ptr<ProgramWindows> windows;

    ProgramWorld()
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        platform::setDesktop(&desktop);
        setPrompts(&prompts);
        windows = std::make_unique<ProgramWindows>();
    }
    TScreenfrm& main() { return windows->main(); }
};

// main() of a benchmark of the program's windows: Qt offscreen, and the
// program's windows closed (closeProgram) before the benchmark library
// shuts down.
inline int runProgramBenchmarks(int argc, char** argv, const std::function<void()>& closeProgram)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    closeProgram();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
