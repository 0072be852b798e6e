/*
 * Checks the Traditional Chinese text set against the sources and the running program. Two tests
 * read translation files with readTs: one extracts the texts the sources use now with lupdate and
 * requires, for each, a finished translation that encodes in Big5 and keeps the same placeholders
 * and '|' use; the other scans the core sources with a pattern for user messages and looks each up
 * under the CoreMessages context. The fixture tests install the Chinese text set, start the
 * program and collect the texts its windows and Qt's own dialogs show, requiring that no Latin
 * letters remain beyond access keys, shortcuts, file patterns and key names.
 */
#include "shell/ConfigSnap.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "support/ChineseTextSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <iconv.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// finished is true only for a translation with no type attribute and non-empty text.
struct Entry {
    QString translation;
    bool finished = false;
};
using Texts = std::map<std::pair<QString, QString>, Entry>; // (context, source)

// A later message with the same context and source overwrites an earlier one, and a file that
// cannot be opened gives an empty map.
Texts readTs(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QDomDocument doc;
    doc.setContent(&f);
    Texts texts;
    const QDomNodeList contexts = doc.elementsByTagName("context");
    for (int i = 0; i < contexts.size(); ++i) {
        const QDomElement ctx = contexts.at(i).toElement();
        const QString name = ctx.firstChildElement("name").text();
        for (QDomElement m = ctx.firstChildElement("message"); !m.isNull(); m = m.nextSiblingElement("message")) {
            const QDomElement tr = m.firstChildElement("translation");
            const QString type = tr.attribute("type");
            // Any type attribute, such as unfinished, marks the entry as not finished.
            texts[{name, m.firstChildElement("source").text()}] =
                Entry{tr.text(), type.isEmpty() && !tr.text().isEmpty()};
        }
    }
    return texts;
}

bool encodesInBig5(const QString& text)
{
    iconv_t cd = iconv_open("BIG5", "UTF-8");
    if (cd == iconv_t(-1))
        return false;
    QByteArray in = text.toUtf8();
    // Big5 uses at most two bytes per character and UTF-8 at least one, so twice the input size
    // plus slack is enough for the output.
    QByteArray out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    // A single call must both succeed and consume all input; a character with no Big5 form makes
    // iconv fail, so the text is refused.
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    return ok;
}

// Comparing sets ignores order and repeats: '%2 %1' matches '%1 %2', and '%1 %1' matches '%1'.
QSet<QString> placeholders(const QString& s)
{
    QSet<QString> found;
    static const QRegularExpression re("%[0-9]+");
    for (auto it = re.globalMatch(s); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

} // namespace

TEST(TextSet, EveryEnglishTextHasAFinishedBig5Translation)
{
    // Extract the texts the sources use now and compare with the text set.
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.ts");
    QProcess lupdate;
    // -locations none keeps file positions out of the extracted file; the build supplies the
    // lupdate path and the source directory.
    lupdate.start(GLINTOR_LUPDATE, {"-silent", "-locations", "none", QString(GLINTOR_SOURCE_DIR) + "/src", "-ts", fresh});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    const Texts used = readTs(fresh);
    const Texts translated = readTs(GLINTOR_TS_FILE);
    // A floor on the count catches an extraction that silently found nothing.
    ASSERT_GT(used.size(), 100u);
    for (const auto& [key, entry] : used) {
        const auto it = translated.find(key);
        ASSERT_NE(it, translated.end()) << "no translation entry: " << key.first.toStdString() << " / "
                                        << key.second.toStdString();
        EXPECT_TRUE(it->second.finished) << "unfinished: " << key.second.toStdString();
        EXPECT_TRUE(encodesInBig5(it->second.translation)) << "not Big5: " << it->second.translation.toStdString();
        EXPECT_EQ(placeholders(it->second.translation), placeholders(key.second)) << key.second.toStdString();
        EXPECT_EQ(it->second.translation.contains('|'), key.second.contains('|')) << key.second.toStdString();
    }
}

TEST(TextSet, EveryCoreMessageIsTranslated)
{
    // The core's user messages are literals handed to an exception class, to
    // a reader's fail(), to libpng's error call, or named constants.
    static const QRegularExpression message(
        R"re((?:\bE[A-Z]\w*\(|\bfail\(|png_error\(\w+,\s*|const char\*\s*k\w+\s*=\s*)"([^"]+)")re");
    // Group 1 captures the quoted literal after a call whose name starts with E, after fail( or
    // png_error's first argument, or in a k-named const char* initialiser.
    const Texts translated = readTs(GLINTOR_TS_FILE);
    int found = 0;
    QDirIterator it(QString(GLINTOR_SOURCE_DIR) + "/src/core", {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = message.globalMatch(text); m.hasNext();) {
            const QString source = m.next().captured(1);
            ++found;
            const auto entry = translated.find({"CoreMessages", source});
            EXPECT_TRUE(entry != translated.end() && entry->second.finished)
                << "core message without a translation: " << source.toStdString() << " in "
                << f.fileName().toStdString();
        }
    }
    // More than twenty matches shows the pattern still finds the messages.
    EXPECT_GT(found, 20);
}

TEST_F(AppFixture, TraditionalChineseBuildShowsChineseTextsInAMingFont)
{
    ChineseTextSet chinese;
    ASSERT_TRUE(chinese.installed());
    start();
    EXPECT_TRUE(main().windowTitle().startsWith("Glintor32 v1.0 BETA"));
    EXPECT_GT(main().windowTitle().size(), QString("Glintor32 v1.0 BETA").size()); // the credit
    EXPECT_EQ(main().File1->title(), QString::fromUtf8("檔案(&F)"));
    EXPECT_EQ(QApplication::font().family(), "AR PL UMing TW");
    EXPECT_EQ(QApplication::font().pointSize(), 9);
}

namespace {

// What is left of a text once the Latin a Chinese text may hold is taken
// out: a menu entry's shortcut, access keys, file patterns and key names.
QString withoutAllowedLatin(QString text)
{
    // "(&N)", "&N", and "(N)" where a tool tip shows the key without its "&".
    static const QRegularExpression accessKey(R"(\(&?\w\)|&\w)");
    static const QRegularExpression pattern(R"(\*(\.\w+)?)");
    static const QRegularExpression keyName(
        R"(\b(Ctrl|Shift|Alt|Meta|Del|Ins|Esc|Tab|Backspace|Enter|Return|Home|End|PgUp|PgDown|F\d{1,2})\b)");
    // The tab splits a menu entry from its shortcut, and only the part before it is checked:
    // '開啟(&O)\tCtrl+O' becomes '開啟(&O)', then '開啟' once the access key is removed.
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(accessKey);
    text.remove(pattern);
    text.remove(keyName);
    return text;
}

void expectNoEnglish(const QStringList& texts, const char* where)
{
    static const QRegularExpression latin("[A-Za-z]");
    for (const QString& t : texts)
        EXPECT_FALSE(withoutAllowedLatin(t).contains(latin)) << where << ": " << t.toStdString();
}

// The texts a window shows: its caption, labels, buttons, tool tips,
// entries of its lists, column headers and the actions of its menus. The
// folder views' rows and the folder list of a file dialog are the user's
// file names and are left out.
QStringList shownTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only widgets that would show with the window count, so hidden widgets add nothing.
        if (!w->isVisibleTo(window))
            continue;
        texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // A header without a model has no entries, so the model is checked before each read.
            for (int i = 0; header->model() && i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->objectName() != "lookInCombo") {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
    }
    for (QAction* a : window->findChildren<QAction*>())
        texts << a->text() << a->toolTip();
    // Widgets without a tool tip or text add empty strings, dropped here.
    texts.removeAll(QString());
    return texts;
}

// Shows a modal prompt and reads the dialog it brings up before closing it.
QStringList textsOfModal(const std::function<void()>& open)
{
    QStringList texts;
    // The zero-delay timer fires only once an event loop runs, here the modal loop open() starts;
    // the dialog is read, then rejected so open() returns. With no modal dialog up, texts stays
    // empty.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            texts = shownTexts(dialog);
            dialog->reject();
        }
    });
    open();
    return texts;
}

} // namespace

TEST_F(AppFixture, TraditionalChineseBuildShowsQtsOwnTextsInChinese)
{
    ChineseTextSet chinese;
    ASSERT_TRUE(chinese.installed());
    start();
    QtUserPrompts real;
    // Real Qt prompts replace the fixture's recorded ones so the question box uses Qt's own Yes
    // and No buttons; they are put back at the end.
    setPrompts(&real);

    const QStringList question = textsOfModal([] { program().Configfrm->defClick(); });
    EXPECT_TRUE(question.contains(QString::fromUtf8("是(&Y)"))) << question.join(" | ").toStdString();
    EXPECT_TRUE(question.contains(QString::fromUtf8("否(&N)"))) << question.join(" | ").toStdString();
    expectNoEnglish(question, "question");

    // The menu is owned here and freed at scope end; separators have no text and are skipped.
    std::unique_ptr<QMenu> menu(program().Configfrm->Delay->createStandardContextMenu());
    QStringList entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            entries << a->text();
    EXPECT_EQ(entries.size(), 7) << entries.join(" | ").toStdString(); // undo, redo, cut, copy, paste, delete, select all
    expectNoEnglish(entries, "context menu");

    // An empty folder keeps file names out of the dialogs' texts; the open and the save dialog are
    // both checked.
    QTemporaryDir empty;
    for (const bool save : {false, true}) {
        FileDialogRequest request;
        request.filter = QCoreApplication::translate("TScreenfrm", "Bitmap (*.bmp)");
        request.directory = empty.path();
        const QStringList files = textsOfModal([&] {
            save ? real.saveFileName(&main(), request) : real.openFileName(&main(), request);
        });
        // More than ten texts shows the dialog was found and read, since an empty list would pass
        // expectNoEnglish.
        EXPECT_GT(files.size(), 10) << files.join(" | ").toStdString();
        expectNoEnglish(files, save ? "save dialog" : "open dialog");
    }
    setPrompts(&prompts);
}
