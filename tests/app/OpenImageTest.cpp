// File > Open: each format by its extension, GIF frames as windows with
// their attributes, and files that are refused without leaving a window.

#include "../core/ByteFixtures.h"
#include "support/AppFixture.h"
#include "support/ImageFiles.h"

#include "core/formats/Jpeg.h"
#include "core/image/Palettes.h"
#include "document/BitmapImage.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "gif/GIFImage.h"
#include "shell/mainSnap.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QListView>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>

using core::Bitmap;
using core::PixelFormat;

namespace {

class OpenImage : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }

    // File > Open (or another command) with the name typed into the dialog.
    std::vector<TImagefrm*> open(const QString& path, QAction* command = nullptr)
    {
        const auto before = main().imageWindows();
        prompts.fileNames = {path};
        (command ? command : main().Open1)->trigger();
        std::vector<TImagefrm*> added;
        for (TImagefrm* w : main().imageWindows())
            if (std::find(before.begin(), before.end(), w) == before.end())
                added.push_back(w);
        return added; // most recently activated first
    }

    QString file(const QString& name, const std::vector<std::uint8_t>& bytes)
    {
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(OpenImage, ChoosesTheReaderByExtensionWithoutRegardToCase)
{
    Bitmap photo(20, 10, PixelFormat::Bpp24);
    photo.fill(core::rgb(200, 30, 30));
    const QString jpeg = file("PHOTO.JPEG", core::encodeJpeg(photo));
    const QString bmp = file("picture.BMP", core::encodeBmp(Bitmap(12, 8, PixelFormat::Bpp8)));

    auto opened = open(jpeg);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->windowTitle(), jpeg);
    EXPECT_EQ(opened[0]->bitmap().format(), PixelFormat::Bpp24);
    EXPECT_EQ(opened[0]->hint(), "PHOTO.JPEG - Width: 20, Height: 10, Colors: 16777216");
    EXPECT_FALSE(opened[0]->HasGIFInfo);

    opened = open(bmp, main().openb); // the tool button
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->bitmap().format(), PixelFormat::Bpp8);
    EXPECT_EQ(opened[0]->hint(), "picture.BMP - Width: 12, Height: 8, Colors: 256");
    EXPECT_EQ(opened[0]->Image->size(), QSize(12, 8));
    EXPECT_EQ(main().activeImageWindow(), opened[0]);
    EXPECT_TRUE(prompts.texts().filter("Could").isEmpty());

    // The dialog offers every format first, matching names in any case.
    ASSERT_FALSE(prompts.fileRequests.empty());
    const FileDialogRequest& request = prompts.fileRequests.back();
    EXPECT_TRUE(request.hideFilterDetails);
    EXPECT_TRUE(request.filter.startsWith("All Formats (*.bmp,*.gif,*.jpg,*.jpeg,*.ico) (*.bmp *.jpg "));
    EXPECT_EQ(request.filter.count(";;"), 4);
}

TEST_F(OpenImage, QtsDialogListsTheNamesOfAFilterInEitherCase)
{
    // The patterns are plain: Qt's dialog matches them without regard to case.
    for (const char* name : {"UPPER.BMP", "lower.bmp", "Mixed.Bmp", "other.txt"})
        writeBytes(dir.filePath(name), {0});
    FileDialogRequest request;
    request.filter = dialogFilter("Bitmap (*.bmp)|*.bmp");
    request.hideFilterDetails = true;
    request.directory = dir.path();
    QStringList listed;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (view) {
            // The folder is read in the background.
            (void)QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 20000);
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                if (index.flags() & Qt::ItemIsEnabled)
                    listed << index.data().toString();
            }
        }
        dialog->reject();
    });
    poll.start();
    QtUserPrompts real;
    EXPECT_FALSE(real.openFileName(&main(), request));
    listed.sort();
    EXPECT_EQ(listed, QStringList({"Mixed.Bmp", "UPPER.BMP", "lower.bmp"}));
}

TEST_F(OpenImage, RefusedFilesLeaveNoWindow)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message; // nothing shown when empty
    };
    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
    const Case cases[] = {
        {"notes.txt", text, "Could not open image."},
        {"broken.bmp", text, "Not a bitmap file."},
        {"broken.jpg", text, "Invalid JPEG image."},
        {"broken.ico", text, "Not an icon file."},
        {"broken.gif", text, "Could not open image.\nNot a GIF image."},
        {"cut.gif", {'G', 'I', 'F', '8', '9', 'a', 10, 0}, "Could not open image.\nThe GIF data is truncated."},
        {"empty.gif", gifWithoutFrames(), "Could not open image.\nThe GIF file holds no image."},
    };
    for (const Case& c : cases) {
        prompts.clear();
        EXPECT_TRUE(open(file(c.name, c.bytes)).empty()) << c.name;
        ASSERT_EQ(prompts.texts().size(), 2u) << c.name; // the dialog, then the report
        EXPECT_EQ(prompts.shown[1].text, c.message);
        EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Error);
    }
    // A name typed for a file that is not there does nothing.
    prompts.clear();
    EXPECT_TRUE(open(dir.filePath("missing.bmp")).empty());
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(main().imageWindowCount(), 0);
}

TEST_F(OpenImage, AnimatedGifOpensAWindowPerFrameLastFirst)
{
    const QString path = file("walk.gif", threeFrameGif());
    const auto opened = open(path);
    ASSERT_EQ(opened.size(), 3u);
    // Most recently activated first: frame 1's window was made last.
    EXPECT_EQ(opened[0]->windowTitle(), "walk[1]");
    EXPECT_EQ(opened[1]->windowTitle(), "walk[2]");
    EXPECT_EQ(opened[2]->windowTitle(), "walk[3]");
    EXPECT_EQ(main().activeImageWindow(), opened[0]);

    struct Expected {
        QSize size;
        QPoint offset;
        QString details;
    };
    const Expected expected[] = {
        {QSize(10, 8), QPoint(0, 0), "10x8"},
        {QSize(6, 4), QPoint(2, 3), " Transparent - 6x4"},
        {QSize(12, 9), QPoint(1, 1), "Interlaced - 12x9"},
    };
    for (int i = 0; i < 3; ++i) {
        TImagefrm* w = opened[std::size_t(i)];
        const Expected& e = expected[i];
        EXPECT_TRUE(w->HasGIFInfo);
        EXPECT_EQ(w->Image->size(), e.size) << i;
        EXPECT_EQ(QPoint(w->GIFInfo.Left, w->GIFInfo.Top), e.offset) << i;
        EXPECT_EQ(w->gifDetails(), e.details) << i;
        EXPECT_EQ(w->GIFInfo.Bitmap, w->FrameDefs.Bitmap); // one picture for both records
        EXPECT_NE(w->GIFInfo.Bitmap.get(), &w->bitmap());  // and the window has its own
        // whose pixels are the record's, held once
        EXPECT_TRUE(w->bitmap().sharesPixelsWith(*w->GIFInfo.Bitmap)) << i;
        // Five colours in the file's table: 8 entries.
        EXPECT_EQ(w->hint(), QString("walk[%1] - Width: %2, Height: %3, Colors: 8")
                                 .arg(QString::number(i + 1), QString::number(e.size.width()),
                                      QString::number(e.size.height())));
    }
    // The transparent frame draws its transparent colour as background.
    EXPECT_TRUE(opened[1]->Image->transparent());
    EXPECT_EQ(opened[1]->bitmap().transparentColor(), std::optional<core::Color>(kRed));
    EXPECT_FALSE(opened[0]->Image->transparent());
    const QImage shown = imageWithTransparency(opened[1]->bitmap());
    EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 0);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 255, 0));
    // The control holds nothing once the windows have their frames.
    EXPECT_EQ(main().iGif->FrameCount(), 0);

    // Drawing into a window's picture (as cursor insertion does) leaves the
    // record with the frame as read.
    TImagefrm* first = opened[0];
    const std::uint8_t before = std::as_const(*first->GIFInfo.Bitmap).row(0)[0];
    first->Image->mutableBitmap().row(0)[0] ^= 1;
    first->Image->bitmapChanged();
    EXPECT_FALSE(first->bitmap().sharesPixelsWith(*first->GIFInfo.Bitmap));
    EXPECT_EQ(std::as_const(*first->GIFInfo.Bitmap).row(0)[0], before);
    EXPECT_EQ(first->bitmap().row(0)[0], before ^ 1);
    EXPECT_TRUE(first->pictureChangedSinceGIF());
}

// The frames' windows come up together: frame 1's ends active, the windows
// open before keep their order behind them, the area paints again after,
// and where the active window is maximized they are activated in turn as
// before, so that frame 1's window ends maximized.
TEST_F(OpenImage, GifFramesComeUpTogetherWithTheFirstFramesWindowActive)
{
    const QString path = file("walk.gif", threeFrameGif());
    for (const bool maximized : {false, true}) {
        TImagefrm* before = NewImageWindow(Bitmap(4, 4, PixelFormat::Bpp24));
        if (maximized)
            before->showMaximized();
        const auto opened = open(path);
        ASSERT_EQ(opened.size(), 3u) << maximized;
        EXPECT_EQ(main().activeImageWindow(), opened[0]) << maximized;
        EXPECT_EQ(main().mdi->activeSubWindow(), opened[0]) << maximized;
        EXPECT_EQ(main().imageWindows()[3], before) << maximized;
        EXPECT_TRUE(main().mdi->updatesEnabled());
        for (TImagefrm* w : opened)
            EXPECT_TRUE(w->isVisible()) << maximized;
        // The maximized state goes on to the window activated last.
        EXPECT_EQ(opened[0]->isMaximized(), maximized);
        prompts.answers = {true}; // Close All asks first
        main().CloseAll->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(main().imageWindowCount(), 0);
    }
}

TEST_F(OpenImage, SingleFrameGifKeepsTheFullPath)
{
    const QString path = file("one.GIF", oneFrameGif());
    const auto opened = open(path);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->windowTitle(), path);
    EXPECT_TRUE(opened[0]->hint().startsWith("one.GIF - Width: "));
    EXPECT_TRUE(opened[0]->HasGIFInfo);
}

TEST_F(OpenImage, IconOpensAtTheStandardSizeInSixteenColours)
{
    Bitmap large(48, 48, PixelFormat::Bpp24);
    large.fill(kRed);
    Bitmap mask(48, 48, PixelFormat::Bpp1);
    mask.setIndex(0, 0, 1); // one transparent pixel
    const QString path =
        file("big.ico", fixtures::iconFile(1, {{fixtures::iconImage(large, mask), 48, 48}}));
    const auto opened = open(path);
    ASSERT_EQ(opened.size(), 1u);
    const Bitmap& b = opened[0]->bitmap();
    EXPECT_EQ(b.width(), 32);
    EXPECT_EQ(b.height(), 32);
    EXPECT_EQ(b.format(), PixelFormat::Bpp4);
    EXPECT_EQ(opened[0]->ColorCount, 16);
    EXPECT_EQ(b.pixel(0, 0), core::kWhite);
    EXPECT_EQ(b.pixel(20, 20), kRed);
}

TEST_F(OpenImage, FileNamePartIsAfterTheLastSlashOnly)
{
    const QString path = file("a\\b.bmp", core::encodeBmp(Bitmap(4, 4, PixelFormat::Bpp24)));
    const auto opened = open(path);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0]->hint().startsWith("a\\b.bmp - Width: 4")) << opened[0]->hint().toStdString();
}

} // namespace
