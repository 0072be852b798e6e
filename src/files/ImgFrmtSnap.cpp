/*
 * Builds a modal, fixed-size dialog with a tab each for GIF, JPEG and BMP save options; the caller
 * reads the choices back through jpegOptions, bitmapFormat and gifTransparentColor. The GIF
 * transparent colour is kept in TransparentColor, with -1 meaning none. TranspClick and
 * ColorbClick keep the Transparent box, the Color... button and the red hint in step with that
 * colour. The colour is chosen from the active image window's bitmap through the Transparentfrm
 * picker. OK runs takeTypedValues before accepting.
 */
#include "files/ImgFrmtSnap.h"

#include "app/RadioGroup.h"
#include "app/SpinEdit.h"
#include "app/Workspace.h"
#include "document/ChldSnap.h"
#include "files/TranspSnap.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TImgFormat::TImgFormat(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ImgFormat"));
    setWindowTitle(tr("Image Format Options"));
    setModal(true);

    GIFOptions = new QTabWidget(this);

    auto* gifPage = new QWidget;
    Trans = new QGroupBox(tr("GIF Options"), gifPage);
    Interlaced = new QCheckBox(tr("Interlaced"), Trans);
    Interlaced->setChecked(true);
    Transp = new QCheckBox(tr("Transparent"), Trans);
    Colorb = new QPushButton(tr("Color..."), Trans);
    // Enabled only while Transparent is ticked, through TranspClick.
    Colorb->setEnabled(false);
    clabel = new QLabel(tr("(Choose a color to be transparent)"), Trans);
    clabel->setStyleSheet(QStringLiteral("color: red"));
    clabel->setWordWrap(true);
    // Shown only while Transparent is ticked and no colour has been chosen yet.
    clabel->hide();
    auto* transRow = new QHBoxLayout;
    transRow->addWidget(Transp);
    transRow->addStretch();
    transRow->addWidget(Colorb);
    auto* tl = new QVBoxLayout(Trans);
    tl->addWidget(Interlaced);
    tl->addLayout(transRow);
    tl->addWidget(clabel);
    tl->addStretch();
    auto* gifLayout = new QVBoxLayout(gifPage);
    gifLayout->addWidget(Trans);

    auto* jpegPage = new QWidget;
    Label1 = new QLabel(tr("Compression Quality:"), jpegPage);
    CQ = new SpinEdit(jpegPage);
    CQ->setRange(1, 100);
    // Quality is 75 by default, within 1 to 100.
    CQ->setValue(75);
    Label2 = new QLabel(QStringLiteral("%"), jpegPage);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    ColorGrp = new RadioGroup(tr("Colors"), {tr("Color mode"), tr("Grayscale mode")}, jpegPage);
    ColorGrp->setItemIndex(0);
    PE = new QCheckBox(tr("Use Progressive Encoding"), jpegPage);
    auto* quality = new QHBoxLayout;
    quality->addWidget(Label1);
    quality->addWidget(CQ);
    quality->addWidget(Label2);
    quality->addStretch();
    auto* jpegLayout = new QVBoxLayout(jpegPage);
    jpegLayout->addLayout(quality);
    jpegLayout->addWidget(ColorGrp);
    jpegLayout->addWidget(PE);
    jpegLayout->addStretch();

    auto* bmpPage = new QWidget;
    ColorGroup = new RadioGroup(tr("Color Format"),
                                {tr("Monochrome"), tr("16 colors (4-bit)"), tr("256 colors (8-bit)"),
                                 tr("16 million colors (16-bit)"), tr("Save as is")},
                                bmpPage);
    // The default is item 4, "Save as is"; bitmapFormat maps item indexes to BmpSaveFormat by
    // position.
    ColorGroup->setItemIndex(4);
    auto* bmpLayout = new QVBoxLayout(bmpPage);
    bmpLayout->addWidget(ColorGroup);
    bmpLayout->addStretch();

    GIFOptions->addTab(gifPage, tr("GIF"));
    GIFOptions->addTab(jpegPage, tr("JPEG"));
    GIFOptions->addTab(bmpPage, tr("BMP"));
    GIFOptions->setCurrentIndex(0);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GIFOptions);
    layout->addLayout(buttons);
    // Sized to its contents and not resizable.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Transp, &QCheckBox::toggled, this, &TImgFormat::TranspClick);
    connect(Colorb, &QPushButton::clicked, this, &TImgFormat::ColorbClick);
    connect(Button1, &QPushButton::clicked, this, &TImgFormat::Button1Click);
}

void TImgFormat::TranspClick()
{
    Colorb->setEnabled(Transp->isChecked());
    // Ticking the box with no colour shows the hint and leaves TransparentColor at -1.
    if (Transp->isChecked() && TransparentColor == -1) {
        clabel->show();
        return;
    }
    // Unchecking forgets the colour.
    TransparentColor = -1;
    clabel->hide();
}

void TImgFormat::ColorbClick()
{
    Workspace* main = workspace();
    TImagefrm* window = main ? main->activeImageWindow() : nullptr;
    TTransparentfrm* picker = Transparentfrm;
    // With no active image window or no picker, nothing changes.
    if (!window || !picker)
        return;
    std::optional<core::Color> current;
    if (TransparentColor != -1)
        current = core::Color(TransparentColor);
    // Any colour already chosen is passed to the picker as the current one.
    const std::optional<core::Color> chosen = picker->choose(window->bitmap(), current);
    // A cancelled pick unticks Transparent. Through the toggled signal, that clears the colour and
    // disables the button.
    if (chosen)
        TransparentColor = int(*chosen);
    else
        Transp->setChecked(false); // runs TranspClick: no colour, "Color..." disabled
    // The hint goes in both cases: either a colour is set or the box is no longer ticked.
    clabel->hide();
}

void TImgFormat::Button1Click()
{
    // Runs before accept, so whatever it takes from the dialog is in place when the caller reads
    // the options.
    takeTypedValues(this);
    accept();
}

core::JpegOptions TImgFormat::jpegOptions() const
{
    core::JpegOptions o;
    o.quality = CQ->value();
    // Greyscale only when the second item, "Grayscale mode", is chosen.
    o.greyscale = ColorGrp->itemIndex() == 1;
    o.progressive = PE->isChecked();
    return o;
}

core::BmpSaveFormat TImgFormat::bitmapFormat() const
{
    const int item = ColorGroup->itemIndex();
    // An index outside 0..AsIs, such as -1 when no item is selected, falls back to AsIs. Inside
    // that range the index maps by position, so the radio items must stay in the enum's order.
    return item >= 0 && item <= int(core::BmpSaveFormat::AsIs) ? core::BmpSaveFormat(item)
                                                                 : core::BmpSaveFormat::AsIs;
}

std::optional<core::Color> TImgFormat::gifTransparentColor() const
{
    // A ticked box with no colour chosen yet still gives none.
    if (!Transp->isChecked() || TransparentColor == -1)
        return std::nullopt;
    return core::Color(TransparentColor);
}
