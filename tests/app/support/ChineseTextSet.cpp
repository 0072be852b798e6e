/*
 * Saves the application font and default locale, installs Traditional Chinese, and on destruction
 * removes and deletes every QTranslator child of the application before restoring both.
 */
#include "support/ChineseTextSet.h"

#include "texts/TraditionalChinese.h"

#include <QApplication>
#include <QTranslator>

ChineseTextSet::ChineseTextSet() : font_(QApplication::font()), locale_(QLocale())
{
    installed_ = installTraditionalChinese(*qApp);
}

ChineseTextSet::~ChineseTextSet()
{
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QApplication::removeTranslator(t);
        delete t;
    }
    QApplication::setFont(font_);
    QLocale::setDefault(locale_);
}
