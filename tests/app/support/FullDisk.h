#pragma once
// A file system of a test's own that it fills up: a small tmpfs mounted over
// a temporary folder (mounting needs root, which CI has). A save onto it
// fails for lack of room, as on a full disk.
//
// To check any save command against it:
//
//     FullDisk disk;
//     if (!disk.ready())
//         GTEST_SKIP() << disk.whyNot();
//     EXPECT_TRUE(disk.saveFailsForLackOfRoom(prompts, "old.gif", [&](const QString& target) {
//         prompts.fileNames = {target};   // the save dialog's answer
//         command->trigger();             // the save, through the real command
//     }));
//
// The check puts a file at `target` first, fills the disk and runs the save;
// it then asks what a user must see: the save reported the system's
// message, the old file is there byte for byte, and nothing else was left
// in its folder.

#include "support/ScriptedPrompts.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

class FullDisk {
public:
    // The size of the whole file system.
    explicit FullDisk(qint64 size = qint64(1) << 20);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ready() const { return mounted_; }
    // Why the file system could not be made (not root, say).
    const std::string& whyNot() const { return whyNot_; }

    // room: bytes left free once the disk is filled (rounded to pages). With
    // none the save fails at its first byte; with some, part way.
    ::testing::AssertionResult saveFailsForLackOfRoom(const ScriptedPrompts& prompts, const QString& fileName,
                                                      const std::function<void(const QString& target)>& save,
                                                      qint64 room = 0);

private:
    void empty();
    bool fill(qint64 room);

    QTemporaryDir dir_;
    bool mounted_ = false;
    std::string whyNot_;
};
