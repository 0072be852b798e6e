#include "shell/KeyRouter.h"

#include "shell/ShortcutCode.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != main_ || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return dispatch(shortcut::fromKeyEvent(*static_cast<QKeyEvent*>(event)));
}
