#pragma once
// The Traditional Chinese text set installed for one test: translations,
// font and locale, all put back when it goes.

#include <QFont>
#include <QLocale>

class ChineseTextSet {
public:
    ChineseTextSet();
    ~ChineseTextSet();
    ChineseTextSet(const ChineseTextSet&) = delete;
    ChineseTextSet& operator=(const ChineseTextSet&) = delete;

    bool installed() const { return installed_; }

private:
    QFont font_;
    QLocale locale_;
    bool installed_ = false;
};
