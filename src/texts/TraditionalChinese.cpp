#include "texts/TraditionalChinese.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QTranslator>

namespace {

bool installTranslation(QApplication& app, const QString& resource)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(resource)) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

} // namespace

bool installTraditionalChinese(QApplication& app)
{
    // Qt's own texts first: a translator installed later is asked first, so
    // the program's text set could correct one of Qt's.
    if (!installTranslation(app, QStringLiteral(":/texts/qtbase_zh_TW.qm")) ||
        !installTranslation(app, QStringLiteral(":/texts/glintor32_zh_TW.qm")))
        return false;
    // Texts Qt takes from the locale (file type names) follow the text set.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan));
    QFont ming(QStringLiteral("AR PL UMing TW"), 9);
    ming.setStyleHint(QFont::Serif);
    QApplication::setFont(ming);
    return true;
}
