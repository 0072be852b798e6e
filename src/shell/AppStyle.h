#pragma once
// The application's widget style: the platform's own, with its standard
// icons made once. Every image window's title bar and system menu ask for
// the same handful of icons, and the style would read them from their image
// files each time, which made opening a window cost more than decoding a
// picture for it.

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

class CachedIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> icons_;
};

// Puts the style in place for the whole application (once).
void useCachedStandardIcons();
