#pragma once
// A hot-key field: the user presses a key combination and the field shows
// it. Combinations without Ctrl or Alt (no modifier, or Shift alone) are not
// accepted as typed; the field then holds none. Return and Escape without
// Ctrl or Alt go to the dialog; Tab and Backtab are keys like any other.

#include <QLineEdit>

class HotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget* parent = nullptr);

    // The combination as a shortcut code; 0 for none.
    int hotKey() const { return code_; }
    void setHotKey(int code);

signals:
    void hotKeyChanged(int code);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showCode();
    void showModifiers(int modifiers);

    int code_ = 0;
};
