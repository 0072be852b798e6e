// The real program on the test display: its main window's size and place,
// and the settings file of a first and a second start.

#include "Support.h"

#include "platform/x11/X11Desktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace x11test;

namespace {

// The untranslated title: the first test expects exactly this title, and the Traditional Chinese
// test expects the title to start with it.
const QString kTitle = QStringLiteral("Glintor32 v1.0 BETA");

// Sections of an INI file, each a map of raw keys to raw values.
QMap<QString, QMap<QString, QString>> readIni(const QByteArray& text)
{
    // Keys that come before any bracketed line go under the section with an empty name; a key that
    // appears twice keeps its last value.
    QMap<QString, QMap<QString, QString>> out;
    QString section;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2);
        else
            out[section][line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing settings file fails the byte
    // comparison at the end instead of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Startup, MainWindowIsCentredAtItsOuterSizeAndTheFirstStartWritesTheDefaults)
{
    QTemporaryDir config;
    const QString settings = config.path() + QStringLiteral("/Tarvolin/Glintor32.conf");
    platform::X11Desktop desktop;
    const QRect screen = desktop.screenRect();
    QByteArray firstBytes;
    {
        // This run lives only inside the block, so the second start below is a separate run of the
        // program.
        ProgramRun program(QStringLiteral(GLINTOR32_PATH), config.path());
        const auto id = program.findWindow(QStringLiteral("^Glintor32 v1\\.0 BETA$"));
        ASSERT_TRUE(id) << "no window titled " << kTitle.toStdString();

        // The program places itself again once the frame is known: wait
        // until the outer rectangle is right and has kept still.
        QRect frame, last;
        QElapsedTimer still;
        still.start();
        // Any change in the frame restarts the clock. The wait only ends once the frame is 516x381
        // and has held still for 800 ms. Its result is ignored; the expectations below report what
        // was last seen.
        waitFor(
            [&] {
                const auto info = findWindow(desktop, *id);
                frame = info ? info->frame : QRect();
                if (frame != last)
                    still.restart();
                last = frame;
                return frame.size() == QSize(516, 381) && still.elapsed() >= 800;
            },
            10000);
        EXPECT_EQ(frame.size(), QSize(516, 381));
        // Centred means the left margin equals the right one: on a 1024-wide screen a 516-wide
        // frame sits at x 254, since 2*254 + 516 = 1024. The tolerance of 1 covers an odd
        // difference.
        EXPECT_LE(std::abs(2 * frame.left() + frame.width() - screen.width()), 1) << frame.left();
        EXPECT_LE(std::abs(2 * frame.top() + frame.height() - screen.height()), 1) << frame.top();
        const auto info = findWindow(desktop, *id);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->title, kTitle);

        ASSERT_TRUE(waitFor([&] { return QFile::exists(settings); }));
        firstBytes = readAll(settings);
    }
    using Values = QMap<QString, QString>;
    // The names stay percent-encoded, as readIni leaves them, so "Hot%20Keys" must match the file
    // literally.
    const QMap<QString, Values> expected = {
        {QStringLiteral("General"),
         Values{{QStringLiteral("Hideprog"), QStringLiteral("1")},
                {QStringLiteral("Confirm"), QStringLiteral("0")},
                {QStringLiteral("Coords"), QStringLiteral("1")},
                {QStringLiteral("Time"), QStringLiteral("1500")}}},
        {QStringLiteral("Hot%20Keys"),
         Values{{QStringLiteral("Screen"), QStringLiteral("24659")},
                {QStringLiteral("Rectangle"), QStringLiteral("24658")},
                {QStringLiteral("Window"), QStringLiteral("24663")},
                {QStringLiteral("Active%20Window"), QStringLiteral("24647")},
                {QStringLiteral("AW%20Client"), QStringLiteral("24660")},
                {QStringLiteral("Custom%20Region"), QStringLiteral("24643")},
                {QStringLiteral("Client%20Area"), QStringLiteral("24641")}}},
    };
    EXPECT_EQ(readIni(firstBytes), expected) << firstBytes.toStdString();

    {
        ProgramRun again(QStringLiteral(GLINTOR32_PATH), config.path());
        ASSERT_TRUE(again.findWindow(QStringLiteral("^Glintor32 v1\\.0 BETA$")));
        // The pump gives the second run time to write before it ends. The file must then be byte
        // for byte what the first start wrote.
        pump(300);
    }
    EXPECT_EQ(readAll(settings), firstBytes) << "the second start changed the settings file";
}

TEST(Startup, TraditionalChineseBuildKeepsTheTitleFirst)
{
    QTemporaryDir config;
    platform::X11Desktop desktop;
    ProgramRun program(QStringLiteral(GLINTOR32TC_PATH), config.path());
    // "." matches any non-empty title, since the translated title is not known in advance.
    const auto id = program.findWindow(QStringLiteral("."));
    ASSERT_TRUE(id) << "glintor32tc showed no window";
    std::optional<platform::WindowInfo> info;
    ASSERT_TRUE(waitFor([&] { return (info = findWindow(desktop, *id)) && !info->title.isEmpty(); }));
    // An empty translation file leaves the title untranslated, so the check would prove nothing.
    if (!readAll(QStringLiteral(GLINTOR_TS_FILE)).contains("<message"))
        GTEST_SKIP() << "the Traditional Chinese translation is still empty";
    EXPECT_TRUE(info->title.startsWith(kTitle)) << info->title.toStdString();
}

} // namespace
