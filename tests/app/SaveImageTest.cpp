// File > Save As in the four formats: what each writes, what the window shows
// afterwards, and saves that fail without harming the file that was there.

#include "support/AppFixture.h"
#include "support/ImageFiles.h"

#include "app/RadioGroup.h"
#include "core/formats/Bmp.h"
#include "core/gif/GifImage.h"
#include "core/image/Palettes.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "files/ImgFrmtSnap.h"
#include "shell/mainSnap.h"

#include <QCheckBox>
#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using core::Bitmap;
using core::PixelFormat;

namespace {

// While it lives, this thread is held to file permissions even as root:
// the capabilities that override them leave its effective set.
class PermissionsApply {
public:
    // Constructing this holds the calling thread to file permissions; the destructor gives back
    // exactly the sets saved here, so the effect lasts only for the object's scope.
    PermissionsApply()
    {
        // Version 3 of the header describes 64 capabilities in two 32-bit words, which is why
        // saved_ and lowered hold two structs; capget fills both with the thread's current sets.
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Each capability is bit cap % 32 of word cap / 32. Only the effective set is cleared, and
        // the permitted set is left as it was, so the destructor may raise them again.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        syscall(SYS_capset, &header_, lowered);
    }
    // This restores the effective set as it was before construction; the permitted set still holds
    // these capabilities, so raising them again is allowed.
    ~PermissionsApply() { syscall(SYS_capset, &header_, saved_); }

private:
    // A pid of 0 addresses the calling thread, not the whole process.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
};

// This reads four bytes at at as a little-endian unsigned value; bytes 00 F8 00 00 give 0xF800.
// The top byte is widened first so the shift by 24 happens in unsigned arithmetic.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// The JPEG frame header: its marker (C0 baseline, C2 progressive) and
// number of components.
std::pair<int, int> jpegFrame(const std::vector<std::uint8_t>& b)
{
    // Reading starts at 2, past the start-of-image marker, and walks segment by segment; the bound
    // keeps b[i + 9] inside the buffer.
    for (std::size_t i = 2; i + 9 < b.size();) {
        // Any byte that does not begin a marker ends the walk with {0, 0}, as does running out of
        // bytes.
        if (b[i] != 0xFF)
            return {0, 0};
        const int marker = b[i + 1];
        // In a frame header, the marker and its 2-byte length are followed by precision (1 byte),
        // height (2) and width (2), so the component count lands at i + 9.
        if (marker >= 0xC0 && marker <= 0xC2)
            return {marker, b[i + 9]};
        // The big-endian length counts itself but not the marker, so a segment of length 16 moves
        // i on by 18.
        i += 2 + std::size_t((b[i + 2] << 8) | b[i + 3]);
    }
    return {0, 0};
}

class SaveImage : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }

    // This is the program's one save-options dialog, so settings made in one step carry into every
    // later save in the same test.
    TImgFormat& options() const { return *program().ImgFormat; }

    // A window over the picture, captioned as a capture.
    TImagefrm* window(Bitmap picture) { return NewImageWindow(std::move(picture)); }

    // Runs a Save As command with the name typed into the dialog.
    void save(QAction* command, const QString& path)
    {
        prompts.fileNames = {path};
        command->trigger();
    }

    // Each test's output folder is removed along with the fixture.
    QTemporaryDir dir;
};

TEST_F(SaveImage, IconWritesTheStandardLayoutAndReadsBackAsAnOpenedIcon)
{
    Bitmap picture(32, 32, PixelFormat::Bpp4);
    picture.fill(kRed);
    for (int x = 0; x < 32; ++x)
        picture.setPixel(x, 31, core::standardColors()[4]); // navy: the bottom-left colour
    TImagefrm* w = window(std::move(picture));
    const QString hint = w->hint();
    const QString path = dir.filePath("a.ico");
    save(main().Iconico1, path);

    // These bytes are only compared with a fixed length and a fixed header.
    const auto bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 766u);
    const std::vector<std::uint8_t> head{0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x20, 0x20, 0x04, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0xE8, 0x02, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_EQ(w->windowTitle(), path);
    // The navy bottom row, the bottom-left colour, reads back as white after the save, while the
    // rest keeps its colour.
    EXPECT_EQ(w->bitmap().pixel(3, 31), core::kWhite); // under the mask
    EXPECT_EQ(w->bitmap().pixel(3, 3), kRed);
    EXPECT_EQ(w->hint(), hint); // the status text stays
    EXPECT_EQ(prompts.fileRequests.back().defaultSuffix, "ico");
}

TEST_F(SaveImage, IconRefusesOtherPicturesBeforeTheDialog)
{
    // Each pair breaks one of the icon's two rules: 8 bits per pixel at 32 wide, then 4 bits at 33
    // wide.
    for (const auto& [width, bits] : {std::pair{32, 8}, std::pair{33, 4}}) {
        prompts.clear();
        window(Bitmap(width, 32, PixelFormat(bits)));
        main().Iconico1->trigger();
        ASSERT_EQ(prompts.shown.size(), 1u) << width << " " << bits;
        EXPECT_EQ(prompts.shown[0].text,
                  "Image must be 32x32 pixels and at most 16 colors in order to save as a standard icon.");
        EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    }
    // Across both cases no file name was ever requested, so the refusal comes before the dialog.
    EXPECT_TRUE(prompts.fileRequests.empty());
}

TEST_F(SaveImage, BitmapInEachColourFormatReadsBack)
{
    struct Case {
        core::BmpSaveFormat format;
        int bits;
        int colors;
    };
    // These are listed in the order of the ColorGroup items, because the format's enum value is
    // used as the item index.
    const Case cases[] = {
        {core::BmpSaveFormat::Monochrome, 1, 2},
        {core::BmpSaveFormat::Colors16, 4, 16},
        {core::BmpSaveFormat::Colors256, 8, 256},
        {core::BmpSaveFormat::Bits16, 16, 65536},
        {core::BmpSaveFormat::AsIs, 32, 16777216},
    };
    // A single 32-bit window is saved again for every case, and its bitmap is reset after each one
    // except AsIs.
    TImagefrm* w = window(Bitmap(9, 7, PixelFormat::Bpp32));
    for (const Case& c : cases) {
        options().ColorGroup->setItemIndex(int(c.format));
        const QString path = dir.filePath(QString("f%1.bmp").arg(c.bits));
        save(main().Bitmapbmp1, path);
        const auto bytes = readBytes(path);
        // More than 66 bytes lets every read below stay inside the file: le32 at 62 reads bytes 62
        // to 65.
        ASSERT_GT(bytes.size(), 66u) << c.bits;
        // Byte 28 is the bits-per-pixel field: 14 bytes of file header, then 14 bytes into the
        // info header.
        EXPECT_EQ(bytes[28], c.bits);
        EXPECT_EQ(w->bitmap().bitsPerPixel(), c.bits);
        EXPECT_EQ(w->ColorCount, c.colors);
        EXPECT_EQ(w->windowTitle(), path);
        EXPECT_EQ(w->hint(), QString("f%1.bmp - Width: 9, Height: 7, Colors: %2").arg(c.bits).arg(c.colors));
        // Only 16-bit files carry the three 5-6-5 colour masks, placed right after the 54 bytes of
        // headers.
        if (c.bits == 16) {
            EXPECT_EQ(le32(bytes, 54), 0xF800u);
            EXPECT_EQ(le32(bytes, 58), 0x07E0u);
            EXPECT_EQ(le32(bytes, 62), 0x001Fu);
        }
        // Saving as is keeps what the last save made.
        if (c.format != core::BmpSaveFormat::AsIs)
            w->Image->setBitmap(Bitmap(9, 7, PixelFormat::Bpp32));
    }
    // The dialog proposes the last name, and the content decides the read-back.
    const QString jpgName = dir.filePath("really-a-bitmap.jpg");
    // Clearing the prompts makes the save dialog the only prompt expected, and the first request
    // checked.
    prompts.clear();
    save(main().Bitmapbmp1, jpgName);
    EXPECT_EQ(prompts.fileRequests.back().fileName, dir.filePath("f32.bmp"));
    EXPECT_EQ(prompts.shown.size(), 1u); // no error
    EXPECT_EQ(w->windowTitle(), jpgName);
    // The file starts with the bitmap signature even under a .jpg name, and no error follows, so
    // the command, not the extension, picks the format.
    EXPECT_EQ(readBytes(jpgName)[0], 'B');
}

TEST_F(SaveImage, JpegOptionsReachTheFileAndTheWindowKeepsItsFormat)
{
    Bitmap picture(16, 16, PixelFormat::Bpp8);
    picture.fill(core::halftonePalette()[5]);
    TImagefrm* w = window(std::move(picture));
    const QString plain = dir.filePath("plain.jpg");
    save(main().JPEGjpg1, plain);
    // A plain save gives a baseline frame with three components.
    EXPECT_EQ(jpegFrame(readBytes(plain)), std::make_pair(0xC0, 3));

    // Item 1 of ColorGrp together with PE gives a progressive frame with a single component, as
    // checked below; CQ is the quality, kept within 1 to 100.
    options().ColorGrp->setItemIndex(1);
    options().PE->setChecked(true);
    options().CQ->setValue(30);
    const QString grey = dir.filePath("grey.jpg");
    save(main().JPEGjpg1, grey);
    EXPECT_EQ(jpegFrame(readBytes(grey)), std::make_pair(0xC2, 1));

    EXPECT_EQ(w->windowTitle(), grey);
    // A JPEG save's hint ends after the size, with no colour count.
    EXPECT_EQ(w->hint(), "grey.jpg - Width: 16, Height: 16, ");
    EXPECT_EQ(w->ColorCount, 256);
    // The window keeps its 8-bit format after reloading a one-component file, and its pixels come
    // back grey.
    EXPECT_EQ(w->bitmap().format(), PixelFormat::Bpp8);
    const core::Color c = w->bitmap().pixel(8, 8);
    EXPECT_TRUE(core::red(c) == core::green(c) && core::green(c) == core::blue(c)) << std::hex << c; // grey
    EXPECT_EQ(prompts.fileRequests.back().defaultSuffix, "jpg");
}

TEST_F(SaveImage, GifWithTooManyColoursSavesNothing)
{
    // With x * 6 and y * 6 each taking 40 distinct values, the picture holds 1600 colours, more
    // than a GIF palette of 256 can hold.
    Bitmap many(40, 40, PixelFormat::Bpp24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            many.setPixel(x, y, core::rgb(std::uint8_t(x * 6), std::uint8_t(y * 6), 7));
    TImagefrm* w = window(std::move(many));
    const QString caption = w->windowTitle();
    const QString path = dir.filePath("many.gif");
    save(main().GIFgif1, path);
    // The first prompt is the save dialog; the second is the error.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, "Error saving");
    EXPECT_EQ(prompts.shown[1].caption, "Glintor32");
    EXPECT_EQ(prompts.shown[1].icon, PromptIcon::None);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(w->HasGIFInfo);
    EXPECT_FALSE(w->GIFInfo.Bitmap);
    EXPECT_EQ(w->windowTitle(), caption);
}

TEST_F(SaveImage, GifTransparencyComesOnlyFromAPickedColour)
{
    Bitmap picture(8, 6, PixelFormat::Bpp24);
    picture.fill(core::kWhite);
    picture.setPixel(2, 2, kRed);
    TImagefrm* w = window(std::move(picture));

    // "Transparent" with no colour picked: white must not turn transparent.
    options().Transp->setChecked(true);
    // A value of -1 stands for no colour picked.
    ASSERT_EQ(options().TransparentColor, -1);
    const QString none = dir.filePath("none.gif");
    save(main().GIFgif1, none);
    core::gif::GifImage back;
    ASSERT_TRUE(back.loadFromFile(none.toStdString()));
    EXPECT_FALSE(back.isTransparent());
    EXPECT_TRUE(back.frame(1).Interlaced); // on by default
    EXPECT_FALSE(w->Image->transparent());
    EXPECT_TRUE(w->HasGIFInfo);
    EXPECT_FALSE(w->GIFInfo.Transparent);

    // The colour is set on the dialog's field directly, the way the picker would leave it, stored
    // as an int.
    options().TransparentColor = int(kRed);
    const QString picked = dir.filePath("picked.gif");
    save(main().GIFgif1, picked);
    ASSERT_TRUE(back.loadFromFile(picked.toStdString()));
    ASSERT_TRUE(back.isTransparent());
    EXPECT_EQ(back.frame(1).TransparentRGB, kRed);
    EXPECT_EQ(w->windowTitle(), picked);
    EXPECT_TRUE(w->Image->transparent());
    EXPECT_EQ(w->bitmap().transparentColor(), std::optional<core::Color>(kRed));
    // The count is 2 because the picture holds only white and the red pixel.
    EXPECT_EQ(w->ColorCount, 2);
    EXPECT_EQ(w->gifDetails(), "Interlaced -  Transparent - 8x6");
    EXPECT_EQ(w->GIFInfo.Bitmap, w->FrameDefs.Bitmap);
    EXPECT_EQ(w->GIFInfo.TransparentColor, kRed);
    EXPECT_EQ(w->hint(), "picked.gif - Width: 8, Height: 6, Colors: 2");
}

TEST_F(SaveImage, FailedSavesKeepTheOldFileAndTheWindow)
{
    // The folder and its file are made read-only after the old file is written, so the saves below
    // must fail.
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = folder + "/old.bmp";
    const std::vector<std::uint8_t> oldBytes = core::encodeBmp(solidPicture(3, 3, kBlue));
    writeBytes(old, oldBytes);
    ::chmod(QFile::encodeName(old).constData(), 0444);
    ::chmod(QFile::encodeName(folder).constData(), 0555);

    TImagefrm* w = window(solidPicture(5, 5, kGreen));
    const QString caption = w->windowTitle();
    {
        // With these capabilities dropped, the test fails the same way when run as root.
        PermissionsApply asAnyUser;
        save(main().Bitmapbmp1, old);                          // over a read-only file
        save(main().GIFgif1, folder + "/new.gif");             // into a read-only folder
    }
    const QStringList texts = prompts.texts();
    // Each failed save adds two texts, its dialog and then its error, which is why errors sit at 1
    // and 3.
    ASSERT_EQ(texts.size(), 4) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[1], "Permission denied.");
    EXPECT_EQ(texts[3], "Permission denied.");
    EXPECT_EQ(readBytes(old), oldBytes);
    EXPECT_FALSE(QFile::exists(folder + "/new.gif"));
    // Only the old file is listed, including hidden entries, so no partly written file was left
    // behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.bmp"}); // no leftovers
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_FALSE(w->HasGIFInfo);

    // Once the file may be written, the next save replaces it and keeps its mode.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(old).constData(), 0640);
    prompts.clear();
    save(main().Bitmapbmp1, old);
    // The only prompt is the save dialog, with no error after it.
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(w->windowTitle(), old);
    EXPECT_NE(readBytes(old), oldBytes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(old).constData(), &st), 0);
    // The mode set just before the save survives the replacement.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

} // namespace
