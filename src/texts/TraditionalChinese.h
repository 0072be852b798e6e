#pragma once
// The Traditional Chinese text set: the program's translations, Qt's own
// (buttons, context menus, standard dialogs), the Taiwanese locale and the
// Ming font.

class QApplication;

// Installs the translations, locale and font on the application; false when a
// compiled translation is missing.
bool installTraditionalChinese(QApplication& app);
