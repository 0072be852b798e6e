/*
 * Finds the help file by searching a fixed list of folders and opens it, or any target, with the
 * desktop's associated program without waiting. A missing help file is reported at once. A refused
 * open is reported later from the opener's callback. Both reports are plain message boxes parented
 * to the main window.
 */
#include "shell/Launch.h"

#include "app/Program.h"
#include "app/UserPrompts.h"
#include "platform/Desktop.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kHelpFile = QStringLiteral("glinhelp.chm");
}

void showPlainMessage(const QString& text)
{
    prompts().message(program().Screenfrm, applicationTitle(), text, PromptIcon::None);
}

void openAssociated(const QString& target, const QString& failureText)
{
    platform::desktop().openWithAssociatedProgram(target, [failureText](bool ok) {
        // The answer may come while the program is closing its windows.
        if (!ok && program().Screenfrm)
            showPlainMessage(failureText);
    });
}

QStringList helpFolders()
{
    // cleanPath folds the "..", so a program in /usr/bin looks in /usr/share/glintor32.
    QStringList folders{QDir::currentPath(),
                        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/glintor32"))};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir(data).filePath(QStringLiteral("glintor32"));
    // removeDuplicates keeps the first occurrence, so the search order survives when two folders
    // coincide.
    folders.removeDuplicates();
    return folders;
}

QString helpFilePath()
{
    for (const QString& folder : helpFolders()) {
        const QFileInfo file(QDir(folder), kHelpFile);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

void openHelp()
{
    const QString failure = QCoreApplication::translate("Help", "Error launching help");
    const QString path = helpFilePath();
    if (path.isEmpty()) {
        showPlainMessage(failure);
        return;
    }
    openAssociated(path, failure);
}
