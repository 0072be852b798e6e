#pragma once
// The program's number fields. What is typed stands while it is typed, even
// past the field's range; when the field loses the focus, or the window acts
// on its value, it is brought into the range: a number past an end becomes
// that end, and an empty field or a lone sign counts as the minimum. Other
// characters are refused with a beep.

#include <QSpinBox>

class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // Whether a minus or plus sign may be typed (it may by default).
    void setSignsAllowed(bool allowed) { signs_ = allowed; }
    // The text as a number brought into the range; the minimum when it holds
    // no number.
    int typedValue() const;
    // Sets the value, unless the field shows it already (as typed, perhaps
    // past the range); then nothing changes.
    void showValue(int value);

signals:
    // What the field shows changed, typed or set, also to a text that is no
    // value yet (emptied, or past the range).
    void shownChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;

private:
    bool signs_ = true;
};

// Brings what was typed into every number field of the window into range,
// as leaving the fields would: for a window about to act on their values.
void takeTypedValues(QWidget* window);
