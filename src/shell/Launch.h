#pragma once
// Opening the help file and web addresses with the desktop's associated
// program; failures are plain message boxes, shown when the opener reports.

#include <QString>
#include <QStringList>

// Opens a file or address without waiting; when the opener reports failure
// (possibly after the command returned) shows failureText in a plain box.
void openAssociated(const QString& target, const QString& failureText);

// A message box captioned with the application title, OK, no icon.
void showPlainMessage(const QString& text);

// The folders searched for the help file, in order: the current directory,
// then the program's installed data folder (<prefix>/share/glintor32 beside
// <prefix>/bin), then glintor32/ under the XDG data folders.
QStringList helpFolders();
// The help file "glinhelp.chm" in the first folder that holds it, as an
// absolute path; empty when there is none.
QString helpFilePath();
// Help > Contents: opens the help file, or says "Error launching help".
void openHelp();
