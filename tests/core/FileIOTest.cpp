#include "core/Error.h"
#include "core/formats/FileIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(FileIO, AtomicWriteReplacesOnlyAfterSuccess)
{
    const fs::path dir = fs::temp_directory_path() / ("glintor_fileio_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string target = (dir / "a.bin").string();
    const std::vector<std::uint8_t> first{1, 2, 3}, second{9, 8};
    core::writeFileAtomically(target, first);
    EXPECT_EQ(core::readFile(target), first);
    core::writeFileAtomically(target, second);
    EXPECT_EQ(core::readFile(target), second);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no leftovers

    // A folder that cannot be written: the error is the system's, nothing changes.
    const std::string missing = (dir / "no-such-folder" / "b.bin").string();
    EXPECT_THROW(core::writeFileAtomically(missing, first), core::EWriteFile);
    fs::remove_all(dir);
}

TEST(FileIO, MissingFileSaysFileNotFound)
{
    try {
        core::readFile("/nonexistent/glintor.bmp");
        FAIL();
    } catch (const core::EOpenFile& e) {
        EXPECT_STREQ(e.what(), "File not found!");
    }
}
