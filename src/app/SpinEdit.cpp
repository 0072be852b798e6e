/*
 * A number field on QSpinBox that lets typed text stand past its range, with one parser,
 * wholeNumber, shared by validation, correction, conversion and typedValue. A number beyond an end
 * is clamped to that end, and text holding no number gives the minimum. Keys that are neither
 * digits nor allowed signs are refused with a beep before the spin box sees them.
 */
#include "app/SpinEdit.h"

#include "platform/Desktop.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// A whole number, signed or not, however long: one past the ends of int
// stands for all that lie beyond them.
std::optional<long long> wholeNumber(const QString& text, bool signs)
{
    qsizetype i = 0;
    bool negative = false;
    if (signs && !text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // Empty text, or a lone sign, holds no number.
    if (i == text.size())
        return std::nullopt;
    // Capping at one past int's maximum keeps the sum from overflowing however many digits come,
    // e.g. "99999999999" stops at 2147483648, and clamping to any int range still gives its end.
    constexpr long long limit = 1LL + std::numeric_limits<int>::max();
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = std::min(value * 10 + (c.unicode() - '0'), limit);
    }
    return negative ? -value : value;
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent)
{
    // Text left in range-breaking form is corrected to the nearest value, not back to the previous
    // one.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The line edit tells of typing; a value the program sets rewrites the
    // text with the line edit's signals blocked, and only the value tells.
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::shownChanged);
    connect(this, &QSpinBox::valueChanged, this, &SpinEdit::shownChanged);
}

int SpinEdit::typedValue() const
{
    const auto n = wholeNumber(cleanText(), signs_);
    return n ? int(std::clamp<long long>(*n, minimum(), maximum())) : minimum();
}

void SpinEdit::showValue(int value)
{
    // Comparing the clamped typed value keeps typed text unchanged when it already means this
    // value: with maximum 100 and "250" shown, showValue(100) leaves "250".
    if (typedValue() != value)
        setValue(value);
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    const QString t = event->text();
    // Non-printing keys such as arrows and Backspace, and Ctrl or Alt combinations, pass through
    // so editing and shortcuts still work.
    const bool typed = !t.isEmpty() && t.front().isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed && !t.front().isDigit() &&
        !(signs_ && (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')))) {
        platform::desktop().beep();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

QValidator::State SpinEdit::validate(QString& input, int&) const
{
    // Intermediate lets an empty field or a lone sign stay while typing; Invalid would refuse the
    // edit.
    if (input.isEmpty() || (signs_ && (input == QLatin1String("-") || input == QLatin1String("+"))))
        return QValidator::Intermediate;
    const auto n = wholeNumber(input, signs_);
    if (!n)
        return QValidator::Invalid;
    // A number past the range is Intermediate, not Invalid, so "250" in a 0 to 100 field stays
    // until fixup makes it 100.
    return *n >= minimum() && *n <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const
{
    const auto n = wholeNumber(input, signs_);
    input = QString::number(n ? std::clamp<long long>(*n, minimum(), maximum()) : minimum());
}

int SpinEdit::valueFromText(const QString& text) const
{
    const auto n = wholeNumber(text, signs_);
    return n ? int(std::clamp<long long>(*n, minimum(), maximum())) : minimum();
}

void takeTypedValues(QWidget* window)
{
    // interpretText makes each field read its text now, through valueFromText, as losing the focus
    // would.
    for (QAbstractSpinBox* field : window->findChildren<QAbstractSpinBox*>())
        field->interpretText();
}
