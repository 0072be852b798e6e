#include "shell/Program.h"

#include "core/Error.h"
#include "shell/AboutSnap.h"
#include "shell/ConfigSnap.h"
#include "shell/CoreMessages.h"
#include "shell/RegSnap.h"
#include "shell/UserPrompts.h"
#include "shell/mainSnap.h"

#include <QCoreApplication>

Program& program()
{
    static Program p;
    return p;
}

ProgramWindows::ProgramWindows()
{
    main_ = std::make_unique<TScreenfrm>();
    program().Screenfrm = main_.get();
    main_->show();
    program().Configfrm = new TConfigfrm(main_.get());
    program().Aboutfrm = new TAboutfrm(main_.get());
    // A store that cannot be read or written is reported; the program starts.
    runCommand([] { LoadSettings(); });
}

ProgramWindows::~ProgramWindows()
{
    program() = Program{};
    main_.reset();
}

TScreenfrm& ProgramWindows::main() const { return *main_; }

QString applicationTitle() { return QCoreApplication::translate("Program", "Glintor32"); }

QString errorText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void ReportError(const QString& message)
{
    prompts().message(program().Screenfrm, applicationTitle(), errorText(message), PromptIcon::Error);
}

void runCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        ReportError(translatedCoreMessage(QString::fromUtf8(e.what())));
    }
}

QString hintTip(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString hintStatus(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void CenterOnMain(QWidget* dialog)
{
    const QWidget* main = program().Screenfrm;
    if (!main || !dialog)
        return;
    const QRect m = main->frameGeometry();
    QRect d = dialog->frameGeometry();
    // A dialog not shown yet has no frame: expect the one the main window has.
    if (d == dialog->geometry())
        d = d.marginsAdded(QMargins(main->geometry().left() - m.left(), main->geometry().top() - m.top(),
                                    m.right() - main->geometry().right(), m.bottom() - main->geometry().bottom()));
    dialog->move(m.left() + m.width() / 2 - d.width() / 2, m.top() + m.height() / 2 - d.height() / 2);
}
