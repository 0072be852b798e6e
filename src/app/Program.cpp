#include "app/Program.h"

#include "app/CoreMessages.h"
#include "app/UserPrompts.h"
#include "app/Workspace.h"

#include <QCoreApplication>
#include <QIcon>

const QIcon& programIcon()
{
    static const QIcon icon(QStringLiteral(":/icons/glintor32.svg"));
    return icon;
}

QString applicationTitle() { return QCoreApplication::translate("Program", "Glintor32"); }

namespace {

// A full-width character compares as the ASCII one it stands for, so that
// "！" and "。" end a Chinese sentence as "!" and "." end an English one.
char16_t narrow(char16_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return char16_t(c - 0xFEE0);
    return c == u'\u3002' ? u'.' : c;
}

} // namespace

QString errorText(const QString& message)
{
    if (message.isEmpty() || narrow(message.back().unicode()) <= u'.')
        return message;
    //: The full stop added after an error message.
    return message + QCoreApplication::translate("Program", ".");
}

void ReportError(const QString& message)
{
    prompts().message(mainWindow(), applicationTitle(), errorText(message), PromptIcon::Error);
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
