#include "core/Error.h"
#include "core/formats/FileIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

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

TEST(FileIO, AtomicWriteFollowsLinksAndKeepsModes)
{
    const fs::path dir = fs::temp_directory_path() / ("glintor_fileio_links_" + std::to_string(::getpid()));
    fs::create_directories(dir / "real");
    const std::vector<std::uint8_t> bytes{4, 5, 6};

    // A new file: 0666 less the umask.
    const mode_t mask = ::umask(027);
    core::writeFileAtomically((dir / "new.bin").string(), bytes);
    ::umask(mask);
    EXPECT_EQ(fs::status(dir / "new.bin").permissions(), fs::perms(0640));

    // An existing file keeps its mode; a link stays a link, its file changes.
    const fs::path target = dir / "real" / "a.bin";
    core::writeFileAtomically(target.string(), std::vector<std::uint8_t>{1});
    fs::permissions(target, fs::perms(0604));
    fs::create_symlink("real/a.bin", dir / "link.bin");
    fs::create_symlink("link.bin", dir / "link2.bin");
    core::writeFileAtomically((dir / "link2.bin").string(), bytes);
    EXPECT_TRUE(fs::is_symlink(dir / "link2.bin"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(core::readFile(target.string()), bytes);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0604));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);

    // A link to a file not there yet makes it.
    fs::create_symlink("real/b.bin", dir / "dangling.bin");
    core::writeFileAtomically((dir / "dangling.bin").string(), bytes);
    EXPECT_EQ(core::readFile((dir / "real" / "b.bin").string()), bytes);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.bin"));

    // A folder is not a file to replace.
    EXPECT_THROW(core::writeFileAtomically((dir / "real").string(), bytes), core::EWriteFile);
    fs::remove_all(dir);
}
