#include "shell/Program.h"

#include "animation/AnimSnap.h"
#include "animation/GIFSnap.h"
#include "capture/CustSnap.h"
#include "core/Error.h"
#include "files/ImgFrmtSnap.h"
#include "files/TranspSnap.h"
#include "shell/AboutSnap.h"
#include "shell/AppStyle.h"
#include "shell/ConfigSnap.h"
#include "shell/CoreMessages.h"
#include "shell/DialogFrames.h"
#include "shell/RegSnap.h"
#include "shell/ScreenFit.h"
#include "shell/UserPrompts.h"
#include "shell/mainSnap.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>

Program& program()
{
    static Program p;
    return p;
}

ProgramWindows::ProgramWindows()
{
    dialogFrames_ = std::make_unique<DialogFrames>();
    useCachedStandardIcons();
    main_ = std::make_unique<TScreenfrm>();
    program().Screenfrm = main_.get();
    main_->show();
    program().ImgFormat = new TImgFormat(main_.get());
    program().Custfrm = new TCustfrm(main_.get());
    program().Configfrm = new TConfigfrm(main_.get());
    program().Animationfrm = new TAnimationfrm(main_.get());
    program().Animfrm = new TAnimfrm(program().Animationfrm, program().Animationfrm);
    program().Animationfrm->Animfrm = program().Animfrm;
    program().Transparentfrm = new TTransparentfrm(main_.get());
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

namespace {

void centreOn(const QWidget* main, QWidget* dialog)
{
    const QRect m = main->frameGeometry();
    // A dialog not shown yet has no frame: expect the one the main window has.
    const QRect d = dialog->geometry().marginsAdded(expectedFrame(dialog));
    dialog->move(m.left() + m.width() / 2 - d.width() / 2, m.top() + m.height() / 2 - d.height() / 2);
}

// Centres the dialog once more as it shows: only then has it its final size
// (on its first showing its layout still grows it), and it is not yet on
// the screen.
class CentreAsShown : public QObject {
public:
    static constexpr const char* kName = "centreAsShown";
    explicit CentreAsShown(QWidget* dialog) : QObject(dialog)
    {
        setObjectName(QLatin1String(kName));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            if (const QWidget* main = program().Screenfrm)
                centreOn(main, static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

} // namespace

void CenterOnMain(QWidget* dialog)
{
    const QWidget* main = program().Screenfrm;
    if (!main || !dialog)
        return;
    centreOn(main, dialog);
    if (!dialog->isVisible() &&
        !dialog->findChild<QObject*>(QLatin1String(CentreAsShown::kName), Qt::FindDirectChildrenOnly))
        new CentreAsShown(dialog);
}
