#include "core/image/ColorReduction.h"
#include "core/image/Palettes.h"
#include "core/image/PaletteMapping.h"

#include <gtest/gtest.h>

using namespace core;

TEST(PaletteMapping, DrawsIntoTheTargetsFormatAndOwnPalette)
{
    Bitmap source(4, 1, PixelFormat::Bpp24);
    source.setPixel(0, 0, rgb(250, 10, 10));
    source.setPixel(1, 0, rgb(10, 240, 20));
    source.setPixel(2, 0, rgb(128, 128, 128)); // equally far from entries 1 and 2: the lower wins
    source.setPixel(3, 0, rgb(0, 0, 0));

    // An 8-bit picture with a palette of its own (a GIF frame, say).
    Bitmap own(1, 1, PixelFormat::Bpp8);
    own.setPalette({rgb(0, 0, 0), rgb(255, 0, 0), rgb(0, 255, 0)});
    own.setTransparentColor(rgb(0, 255, 0));
    const Bitmap drawn = convertLike(source, own);
    ASSERT_EQ(drawn.format(), PixelFormat::Bpp8);
    EXPECT_EQ(drawn.palette(), own.palette());
    EXPECT_EQ(drawn.index(0, 0), 1u);
    EXPECT_EQ(drawn.index(1, 0), 2u);
    EXPECT_EQ(drawn.index(2, 0), 1u);
    EXPECT_EQ(drawn.index(3, 0), 0u);
    EXPECT_EQ(drawn.transparentColor(), own.transparentColor());

    // The fixed tables go the way reduction goes, also from the same depth.
    Bitmap grey(4, 1, PixelFormat::Bpp8);
    grey.setPalette({rgb(0, 0, 0), rgb(90, 90, 90), rgb(180, 180, 180), rgb(255, 255, 255)});
    for (unsigned i = 0; i < 4; ++i)
        grey.setIndex(int(i), 0, i);
    const Bitmap halftone = convertLike(grey, Bitmap(1, 1, PixelFormat::Bpp8));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(halftone.pixel(x, 0), halftonePalette()[nearestHalftoneColor(grey.pixel(x, 0))]) << x;
    EXPECT_EQ(convertLike(source, Bitmap(1, 1, PixelFormat::Bpp1)).pixel(0, 0), kBlack);
    EXPECT_EQ(convertLike(source, Bitmap(1, 1, PixelFormat::Bpp16)).format(), PixelFormat::Bpp16);
}
