#include "shell/mainSnap.h"
#include "support/AppFixture.h"
#include "texts/TraditionalChinese.h"

#include <QApplication>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>

#include <iconv.h>

#include <map>

namespace {

struct Entry {
    QString translation;
    bool finished = false;
};
using Texts = std::map<std::pair<QString, QString>, Entry>; // (context, source)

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
    QByteArray out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    return ok;
}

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
    lupdate.start(GLINTOR_LUPDATE, {"-silent", "-locations", "none", QString(GLINTOR_SOURCE_DIR) + "/src", "-ts", fresh});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    const Texts used = readTs(fresh);
    const Texts translated = readTs(GLINTOR_TS_FILE);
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
    EXPECT_GT(found, 20);
}

TEST_F(AppFixture, TraditionalChineseBuildShowsChineseTextsInAMingFont)
{
    const QFont before = QApplication::font();
    ASSERT_TRUE(installTraditionalChinese(*qApp));
    start();
    EXPECT_TRUE(main().windowTitle().startsWith("Glintor32 v1.0 BETA"));
    EXPECT_GT(main().windowTitle().size(), QString("Glintor32 v1.0 BETA").size()); // the credit
    EXPECT_EQ(main().File1->title(), QString::fromUtf8("檔案(&F)"));
    EXPECT_EQ(QApplication::font().family(), "AR PL UMing TW");
    EXPECT_EQ(QApplication::font().pointSize(), 9);
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QApplication::removeTranslator(t);
    QApplication::setFont(before);
}
