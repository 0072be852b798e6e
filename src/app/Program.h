#pragma once
// What every window of the program shares: the program's title and icon,
// the error report every command ends in, and the hints' form.

#include <QString>

#include <exception>
#include <functional>

class QIcon;

// The program's icon, read once, for the main window and every image window.
const QIcon& programIcon();

// "Glintor32": heads error boxes.
QString applicationTitle();

// The error report: the message in a box captioned with the application
// title, with the error icon; the text set's full stop ("." or "。") is added
// after a letter or digit (any last character whose code is above that of
// ".", with "。" and full-width punctuation counting as their ASCII forms).
void ReportError(const QString& message);
QString errorText(const QString& message);

// Runs a command; a failure ends it and is reported. The program goes on.
void runCommand(const std::function<void()>& command);

// A hint "tooltip|status text": the tool tip before the bar, the status
// text after it (each the whole hint when there is no bar).
QString hintTip(const QString& hint);
QString hintStatus(const QString& hint);
