#pragma once
// Prompts answered from a script; every prompt shown is recorded.

#include "app/UserPrompts.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct ShownPrompt {
    enum Kind { Message, Question, OpenFile, SaveFile, Input, Print } kind;
    QString caption;
    QString text;
    PromptIcon icon = PromptIcon::None;
};

class ScriptedPrompts : public UserPrompts {
public:
    std::vector<ShownPrompt> shown;
    std::deque<bool> answers;                      // questions: true = Yes
    std::deque<std::optional<QString>> fileNames;  // file dialogs: nothing = Cancel
    std::deque<int> filterIndexes;                 // the filter chosen in the next file dialog
    std::deque<std::optional<QString>> inputs;     // input boxes
    std::deque<bool> printAnswers;
    std::function<void(QPrinter&)> printerChoice;  // what the user picks in an accepted print dialog
    std::vector<FileDialogRequest> fileRequests;

    void message(QWidget*, const QString& caption, const QString& text, PromptIcon icon) override;
    bool question(QWidget*, const QString& caption, const QString& text) override;
    std::optional<QString> openFileName(QWidget*, FileDialogRequest& request) override;
    std::optional<QString> saveFileName(QWidget*, FileDialogRequest& request) override;
    std::optional<QString> inputText(QWidget*, const QString& caption, const QString& prompt, const QString& initial,
                                     int maxLength) override;
    bool printDialog(QWidget*, QPrinter& printer) override;

    // Texts of the prompts shown so far, in order.
    QStringList texts() const;
    void clear() { shown.clear(); }

private:
    std::optional<QString> nextFile(FileDialogRequest& request);
};
