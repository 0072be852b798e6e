/*
 * A modal tool dialog showing a picture in a scrollable ImageControl. choose copies the picture
 * in, shows the caller's current choice, runs the dialog and returns what the user leaves; mouse
 * releases on the control reach ImgMouseUp and become new choices. The choice is held jointly by
 * PickedColor and the control's transparent flag, and choice reports a colour only when both
 * agree.
 */
#include "files/TranspSnap.h"

#include "app/Program.h"
#include "app/ScreenFit.h"
#include "document/ImageControl.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

TTransparentfrm::TTransparentfrm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Transparentfrm"));
    setWindowTitle(tr("Right click to undo"));
    setModal(true);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setMinimumSize(1, 1); // small pictures get small windows
    Img = new ImageControl;
    Img->setObjectName(QStringLiteral("Img"));
    Img->setToolTip(hintTip(tr("Left click on color to be transparent, right click to undo|")));
    scroll_->setWidget(Img);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    connect(Img, &ImageControl::mouseReleased, this, &TTransparentfrm::ImgMouseUp);
}

void TTransparentfrm::setPicture(const core::Bitmap& picture)
{
    core::Bitmap copy = picture.copy();
    // The transparent colour already on the control's bitmap is carried onto the new picture, so
    // it stays until setChoice replaces it.
    copy.setTransparentColor(Img->bitmap().transparentColor());
    Img->setBitmap(std::move(copy));
}

void TTransparentfrm::setChoice(std::optional<core::Color> color)
{
    // Only the low 24 bits are kept: 0xFF102030 becomes 0x102030. No colour gives -1.
    PickedColor = color ? int(*color & 0xFFFFFF) : -1;
    Img->mutableBitmap().setTransparentColor(color);
    Img->setTransparent(color.has_value());
    Img->bitmapChanged();
}

std::optional<core::Color> TTransparentfrm::choice() const
{
    if (!Img->transparent() || PickedColor < 0)
        return std::nullopt;
    return core::Color(PickedColor);
}

// The picture is set before the choice, because setPicture replaces the bitmap that setChoice
// marks.
std::optional<core::Color> TTransparentfrm::choose(const core::Bitmap& picture, std::optional<core::Color> current)
{
    setPicture(picture);
    setChoice(current);
    exec();
    return choice();
}

void TTransparentfrm::ImgMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    const core::Bitmap& picture = Img->bitmap();
    // A release dragged off the picture names no pixel.
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return;
    if (button == Qt::LeftButton)
        setChoice(picture.pixel(x, y) & 0xFFFFFF);
    else if (button == Qt::RightButton || button == Qt::MiddleButton)
        setChoice(std::nullopt);
}

void TTransparentfrm::showEvent(QShowEvent* event)
{
    // The size and position are set before the base class shows the dialog.
    FormShow();
    QDialog::showEvent(event);
}

void TTransparentfrm::FormShow()
{
    // The client area takes the picture's size, kept within the screen;
    // larger pictures scroll.
    centreOnScreen(this, clientSizeWithin(availableArea(this), Img->size(), style()));
}
