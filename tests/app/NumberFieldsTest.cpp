// The number fields of the save options and the animation builder: what is
// typed stands whole while it is typed and is brought into the field's range
// when the field is left, or when the dialog acts on it first.

#include "support/AppFixture.h"
#include "support/ImageFiles.h"

#include "animation/GIFSnap.h"
#include "core/formats/Jpeg.h"
#include "core/gif/GifImage.h"
#include "document/ChldSnap.h"
#include "files/ImgFrmtSnap.h"
#include "files/SaveImage.h"
#include "shell/mainSnap.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

class NumberFields : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }
    TImgFormat& options() const { return *program().ImgFormat; }
    TAnimationfrm& builder() const { return *program().Animationfrm; }

    // Replaces the field's text by typing, as the user does.
    static void type(QSpinBox* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    static void leave(QSpinBox* field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
};

TEST_F(NumberFields, TypedValuesStandWholeAndAreBroughtIntoRangeWhenLeft)
{
    NewImageWindow(solidPicture(20, 10, kRed));
    TImagefrm* second = NewImageWindow(solidPicture(20, 10, kGreen));
    builder().show();
    builder().LoopAnim->setChecked(false); // the loop count can be typed into
    const struct {
        const char* name;
        QSpinBox* field;
        const char* typed;
        int value;
    } cases[] = {
        {"quality above", options().CQ, "150", 100},
        {"quality below", options().CQ, "0", 1},
        {"quality negative", options().CQ, "-5", 1},
        {"quality emptied", options().CQ, "", 1},
        {"quality in range", options().CQ, "42", 42},
        {"left above", builder().leftb, "70000", 65535},
        {"left negative", builder().leftb, "-5", 0},
        {"top negative", builder().topb, "-70", 0},
        {"delay above", builder().delayv, "9999999", 655350},
        {"speed above", builder().Speedv, "250000", 100000},
        {"speed signed", builder().Speedv, "+250", 250},
        {"loops far above", builder().NumLoop, "99999999999999", 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.typed) << "typed, the text stands whole";
        leave(c.field);
        EXPECT_EQ(c.field->value(), c.value);
        EXPECT_EQ(c.field->text(), QString::number(c.value));
        EXPECT_EQ(desktop.beeps, 0) << "a sign or digit refused";
    }
    // The frame's record took the values brought into range.
    EXPECT_EQ(second->FrameDefs.Left, 0);
    EXPECT_EQ(second->FrameDefs.Top, 0);
    EXPECT_EQ(second->FrameDefs.Delay, 655350);

    // Letters are refused with a beep.
    type(builder().delayv, "12x");
    EXPECT_EQ(builder().delayv->text(), "12");
    EXPECT_EQ(desktop.beeps, 1);
    builder().close();
}

TEST_F(NumberFields, DialogsActOnWhatWasTypedBroughtIntoRange)
{
    QTemporaryDir dir;
    // "Apply properties to ALL" and "Save..." with the typed field still
    // holding the focus.
    TImagefrm* first = NewImageWindow(solidPicture(20, 10, kRed));
    TImagefrm* second = NewImageWindow(solidPicture(20, 10, kGreen));
    builder().show();
    type(builder().leftb, "70000");
    builder().ApplyToAllb->click();
    EXPECT_EQ(first->FrameDefs.Left, 65535);
    EXPECT_EQ(second->FrameDefs.Left, 65535);
    type(builder().delayv, "9999999");
    const QString animation = dir.filePath("walk.gif");
    prompts.fileNames = {animation};
    builder().SaveAnimb->click();
    core::gif::GifImage saved;
    ASSERT_TRUE(saved.loadFromFile(animation.toStdString()));
    EXPECT_EQ(saved.frame(1).Delay, 655350);
    EXPECT_EQ(saved.frame(1).Left, 65535);
    builder().close();

    // The save options' OK with the quality typed: saved at 100, every
    // quantisation step 1.
    type(options().CQ, "150");
    options().Button1->click();
    EXPECT_EQ(options().CQ->value(), 100);
    const QString photo = dir.filePath("photo.jpg");
    prompts.fileNames = {photo};
    saveAsJpeg(&main(), main().save, main().activeImageWindow(), options());
    const std::vector<std::uint8_t> bytes = readBytes(photo);
    EXPECT_EQ(bytes, core::encodeJpeg(solidPicture(20, 10, kGreen), {.quality = 100}));
}

} // namespace
