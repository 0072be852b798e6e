/*
 * Keeps the one installed UserPrompts in a file-level pointer shared by prompts and setPrompts,
 * and implements it with modal Qt dialogs. Each QtUserPrompts method builds its dialog on the
 * stack, runs it with exec, and turns acceptance or the button pressed into its result. Open and
 * save both go through runFileDialog, which applies a FileDialogRequest and writes the chosen
 * filter back into it. dialogFilter turns bar-separated text into the ";;" form those requests
 * carry. setPrompts must run before the first call to prompts.
 */
#include "app/UserPrompts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <cassert>

namespace {
// setPrompts only stores this pointer, so the installed object must outlive every prompt.
UserPrompts* current = nullptr;

QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    // PromptIcon::None, and any value outside the enum, ends here with no icon.
    return QMessageBox::NoIcon;
}

QString selectedFilterText(const FileDialogRequest& request)
{
    // The index counts ";;"-separated entries; one outside them selects nothing and the dialog
    // keeps its own first filter.
    const QStringList filters = request.filter.split(QStringLiteral(";;"));
    return request.filterIndex >= 0 && request.filterIndex < filters.size() ? filters[request.filterIndex] : QString();
}

std::optional<QString> runFileDialog(QWidget* parent, FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(mode);
    dialog.setOption(QFileDialog::HideNameFilterDetails, request.hideFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // A typed name of a missing file is accepted; the command decides.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // The filter before the name: selecting a filter in a save dialog puts
    // its first suffix in place of the one the name has, and the name is
    // proposed as it stands.
    const QString selected = selectedFilterText(request);
    if (!selected.isEmpty())
        dialog.selectNameFilter(selected);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // An accepted dialog with no file chosen counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The chosen filter's position among the entries, -1 when its text matches none of them.
    request.filterIndex = int(request.filter.split(QStringLiteral(";;")).indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().first();
}

} // namespace

QString dialogFilter(const QString& barSeparated)
{
    const QStringList parts = barSeparated.split(QLatin1Char('|'));
    QStringList entries;
    // Parts pair up as description, then patterns; a last unpaired part is dropped.
    // "Bitmap|*.bmp;*.dib|GIF|*.gif" gives "Bitmap (*.bmp *.dib);;GIF (*.gif)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") +
                       parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

UserPrompts& prompts()
{
    // A call before setPrompts stops here in builds with assertions.
    assert(current && "no prompts installed");
    return *current;
}

void setPrompts(UserPrompts* p) { current = p; }

void QtUserPrompts::message(QWidget* parent, const QString& caption, const QString& text, PromptIcon icon)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtUserPrompts::question(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Yes is the default button, so Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUserPrompts::openFileName(QWidget* parent, FileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtUserPrompts::saveFileName(QWidget* parent, FileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

std::optional<QString> QtUserPrompts::inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                                const QString& initial, int maxLength)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(prompt, &dialog));
    auto* edit = new QLineEdit(initial, &dialog);
    // An initial text longer than maxLength is cut to it by the line edit.
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(300);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // OK and Cancel end the dialog through accept and reject, which exec then reports.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The edit belongs to the dialog, which still lives here, so its text can be read after exec.
    return edit->text();
}

bool QtUserPrompts::printDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // Printer choice and settings only: one picture, no page range or
    // selection. Printing to a PDF file stays, the one printer a desktop
    // without a print server has.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}
