// The save options dialog and the transparent colour picker.

#include "support/AppFixture.h"
#include "support/ImageFiles.h"
#include "support/WhenShown.h"

#include "app/RadioGroup.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "files/ImgFrmtSnap.h"
#include "files/TranspSnap.h"
#include "shell/mainSnap.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using core::Bitmap;

namespace {

// This sends a press and a release with no modifiers at at, in the image control's own
// coordinates.
void click(ImageControl* image, Qt::MouseButton button, QPoint at)
{
    QTest::mouseClick(image, button, {}, at);
}

class SaveOptions : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }
    TImgFormat& options() const { return *program().ImgFormat; }
    TTransparentfrm& picker() const { return *program().Transparentfrm; }
    // Visibility is checked relative to the dialog, so this works while the dialog itself is
    // hidden.
    bool promptShown() const { return options().clabel->isVisibleTo(&options()); }
};

TEST_F(SaveOptions, StartWithTheirDefaults)
{
    TImgFormat& o = options();
    EXPECT_EQ(o.windowTitle(), "Image Format Options");
    ASSERT_EQ(o.GIFOptions->count(), 3);
    EXPECT_EQ(o.GIFOptions->tabText(0), "GIF");
    EXPECT_EQ(o.GIFOptions->tabText(1), "JPEG");
    EXPECT_EQ(o.GIFOptions->tabText(2), "BMP");
    EXPECT_EQ(o.GIFOptions->currentIndex(), 0);
    EXPECT_TRUE(o.Interlaced->isChecked());
    EXPECT_FALSE(o.Transp->isChecked());
    EXPECT_FALSE(o.Colorb->isEnabled());
    EXPECT_FALSE(promptShown());
    EXPECT_EQ(o.TransparentColor, -1);
    EXPECT_EQ(o.CQ->value(), 75);
    EXPECT_EQ(o.CQ->minimum(), 1);
    EXPECT_EQ(o.CQ->maximum(), 100);
    EXPECT_EQ(o.ColorGrp->itemIndex(), 0);
    EXPECT_FALSE(o.PE->isChecked());
    // Five colour formats are offered for bitmaps, and item 4, AsIs, is the default.
    ASSERT_EQ(o.ColorGroup->count(), 5);
    EXPECT_EQ(o.ColorGroup->item(3)->text(), "16 million colors (16-bit)");
    EXPECT_EQ(o.ColorGroup->itemIndex(), 4);
    EXPECT_EQ(o.bitmapFormat(), core::BmpSaveFormat::AsIs);

    // The menu item shows it modally; OK closes it and the choices stay.
    whenShown(&o, [&] {
        o.PE->setChecked(true);
        o.Button1->click();
    });
    // The menu item shows the dialog modally; the step set with whenShown runs once it is up, and
    // OK returns control here.
    main().Options1->trigger();
    EXPECT_FALSE(o.isVisible());
    EXPECT_TRUE(o.jpegOptions().progressive);
}

TEST_F(SaveOptions, TransparentColourFollowsTheCheckBoxAndThePicker)
{
    Bitmap picture = solidPicture(20, 10, kGreen);
    picture.setPixel(3, 4, kRed);
    NewImageWindow(std::move(picture));
    TImgFormat& o = options();

    // Checking Transp with no colour yet enables Colorb, shows the prompt label, and leaves
    // gifTransparentColor empty.
    o.Transp->setChecked(true); // waiting for a colour
    EXPECT_TRUE(o.Colorb->isEnabled());
    EXPECT_TRUE(promptShown());
    EXPECT_EQ(o.gifTransparentColor(), std::nullopt);

    whenShown(&picker(), [&] { click(picker().Img, Qt::LeftButton, {3, 4}); });
    // Colorb opens the picker, where the left click at (3, 4) lands on the one red pixel.
    o.Colorb->click();
    EXPECT_EQ(o.TransparentColor, int(kRed));
    EXPECT_EQ(o.gifTransparentColor(), std::optional<core::Color>(kRed));
    EXPECT_FALSE(promptShown());
    EXPECT_TRUE(o.Transp->isChecked());

    // Shown again, the picker starts from the colour chosen; a click off the
    // picture changes nothing, and closing keeps the choice.
    bool shownTransparent = false;
    whenShown(&picker(), [&] {
        shownTransparent = picker().Img->transparent();
        // x = 25 lies beyond the 20-pixel width, so the click picks nothing.
        picker().ImgMouseUp(Qt::LeftButton, {}, 25, 4);
    });
    o.Colorb->click();
    EXPECT_TRUE(shownTransparent);
    EXPECT_EQ(o.TransparentColor, int(kRed));

    // Undone in the picker: transparency is off altogether.
    whenShown(&picker(), [&] { click(picker().Img, Qt::RightButton, {1, 1}); });
    // A right click in the picker unchecks Transp and disables Colorb, not only the colour.
    o.Colorb->click();
    EXPECT_FALSE(o.Transp->isChecked());
    EXPECT_FALSE(o.Colorb->isEnabled());
    EXPECT_EQ(o.TransparentColor, -1);
    EXPECT_FALSE(promptShown());

    // Unchecking forgets a colour; checking again asks for one.
    o.Transp->setChecked(true);
    // The colour is set directly so that the uncheck below can be seen to clear it.
    o.TransparentColor = int(kRed);
    o.Transp->setChecked(false);
    EXPECT_EQ(o.TransparentColor, -1);
    o.Transp->setChecked(true);
    EXPECT_TRUE(promptShown());
    EXPECT_EQ(o.TransparentColor, -1);
}

TEST_F(SaveOptions, PickerStartsFromEachCallersOwnChoice)
{
    TTransparentfrm& p = picker();
    const Bitmap picture = solidPicture(12, 12, kBlue);
    whenShown(&p, [&] { click(p.Img, Qt::LeftButton, {5, 5}); });
    // choose shows the picker modally and returns the colour clicked: here the blue that fills the
    // picture.
    EXPECT_EQ(p.choose(picture, std::nullopt), std::optional<core::Color>(kBlue));

    // Another caller with nothing chosen sees nothing transparent.
    bool transparentAtShow = true;
    whenShown(&p, [&] { transparentAtShow = p.Img->transparent(); });
    // A second call with nothing chosen returns empty and shows nothing transparent, so the blue
    // from the previous call is not carried over.
    EXPECT_EQ(p.choose(picture, std::nullopt), std::nullopt);
    EXPECT_FALSE(transparentAtShow);
    EXPECT_EQ(p.PickedColor, -1);

    // A caller's own colour is shown drawn transparent and kept when closed.
    whenShown(&p, [&] { transparentAtShow = p.Img->transparent(); });
    // Closing without a click returns the caller's own colour unchanged.
    EXPECT_EQ(p.choose(picture, kGreen), std::optional<core::Color>(kGreen));
    EXPECT_TRUE(transparentAtShow);
    EXPECT_EQ(p.windowTitle(), "Right click to undo");
    EXPECT_EQ(p.Img->toolTip(), "Left click on color to be transparent, right click to undo");
}

TEST_F(SaveOptions, PickerFitsThePictureWithinTheScreen)
{
    TTransparentfrm& p = picker();
    const QRect screen = p.screen()->availableGeometry();
    QSize small, large;
    // The size is read only once the picker is shown, which happens inside the choose call on the
    // next line.
    whenShown(&p, [&] { small = p.size(); });
    p.choose(solidPicture(150, 120, kBlue), std::nullopt);
    whenShown(&p, [&] { large = p.size(); });
    // A width 300 pixels beyond the screen forces the picker to shrink to the screen, and it grows
    // taller than 50 to leave room for the horizontal scroll bar.
    p.choose(solidPicture(screen.width() + 300, 50, kBlue), std::nullopt);
    EXPECT_EQ(small, QSize(150, 120));
    EXPECT_LE(large.width(), screen.width());
    EXPECT_GT(large.height(), 50); // room for the scroll bar
}

} // namespace
