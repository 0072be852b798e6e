#pragma once
// Routes the main window's menu shortcuts. A combination first runs the
// opening handler of the menu that holds its item, so the enabling rules are
// evaluated afresh, and performs the item only if it is then enabled.
// Shortcuts act while the main window is active and no modal window or
// popup is open, and they win over Qt's own shortcuts (the menu bar's
// Alt+letter among them). Codes are compared, so keypad keys stay distinct
// from the main row. Holding a combination runs its command once: the
// presses the held key repeats are swallowed.

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QWidget;

class KeyRouter : public QObject {
    Q_OBJECT
public:
    explicit KeyRouter(QWidget* mainWindow);
    ~KeyRouter() override;

    // Binds an item to a code (0 unbinds); opening may be empty.
    void bind(QAction* item, int code, std::function<void()> opening);
    int codeOf(const QAction* item) const;
    // Performs the item bound to a code; true when one is bound.
    bool dispatch(int code);
    // Whether an item is bound to a code.
    bool bound(int code) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QAction* item;
        int code;
        std::function<void()> opening;
    };
    // Whether a press is one that a held key repeats.
    bool repeated(const QKeyEvent& press) const;

    QWidget* main_;
    std::vector<Binding> bindings_;
    // The key let go last, by its scan code, and when.
    quint32 releasedKey_ = 0;
    quint64 releasedAt_ = 0;
};
