#pragma once
// A running program on the offscreen platform: the fake desktop, scripted
// prompts, a private settings folder, the real windows.

#include "app/Program.h"
#include "platform/FakeDesktop.h"
#include "shell/ProgramWindows.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompts.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

class TScreenfrm;
class TImagefrm;

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program (settings loaded); tests may prepare the store first.
    void start();
    // Ends the program: its windows are destroyed, as at exit.
    void stop();
    TScreenfrm& main() const { return windows_->main(); }

    // The settings file and a direct view of it.
    static QString settingsPath();
    static void removeSettings();

    // A new image window over a bitmap of the given size and format.
    TImagefrm* newImage(int width = 40, int height = 30, int bitsPerPixel = 24);
    // Lets deferred deletions and posted events run.
    static void settle();

    platform::FakeDesktop desktop;
    ScriptedPrompts prompts;
    int quits = 0;

private:
    std::unique_ptr<ProgramWindows> windows_;
};
