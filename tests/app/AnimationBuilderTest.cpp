// The animation builder and its preview over real image windows: the frame
// list and its editing, what a saved file holds (read back by our reader
// and by giflib), and a preview that writes no file.

#include "support/AppFixture.h"
#include "support/ImageFiles.h"
#include "support/SamePixels.h"
#include "support/WhenShown.h"

#include "animation/AnimSnap.h"
#include "animation/FrameList.h"
#include "animation/GIFSnap.h"
#include "app/ScreenFit.h"
#include "core/gif/GifImage.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "files/ImgFrmtSnap.h"
#include "files/TranspSnap.h"
#include "gif/GIFImage.h"
#include "shell/mainSnap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gif_lib.h>

#include <cstring>

using core::Bitmap;

namespace {

// What giflib makes of a file: each frame's delay (hundredths) and first
// pixel, and the loop count of the looping extension (-1 without one).
struct GiflibAnimation {
    // read is true only when DGifSlurp took in the whole file; the other fields are filled only
    // then.
    bool read = false;
    std::vector<int> delays;
    std::vector<core::Color> firstPixels;
    int loops = -1;
};

// Opens the file with giflib and reads every frame, taking each frame's delay from its graphics
// control block and its first pixel's colour, then looks for the looping extension among the first
// image's extension blocks.
GiflibAnimation giflibRead(const QString& path)
{
    GiflibAnimation out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    // If the open fails there is nothing to close, and read stays false.
    if (!gif)
        return out;
    if (DGifSlurp(gif) == GIF_OK) {
        out.read = true;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb{};
            DGifSavedExtensionToGCB(gif, i, &gcb);
            out.delays.push_back(gcb.DelayTime);
            const SavedImage& image = gif->SavedImages[i];
            // A frame's own colour table takes precedence over the global one.
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            // RasterBits[0] is the colour index of the frame's top-left pixel.
            const GifColorType c = map->Colors[image.RasterBits[0]];
            out.firstPixels.push_back(core::rgb(c.Red, c.Green, c.Blue));
        }
        // The looping extension is kept with the first image's extensions.
        const SavedImage& first = gif->SavedImages[0];
        // The application block is followed by its data block, so pairs (b, b + 1) are examined;
        // the bound stops before b + 1 would run past the end.
        for (int b = 0; b + 1 < first.ExtensionBlockCount; ++b) {
            const ExtensionBlock& app = first.ExtensionBlocks[b];
            const ExtensionBlock& data = first.ExtensionBlocks[b + 1];
            // An 11-byte application block carrying the NETSCAPE2.0 identifier, followed by a data
            // block of at least 3 bytes.
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount >= 3)
                out.loops = data.Bytes[1] | (data.Bytes[2] << 8);
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// A picture of more than 256 colours.
Bitmap manyColours()
{
    // Red comes from x's low byte and green from its high byte, so x = 255 and x = 256 still
    // differ; the two rows differ in blue, giving 600 colours in all.
    Bitmap b(300, 2, core::PixelFormat::Bpp24);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 2; ++y)
            b.setPixel(x, y, core::rgb(std::uint8_t(x & 0xFF), std::uint8_t(x >> 8), std::uint8_t(y)));
    return b;
}

QStringList folderEntries(const QString& path)
{
    // Hidden and system entries are included, so no leftover file of any kind goes unseen.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class AnimationBuilder : public AppFixture {
protected:
    // Each test starts the program with no image windows of its own; tests add them with capture
    // or NewImageWindow.
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }

    // The program's single builder and preview instances, reused each time the dialog is opened.
    TAnimationfrm& builder() const { return *program().Animationfrm; }
    TAnimfrm& preview() const { return *program().Animfrm; }

    // A capture of one colour; the newest window comes first in the list.
    TImagefrm* capture(core::Color color, int width = 20, int height = 10)
    {
        return NewImageWindow(solidPicture(width, height, color));
    }
    // The dialog as it opens and closes, without its modal loop.
    void open() { builder().show(); }
    // Closing runs the builder's close handling, which other tests show resets every frame's
    // settings.
    void close() { builder().close(); }

    // Entry texts in list order, which is the frame order a save uses.
    QStringList entries() const
    {
        QStringList names;
        for (int i = 0; i < builder().ImageLB->count(); ++i)
            names << builder().ImageLB->item(i)->text();
        return names;
    }
    void select(int row) { builder().ImageLB->setCurrentRow(row); }

    // "Save..." with the name typed into its dialog.
    void save(const QString& path)
    {
        // Queues the name the fake save dialog will return, then presses the Save button.
        prompts.fileNames = {path};
        builder().SaveAnimb->click();
    }

    // Presses on an entry of the list and releases over a point of it.
    void drag(int from, QPoint to)
    {
        // The press at the centre of the source entry must put the list into its dragging state
        // before the move and the release at to.
        FrameList* list = builder().ImageLB;
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(from)).center());
        EXPECT_TRUE(list->dragging());
        QTest::mouseMove(list->viewport(), to);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
    }
    QPoint onEntry(int row) const
    {
        return builder().ImageLB->visualItemRect(builder().ImageLB->item(row)).center();
    }

    // The preview as "View Animation" shows it; what it looked like open.
    struct Shown {
        QString caption;
        QRect geometry;
        QRect frame;
        bool animating = false;
        bool empty = true;
        int speed = 0;
        bool progressHidden = true;
    };
    // The values are taken by whenShown while the preview is up, because by the time click()
    // returns the preview has closed.
    Shown viewAnimation()
    {
        Shown s;
        whenShown(&preview(), [&] {
            s.caption = preview().windowTitle();
            s.geometry = preview().geometry();
            s.frame = preview().frameGeometry();
            s.animating = preview().aGif->Animate();
            s.empty = preview().aGif->Empty();
            s.speed = preview().aGif->Speed();
            s.progressHidden = builder().GIFPB->isHidden();
        });
        builder().ViewAnimb->click();
        return s;
    }

    QTemporaryDir dir;
};

TEST_F(AnimationBuilder, ListsTheWindowsInWindowOrderAndRemovesEntries)
{
    // Widths 11 to 14 make widthb show which window's entry is in the panel.
    TImagefrm* first = capture(kRed, 11);
    capture(kGreen, 12);
    capture(kBlue, 13);
    capture(core::kWhite, 14);
    open();
    EXPECT_EQ(builder().windowTitle(), "Create GIF Animation");
    EXPECT_GE(builder().width(), 416);
    EXPECT_GE(builder().height(), 421);
    // The newest window comes first: Untitled4 was captured last.
    EXPECT_EQ(entries(), QStringList({"Untitled4", "Untitled3", "Untitled2", "Untitled1"}));
    EXPECT_EQ(builder().ImageLB->currentRow(), 0);
    // Row 0 is Untitled4, which is 14 wide.
    EXPECT_EQ(builder().widthb->text(), "14");
    EXPECT_TRUE(builder().GIFPB->isHidden());
    close();

    // Activating a window brings it to the front of the list.
    main().mdi->setActiveSubWindow(first);
    open();
    EXPECT_EQ(entries(), QStringList({"Untitled1", "Untitled4", "Untitled3", "Untitled2"}));

    // Removing selects the next entry, or the one before for the last; the
    // panel follows.
    select(1);
    // Removing row 1 (Untitled4) selects the entry that moves up into that row, Untitled3, width
    // 13.
    builder().Remove->click();
    EXPECT_EQ(entries(), QStringList({"Untitled1", "Untitled3", "Untitled2"}));
    EXPECT_EQ(builder().ImageLB->currentRow(), 1);
    EXPECT_EQ(builder().widthb->text(), "13");
    select(2);
    // Removing the last row, Untitled2, selects the entry before it, so row 1 is Untitled3 again.
    builder().Remove->click();
    EXPECT_EQ(entries(), QStringList({"Untitled1", "Untitled3"}));
    EXPECT_EQ(builder().ImageLB->currentRow(), 1);
    EXPECT_EQ(builder().widthb->text(), "13");
    EXPECT_TRUE(prompts.shown.empty());

    // Below two entries: the message, and the dialog closes; the windows stay.
    builder().Remove->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, "Error");
    EXPECT_EQ(prompts.shown[0].text, "You must have at least two images to create an animated GIF.");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    EXPECT_FALSE(builder().isVisible());
    EXPECT_EQ(main().imageWindowCount(), 4);

    // Reopened, every window is back.
    open();
    // Every open rebuilds the list from all windows, so removed entries return.
    EXPECT_EQ(entries().size(), 4);
}

TEST_F(AnimationBuilder, DraggingPutsTheEntryBeforeTheOneItIsDroppedOn)
{
    struct Case {
        const char* what;
        int from;
        int onto; // -1: below the last entry
        QStringList order;
    };
    // Each case starts from the order Untitled3, Untitled2, Untitled1. Third onto first puts
    // Untitled1 before Untitled3, giving 1, 3, 2; first onto third puts Untitled3 before
    // Untitled1, giving 2, 3, 1.
    const Case cases[] = {
        {"third onto first", 2, 0, {"Untitled1", "Untitled3", "Untitled2"}},
        {"first onto third", 0, 2, {"Untitled2", "Untitled3", "Untitled1"}},
        {"below the last", 0, -1, {"Untitled3", "Untitled2", "Untitled1"}},
        {"onto itself", 1, 1, {"Untitled3", "Untitled2", "Untitled1"}},
    };
    capture(kRed, 11);
    capture(kGreen, 12);
    capture(kBlue, 13);
    for (const Case& c : cases) {
        open();
        const QRect last = builder().ImageLB->visualItemRect(builder().ImageLB->item(2));
        const QPoint below(last.center().x(), last.bottom() + 15);
        // The point 15 pixels below the last entry must still be inside the viewport, or the
        // release would land outside the list.
        ASSERT_TRUE(builder().ImageLB->viewport()->rect().contains(below));
        // The window behind the dragged entry, taken before the drag reorders anything.
        const TImagefrm* dragged = builder().frameWindows()[std::size_t(c.from)];

        drag(c.from, c.onto < 0 ? below : onEntry(c.onto));
        EXPECT_EQ(entries(), c.order) << c.what;
        EXPECT_FALSE(builder().ImageLB->dragging());
        // The dragged entry stays selected and in the panel.
        EXPECT_EQ(builder().CurChildfrm.data(), dragged) << c.what;
        EXPECT_EQ(builder().frameWindows()[std::size_t(builder().ImageLB->currentRow())], dragged) << c.what;
        EXPECT_EQ(builder().widthb->text(), QString::number(dragged->bitmap().width())) << c.what;
        close();
    }
}

TEST_F(AnimationBuilder, SavedFileHoldsTheDelaysAndLoopsInListOrder)
{
    capture(kBlue);
    capture(kGreen);
    capture(kRed);
    open();
    // Looping for ever is on by default, so a loop count is meaningless and its box is disabled.
    EXPECT_TRUE(builder().LoopAnim->isChecked());
    EXPECT_FALSE(builder().NumLoop->isEnabled());
    // Milliseconds, kept as hundredths in the file: 1234 is written as 123 and read back by our
    // reader as 1230.
    const int delays[] = {1234, 100, 50};
    for (int row = 0; row < 3; ++row) {
        select(row);
        // The delay goes to the frame whose row is selected.
        builder().delayv->setValue(delays[row]);
    }
    builder().LoopAnim->setChecked(false);
    EXPECT_TRUE(builder().NumLoop->isEnabled());
    builder().NumLoop->setValue(3);

    const QString path = dir.filePath("walk.gif");
    save(path);
    // Exactly one prompt, the save-file dialog itself, and no error message.
    EXPECT_TRUE(prompts.shown.size() == 1 && prompts.shown[0].kind == ShownPrompt::SaveFile);
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].defaultSuffix, "gif");
    // No overwrite confirmation is requested, which the second save below depends on.
    EXPECT_FALSE(prompts.fileRequests[0].confirmOverwrite);
    EXPECT_EQ(prompts.fileRequests[0].filter, "GIF File (*.gif) (*.gif)");
    EXPECT_TRUE(builder().isVisible());
    EXPECT_TRUE(builder().GIFPB->isHidden());

    core::gif::GifImage ours;
    ASSERT_TRUE(ours.loadFromFile(path.toStdString()));
    ASSERT_EQ(ours.frameCount(), 3);
    EXPECT_EQ(ours.loopCount(), 3);
    // Red was captured last, so it is the first frame.
    const core::Color colours[] = {kRed, kGreen, kBlue};
    for (int i = 1; i <= 3; ++i) {
        // Our reader numbers frames from 1.
        EXPECT_EQ(ours.frame(i).Delay, delays[i - 1] / 10 * 10);
        // The alpha byte is masked off so only the RGB value is compared.
        EXPECT_EQ(ours.getFrameInfo(i).Bitmap->pixel(0, 0) & 0xFFFFFF, colours[i - 1]);
    }
    const GiflibAnimation theirs = giflibRead(path);
    ASSERT_TRUE(theirs.read);
    // What giflib reads in hundredths: 1234 ms becomes 123, 100 becomes 10 and 50 becomes 5.
    EXPECT_EQ(theirs.delays, std::vector<int>({123, 10, 5}));
    EXPECT_EQ(theirs.loops, 3);
    EXPECT_EQ(theirs.firstPixels, std::vector<core::Color>(std::begin(colours), std::end(colours)));

    // Looping on: for ever. The name is proposed again; the file is
    // replaced without a question.
    builder().LoopAnim->setChecked(true);
    save(path);
    EXPECT_EQ(prompts.fileRequests.back().fileName, path);
    // Looping on writes a loop count of 0.
    EXPECT_EQ(giflibRead(path).loops, 0);
}

TEST_F(AnimationBuilder, OptimizeFramesStoresWhatChangesAndShowsTheSame)
{
    // A picture with a block that moves: most of each frame repeats the one
    // before.
    for (int k = 0; k < 4; ++k) {
        // Each of the four frames has the same patterned backdrop, with a 20 x 20 red block moved
        // 20 pixels to the right each time: x 10 to 29 for the first, 30 to 49 for the second.
        Bitmap b(120, 80, core::PixelFormat::Bpp24);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                b.setPixel(x, y, core::rgb(std::uint8_t((x * 37 + y * 11) % 50 * 5), std::uint8_t(250 - (x * 37 + y * 11) % 50 * 5), 90));
        for (int y = 20; y < 40; ++y)
            for (int x = 10 + k * 20; x < 30 + k * 20; ++x)
                b.setPixel(x, y, kRed);
        NewImageWindow(std::move(b));
    }
    open();
    EXPECT_FALSE(builder().Optimizecb->isChecked()) << "off at first";
    const QString plain = dir.filePath("plain.gif"), optimised = dir.filePath("optimised.gif");
    save(plain);
    // Off: the file the writer has always made.
    core::gif::TAnimationInfo info = builder().AssembleAnimation();
    std::vector<std::uint8_t> written;
    ASSERT_TRUE(core::gif::WriteGIF(written, info));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), written);

    builder().Optimizecb->setChecked(true);
    save(optimised);
    // The optimised file must be less than half the size of the plain one.
    EXPECT_LT(QFileInfo(optimised).size() * 2, QFileInfo(plain).size());
    EXPECT_TRUE(builder().isVisible());
    core::gif::GifImage a, b;
    ASSERT_TRUE(a.loadFromFile(plain.toStdString()));
    ASSERT_TRUE(b.loadFromFile(optimised.toStdString()));
    ASSERT_EQ(b.frameCount(), a.frameCount());
    // Frames are compared after compositing, since an optimised frame can store only what changed,
    // yet each must look the same as the plain one.
    for (int k = 1; k <= a.frameCount(); ++k) {
        a.setCurrentFrame(k);
        b.setCurrentFrame(k);
        EXPECT_TRUE(samePixels(a.composite(), b.composite())) << "frame " << k;
        EXPECT_EQ(b.frame(k).Delay, a.frame(k).Delay);
    }
    EXPECT_EQ(giflibRead(optimised).delays, giflibRead(plain).delays);
    close();
}

TEST_F(AnimationBuilder, WindowsOfTheSameNameAreEachTheirOwnFrame)
{
    // Both windows carry the same title, so only their colours in the saved file show that each
    // became its own frame.
    NewUntitledImageWindow(solidPicture(8, 8, kRed), 16777216);
    NewUntitledImageWindow(solidPicture(8, 8, kBlue), 16777216);
    open();
    EXPECT_EQ(entries(), QStringList({"Untitled", "Untitled"}));
    select(1);
    builder().delayv->setValue(700);
    const QString path = dir.filePath("two.gif");
    save(path);
    const GiflibAnimation theirs = giflibRead(path);
    EXPECT_EQ(theirs.firstPixels, std::vector<core::Color>({kBlue, kRed}));
    // The first frame has the default 100 ms (10 hundredths); the second has the 700 ms set on row
    // 1 (70).
    EXPECT_EQ(theirs.delays, std::vector<int>({10, 70}));
}

TEST_F(AnimationBuilder, FrameOfTooManyColoursIsRefusedWithoutAFile)
{
    capture(kRed);
    // The middle window, with 600 colours, cannot be saved as a GIF frame.
    NewImageWindow(manyColours());
    capture(kBlue);
    open();
    const QString path = dir.filePath("refused.gif");
    save(path);
    // The save dialog first, then the error.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].caption, "Glintor32");
    EXPECT_EQ(prompts.shown[1].text, "Could not create the GIF animation.  Make sure the images are valid, i.e. there "
                                     "are no more than 256 colors per image.");
    EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Error);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Besides the missing target, nothing else was left in the folder.
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
    EXPECT_TRUE(builder().isVisible());
    EXPECT_TRUE(builder().GIFPB->isHidden());
    EXPECT_EQ(entries().size(), 3);

    // Without that frame the same animation saves.
    select(1);
    builder().Remove->click();
    prompts.clear();
    save(path);
    EXPECT_EQ(prompts.shown.size(), 1u); // the save dialog only
    EXPECT_EQ(giflibRead(path).firstPixels, std::vector<core::Color>({kBlue, kRed}));
}

TEST_F(AnimationBuilder, ClosingResetsEveryFrameAndKeepsTheAnimationSettings)
{
    const QString gifPath = dir.filePath("walk.gif");
    core::gif::TAnimationInfo info;
    for (core::Color c : {kRed, kGreen}) {
        // Two frames at offset 2, 1 with disposal 2 and delays of 70 and 250 ms, written to disk
        // and then opened, giving the windows walk[1] and walk[2].
        core::gif::TFrameInfo f = gifFrame(solidPicture(6, 4, c), 2, 1);
        f.Delay = c == kRed ? 70 : 250;
        f.Disposal = 2;
        info.add(std::move(f));
    }
    writeBytes(gifPath, writeGif(std::move(info)));
    capture(kBlue);
    prompts.fileNames = {gifPath};
    main().Open1->trigger();
    ASSERT_EQ(main().imageWindowCount(), 3);

    open();
    EXPECT_EQ(entries(), QStringList({"walk[1]", "walk[2]", "Untitled1"}));
    // The opened frames offer the file's attributes, the capture the defaults.
    const struct {
        int delay, left, top, disposal;
    } expected[] = {{70, 2, 1, 2}, {250, 2, 1, 2}, {100, 0, 0, 0}};
    for (int row = 0; row < 3; ++row) {
        select(row);
        EXPECT_EQ(builder().delayv->value(), expected[row].delay) << row;
        EXPECT_EQ(builder().leftb->value(), expected[row].left) << row;
        EXPECT_EQ(builder().topb->value(), expected[row].top) << row;
        EXPECT_EQ(builder().DCombo->currentIndex(), expected[row].disposal) << row;
        // Each frame's panel values are changed here; closing must throw them away.
        builder().delayv->setValue(5000);
        builder().leftb->setValue(9);
        builder().DCombo->setCurrentIndex(3);
        builder().interlacedcb->setChecked(true);
    }
    builder().Speedv->setValue(150);
    builder().LoopAnim->setChecked(false);
    builder().NumLoop->setValue(4);
    close();

    // After closing, each window's frame settings equal its GIF attributes again, sharing the same
    // bitmap pointer.
    for (TImagefrm* w : main().imageWindows()) {
        EXPECT_EQ(w->FrameDefs.Delay, w->GIFInfo.Delay);
        EXPECT_EQ(w->FrameDefs.Bitmap, w->GIFInfo.Bitmap);
        EXPECT_EQ(w->FrameDefs.Interlaced, w->GIFInfo.Interlaced);
    }
    EXPECT_FALSE(main().imageWindows()[2]->FrameDefs.Bitmap); // the capture's copy is dropped

    open();
    for (int row = 0; row < 3; ++row) {
        select(row);
        EXPECT_EQ(builder().delayv->value(), expected[row].delay) << row;
        EXPECT_EQ(builder().leftb->value(), expected[row].left) << row;
        EXPECT_FALSE(builder().interlacedcb->isChecked()) << row;
    }
    // Animation-wide settings (speed, looping, loop count) survive closing.
    EXPECT_EQ(builder().Speedv->value(), 150);
    EXPECT_FALSE(builder().LoopAnim->isChecked());
    EXPECT_TRUE(builder().NumLoop->isEnabled());
    EXPECT_EQ(builder().NumLoop->value(), 4);
}

TEST_F(AnimationBuilder, EditedGifFrameOffersItsCurrentPicture)
{
    const QString gifPath = dir.filePath("walk.gif");
    core::gif::TAnimationInfo info;
    for (core::Color c : {kRed, kGreen}) {
        core::gif::TFrameInfo f = gifFrame(solidPicture(6, 4, c), 0, 0);
        f.Delay = 300;
        info.add(std::move(f));
    }
    writeBytes(gifPath, writeGif(std::move(info)));
    prompts.fileNames = {gifPath};
    main().Open1->trigger();
    TImagefrm* frame1 = main().imageWindows()[0];
    ASSERT_EQ(frame1->windowTitle(), "walk[1]");
    // The file's picture pointer is kept to check that saving does not replace it.
    const std::shared_ptr<Bitmap> filePicture = frame1->GIFInfo.Bitmap;

    // A new picture since it was opened, as a bitmap save reads back.
    frame1->Image->setBitmap(solidPicture(6, 4, kBlue));
    open();
    const QString path = dir.filePath("edited.gif");
    save(path);
    const GiflibAnimation theirs = giflibRead(path);
    // Frame 1 is saved with the window's current blue picture, not the red one from the file.
    EXPECT_EQ(theirs.firstPixels, std::vector<core::Color>({kBlue, kGreen}));
    // The file's 300 ms delay is written as 30 hundredths.
    EXPECT_EQ(theirs.delays, std::vector<int>({30, 30}));
    close();
    // Its GIF attributes are still the file's.
    EXPECT_EQ(frame1->GIFInfo.Bitmap, filePicture);
    EXPECT_EQ(frame1->FrameDefs.Bitmap, filePicture);
}

TEST_F(AnimationBuilder, PanelEditsTheSelectedFrameAndApplyToAllSparesComments)
{
    // The single red pixel at 2, 3 is the colour to pick.
    Bitmap picture = solidPicture(10, 6, kGreen);
    picture.setPixel(2, 3, kRed);
    TImagefrm* b = capture(kBlue);
    // a is the newer window, so it is row 0 and selected when the dialog opens.
    TImagefrm* a = NewImageWindow(std::move(picture));
    open();
    TTransparentfrm& picker = *program().Transparentfrm;

    // Frame A: a comment and a transparent colour picked from its picture.
    prompts.inputs = {QString("first frame")};
    // The fake input box answers with the queued text.
    builder().Commentb->click();
    EXPECT_EQ(prompts.shown.back().caption, "Edit GIF Comment");
    EXPECT_EQ(prompts.shown.back().text, "Enter GIF comment for current image:");
    EXPECT_EQ(a->FrameDefs.Comment, "first frame");
    // Color... is enabled only while Transparent is checked.
    EXPECT_FALSE(builder().Colorb->isEnabled());
    builder().transparentcb->setChecked(true);
    EXPECT_TRUE(builder().Colorb->isEnabled());
    whenShown(&picker, [&] { QTest::mouseClick(picker.Img, Qt::LeftButton, {}, QPoint(2, 3)); });
    builder().Colorb->click();
    EXPECT_TRUE(a->FrameDefs.Transparent);
    EXPECT_EQ(a->FrameDefs.TransparentColor, kRed);

    // Frame B's picker starts from B's own record, not from A's colour: B
    // has none picked.
    select(1);
    EXPECT_FALSE(builder().transparentcb->isChecked());
    EXPECT_FALSE(builder().Colorb->isEnabled());
    builder().transparentcb->setChecked(true);
    std::optional<core::Color> presetForB;
    whenShown(&picker, [&] {
        presetForB = picker.choice();
        QTest::mouseClick(picker.Img, Qt::RightButton, {}, QPoint(1, 1));
    });
    builder().Colorb->click();
    EXPECT_EQ(presetForB, std::nullopt);
    // Undone in the picker: no transparency, "Color..." off.
    EXPECT_FALSE(builder().transparentcb->isChecked());
    EXPECT_FALSE(builder().Colorb->isEnabled());
    EXPECT_FALSE(b->FrameDefs.Transparent);
    // With nothing picked, the format dialog's transparent colour is left at -1.
    EXPECT_EQ(program().ImgFormat->TransparentColor, -1);

    // Back on A: its colour again.
    select(0);
    EXPECT_TRUE(builder().transparentcb->isChecked());
    std::optional<core::Color> presetForA;
    whenShown(&picker, [&] { presetForA = picker.choice(); });
    builder().Colorb->click();
    EXPECT_EQ(presetForA, std::optional<core::Color>(kRed));

    // Everything but comment and picture goes to every frame.
    builder().leftb->setValue(5);
    builder().topb->setValue(6);
    builder().delayv->setValue(300);
    builder().interlacedcb->setChecked(true);
    builder().DCombo->setCurrentIndex(2);
    // Apply to all copies offset, delay, interlacing, transparency and disposal to every frame,
    // but not comments or picture sizes.
    builder().ApplyToAllb->click();
    for (TImagefrm* w : {a, b}) {
        EXPECT_EQ(w->FrameDefs.Left, 5);
        EXPECT_EQ(w->FrameDefs.Top, 6);
        EXPECT_EQ(w->FrameDefs.Delay, 300);
        EXPECT_TRUE(w->FrameDefs.Interlaced);
        EXPECT_TRUE(w->FrameDefs.Transparent);
        EXPECT_EQ(w->FrameDefs.TransparentColor, kRed);
        EXPECT_EQ(w->FrameDefs.Disposal, 2);
    }
    EXPECT_EQ(a->FrameDefs.Comment, "first frame");
    EXPECT_EQ(b->FrameDefs.Comment, "");
    // B keeps its own width, 20, the capture default, not A's width of 10.
    EXPECT_EQ(b->FrameDefs.Width, 20);

    // Cancelling the input box keeps the comment.
    prompts.inputs = {std::nullopt};
    builder().Commentb->click();
    EXPECT_EQ(a->FrameDefs.Comment, "first frame");
}

TEST_F(AnimationBuilder, TransparentWithNoColourPickedMakesNothingTransparent)
{
    // Black in a capture: a colour taken for black would show.
    Bitmap picture = solidPicture(10, 6, kGreen);
    // A black pixel in A and an all-black capture: if a missing colour were written as black,
    // these pixels would turn transparent.
    picture.setPixel(0, 0, core::kBlack);
    capture(core::kBlack);
    TImagefrm* a = NewImageWindow(std::move(picture));
    open();
    TTransparentfrm& picker = *program().Transparentfrm;

    // The picker shows no colour; closed untouched, it leaves "Transparent"
    // unchecked.
    builder().transparentcb->setChecked(true);
    // The preset starts as red, so a picker that offers no colour is seen as nullopt.
    std::optional<core::Color> preset = kRed;
    whenShown(&picker, [&] { preset = picker.choice(); });
    builder().Colorb->click();
    EXPECT_EQ(preset, std::nullopt);
    EXPECT_FALSE(builder().transparentcb->isChecked());
    EXPECT_FALSE(builder().Colorb->isEnabled());
    EXPECT_FALSE(a->FrameDefs.Transparent);

    // Checked on both frames, no colour picked, and saved: nothing is
    // transparent.
    builder().transparentcb->setChecked(true);
    // Transparent is now checked on both frames, still with no colour picked.
    builder().ApplyToAllb->click();
    const QString path = dir.filePath("plain.gif");
    save(path);
    core::gif::GifImage ours;
    ASSERT_TRUE(ours.loadFromFile(path.toStdString()));
    ASSERT_EQ(ours.frameCount(), 2);
    EXPECT_FALSE(ours.frame(1).Transparent);
    EXPECT_FALSE(ours.frame(2).Transparent);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    ASSERT_TRUE(gif);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        // No frame's control block may name a transparent index.
        EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR) << i;
    }
    DGifCloseFile(gif, &error);
}

TEST_F(AnimationBuilder, PreviewPlaysTheAnimationWithoutWritingAFile)
{
    QTemporaryDir cwd, tmp;
    // A file already in the current directory under this name must keep its bytes through the
    // preview.
    const QString userFile = cwd.filePath("$89tmp.anim");
    writeBytes(userFile, {1, 2, 3});
    const QString oldCwd = QDir::currentPath();
    const QByteArray oldTmp = qgetenv("TMPDIR");
    QDir::setCurrent(cwd.path());
    // TMPDIR points at an empty folder, so any temporary file the preview wrote would show up
    // there.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));

    // Three 50 x 40 frames at 0,0 / 300,0 / 0,250.
    capture(kRed, 50, 40);
    capture(kGreen, 50, 40);
    capture(kBlue, 50, 40);
    open();
    // Frame 2 is moved to x 300 and frame 3 to y 250, so the canvas is 300 + 50 by 250 + 40, that
    // is 350 x 290.
    builder().Speedv->setValue(200);
    select(1);
    builder().leftb->setValue(300);
    select(2);
    builder().topb->setValue(250);
    const Shown big = viewAnimation();
    EXPECT_EQ(big.caption, "[3 Frames] [200 Speed]");
    EXPECT_EQ(big.geometry.size(), QSize(350, 290));
    const QRect screen = availableArea(&preview());
    // Within 2 pixels of the centre of the available screen area.
    EXPECT_LE((big.frame.center() - screen.center()).manhattanLength(), 2) << "centred the first time";
    EXPECT_TRUE(big.animating);
    EXPECT_EQ(big.speed, 200);
    EXPECT_TRUE(big.progressHidden);
    // click() has returned, so the preview has closed and stopped.
    EXPECT_FALSE(preview().aGif->Animate()) << "stops when closed";
    EXPECT_EQ(preview().aGif->FrameCount(), 3);
    // Looping for ever is passed to the preview as a loop count of 0.
    EXPECT_EQ(preview().aGif->LoopCount(), 0);

    // Small frames at 0,0: the designed size, the animation centred in it;
    // the window stays where it was.
    for (int row : {1, 2}) {
        select(row);
        builder().leftb->setValue(0);
        builder().topb->setValue(0);
    }
    builder().Speedv->setValue(100);
    builder().LoopAnim->setChecked(false);
    builder().NumLoop->setValue(2);
    const Shown small = viewAnimation();
    EXPECT_EQ(small.caption, "[3 Frames] [100 Speed]");
    // All frames are 50 x 40 at the origin, smaller than the designed 200 x 165, so the window
    // keeps that size.
    EXPECT_EQ(small.geometry.size(), QSize(200, 165));
    EXPECT_EQ(small.geometry.topLeft(), big.geometry.topLeft());
    EXPECT_EQ(preview().aGif->LoopCount(), 2);
    // Centred with integer halves: (200 - 50) / 2 = 75 and (165 - 40) / 2 = 62.
    EXPECT_EQ(preview().aGif->DestRect(), QRect(75, 62, 50, 40));

    EXPECT_TRUE(prompts.shown.empty());
    // The user's file is still the only entry in the current directory, with its bytes unchanged,
    // and the temporary folder is empty.
    EXPECT_EQ(folderEntries(cwd.path()), QStringList({"$89tmp.anim"}));
    EXPECT_EQ(readBytes(userFile), std::vector<std::uint8_t>({1, 2, 3}));
    EXPECT_TRUE(folderEntries(tmp.path()).isEmpty());

    QDir::setCurrent(oldCwd);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

TEST_F(AnimationBuilder, FailedPreviewShowsTheErrorAndNoAnimation)
{
    capture(kRed);
    capture(kGreen);
    open();
    // A good preview first, so there is an earlier animation to be cleared.
    ASSERT_FALSE(viewAnimation().empty);

    NewImageWindow(manyColours());
    // Closing and reopening lists the new many-coloured window as a third frame.
    close();
    open();
    const Shown failed = viewAnimation();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, gifErrorText());
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    // After the failure the earlier animation is cleared, not replayed.
    EXPECT_TRUE(failed.empty) << "the previous animation is gone";
    EXPECT_FALSE(failed.animating);
    EXPECT_EQ(failed.caption, "[3 Frames] [100 Speed]");
    // The failed preview still opens at its designed size.
    EXPECT_EQ(failed.geometry.size(), QSize(200, 165));
    EXPECT_TRUE(failed.progressHidden);
}

TEST_F(AnimationBuilder, PreviewLargerThanTheScreenStaysOnIt)
{
    capture(kRed);
    capture(kGreen);
    open();
    const Shown first = viewAnimation();
    const QRect screen = availableArea(&preview());
    // Offsets past the screen's size make the canvas larger than the screen; the window grows but
    // is kept within the available area.
    builder().leftb->setValue(screen.width() + 500);
    builder().topb->setValue(screen.height() + 400);
    const Shown far = viewAnimation();
    EXPECT_FALSE(far.empty);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(screen.contains(far.frame)) << far.frame.x() << "," << far.frame.y() << " " << far.frame.width()
                                            << "x" << far.frame.height();
    EXPECT_GT(far.geometry.width(), first.geometry.width());
    EXPECT_GT(far.geometry.height(), first.geometry.height());
}

TEST_F(AnimationBuilder, ListsTheFirst256WindowsAndSaysSoOnce)
{
    // 257 windows in all; the oldest is 257th in newest-first order, so it is the one left out.
    TImagefrm* oldest = capture(kRed, 2, 2);
    for (int i = 0; i < 256; ++i)
        capture(kGreen, 2, 2);
    open();
    // settle lets the one-time notice arrive before the prompts are counted.
    settle();
    EXPECT_EQ(builder().ImageLB->count(), 256);
    const std::vector<TImagefrm*> listed = builder().frameWindows();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), oldest), listed.end());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              "257 images are open; an animated GIF holds at most 256 frames, so only the first 256 are listed.");
    const QString path = dir.filePath("many.gif");
    save(path);
    // The save writes exactly the 256 listed frames.
    EXPECT_EQ(giflibRead(path).delays.size(), 256u);
}

TEST_F(AnimationBuilder, MenuOpensItOverTwoWindowsOrMore)
{
    capture(kRed);
    // Opening the menu sets the command's enabled state from the window count: with one window it
    // is disabled.
    main().Options2Click();
    EXPECT_FALSE(main().CreateAnimatedGIF1->isEnabled());
    // Calling the handler directly anyway gives the message and shows no dialog.
    main().CreateAnimatedGIF1Click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "You must have at least two images to create an animated GIF.");
    EXPECT_FALSE(builder().isVisible());

    capture(kBlue);
    main().Options2Click();
    EXPECT_TRUE(main().CreateAnimatedGIF1->isEnabled());
    QStringList listed;
    // The menu shows the builder modally, so its entries are read while it is up; after trigger()
    // returns it has closed.
    whenShown(&builder(), [&] { listed = entries(); });
    main().CreateAnimatedGIF1->trigger();
    EXPECT_EQ(listed, QStringList({"Untitled2", "Untitled1"}));
    EXPECT_FALSE(builder().isVisible());
}

} // namespace
