#pragma once
// The configuration dialog. Its controls are the live settings: the capture
// commands and the close question read them at the moment of use.

#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class HotKeyEdit;

// The delay field: digits and Backspace pass when typed; anything else is
// dropped with a beep. At most five characters can be typed, though a
// longer stored value is shown in full.
class DelayEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DelayEdit(QWidget* parent = nullptr);
    static constexpr int kMaxTyped = 5;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString before_;
};

class TConfigfrm : public QDialog {
    Q_OBJECT
public:
    explicit TConfigfrm(QWidget* parent = nullptr);

    QTabWidget* pages = nullptr;
    QCheckBox* hideprog = nullptr;
    QCheckBox* confirm = nullptr;
    QCheckBox* coords = nullptr;
    DelayEdit* Delay = nullptr;
    // "Capture:": which monitors the capture commands take; the item's
    // index is the stored value (platform::CaptureScreen).
    QComboBox* capture = nullptr;
    HotKeyEdit* Scrn = nullptr;
    HotKeyEdit* rec = nullptr;
    HotKeyEdit* wnd = nullptr;
    HotKeyEdit* active = nullptr;
    HotKeyEdit* aclient = nullptr;
    HotKeyEdit* cust = nullptr;
    HotKeyEdit* client = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* def = nullptr;

public slots:
    void Button1Click();
    void Button2Click();
    void defClick();

protected:
    void showEvent(QShowEvent* event) override;
};
