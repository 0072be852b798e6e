/*
 * Builds a captioned box of radio buttons stacked in a vertical layout and registers each with a
 * button group under its position, so the checked item is read and set by index through that group
 * alone.
 */
#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        // The id is the count of buttons before this one, so ids run 0, 1, 2 in the order of the
        // items.
        group_->addButton(button, int(group_->buttons().size()));
        layout->addWidget(button);
    }
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    // An index with no button leaves the choice as it was.
    if (QAbstractButton* b = group_->button(index))
        b->setChecked(true);
}

int RadioGroup::count() const { return int(group_->buttons().size()); }

QRadioButton* RadioGroup::item(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }
