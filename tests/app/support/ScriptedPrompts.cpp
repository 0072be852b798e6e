/*
 * A UserPrompts implementation driven by queues. Each call first appends a ShownPrompt record,
 * then takes its answer from the front of the matching deque. When a deque is empty, the test is
 * marked failed with ADD_FAILURE and a cancel-like value (false or nullopt) is returned, so the
 * program carries on and later checks still run.
 */
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

void ScriptedPrompts::message(QWidget*, const QString& caption, const QString& text, PromptIcon icon)
{
    // Messages need no answer, so they are only recorded.
    shown.push_back({ShownPrompt::Message, caption, text, icon});
}

bool ScriptedPrompts::question(QWidget*, const QString& caption, const QString& text)
{
    shown.push_back({ShownPrompt::Question, caption, text, PromptIcon::Question});
    // The record is pushed first, so even an unexpected question appears in `shown`.
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedPrompts::nextFile(FileDialogRequest& request)
{
    // The request is recorded as the program passed it, before any scripted filter index is
    // written into it.
    fileRequests.push_back(request);
    if (!filterIndexes.empty()) {
        // The scripted filter is written back into the request, as though the user had picked it.
        request.filterIndex = filterIndexes.front();
        filterIndexes.pop_front();
    }
    if (fileNames.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
        return std::nullopt;
    }
    // A nullopt entry stands for Cancel and is consumed like any other answer.
    const bool chosen = fileNames.front().has_value();
    const QString name = chosen ? *fileNames.front() : QString();
    fileNames.pop_front();
    return chosen ? std::optional<QString>(name) : std::nullopt;
}

std::optional<QString> ScriptedPrompts::openFileName(QWidget*, FileDialogRequest& request)
{
    // The filter is stored in the text field, so texts() lists filters for file dialogs.
    shown.push_back({ShownPrompt::OpenFile, request.title, request.filter, PromptIcon::None});
    return nextFile(request);
}

std::optional<QString> ScriptedPrompts::saveFileName(QWidget*, FileDialogRequest& request)
{
    shown.push_back({ShownPrompt::SaveFile, request.title, request.filter, PromptIcon::None});
    return nextFile(request);
}

std::optional<QString> ScriptedPrompts::inputText(QWidget*, const QString& caption, const QString& prompt,
                                                  const QString& initial, int maxLength)
{
    shown.push_back({ShownPrompt::Input, caption, prompt, PromptIcon::None});
    if (inputs.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    auto v = inputs.front();
    inputs.pop_front();
    // A scripted answer longer than the box allows is cut, as typing would be. For example,
    // "abcdef" with maxLength 3 gives "abc".
    if (v && v->size() > maxLength)
        v->truncate(maxLength);
    Q_UNUSED(initial);
    return v;
}

bool ScriptedPrompts::printDialog(QWidget*, QPrinter& printer)
{
    shown.push_back({ShownPrompt::Print, QString(), QString(), PromptIcon::None});
    if (printAnswers.empty()) {
        ADD_FAILURE() << "unexpected print dialog";
        return false;
    }
    const bool a = printAnswers.front();
    printAnswers.pop_front();
    // printerChoice runs only when the dialog is accepted.
    if (a && printerChoice)
        printerChoice(printer);
    return a;
}

QStringList ScriptedPrompts::texts() const
{
    QStringList t;
    for (const ShownPrompt& p : shown)
        t << p.text;
    return t;
}
