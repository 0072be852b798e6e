#pragma once
// For benchmarks of the program's windows: the processor time of the
// calling thread, and prompts that show nothing.

#include "shell/UserPrompts.h"

#include <ctime>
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

} // namespace bench
