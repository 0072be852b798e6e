// Saving onto a full disk, through the real commands: each save fails with
// the system's message, the file that was there stays as it was, and no
// temporary file is left beside it.

#include "support/AppFixture.h"
#include "support/FullDisk.h"

#include "animation/GIFSnap.h"
#include "document/ChldSnap.h"
#include "shell/mainSnap.h"

#include <QMdiArea>
#include <QPushButton>

namespace {

// A picture of 256 colours that compresses badly in every format.
core::Bitmap noise(int width, int height, core::PixelFormat format)
{
    // The picture is filled with random palette indices, which leaves the compressors no runs or
    // patterns to exploit.
    core::Bitmap b(width, height, format);
    // A Bpp4 picture holds only 16 indices, so values are taken modulo its palette size.
    const unsigned colours = format == core::PixelFormat::Bpp4 ? 16 : 256;
    // A fixed seed makes every run produce the same picture.
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; the upper bits are used below because its low bits
            // repeat in short cycles.
            state = state * 1103515245u + 12345u;
            b.setIndex(x, y, (state >> 16) % colours);
        }
    return b;
}

class DiskFull : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }
};

} // namespace

TEST_F(DiskFull, SaveAsInEveryFormatKeepsTheOldFile)
{
    FullDisk disk;
    // When no full disk can be set up in this environment, the test is skipped with the reason
    // rather than failing.
    if (!disk.ready())
        GTEST_SKIP() << disk.whyNot();
    TImagefrm* icon = NewImageWindow(noise(32, 32, core::PixelFormat::Bpp4));
    TImagefrm* picture = NewImageWindow(noise(200, 150, core::PixelFormat::Bpp8));
    const struct {
        TImagefrm* window;
        QAction* command;
        const char* file;
        // The room is passed to saveFailsForLackOfRoom, and each format is run with 0 and with
        // 8192.
        qint64 room;
    } cases[] = {
        {picture, main().Bitmapbmp1, "old.bmp", 0},
        {picture, main().Bitmapbmp1, "old.bmp", 8192},
        {picture, main().JPEGjpg1, "old.jpg", 0},
        {picture, main().JPEGjpg1, "old.jpg", 8192},
        {picture, main().GIFgif1, "old.gif", 0},
        {picture, main().GIFgif1, "old.gif", 8192},
        {icon, main().Iconico1, "old.ico", 0},
    };
    for (const auto& c : cases) {
        const QString caption = c.window->windowTitle();
        EXPECT_TRUE(disk.saveFailsForLackOfRoom(
            prompts, c.file,
            [&](const QString& target) {
                // The window is activated first so the command saves this case's picture, not
                // whichever window was made last.
                main().mdi->setActiveSubWindow(c.window);
                // The queued name answers the save dialog, aiming the save at the file that must
                // survive.
                prompts.fileNames = {target};
                c.command->trigger();
            },
            c.room));
        // A failed save must not rename the window after the target file.
        EXPECT_EQ(c.window->windowTitle(), caption) << c.file;
    }
}

TEST_F(DiskFull, AnimationSaveKeepsTheOldFile)
{
    FullDisk disk;
    if (!disk.ready())
        GTEST_SKIP() << disk.whyNot();
    // Two pictures are opened before the builder is shown and saved from.
    NewImageWindow(noise(120, 90, core::PixelFormat::Bpp8));
    NewImageWindow(noise(120, 90, core::PixelFormat::Bpp8));
    TAnimationfrm& builder = *program().Animationfrm;
    builder.show();
    for (const qint64 room : {0, 8192})
        EXPECT_TRUE(disk.saveFailsForLackOfRoom(
            prompts, "walk.gif",
            [&](const QString& target) {
                prompts.fileNames = {target};
                // The builder's save button answers the queued file name just as the menu commands
                // do.
                builder.SaveAnimb->click();
            },
            room));
    builder.close();
}
