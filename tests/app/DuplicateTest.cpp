/*
 * Tests the three colour-reduction commands: each makes a new image window from the active one,
 * holding the source's pixels mapped to 2, 16 or 256 colours. The expected colour for each case
 * comes from the same core mapping functions, so the test checks that every pixel went through
 * that mapping. The copy is kept in 32-bit format, is titled Untitled without a number, reports
 * its colour count and sizes itself to the picture, while the source stays as it was.
 */
#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QMdiArea>

using Duplicate = AppFixture;

namespace {

// Colours that each table maps differently: pure white, a light grey that
// only white-or-black monochrome turns black, a photo-like orange, a
// standard colour, a dark grey.
const core::Color kColors[] = {core::kWhite, core::rgb(0xC8, 0xC8, 0xC8), core::rgb(0xE0, 0x70, 0x30),
                               core::rgb(0x00, 0x80, 0x80), core::rgb(0x30, 0x30, 0x30)};

TImagefrm* sourceImage()
{
    core::Bitmap b(50, 20, core::PixelFormat::Bpp24);
    // The 50 x 20 picture is five 10-pixel columns, one for each kColors entry; x / 10 picks the
    // column.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setPixel(x, y, kColors[x / 10]);
    return NewImageWindow(std::move(b));
}

} // namespace

TEST_F(Duplicate, HoldsOnlyTheReducedColoursInTheDisplaysFormat)
{
    start();
    TScreenfrm& m = main();
    TImagefrm* source = sourceImage();
    // A second window exists, so the copy has to come from the window made active, not from the
    // newest one.
    newImage(); // another window, not the active one when duplicating
    struct Case {
        QAction* item;
        int colors;
        // Maps a source colour to the colour the copy must hold, computed from the same core
        // tables.
        core::Color (*expected)(core::Color);
    };
    const Case cases[] = {
        {m.Monochrome2, 2, [](core::Color c) { return core::monochromeIndex(c) ? core::kWhite : core::kBlack; }},
        {m.N16colors, 16, [](core::Color c) { return core::standardColors()[core::nearestStandardColor(c)]; }},
        {m.N256colors, 256, [](core::Color c) { return core::halftonePalette()[core::nearestHalftoneColor(c)]; }},
    };
    for (const Case& c : cases) {
        // The source is activated again each round, because the previous copy became the active
        // window.
        m.mdi->setActiveSubWindow(source);
        const int before = m.imageWindowCount();
        c.item->trigger();
        ASSERT_EQ(m.imageWindowCount(), before + 1) << c.colors;
        TImagefrm* copy = m.activeImageWindow();
        ASSERT_NE(copy, source);
        EXPECT_EQ(copy->windowTitle(), "Untitled"); // no number, every time
        // The copy keeps 32 bits per pixel even though it holds only 2, 16 or 256 colours.
        EXPECT_EQ(copy->bitmap().format(), core::PixelFormat::Bpp32);
        EXPECT_EQ(copy->ColorCount, c.colors);
        EXPECT_EQ(copy->hint(), QString("Untitled - Width: 50, Height: 20, Colors: %1").arg(c.colors));
        EXPECT_EQ(copy->widget()->size(), QSize(50, 20)); // autosized
        // One row, row 7, is enough, since every row of the source is the same.
        for (int x = 0; x < 50; ++x)
            EXPECT_EQ(copy->bitmap().pixel(x, 7), c.expected(kColors[x / 10])) << c.colors << " at " << x;
    }
    // Column 1 still holds the light grey, which monochrome would have changed, so the source was
    // not reduced in place.
    EXPECT_EQ(source->bitmap().pixel(10, 0), kColors[1]); // the source is untouched
    EXPECT_TRUE(prompts.shown.empty());
}
