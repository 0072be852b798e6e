#pragma once
// Acting on a modal dialog from inside its own event loop.

#include <QDialog>
#include <QTimer>

#include <functional>

// Acts on a modal dialog once it shows, then closes it with its close box
// (unless the act closed it already).
inline void whenShown(QDialog* dialog, std::function<void()> act)
{
    auto* timer = new QTimer(dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, dialog, [=] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act();
        if (dialog->isVisible())
            dialog->close();
    });
    timer->start();
}
