#include "shell/HotKeyEdit.h"

#include "shell/ShortcutCode.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace {
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}
} // namespace

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    showCode();
}

void HotKeyEdit::setHotKey(int code)
{
    code_ = code;
    showCode();
}

void HotKeyEdit::showCode()
{
    setText(code_ ? shortcut::text(code_) : tr("None"));
}

void HotKeyEdit::showModifiers(int modifiers)
{
    QString t;
    if (modifiers & shortcut::kCtrl)
        t += QStringLiteral("Ctrl+");
    if (modifiers & shortcut::kShift)
        t += QStringLiteral("Shift+");
    if (modifiers & shortcut::kAlt)
        t += QStringLiteral("Alt+");
    setText(t.isEmpty() ? (code_ ? shortcut::text(code_) : tr("None")) : t);
}

bool HotKeyEdit::event(QEvent* event)
{
    // Tab and Backtab are combinations here, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Every combination belongs to the field while it has focus.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    // Return and Escape without Ctrl or Alt belong to the dialog (OK,
    // Cancel): they could never be a combination here anyway.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    if (isModifierKey(key)) {
        showModifiers(shortcut::modifiersOf(*event));
        return;
    }
    const int code = shortcut::fromKeyEvent(*event);
    if (code == 0)
        return; // a key the table lacks: keep what is there
    const bool accepted = code & (shortcut::kCtrl | shortcut::kAlt);
    code_ = accepted ? code : 0;
    showCode();
    emit hotKeyChanged(code_);
}

void HotKeyEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) {
        // Modifiers let go without a key: show the combination held before.
        Qt::KeyboardModifiers still = event->modifiers();
        int m = 0;
        if (still & Qt::ShiftModifier)
            m += shortcut::kShift;
        if (still & Qt::ControlModifier)
            m += shortcut::kCtrl;
        if (still & Qt::AltModifier)
            m += shortcut::kAlt;
        showModifiers(m);
    }
}

void HotKeyEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void HotKeyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    deselect(); // the field shows a combination; there is nothing to select
}

void HotKeyEdit::focusOutEvent(QFocusEvent* event)
{
    showCode();
    QLineEdit::focusOutEvent(event);
}
