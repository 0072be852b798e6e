#include "shell/KeyRouter.h"

#include "shell/ShortcutCode.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

KeyRouter::KeyRouter(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow)
{
    qApp->installEventFilter(this);
}

KeyRouter::~KeyRouter() { qApp->removeEventFilter(this); }

void KeyRouter::bind(QAction* item, int code, std::function<void()> opening)
{
    for (Binding& b : bindings_)
        if (b.item == item) {
            b.code = code;
            b.opening = std::move(opening);
            return;
        }
    bindings_.push_back({item, code, std::move(opening)});
}

int KeyRouter::codeOf(const QAction* item) const
{
    for (const Binding& b : bindings_)
        if (b.item == item)
            return b.code;
    return 0;
}

bool KeyRouter::dispatch(int code)
{
    if (code == 0)
        return false;
    for (const Binding& b : bindings_) {
        if (b.code != code)
            continue;
        QAction* item = b.item;
        if (b.opening)
            b.opening();
        if (item->isEnabled())
            item->trigger();
        return true;
    }
    return false;
}

bool KeyRouter::bound(int code) const
{
    return code != 0 && std::any_of(bindings_.begin(), bindings_.end(), [code](const Binding& b) {
               return b.code == code;
           });
}

bool KeyRouter::repeated(const QKeyEvent& press) const
{
    // An X server repeats a held key as a release and a press of the same
    // time. Qt marks the pair by looking for the press as it reads the
    // release, which misses now and then when the press has not arrived
    // yet: the time tells it too. (Events a program makes up carry neither
    // scan code nor time and are told by their mark alone.)
    return press.isAutoRepeat() || (press.nativeScanCode() != 0 && press.nativeScanCode() == releasedKey_ &&
                                    press.timestamp() == releasedAt_);
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) ||
        !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != main_)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        releasedKey_ = key->nativeScanCode();
        releasedAt_ = key->timestamp();
        return false;
    }
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    const int code = shortcut::fromKeyEvent(*key);
    if (type == QEvent::ShortcutOverride) {
        // Our combinations come before Qt's own shortcuts (the menu bar's
        // Alt+letter, a child window's keys): claim the key, so that it
        // arrives here as a key press.
        if (!bound(code))
            return false;
        event->accept();
        return true;
    }
    // A held combination repeats its press: the command runs once, and the
    // repeats are swallowed so that nothing else acts on them either.
    if (repeated(*key))
        return bound(code);
    return dispatch(code);
}
