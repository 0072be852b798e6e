#pragma once
// The save options: GIF interlacing and transparency, JPEG quality, grey
// scale and progressive encoding, and the colour format of bitmaps. The
// controls are the options; the save commands read them when they run, and
// they last for the whole run of the program.

#include "core/formats/Jpeg.h"
#include "core/formats/SaveFormats.h"
#include "core/image/Color.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class RadioGroup;
class TTransparentfrm;

class TImgFormat : public QDialog {
    Q_OBJECT
public:
    explicit TImgFormat(QWidget* parent = nullptr);

    QTabWidget* GIFOptions = nullptr;
    // GIF page.
    QGroupBox* Trans = nullptr;
    QCheckBox* Interlaced = nullptr;
    QCheckBox* Transp = nullptr;
    QPushButton* Colorb = nullptr;
    QLabel* clabel = nullptr;
    // JPEG page.
    QLabel* Label1 = nullptr;
    QSpinBox* CQ = nullptr;
    QLabel* Label2 = nullptr;
    RadioGroup* ColorGrp = nullptr;
    QCheckBox* PE = nullptr;
    // BMP page.
    RadioGroup* ColorGroup = nullptr;
    QPushButton* Button1 = nullptr;

    // The colour picker "Color..." shows (handed in at start-up).
    TTransparentfrm* Transparentfrm = nullptr;

    // The colour chosen to be transparent in GIF files; -1 for none.
    int TransparentColor = -1;

    // The options as the save commands take them.
    core::JpegOptions jpegOptions() const;
    core::BmpSaveFormat bitmapFormat() const;
    // The colour a GIF is saved with as transparent: none unless
    // "Transparent" is checked and a colour was picked.
    std::optional<core::Color> gifTransparentColor() const;

public slots:
    void TranspClick();
    void ColorbClick();
    void Button1Click();
};
