#pragma once
// The transparent colour picker: a copy of a picture where a left click makes
// the colour under the pointer transparent and a right click undoes it. It
// keeps no choice of its own between uses: each caller hands it the picture
// and the caller's current choice before showing it, and reads the result
// back when it closes.

#include "core/image/Bitmap.h"

#include <QDialog>

#include <optional>

class ImageControl;
class QScrollArea;

class TTransparentfrm : public QDialog {
    Q_OBJECT
public:
    explicit TTransparentfrm(QWidget* parent = nullptr);

    ImageControl* Img = nullptr;
    // The colour of the last left click; -1 when none is picked.
    int PickedColor = -1;

    // A copy of the picture to pick from.
    void setPicture(const core::Bitmap& picture);
    // The choice shown: a colour drawn transparent, or none.
    void setChoice(std::optional<core::Color> color);
    std::optional<core::Color> choice() const;
    // All three around a modal show: the choice the user leaves.
    std::optional<core::Color> choose(const core::Bitmap& picture, std::optional<core::Color> current);

public slots:
    void ImgMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    QScrollArea* scroll_ = nullptr;
};
