#pragma once
// The Traditional Chinese text set: translations and the Ming font.

class QApplication;

// Installs the translations and the font on the application; false when
// the compiled text set is missing.
bool installTraditionalChinese(QApplication& app);
