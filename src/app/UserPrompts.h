#pragma once
// Every message box, question, file dialog, input box and print dialog of the
// program goes through here, so that tests can answer them from a script.

#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;
class QWidget;

enum class PromptIcon { None, Information, Warning, Error, Question };

struct FileDialogRequest {
    QString title;
    QString filter;       // Qt style: "Bitmap (*.bmp);;GIF (*.gif)"
    int filterIndex = 0;  // the entry selected at first; the chosen one on return
    QString directory;
    QString fileName;     // initial name (save dialogs)
    QString defaultSuffix;
    // Show each filter's description only, without the patterns Qt would add.
    bool hideFilterDetails = false;
    // Save dialogs: ask before replacing an existing file.
    bool confirmOverwrite = true;
};

// A filter written "description|pattern;pattern|description|pattern" in Qt's
// style. Qt's dialog matches the patterns without regard to case, so "*.bmp"
// lists UPPER.BMP too; the patterns stay plain, because a save dialog puts
// the selected filter's first suffix in place of the one the name has. Use
// with hideFilterDetails when each description already names its patterns.
QString dialogFilter(const QString& barSeparated);

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A message box with an OK button.
    virtual void message(QWidget* parent, const QString& caption, const QString& text, PromptIcon icon) = 0;
    // A question with Yes and No buttons and the question icon; true on Yes.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text) = 0;
    // File dialogs; nothing when the user cancels.
    virtual std::optional<QString> openFileName(QWidget* parent, FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent, FileDialogRequest& request) = 0;
    // A one-line input box; nothing on Cancel.
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                             const QString& initial, int maxLength) = 0;
    // The print dialog over a printer; false on Cancel.
    virtual bool printDialog(QWidget* parent, QPrinter& printer) = 0;
};

// The prompts the program uses. Start-up installs the real ones; tests
// install scripted ones. Not owned.
UserPrompts& prompts();
void setPrompts(UserPrompts* prompts);

// Qt dialogs.
class QtUserPrompts : public UserPrompts {
public:
    void message(QWidget* parent, const QString& caption, const QString& text, PromptIcon icon) override;
    bool question(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<QString> openFileName(QWidget* parent, FileDialogRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, FileDialogRequest& request) override;
    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& initial, int maxLength) override;
    bool printDialog(QWidget* parent, QPrinter& printer) override;
};
