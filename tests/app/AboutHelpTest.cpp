// The About box, its link, and Help > Contents: what is opened, where the
// help file is looked for, and the plain failure messages, with the fake
// desktop and with a stub xdg-open first on PATH.

#include "shell/AboutSnap.h"
#include "shell/Launch.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "texts/TraditionalChinese.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// Triggers an action that shows a modal dialog and runs check on it while
// it is shown; the dialog is closed afterwards if check left it open.
bool whileModal(QAction* action, const std::function<void(QDialog&)>& check)
{
    // ran reports whether the poll ever found a modal dialog, so a caller can fail a test whose
    // action showed none.
    bool ran = false;
    // trigger() returns only once the dialog's modal loop ends, so the check has to come from a
    // timer that fires inside that loop; it polls every 5 ms until a modal widget appears.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before check runs, so a message box that check itself opens is not taken for a
        // second dialog to check.
        poll.stop();
        ran = true;
        check(*dialog);
        // Rejecting a dialog that check left open ends its modal loop so trigger() can return;
        // otherwise the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    // If the action shows no modal dialog, trigger returns without the poll having found one, ran
    // stays false, and the timer dies with this scope.
    action->trigger();
    return ran;
}

// Whether an opener the program started is still running or its end not
// yet taken in (it is let go once its end has been reported).
bool openerRunning() { return !qApp->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty(); }

// Spins the event loop in 10 ms steps until condition holds or ms have passed (20 s by default),
// then tests once more, so a condition that became true during the last wait still counts.
bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QTest::qWait(10);
    return condition();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first, so callers can name nested paths such as data +
    // "/glintor32/glinhelp.chm".
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT_TRUE in a void helper returns from this helper only; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Changes the current directory for one scope.
class InDirectory {
public:
    // The destructor puts the previous directory back, so a test that leaves early through a
    // failed ASSERT still restores it for later tests.
    explicit InDirectory(const QString& dir) : before_(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InDirectory() { QDir::setCurrent(before_); }

private:
    QString before_;
};

// Sets an environment variable for one scope.
class Environment {
public:
    // Records whether the variable was set at all, not just its value, so the destructor can tell
    // an unset variable from one set to empty.
    Environment(const char* name, const QByteArray& value) : name_(name), before_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~Environment()
    {
        // A variable that was unset before is removed again rather than left set to an empty
        // value.
        if (had_)
            qputenv(name_, before_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray before_;
    bool had_;
};

// Every control lies inside the box, and every text has the room it needs.
void expectEverythingInside(QWidget& box)
{
    // findChildren searches recursively, so controls nested inside frames are checked too;
    // controls hidden within the box take no room and are skipped.
    for (QWidget* w : box.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&box))
            continue;
        // Class name plus object name labels each failing expectation.
        const std::string name = w->metaObject()->className() + (" " + w->objectName().toStdString());
        // The child's rectangle is mapped into the box's coordinates, so a nested control is
        // judged by where it lies in the box, not in its parent.
        EXPECT_TRUE(box.rect().contains(QRect(w->mapTo(&box, QPoint()), w->size()))) << name;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            // A word-wrapped label is held only to the height it needs at its present width (a
            // needed width of 0 always passes); any other label must have its full size hint both
            // ways.
            const QSize need = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
            EXPECT_GE(label->width(), need.width()) << name << " " << label->text().toStdString();
            EXPECT_GE(label->height(), need.height()) << name << " " << label->text().toStdString() << " " << label->width() << "x" << label->height() << " need " << need.height();
        }
    }
}

// Each test starts the program afresh and gets its own temporary folder in dir, which is removed
// with the fixture.
class AboutAndHelp : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }
    // The program's own About box, the instance the menu commands show.
    TAboutfrm& about() const { return *program().Aboutfrm; }

    // Waits for the message, since it can arrive only after the event loop has run, then requires
    // exactly one prompt: a plain message with caption Glintor32, the given text and no icon.
    void expectPlainMessage(const QString& text)
    {
        ASSERT_TRUE(waitFor([&] { return !prompts.shown.empty(); })) << "no message";
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, ShownPrompt::Message);
        EXPECT_EQ(prompts.shown[0].caption, "Glintor32");
        EXPECT_EQ(prompts.shown[0].text, text);
        EXPECT_EQ(prompts.shown[0].icon, PromptIcon::None);
    }

    QTemporaryDir dir;
};

TEST_F(AboutAndHelp, AboutBoxShowsItsTextsCentredOnTheMainWindow)
{
    // A known main-window position for the centring checks below.
    main().move(140, 90);
    // Both commands must show the same box and pass the same checks.
    for (QAction* command : {main().About1, main().Helpb}) {
        const bool shown = whileModal(command, [&](QDialog& d) {
            EXPECT_EQ(&d, &about());
            EXPECT_EQ(d.windowTitle(), "About");
            EXPECT_EQ(d.size(), QSize(247, 254));
            const QRect m = main().frameGeometry(), a = d.frameGeometry();
            // Centred in integers: for a main frame at left 140 and 600 wide and a box 247 wide,
            // the left edge is 140 + 300 - 123 = 317.
            EXPECT_EQ(a.left(), m.left() + m.width() / 2 - a.width() / 2);
            EXPECT_EQ(a.top(), m.top() + m.height() / 2 - a.height() / 2);
            EXPECT_EQ(about().Label1->text(), "Glintor32");
            EXPECT_EQ(about().Label6->text(), "version 1.0");
            EXPECT_EQ(about().Label10->text(), "Beta");
            EXPECT_EQ(about().Label2->text(), "Author Info:");
            EXPECT_FALSE(about().Label3->text().isEmpty());
            EXPECT_FALSE(about().Label7->text().isEmpty());
            EXPECT_FALSE(about().Label5->text().isEmpty());
            EXPECT_FALSE(about().Image1->pixmap().isNull());
            EXPECT_FALSE(about().Credit->isVisible()); // the English texts credit no translator
            // Every control lies inside the box.
            expectEverythingInside(d);
            // Button1 must close the box, so whileModal finds it hidden and does not reject it.
            QTest::mouseClick(about().Button1, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_TRUE(shown);
    }
    // Merely showing the box asks nothing and opens nothing.
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(AboutAndHelp, TheLinkTurnsRedWhilePressedAndAClickOpensTheAddressAndCloses)
{
    // Once with the fake desktop reporting a successful open and once a failed one; the prompts
    // and opened lists are cleared each round.
    for (bool browserWorks : {true, false}) {
        SCOPED_TRACE(browserWorks ? "browser starts" : "no browser");
        prompts.clear();
        desktop.opened.clear();
        desktop.openSucceeds = browserWorks;
        ASSERT_TRUE(whileModal(main().About1, [&](QDialog& d) {
            QLabel* link = about().url;
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_TRUE(link->font().underline());
            // Pressed with any button: red; released outside: blue, nothing opened.
            QTest::mousePress(link, Qt::RightButton, {}, QPoint(2, 2));
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::red));
            QTest::mouseRelease(link, Qt::RightButton, {}, QPoint(2, 2));
            QTest::mousePress(link, Qt::LeftButton, {}, QPoint(2, 2));
            // Released at (-5, -5), outside the label: this is no click, so the colour returns to
            // blue and the box stays open.
            QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-5, -5));
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(desktop.opened.isEmpty());

            // A real left click inside closes the box before the result of the open is known.
            QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
            EXPECT_FALSE(d.isVisible());
        }));
        // The address is handed over once whether or not the browser starts; only the message that
        // follows differs.
        EXPECT_EQ(desktop.opened, QStringList{TAboutfrm::address()});
        if (browserWorks) {
            // settle gives a late failure message time to arrive before the test requires that
            // none came.
            settle();
            EXPECT_TRUE(prompts.shown.empty());
        } else {
            expectPlainMessage("Error launching default browser");
        }
    }
}

TEST_F(AboutAndHelp, ContentsLooksInTheCurrentDirectoryThenTheDataFolder)
{
    // here holds a help file, data stands in as the XDG data home with a glintor32 subfolder
    // holding another, and empty holds nothing.
    const QString here = dir.filePath("work"), data = dir.filePath("data"), empty = dir.filePath("empty");
    QDir().mkpath(empty);
    writeFile(here + "/glinhelp.chm", "ITSF");
    writeFile(data + "/glintor32/glinhelp.chm", "ITSF");
    // Stays set for the whole test; the later Environment objects are destroyed first, in reverse
    // order, so each restores the value the one before it set.
    Environment xdgData("XDG_DATA_HOME", QFile::encodeName(data));
    {
        // With a help file in the current directory, that copy is opened.
        InDirectory cwd(here);
        main().Contents1->trigger();
    }
    {
        // With none in the current directory, the lookup falls back to glintor32 under the data
        // home.
        InDirectory cwd(empty);
        main().Contents1->trigger();
    }
    settle();
    EXPECT_EQ(desktop.opened, (QStringList{here + "/glinhelp.chm", data + "/glintor32/glinhelp.chm"}));
    EXPECT_TRUE(prompts.shown.empty());

    // Moved away from both: nothing to open.
    desktop.opened.clear();
    // Both XDG variables point at the empty folder, so no data folder holds the file.
    Environment noData("XDG_DATA_HOME", QFile::encodeName(empty));
    Environment noDataDirs("XDG_DATA_DIRS", QFile::encodeName(empty));
    InDirectory cwd(empty);
    main().Contents1->trigger();
    expectPlainMessage("Error launching help");
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(AboutAndHelp, TheOpenersExitStatusDecides)
{
    // A stub xdg-open that records its arguments and exits with the status
    // in a file next to it.
    const QString bin = dir.filePath("bin"), log = dir.filePath("opened.log"), status = dir.filePath("status");
    // The stub appends each argument followed by '|' and then a newline to the log, and exits with
    // the status read from the status file, so one script serves every case by rewriting that
    // file.
    writeFile(bin + "/xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" >> '%1'\necho >> '%1'\nexit $(cat '%2')\n")
                                     .arg(log, status)
                                     .toUtf8());
    // The owner-execute bit is what lets the shell find and run the stub through PATH.
    QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The help file sits in dir, which becomes the current directory below, so Contents finds it
    // there.
    writeFile(dir.filePath("glinhelp.chm"), "ITSF");
    // Lets the fake desktop start the opener found on PATH, which the log checks below rely on.
    desktop.openForReal = true;
    InDirectory cwd(dir.path());

    struct Case {
        const char* name;
        QByteArray path;  // PATH for the run
        QByteArray exit;  // the stub's exit status
        // A pointer to a member of the main window, resolved for each case at the top of the loop.
        QAction* TScreenfrm::*command;
        QString expectedOpen;
        QString message;  // empty: none
    };
    // The stub's folder comes before the inherited PATH, so the stub wins over any system xdg-open
    // while cat is still found for its exit status.
    const QByteArray stubPath = QFile::encodeName(bin) + ":" + qgetenv("PATH");
    const QString help = dir.filePath("glinhelp.chm");
    // An empty message means success is expected; in the no-xdg-open case PATH is a single folder
    // that does not exist, so no opener can be found.
    const Case cases[] = {
        {"help opens", stubPath, "0", &TScreenfrm::Contents1, help, {}},
        {"help viewer fails", stubPath, "3", &TScreenfrm::Contents1, help, "Error launching help"},
        {"no xdg-open at all", QFile::encodeName(dir.filePath("nowhere")), "0", &TScreenfrm::Contents1, {},
         "Error launching help"},
        {"browser opens", stubPath, "0", &TScreenfrm::About1, TAboutfrm::address(), {}},
        {"no browser", stubPath, "4", &TScreenfrm::About1, TAboutfrm::address(), "Error launching default browser"},
    };
    // Each case starts with no prompts and no log, so an absent log proves the stub never ran and
    // a present one holds only this case's arguments.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        QFile::remove(log);
        writeFile(status, c.exit);
        // Scoped to one case: PATH is restored at the end of every iteration.
        Environment path("PATH", c.path);
        QAction* command = main().*c.command;
        // The address is opened by clicking the link inside the modal About box; Contents is
        // triggered directly.
        if (command == main().About1)
            ASSERT_TRUE(whileModal(command, [&](QDialog&) { QTest::mouseClick(about().url, Qt::LeftButton, {}, QPoint(2, 2)); }));
        else
            command->trigger();
        // The opener has ended and the program has taken in how: what it
        // reports has come, and the next case's stub cannot be read by it.
        ASSERT_TRUE(waitFor([] { return !openerRunning(); })) << "the opener did not end";
        // On success the log holds exactly one line: the single argument followed by '|'.
        if (c.message.isEmpty()) {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "xdg-open did not run";
            EXPECT_EQ(QString::fromUtf8(f.readAll()), c.expectedOpen + "|\n");
            EXPECT_TRUE(prompts.shown.empty()) << prompts.texts().join(" / ").toStdString();
        } else {
            // A non-zero exit status, or no opener at all, must give the plain message.
            expectPlainMessage(c.message);
        }
    }
}

TEST_F(AboutAndHelp, TheChineseProgramCreditsItsTranslators)
{
    // installTraditionalChinese replaces the application font and adds translators, so the old
    // font is kept for the guard below.
    const QFont before = QApplication::font();
    ASSERT_TRUE(installTraditionalChinese(*qApp));
    // The guard runs even when an assertion ends the test early; it removes every translator
    // parented to the application, which is where installTranslation puts them, and sets the old
    // font back.
    auto restore = qScopeGuard([&] {
        for (QTranslator* t : qApp->findChildren<QTranslator*>())
            QApplication::removeTranslator(t);
        QApplication::setFont(before);
    });
    // A fresh box built after the translators are installed, so its texts are translated when it
    // is made.
    TAboutfrm chinese;
    chinese.show();
    EXPECT_FALSE(chinese.Credit->isHidden());
    EXPECT_FALSE(chinese.Credit->text().isEmpty());
    // A version text different from the English one shows the translation took effect.
    EXPECT_NE(chinese.Label6->text(), "version 1.0");
    // The box keeps its fixed size in Chinese, so the translated texts and the credit must fit in
    // it, which expectEverythingInside checks.
    EXPECT_EQ(chinese.size(), QSize(247, 254));
    expectEverythingInside(chinese);
}

} // namespace
