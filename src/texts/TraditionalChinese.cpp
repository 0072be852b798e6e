#include "texts/TraditionalChinese.h"

#include <QApplication>
#include <QFont>
#include <QTranslator>

bool installTraditionalChinese(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/texts/glintor32_zh_TW.qm"))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    QFont ming(QStringLiteral("AR PL UMing TW"), 9);
    ming.setStyleHint(QFont::Serif);
    QApplication::setFont(ming);
    return true;
}
