/*
 * Asks for the size of a custom capture region: height and width fields, a choice between the
 * 32x32 icon size and any other, and a Square option. The fields, the Square box and the area
 * choice drive one another through their handlers. While Square is checked, a field change is
 * mirrored into the other field, and each change selects the area item that matches the values.
 * Choosing the icon item sets both fields to 32. regionSize reads the typed values, which OK first
 * pulls into the ranges fitToScreen sets.
 */
#include "capture/CustSnap.h"

#include "platform/Desktop.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The size both fields start at, and the one the icon item stands for.
constexpr int kIconSize = 32;
// Four digits with no sign is enough for any screen size.
constexpr int kMaxDigits = 4;

} // namespace

RegionSpinBox::RegionSpinBox(QWidget* parent) : SpinEdit(parent)
{
    setSignsAllowed(false);
    lineEdit()->setMaxLength(kMaxDigits);
}

TCustfrm::TCustfrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Custfrm"));
    setWindowTitle(tr("Define Custom Region"));
    setModal(true);

    GroupBox1 = new QGroupBox(tr("Defined Pixel Region"), this);
    heightb = new RegionSpinBox(GroupBox1);
    widthb = new RegionSpinBox(GroupBox1);
    Label1 = new QLabel(tr("Height:"), GroupBox1);
    Label2 = new QLabel(tr("Width:"), GroupBox1);
    auto* fields = new QFormLayout(GroupBox1);
    fields->addRow(Label1, heightb);
    fields->addRow(Label2, widthb);

    area = new QGroupBox(tr("Area Type"), this);
    iconItem = new QRadioButton(tr("Icon (32x32)"), area);
    otherItem = new QRadioButton(tr("Other"), area);
    areaItems_ = new QButtonGroup(this);
    areaItems_->addButton(iconItem, 0);
    areaItems_->addButton(otherItem, 1);
    auto* items = new QVBoxLayout(area);
    items->addWidget(iconItem);
    items->addWidget(otherItem);
    Square = new QCheckBox(tr("Square Area"), this);
    auto* right = new QVBoxLayout;
    right->addWidget(area);
    right->addWidget(Square);
    right->addStretch();

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    ok = new QPushButton(tr("&Capture Area"), this);
    Button1 = new QPushButton(tr("&Cancel"), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(Button1);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);

    fitToScreen();
    heightb->setValue(kIconSize);
    widthb->setValue(kIconSize);
    // These starting values are set before the handlers are connected, so none of the handlers
    // runs for them.
    iconItem->setChecked(true);

    // Setting a field to the value it shows raises no change, which is
    // what ends the chains these handlers start in one another.
    // Every change of a field's text counts, an emptied field included.
    connect(heightb, &SpinEdit::shownChanged, this, [this] { heightbChange(heightb); });
    // Both fields share one handler, which tells them apart by the sender.
    connect(widthb, &SpinEdit::shownChanged, this, [this] { heightbChange(widthb); });
    connect(Square, &QCheckBox::clicked, this, &TCustfrm::SquareClick);
    connect(areaItems_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            areaClick();
    });
    connect(ok, &QPushButton::clicked, this, &TCustfrm::okClick);
    connect(Button1, &QPushButton::clicked, this, &TCustfrm::Button1Click);

    // Client area 256 x 152, or larger where the desktop's font needs room.
    setFixedSize(sizeHint().expandedTo(QSize(256, 152)));
}

void TCustfrm::fitToScreen()
{
    const QRect screen = platform::desktop().screenRect();
    // Each field runs from 0 to the screen's size minus one: a screen 1080 pixels high allows
    // heights up to 1079. An empty screen allows only 0.
    heightb->setRange(0, std::max(screen.height() - 1, 0));
    widthb->setRange(0, std::max(screen.width() - 1, 0));
}

// Typed values can lie outside the range until okClick pulls them in.
QSize TCustfrm::regionSize() const { return QSize(widthb->typedValue(), heightb->typedValue()); }

// Example with Square checked: typing 50 for height shows 50 in width. Width's change calls back
// here with widthb as sender, and since height already shows 50, nothing changes and the chain
// stops. Neither value is 32, so Other is selected.
void TCustfrm::heightbChange(QObject* Sender)
{
    if (Square->isChecked()) {
        if (Sender == heightb)
            widthb->showValue(heightb->typedValue());
        else
            heightb->showValue(widthb->typedValue());
    }
    // Both fields must be 32 for the icon item; 32x16 selects Other. Checking the icon item runs
    // areaClick, which shows 32 in fields that already hold it, so no further change is raised.
    const bool icon = heightb->typedValue() == kIconSize && widthb->typedValue() == kIconSize;
    (icon ? iconItem : otherItem)->setChecked(true);
}

// This runs on unchecking as well as checking, and copies height into width either way.
void TCustfrm::SquareClick() { widthb->showValue(heightb->typedValue()); }

void TCustfrm::areaClick()
{
    // Selecting Other keeps the sizes as they are.
    if (!iconItem->isChecked())
        return;
    heightb->showValue(kIconSize);
    widthb->showValue(kIconSize);
}

void TCustfrm::okClick()
{
    // A value typed out of range counts as pulled into it.
    heightb->setValue(heightb->typedValue());
    widthb->setValue(widthb->typedValue());
    accept();
}

void TCustfrm::Button1Click() { reject(); }
