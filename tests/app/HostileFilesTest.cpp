// Every file of the fuzz corpora, whole, cut short and named as another
// type, opened through the real Open command: each opens as pictures or gives one message, never a
// window with nothing in it. A crash or a hang ends the test.

#include "support/AppFixture.h"

#include "document/ChldSnap.h"
#include "shell/mainSnap.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace {

class HostileFiles : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }
};

QStringList corpusFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(GLINTOR_SOURCE_DIR "/fuzz/corpus"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

TEST_F(HostileFiles, EachOpensAsPicturesOrGivesAMessage)
{
    const QStringList files = corpusFiles();
    ASSERT_GT(files.size(), 40) << "the corpora are missing";
    QTemporaryDir dir;
    int opened = 0, refused = 0;
    for (const QString& source : files) {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        // The file itself, cut after its header, in the middle and before
        // its last bytes, and whole under the names of the other types.
        struct Variant {
            qsizetype length;
            QString suffix;
        };
        std::vector<Variant> variants;
        for (const qsizetype length : {whole.size(), qsizetype(16), whole.size() / 2, whole.size() - 3})
            if (length > 0 && length <= whole.size())
                variants.push_back({length, QFileInfo(source).suffix()});
        for (const char* suffix : {"bmp", "gif", "jpg", "ico"})
            if (QFileInfo(source).suffix() != QLatin1String(suffix))
                variants.push_back({whole.size(), QString::fromLatin1(suffix)});
        for (const auto& [length, suffix] : variants) {
            const QString name = QStringLiteral("%1-%2.%3")
                                     .arg(QFileInfo(source).completeBaseName())
                                     .arg(length)
                                     .arg(suffix);
            const QString path = dir.filePath(name);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(whole.left(length));
            out.close();

            const std::string label = QFileInfo(source).dir().dirName().toStdString() + "/" + name.toStdString();
            prompts.clear();
            prompts.fileNames = {path};
            main().Open1->trigger();
            const std::vector<TImagefrm*> windows = main().imageWindows();
            int messages = 0;
            for (const ShownPrompt& p : prompts.shown)
                if (p.kind == ShownPrompt::Message) {
                    ++messages;
                    EXPECT_FALSE(p.text.trimmed().isEmpty()) << label << ": an empty message";
                }
            if (windows.empty()) {
                EXPECT_EQ(messages, 1) << label << ": no picture, and " << messages << " messages";
                ++refused;
            } else {
                EXPECT_EQ(messages, 0) << label << ": a message, and windows as well";
                ++opened;
            }
            for (TImagefrm* w : windows) {
                EXPECT_FALSE(w->bitmap().empty()) << label << ": a window with nothing in it";
                EXPECT_FALSE(w->hint().isEmpty()) << label << ": a window without its status text";
                w->close();
            }
            settle();
            ASSERT_EQ(main().imageWindowCount(), 0) << label;
        }
    }
    // Both kinds are there, or the corpora no longer test what they should.
    EXPECT_GT(opened, 20);
    EXPECT_GT(refused, 20);
}
