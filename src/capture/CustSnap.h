#pragma once
// The custom region dialog: the width and height of the region that Custom
// Region captures, the icon size or any other, optionally kept square. One
// instance lives for the whole run, so its values stay as the user left
// them; they are not saved.

#include "app/SpinEdit.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// A size field: digits only (anything else typed is refused with a beep),
// at most four of them. A value typed past the maximum stands until the
// field loses the focus, when it is pulled back to the maximum.
class RegionSpinBox : public SpinEdit {
    Q_OBJECT
public:
    explicit RegionSpinBox(QWidget* parent = nullptr);
};

class TCustfrm : public QDialog {
    Q_OBJECT
public:
    explicit TCustfrm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    RegionSpinBox* heightb = nullptr;
    QLabel* Label2 = nullptr;
    RegionSpinBox* widthb = nullptr;
    QGroupBox* area = nullptr;
    QRadioButton* iconItem = nullptr;  // "Icon (32x32)", item 0 of area
    QRadioButton* otherItem = nullptr; // "Other", item 1
    QCheckBox* Square = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* Button1 = nullptr;

    // The region's size as the fields give it now.
    QSize regionSize() const;
    // Limits the fields to the screen as the capture commands take it
    // now: a region must leave at least one pixel of it out.
    void fitToScreen();

public slots:
    // The change handler of both fields; the source tells them apart.
    void heightbChange(QObject* Sender);
    void SquareClick();
    void areaClick();
    void okClick();
    void Button1Click();

private:
    QButtonGroup* areaItems_ = nullptr;
};
