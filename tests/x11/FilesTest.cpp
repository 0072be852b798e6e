// The real program opens a GIF, a JPEG and a bitmap typed into its file
// dialog, saves each as a bitmap through the File menu, and saves one back
// over the file it came from.

#include "Support.h"

#include "core/formats/Bmp.h"
#include "core/formats/FileIO.h"
#include "core/formats/Jpeg.h"
#include "core/gif/GifWriter.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace x11test;

namespace {

constexpr int kWait = 30000; // the machine may be busy

core::Bitmap gradient(int w, int h)
{
    core::Bitmap b(w, h, core::PixelFormat::Bpp24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, core::rgb(std::uint8_t(x * 6), std::uint8_t(y * 8), 90));
    return b;
}

std::vector<std::uint8_t> twoFrameGif()
{
    core::gif::TAnimationInfo info;
    auto frame = [](core::Bitmap b) {
        core::gif::TFrameInfo f;
        f.Width = b.width();
        f.Height = b.height();
        f.Bitmap = std::make_shared<core::Bitmap>(std::move(b));
        return f;
    };
    core::Bitmap first(20, 10, core::PixelFormat::Bpp24);
    first.fill(core::rgb(255, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            first.setPixel(x, y, core::rgb(0, 255, 0));
    info.add(frame(std::move(first)));
    core::Bitmap second(8, 6, core::PixelFormat::Bpp24);
    second.fill(core::rgb(0, 0, 255));
    info.add(frame(std::move(second)));
    std::vector<std::uint8_t> bytes;
    core::gif::WriteGIF(bytes, info);
    return bytes;
}

void expectSamePixels(const core::Bitmap& a, const core::Bitmap& b, const char* what)
{
    ASSERT_EQ(a.width(), b.width()) << what;
    ASSERT_EQ(a.height(), b.height()) << what;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << what << " at " << x << "," << y;
}

// The Save As submenu's items, as reached with Down from its first one.
enum class SaveAs { Icon = 0, Bitmap = 1, Gif = 2, Jpeg = 3, Options = 4 };

class Session {
public:
    explicit Session(const QString& config) : program_(QStringLiteral(GLINTOR32_PATH), config) {}

    bool started()
    {
        main_ = program_.findWindow(QStringLiteral("^Glintor32 v1\\.0 BETA$"), kWait);
        return main_.has_value();
    }

    // Ctrl+O, the path typed into the dialog, Return.
    bool open(const QString& path)
    {
        focusMain();
        xdotool({"key", "ctrl+o"});
        const auto dialog = activeDialog(QStringLiteral("^Open$"));
        if (!dialog)
            return false;
        typeAndConfirm(path);
        return waitFor([&] { return !shown(*dialog); }, kWait);
    }

    // File > Save As > Bitmap, the path typed; a question about replacing
    // a file is answered Yes.
    bool saveAsBitmap(const QString& path)
    {
        // The file is written once the dialog has gone, and appears whole.
        return saveAs(SaveAs::Bitmap, path) && waitFor([&] { return QFileInfo::exists(path); }, kWait);
    }

    // File > Save As > the item; the path typed, or else the name the dialog
    // proposes taken with Return. A question about replacing the file is
    // answered Yes. True once the dialog has gone.
    bool saveAs(SaveAs item, const std::optional<QString>& path)
    {
        return openSaveAsItem(item) && confirmSaveDialog(QStringLiteral("^Save As$"), path);
    }

    // Options > Create Animated GIF...
    std::optional<platform::WindowId> openBuilder()
    {
        focusMain();
        if (!openMenu("alt+o", 1))
            return std::nullopt;
        xdotool({"key", "c"});
        return activeDialog(QStringLiteral("^Create GIF Animation$"));
    }

    // The builder's "Save...", reached from the frame list that has the
    // focus when it opens, or pressed again when it kept the focus.
    bool builderSave(platform::WindowId builder, const std::optional<QString>& path, bool fromList)
    {
        if (!active(builder))
            return false;
        if (fromList)
            xdotool({"key", "shift+Tab", "shift+Tab"}); // back past "Close"
        xdotool({"key", "space"});
        return confirmSaveDialog(QStringLiteral("^Save As$"), path);
    }

    // File > Save As > Save Options..., the JPEG page, the quality typed,
    // then the field left with Tab and the dialog closed with Return.
    bool typeJpegQuality(const QString& typed)
    {
        if (!openSaveAsItem(SaveAs::Options))
            return false;
        const auto dialog = activeDialog(QStringLiteral("^Image Format Options$"));
        if (!dialog)
            return false;
        // The page tabs have the focus: Right shows the JPEG page, Tab
        // enters its quality field.
        xdotool({"key", "Right", "Tab", "ctrl+a"});
        xdotool({"type", "--delay", "20", typed});
        xdotool({"key", "Tab", "Return"});
        return waitFor([&] { return !shown(*dialog); }, kWait);
    }

    void key(const char* keys) { xdotool({"key", keys}); }

private:
    void xdotool(const QStringList& args) { run(QStringLiteral("xdotool"), args); }
    // The pointer goes to the screen's corner first: a tooltip it raised
    // over the program would count as one more window.
    void focusMain()
    {
        xdotool({"mousemove", "1279", "1023"});
        xdotool({"windowactivate", "--sync", QString::number(*main_)});
    }

    // The program's visible windows whose title matches.
    QList<platform::WindowId> windows(const QString& title)
    {
        QList<platform::WindowId> ids;
        const auto out = run(QStringLiteral("xdotool"),
                             {"search", "--all", "--onlyvisible", "--pid", QString::number(program_.processId()),
                              "--name", title});
        if (out)
            for (const QString& line : out->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                ids << line.toUInt();
        return ids;
    }
    bool shown(platform::WindowId id) { return windows(QStringLiteral(".*")).contains(id); }
    // Keys typed reach the active window only: wait for it.
    // A loaded window manager may withhold the focus from a new window as
    // it would from one that pops up unasked: then it is clicked on, as a
    // user would.
    bool active(platform::WindowId id)
    {
        QElapsedTimer asked;
        asked.start();
        return waitFor(
            [&] {
                const auto out = run(QStringLiteral("xdotool"), {"getactivewindow"});
                if (out && out->trimmed().toUInt() == id)
                    return true;
                if (asked.elapsed() > 3000) {
                    xdotool({"windowactivate", QString::number(id)});
                    asked.restart();
                }
                return false;
            },
            kWait);
    }
    std::optional<platform::WindowId> activeDialog(const QString& title)
    {
        const auto id = program_.findWindow(title, kWait);
        if (!id || !active(*id))
            return std::nullopt;
        return id;
    }

    // Opens a menu with its key; true once the menus shown have grown by
    // `level` windows.
    bool openMenu(const char* keys, int level)
    {
        const int before = program_.visibleWindowCount();
        xdotool({"key", keys});
        return waitFor([&] { return program_.visibleWindowCount() == before + level; }, kWait);
    }

    bool openSaveAsItem(SaveAs item)
    {
        focusMain();
        const int before = program_.visibleWindowCount();
        xdotool({"key", "alt+f"}); // the File menu
        if (!waitFor([&] { return program_.visibleWindowCount() == before + 1; }, kWait)) {
            ADD_FAILURE() << "the File menu did not open: " << program_.visibleWindowCount() << " windows, "
                          << before << " before";
            return false;
        }
        xdotool({"key", "s"}); // Save As, its first item highlighted
        if (!waitFor([&] { return program_.visibleWindowCount() == before + 2; }, kWait)) {
            ADD_FAILURE() << "the Save As menu did not open: " << program_.visibleWindowCount() << " windows, "
                          << before << " before";
            return false;
        }
        for (int i = 0; i < int(item); ++i)
            xdotool({"key", "Down"});
        xdotool({"key", "Return"});
        return true;
    }

    bool confirmSaveDialog(const QString& title, const std::optional<QString>& path)
    {
        const auto dialog = activeDialog(title);
        if (!dialog) {
            ADD_FAILURE() << "no active dialog " << title.toStdString();
            return false;
        }
        if (path)
            typeAndConfirm(*path);
        else
            xdotool({"key", "Return"});
        // Either the dialog goes, or it asks about replacing the file in a
        // box of the same title.
        std::optional<platform::WindowId> question;
        if (!waitFor(
                [&] {
                    const auto now = windows(title);
                    for (platform::WindowId id : now)
                        if (id != *dialog)
                            question = id;
                    return question || !now.contains(*dialog);
                },
                kWait)) {
            ADD_FAILURE() << "the dialog " << title.toStdString() << " neither went nor asked";
            return false;
        }
        if (question) {
            if (!active(*question)) {
                ADD_FAILURE() << "the question about replacing the file did not become active";
                return false;
            }
            xdotool({"key", "alt+y"});
        }
        if (!waitFor([&] { return !shown(*dialog); }, kWait)) {
            ADD_FAILURE() << "the dialog " << title.toStdString() << " stayed";
            return false;
        }
        return true;
    }

    // Replaces whatever name the dialog proposes.
    void typeAndConfirm(const QString& text)
    {
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "20", text});
        xdotool({"key", "Return"});
    }

    ProgramRun program_;
    std::optional<platform::WindowId> main_;
};

// The kind of image file the bytes are, by their first bytes.
QString kindOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = f.read(4);
    if (head.startsWith("BM"))
        return QStringLiteral("bmp");
    if (head.startsWith("GIF8"))
        return QStringLiteral("gif");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (head == QByteArray("\0\0\1\0", 4))
        return QStringLiteral("ico");
    return QStringLiteral("?");
}

TEST(Files, OpenThroughTheFileDialogAndSaveBack)
{
    QTemporaryDir dir, config;
    const QString gif = dir.filePath("walk.gif"), jpeg = dir.filePath("photo.jpg"), bmp = dir.filePath("pic.bmp");
    core::writeFileAtomically(gif.toStdString(), twoFrameGif());
    const std::vector<std::uint8_t> jpegBytes = core::encodeJpeg(gradient(40, 30));
    core::writeFileAtomically(jpeg.toStdString(), jpegBytes);
    const core::Bitmap picture = gradient(30, 20);
    core::writeFileAtomically(bmp.toStdString(), core::encodeBmp(picture));
    ::chmod(QFile::encodeName(bmp).constData(), 0640);

    Session program(config.path());
    ASSERT_TRUE(program.started());

    // The GIF opens a window per frame, frame 1's on top: it is what is saved.
    ASSERT_TRUE(program.open(gif));
    ASSERT_TRUE(program.saveAsBitmap(dir.filePath("from-gif.bmp")));
    const core::Bitmap fromGif = core::loadBmp(dir.filePath("from-gif.bmp").toStdString());
    EXPECT_EQ(fromGif.width(), 20);
    EXPECT_EQ(fromGif.height(), 10);
    EXPECT_EQ(fromGif.pixel(2, 2), core::rgb(255, 0, 0));
    EXPECT_EQ(fromGif.pixel(15, 2), core::rgb(0, 255, 0));

    ASSERT_TRUE(program.open(jpeg));
    ASSERT_TRUE(program.saveAsBitmap(dir.filePath("from-jpeg.bmp")));
    expectSamePixels(core::loadBmp(dir.filePath("from-jpeg.bmp").toStdString()), core::readJpeg(jpegBytes), "jpeg");

    ASSERT_TRUE(program.open(bmp));
    ASSERT_TRUE(program.saveAsBitmap(dir.filePath("from-bmp.bmp")));
    expectSamePixels(core::loadBmp(dir.filePath("from-bmp.bmp").toStdString()), picture, "bmp");

    // Back over the file it came from: replaced whole, its mode kept.
    const QDateTime before = QFileInfo(bmp).lastModified();
    ASSERT_TRUE(program.saveAsBitmap(bmp));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(bmp).lastModified() != before; }, kWait));
    expectSamePixels(core::loadBmp(bmp.toStdString()), picture, "saved back");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(bmp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6); // no temporary files left
}

// Each save writes the file anew (a new file renamed over the old one).
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(Files, EverySaveAsProposesTheLastNameAsItStands)
{
    QTemporaryDir dir, config;
    // 32 x 32 in 16 colours: every format takes it, the icon too.
    core::Bitmap picture(32, 32, core::PixelFormat::Bpp4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setIndex(x, y, unsigned((x / 8 + y / 8) % 16));
    const QString source = dir.filePath("source.bmp"), first = dir.filePath("first.bmp");
    core::writeFileAtomically(source.toStdString(), core::encodeBmp(picture));

    Session program(config.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.open(source));
    ASSERT_TRUE(program.saveAs(SaveAs::Bitmap, first));
    ASSERT_TRUE(waitFor([&] { return kindOf(first) == "bmp"; }, kWait));

    // Every command, twice in a row, takes the name proposed: the last one,
    // extension and all, which it writes in its own format.
    const struct {
        SaveAs item;
        const char* kind;
    } saves[] = {{SaveAs::Bitmap, "bmp"}, {SaveAs::Gif, "gif"}, {SaveAs::Gif, "gif"}, {SaveAs::Jpeg, "jpg"},
                 {SaveAs::Jpeg, "jpg"},   {SaveAs::Icon, "ico"}, {SaveAs::Icon, "ico"}, {SaveAs::Bitmap, "bmp"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.kind);
        const ino_t before = inodeOf(first);
        ASSERT_TRUE(program.saveAs(save.item, std::nullopt));
        EXPECT_TRUE(waitFor([&] { return inodeOf(first) != before && kindOf(first) == save.kind; }, kWait))
            << "first.bmp holds " << kindOf(first).toStdString();
        ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString(), "first.bmp source.bmp");
    }

    // The animation builder's "Save...", twice in a row, the same way.
    ASSERT_TRUE(program.open(source)); // a second frame
    const auto builder = program.openBuilder();
    ASSERT_TRUE(builder);
    const QString animation = dir.filePath("anim.gif");
    ASSERT_TRUE(program.builderSave(*builder, animation, true));
    ASSERT_TRUE(waitFor([&] { return kindOf(animation) == "gif"; }, kWait));
    const ino_t saved = inodeOf(animation);
    ASSERT_TRUE(program.builderSave(*builder, std::nullopt, false));
    EXPECT_TRUE(waitFor([&] { return inodeOf(animation) != saved; }, kWait)) << "not saved again";
    EXPECT_EQ(kindOf(animation), "gif");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString(), "anim.gif first.bmp source.bmp");
    program.key("Escape");
}

TEST(Files, TypedJpegQualityIsBroughtIntoRange)
{
    QTemporaryDir dir, config;
    const core::Bitmap picture = gradient(40, 30);
    const QString source = dir.filePath("source.bmp"), photo = dir.filePath("photo.jpg");
    core::writeFileAtomically(source.toStdString(), core::encodeBmp(picture));

    Session program(config.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.open(source));
    // 150 typed stands whole and becomes 100 as the field is left, not 15.
    ASSERT_TRUE(program.typeJpegQuality(QStringLiteral("150")));
    ASSERT_TRUE(program.saveAs(SaveAs::Jpeg, photo));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(photo); }, kWait));
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const std::vector<std::uint8_t> best = core::encodeJpeg(picture, {.quality = 100});
    EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(best.data()), qsizetype(best.size())));
}

} // namespace
