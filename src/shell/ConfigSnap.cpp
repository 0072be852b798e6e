/*
 * Defines the delay field and the configuration dialog. DelayEdit filters typing in keyPressEvent
 * and undoes edits that grow past the limit (pastes) in its textEdited handler, using before_ as
 * the last accepted text. TConfigfrm builds two tabs, General and Hot Keys, and loads the stored
 * settings each time it is shown. On OK it refuses duplicate hot keys before saving; Defaults
 * writes default values to the settings store after a confirmation. Each button's work runs
 * through runCommand.
 */
#include "shell/ConfigSnap.h"

#include "app/Errors.h"
#include "app/Program.h"
#include "app/UserPrompts.h"
#include "platform/Desktop.h"
#include "shell/HotKeyEdit.h"
#include "shell/RegSnap.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

DelayEdit::DelayEdit(QWidget* parent) : QLineEdit(parent)
{
    // Pasting (the only way past the key filter) is held to the length limit too.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& now) {
        // Only growth past the limit is undone: a paste that turns 4 characters into 7 reverts to
        // the 4. Shortening a longer stored value, say from 8 to 7, is allowed because the text is
        // not longer than before_.
        if (now.size() > kMaxTyped && now.size() > before_.size()) {
            const int pos = cursorPosition();
            setText(before_);
            // The cursor is clamped to the restored text's length, because the paste may have left
            // it past the end.
            setCursorPosition(std::min(pos, int(before_.size())));
            platform::desktop().beep();
        }
        // The text as it now stands, reverted or not, becomes the base for the next edit.
        before_ = text();
    });
    // Changes made in code, such as setText with a loaded value, also become the base, so a long
    // stored value is the starting point and is not undone on the next edit.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) { before_ = now; });
}

void DelayEdit::keyPressEvent(QKeyEvent* event)
{
    const QString t = event->text();
    // Only printable text without Ctrl or Alt is filtered; Backspace, arrow keys and shortcuts
    // such as Ctrl+V go to the base class unchecked.
    const bool typed = !t.isEmpty() && t.front().isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed) {
        const QChar c = t.front();
        if (c < u'0' || c > u'9') {
            platform::desktop().beep();
            return;
        }
        // The selection is subtracted because typing replaces it. With "12345" and "45" selected,
        // 5 - 2 = 3, which is below 5, so the digit goes through.
        if (text().size() - selectedText().size() >= kMaxTyped)
            return;
    }
    QLineEdit::keyPressEvent(event);
}

TConfigfrm::TConfigfrm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Configfrm"));
    setWindowTitle(tr("Program Configuration"));
    setModal(true);

    pages = new QTabWidget(this);

    auto* general = new QWidget;
    auto* generalGroup = new QGroupBox(tr("General Configuration"), general);
    hideprog = new QCheckBox(tr("Hide program during captures."), generalGroup);
    confirm = new QCheckBox(tr("Confirm closing of images."), generalGroup);
    coords = new QCheckBox(tr("Show coordinates on capture."), generalGroup);
    Delay = new DelayEdit(generalGroup);
    Delay->setFixedWidth(60);
    auto* gl = new QVBoxLayout(generalGroup);
    gl->addWidget(hideprog);
    gl->addWidget(confirm);
    gl->addWidget(coords);
    gl->addSpacing(8);
    gl->addWidget(new QLabel(tr("Delay to refresh screen:"), generalGroup));
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(Delay);
    delayRow->addWidget(new QLabel(tr("(milli seconds)"), generalGroup));
    delayRow->addStretch();
    gl->addLayout(delayRow);
    gl->addStretch();
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(generalGroup);
    pages->addTab(general, tr("General"));

    auto* keys = new QWidget;
    auto* keyGroup = new QGroupBox(tr("Hot Key Configuration"), keys);
    auto* kl = new QGridLayout(keyGroup);
    auto* shiftNote = new QLabel(tr("(SHIFT for None)"), keyGroup);
    kl->addWidget(shiftNote, 0, 1, Qt::AlignRight);
    // One hint text feeds both the tooltip and the status tip of every hot-key field, through
    // hintTip and hintStatus.
    const QString hint = tr("Press a key sequence to associate with this method.|");
    // Rows start at 1 because row 0 holds the Shift note in the field column. Each label is its
    // field's buddy, so the label's & mnemonic moves focus into the field.
    auto addField = [&](int row, const QString& label) {
        auto* field = new HotKeyEdit(keyGroup);
        field->setToolTip(hintTip(hint));
        field->setStatusTip(hintStatus(hint));
        auto* l = new QLabel(label, keyGroup);
        l->setBuddy(field);
        kl->addWidget(l, row, 0);
        kl->addWidget(field, row, 1);
        return field;
    };
    Scrn = addField(1, tr("Grab &Screen:"));
    rec = addField(2, tr("Grab &Rectangle:"));
    wnd = addField(3, tr("Grab &Window:"));
    active = addField(4, tr("Active Window:"));
    aclient = addField(5, tr("Ac&tive Client:"));
    cust = addField(6, tr("&Custom Region:"));
    client = addField(7, tr("Client Area:"));
    // Row 8 is empty and takes the spare height, which keeps the seven fields packed at the top.
    kl->setRowStretch(8, 1);
    auto* keysLayout = new QVBoxLayout(keys);
    keysLayout->addWidget(keyGroup);
    pages->addTab(keys, tr("Hot Keys"));

    Button1 = new QPushButton(tr("OK"), this);
    Button2 = new QPushButton(tr("Cancel"), this);
    def = new QPushButton(tr("Defaults"), this);
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(def);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TConfigfrm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TConfigfrm::Button2Click);
    connect(def, &QPushButton::clicked, this, &TConfigfrm::defClick);

    // Form values before the settings are loaded: the defaults, no hot keys.
    hideprog->setChecked(true);
    coords->setChecked(true);
    Delay->setText(QStringLiteral("1500"));
    // Client area 256 x 309, or larger where the desktop's font needs room.
    setFixedSize(sizeHint().expandedTo(QSize(256, 309)));
}

void TConfigfrm::showEvent(QShowEvent* event)
{
    // Every opening shows what is stored.
    runCommand([] { LoadSettings(); });
    QDialog::showEvent(event);
}

void TConfigfrm::Button1Click()
{
    runCommand([this] {
        const HotKeyEdit* fields[] = {Scrn, rec, wnd, active, aclient, cust, client};
        // Every pair of the seven fields is compared, and 0 (none) may repeat freely. The throw
        // comes before SaveSettings and accept, so a duplicate leaves the settings unsaved and the
        // dialog open.
        for (std::size_t i = 0; i < std::size(fields); ++i)
            for (std::size_t j = i + 1; j < std::size(fields); ++j)
                if (fields[i]->hotKey() != 0 && fields[i]->hotKey() == fields[j]->hotKey())
                    throwError<EHotKey>(tr("Each hot key must be unique from one another"));
        SaveSettings();
        accept();
    });
}

// Cancel leaves the stored settings as they were; the next showing reloads the form from them
// anyway.
void TConfigfrm::Button2Click() { reject(); }

void TConfigfrm::defClick()
{
    runCommand([this] {
        if (!prompts().question(this, tr("Confirmation"),
                                tr("Your currents settings will be lost if you continue.  Are you sure you "
                                   "would like to reset to default program configuration values?")))
            return;
        // The defaults go straight to the settings store without waiting for OK; answering no
        // returns before the store is even opened.
        auto reg = openSettings();
        WriteDefaultSettings(*reg);
    });
}
