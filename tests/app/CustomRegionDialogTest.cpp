// The custom region dialog: its first values, the chains its change
// handlers start in one another, and what typing into its fields does.

#include "capture/CustSnap.h"
#include "platform/FakeDesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CustomRegionDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setDesktop(&desktop);
        dialog = std::make_unique<TCustfrm>();
    }
    void TearDown() override
    {
        dialog.reset();
        platform::setDesktop(nullptr);
    }

    // Replaces a field's text by typing, as the user does.
    static void type(RegionSpinBox* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    QSize values() const { return QSize(dialog->widthb->value(), dialog->heightb->value()); }
    bool icon() const { return dialog->iconItem->isChecked() && !dialog->otherItem->isChecked(); }

    platform::FakeDesktop desktop; // 1280 x 800
    std::unique_ptr<TCustfrm> dialog;
};

TEST_F(CustomRegionDialog, StartsAsTheIconSizeWithTheScreenAsLimit)
{
    EXPECT_EQ(dialog->windowTitle(), "Define Custom Region");
    EXPECT_EQ(values(), QSize(32, 32));
    EXPECT_TRUE(icon());
    EXPECT_FALSE(dialog->Square->isChecked());
    EXPECT_EQ(dialog->heightb->maximum(), 799);
    EXPECT_EQ(dialog->widthb->maximum(), 1279);
    EXPECT_EQ(dialog->heightb->minimum(), 0);
    EXPECT_GE(dialog->width(), 256);
    EXPECT_GE(dialog->height(), 152);
}

TEST_F(CustomRegionDialog, ChangeChainsKeepSquareAndAreaTypeInStep)
{
    // Square Area on, height typed: the width follows and the type is Other.
    dialog->Square->click();
    type(dialog->heightb, "50");
    EXPECT_EQ(values(), QSize(50, 50));
    EXPECT_TRUE(dialog->otherItem->isChecked());
    // ... the other way round too.
    type(dialog->widthb, "64");
    EXPECT_EQ(values(), QSize(64, 64));

    // Emptied, a field counts as 0 at once: the other follows, and so does
    // the area type, before the field is left.
    type(dialog->heightb, "32");
    type(dialog->widthb, "32");
    EXPECT_TRUE(icon());
    type(dialog->heightb, "");
    EXPECT_EQ(dialog->heightb->text(), "");
    EXPECT_EQ(dialog->widthb->text(), "0");
    EXPECT_TRUE(dialog->otherItem->isChecked());
    type(dialog->heightb, "64");
    EXPECT_EQ(values(), QSize(64, 64));

    // Both set to 32 by hand: the icon type.
    dialog->Square->click();
    ASSERT_FALSE(dialog->Square->isChecked());
    type(dialog->heightb, "32");
    EXPECT_TRUE(dialog->otherItem->isChecked());
    type(dialog->widthb, "32");
    EXPECT_TRUE(icon());

    // Every click of Square Area copies the height into the width.
    type(dialog->heightb, "120");
    dialog->Square->click();
    EXPECT_EQ(values(), QSize(120, 120));
    type(dialog->heightb, "90");
    dialog->Square->click();
    ASSERT_FALSE(dialog->Square->isChecked());
    EXPECT_EQ(values(), QSize(90, 90));
    type(dialog->widthb, "70");
    EXPECT_EQ(values(), QSize(70, 90)) << "unchecked: the fields are independent";

    // Choosing the icon type sets both to 32.
    dialog->iconItem->click();
    EXPECT_EQ(values(), QSize(32, 32));
    dialog->otherItem->click();
    EXPECT_EQ(values(), QSize(32, 32)) << "choosing Other changes nothing";
}

TEST_F(CustomRegionDialog, FieldsTakeDigitsAndArePulledIntoRange)
{
    // Anything but a digit is refused with a beep.
    type(dialog->widthb, "4a-.5");
    EXPECT_EQ(dialog->widthb->text(), "45");
    EXPECT_EQ(desktop.beeps, 3);
    // At most four digits.
    type(dialog->widthb, "123456");
    EXPECT_EQ(dialog->widthb->text(), "1234");

    // Past the maximum the value stands while typed and is pulled back when
    // the field is left.
    type(dialog->heightb, "5000");
    EXPECT_EQ(dialog->heightb->text(), "5000");
    EXPECT_EQ(dialog->regionSize().height(), 799);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dialog->heightb, &leave);
    EXPECT_EQ(dialog->heightb->value(), 799);

    // An emptied field counts as 0.
    type(dialog->widthb, "");
    EXPECT_EQ(dialog->regionSize(), QSize(0, 799));

    // Confirming pulls what was typed into range too.
    type(dialog->heightb, "9999");
    dialog->ok->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->heightb->value(), 799);
    EXPECT_EQ(dialog->regionSize(), QSize(0, 799));
}

} // namespace
