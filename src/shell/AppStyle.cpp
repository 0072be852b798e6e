#include "shell/AppStyle.h"

#include <QApplication>

QIcon CachedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An option may ask for a particular state or size: not cached.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    auto it = icons_.constFind(int(icon));
    if (it == icons_.constEnd())
        it = icons_.insert(int(icon), QProxyStyle::standardIcon(icon, nullptr, widget));
    return *it;
}

void useCachedStandardIcons()
{
    if (!qobject_cast<CachedIconStyle*>(QApplication::style()))
        QApplication::setStyle(new CachedIconStyle);
}
