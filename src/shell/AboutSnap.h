#pragma once
// The About box: the program's name, version and credits, and a link to the
// maker's web site that opens in the default browser.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutfrm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutfrm(QWidget* parent = nullptr);

    // The maker's web address behind the link.
    static QString address();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label10 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* url = nullptr;
    QLabel* Credit = nullptr; // the localisation credit; only a translated text set has one
    QFrame* Bevel1 = nullptr;
    QLabel* Label5 = nullptr;
    QFrame* Bevel3 = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void FormShow();
    void urlClick();
    void urlMouseDown();
    void urlMouseUp();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLinkColor(const QColor& color);
    bool linkPressed_ = false;
};
