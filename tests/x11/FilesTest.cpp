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
        if (!program_.findWindow(QStringLiteral("^Open$"), kWait))
            return false;
        typeAndConfirm(path);
        return waitFor([&] { return !dialogShown(QStringLiteral("^Open$")); }, kWait);
    }

    // File > Save As > Bitmap, the path typed; a question about replacing
    // a file is answered Yes.
    bool saveAsBitmap(const QString& path, bool replacing = false)
    {
        focusMain();
        const int before = program_.visibleWindowCount();
        xdotool({"key", "alt+f"}); // the File menu
        if (!waitFor([&] { return program_.visibleWindowCount() == before + 1; }, kWait))
            return false;
        xdotool({"key", "s"}); // Save As, its first item highlighted
        if (!waitFor([&] { return program_.visibleWindowCount() == before + 2; }, kWait))
            return false;
        xdotool({"key", "Down", "Return"}); // Bitmap
        if (!program_.findWindow(QStringLiteral("^Save As$"), kWait))
            return false;
        const int dialog = program_.visibleWindowCount();
        typeAndConfirm(path);
        if (replacing) {
            if (!waitFor([&] { return program_.visibleWindowCount() > dialog; }, kWait))
                return false;
            xdotool({"key", "alt+y"});
        }
        // The file is written once the dialog has gone, and appears whole.
        return waitFor([&] { return !dialogShown(QStringLiteral("^Save As$")); }, kWait) &&
               (replacing || waitFor([&] { return QFileInfo::exists(path); }, kWait));
    }

private:
    void xdotool(const QStringList& args) { run(QStringLiteral("xdotool"), args); }
    void focusMain() { xdotool({"windowactivate", "--sync", QString::number(*main_)}); }
    bool dialogShown(const QString& title) { return program_.findWindow(title, 0).has_value(); }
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
    ASSERT_TRUE(program.saveAsBitmap(bmp, true));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(bmp).lastModified() != before; }, kWait));
    expectSamePixels(core::loadBmp(bmp.toStdString()), picture, "saved back");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(bmp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6); // no temporary files left
}

} // namespace
