/*
 * Tests the copy, paste and clear commands against two kinds of clipboard. One is Qt's own
 * clipboard; the other is a fake clipboard standing for another program whose answers arrive
 * later. Helpers build patterned pictures, encode them, write SVG drawings, craft a PNG header
 * claiming a given size, and offer typed bytes as an outside program would. PasteFrom runs each of
 * its tests once per clipboard route. Its paste helper waits for either a new window or a message,
 * because a read from another program can finish after the command returns. Further tests cover an
 * owner that never answers, repeated presses during one read, and when the Edit menu learns what
 * is offered.
 */
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

using Clipboard = AppFixture;

namespace {

// The message expected for every offer that holds no usable picture.
const QString kNoPicture = "Clipboard does not contain recognizable graphic data.";

// What the clipboard holds (it may hold no data object at all).
QStringList clipboardFormats()
{
    // mimeData() may be null when nothing is held; that gives an empty list rather than a crash.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

// Drops alpha, so only the red, green and blue channels are compared.
core::Color colorOf(QRgb c) { return core::rgb(quint8(qRed(c)), quint8(qGreen(c)), quint8(qBlue(c))); }

// A small picture whose every pixel differs from its neighbours'.
QImage pattern(int width = 7, int height = 5, QImage::Format format = QImage::Format_RGB32)
{
    // At the default 7x5 size the channels peak at 180, 160 and 255. Larger sizes wrap, because
    // qRgb keeps only each value's low 8 bits.
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(30 * x, 40 * y, 255 - 9 * (x + y)));
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    // The result of save is ignored, so an unsupported format yields empty bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray svg(int width, int height)
{
    // The red rectangle covers only the left half. For svg(20,10) it spans x 0..9, so (15,5) shows
    // the background.
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                          "<rect x='0' y='0' width='%3' height='%2' fill='#ff0000'/></svg>")
        .arg(width)
        .arg(height)
        .arg(width / 2)
        .toUtf8();
}

using Offer = std::vector<std::pair<QString, QByteArray>>;

// Offers these types and bytes on the clipboard, as another program would.
void offer(const Offer& types)
{
    // The clipboard takes ownership of the data object once it is set.
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : types)
        data->setData(type, bytes);
    QApplication::clipboard()->setMimeData(data);
}

// A PNG header that promises a picture of the given size, and nothing more.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // Bitwise CRC-32 over a chunk's type and body. PNG readers check it, so the header passes and
    // the claimed size is read.
    auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char ch : bytes) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    auto chunk = [&](const char* type, const QByteArray& body) {
        const QByteArray typed = QByteArray(type) + body;
        // Length counts the body only, big-endian, followed by type, body and checksum.
        return be32(quint32(body.size())) + typed + be32(crc(typed));
    };
    const QByteArray ihdr = be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // Signature, header, a tiny data chunk and the end marker. The size is known from the header
    // before any pixel data would be decoded.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(8, 0)) +
           chunk("IEND", {});
}

// The same pastes from Qt's clipboard (a clipboard within this program, or
// a desktop that reads it no other way) and from another program that the
// desktop reads without waiting for it.
class PasteFrom : public AppFixture, public ::testing::WithParamInterface<bool> {
protected:
    // True routes the clipboard through the fake that stands for another program.
    bool fromAnotherProgram() const { return GetParam(); }

    void SetUp() override
    {
        AppFixture::SetUp();
        // The fake is installed before start, so the program uses it from start-up.
        if (fromAnotherProgram())
            desktop.clipboard = std::make_unique<platform::FakeClipboard>();
        start();
    }

    void offer(const Offer& types)
    {
        if (!fromAnotherProgram()) {
            ::offer(types);
            return;
        }
        desktop.clipboard->offered = types;
        // take() has the fake claim the clipboard, which is when the program hears of the new
        // offer.
        desktop.clipboard->take();
    }

    // Presses the command and waits for what it ends in: a window or a message.
    void paste(QAction* command)
    {
        // Counts are taken before the trigger, so any change afterwards is due to this command.
        const std::size_t windows = main().imageWindows().size(), shown = prompts.shown.size();
        command->trigger();
        // Waits up to 20 s. On timeout it only reports, and the test carries on.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return main().imageWindows().size() != windows || prompts.shown.size() != shown; }, 20000))
            << "the paste never ended";
    }
};

// No prefix; the parameter names the route, giving names such as PasteFrom/AnotherProgram.
INSTANTIATE_TEST_SUITE_P(, PasteFrom, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AnotherProgram" : "QtClipboard"; });

} // namespace

TEST_F(Clipboard, CopyPutsTheActivePictureThereForGood)
{
    start();
    TScreenfrm& m = main();
    m.Copy1->trigger(); // no window: nothing happens
    EXPECT_TRUE(clipboardFormats().isEmpty());

    // Indices x*30+y reach at most 184, all inside an 8-bit palette.
    core::Bitmap indexed(7, 5, core::PixelFormat::Bpp8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            indexed.setIndex(x, y, unsigned(x * 30 + y));
    TImagefrm* w = NewImageWindow(indexed.copy());
    // Cleared first, so the enabled Paste afterwards can only be due to the copy.
    m.Clearclipboard1->trigger();
    ASSERT_FALSE(m.Paste1->isEnabled());
    m.copyb->trigger();
    EXPECT_TRUE(m.Paste1->isEnabled());
    EXPECT_TRUE(m.pasteb->isEnabled());

    w->close();
    settle();
    // The clipboard's copy outlives the window.
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(colorOf(copied.pixel(x, y)), indexed.pixel(x, y)) << x << "," << y;
}

TEST_F(Clipboard, PasteOpensTheClipboardPictureInTheDisplaysFormat)
{
    start();
    TScreenfrm& m = main();
    // Our own copy of an 8-bit image comes back as a 32-bit picture.
    TImagefrm* source = NewImageWindow(core::Bitmap(9, 4, core::PixelFormat::Bpp8));
    m.Copy1->trigger();
    m.Paste1->trigger();
    m.pasteb->trigger();
    ASSERT_EQ(m.imageWindowCount(), 3);
    for (TImagefrm* w : m.imageWindows()) {
        if (w == source)
            continue;
        EXPECT_EQ(w->windowTitle(), "Untitled");
        EXPECT_EQ(w->bitmap().format(), core::PixelFormat::Bpp32);
        EXPECT_EQ(w->ColorCount, 16777216);
        EXPECT_EQ(w->hint(), "Untitled - Width: 9, Height: 4, Colors: 16777216");
        EXPECT_EQ(w->widget()->size(), QSize(9, 4));
    }

    // Another program's PNG, pixel for pixel.
    const QImage picture = pattern();
    // Offered through Qt's clipboard, so the paste finishes before the trigger returns and can be
    // checked at once.
    offer({{"image/png", encoded(picture, "PNG")}});
    m.Paste1->trigger();
    const core::Bitmap& pasted = m.activeImageWindow()->bitmap();
    ASSERT_EQ(pasted.width(), 7);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(pasted.pixel(x, y), colorOf(picture.pixel(x, y)));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_P(PasteFrom, RasterIsPreferredAndDrawingsAndTransparencyShowOnWhite)
{
    TScreenfrm& m = main();
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    QImage translucent(4, 3, QImage::Format_ARGB32);
    // All pixels are transparent blue except an opaque one at (1,1). The transparent ones must
    // come out white, the opaque one blue.
    translucent.fill(qRgba(0, 0, 255, 0));
    translucent.setPixel(1, 1, qRgba(0, 0, 255, 255));
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> offered;
        QSize size;
        core::Color at00, at11;
    };
    const core::Color kRed = core::rgb(255, 0, 0), kBlue = core::rgb(0, 0, 255);
    // The SVG is listed before the BMP yet loses to it. A broken PNG falls through to the next
    // type.
    const Case cases[] = {
        {"raster after a drawing", {{"image/svg+xml", svg(20, 10)}, {"image/bmp", encoded(red, "BMP")}}, {4, 3}, kRed, kRed},
        {"a drawing alone", {{"image/svg+xml", svg(20, 10)}}, {20, 10}, kRed, kRed},
        {"transparent pixels", {{"image/png", encoded(translucent, "PNG")}}, {4, 3}, core::kWhite, kBlue},
        {"a broken PNG, then a BMP", {{"image/png", "\x89PNG broken"}, {"image/bmp", encoded(red, "BMP")}}, {4, 3}, kRed, kRed},
    };
    for (const Case& c : cases) {
        offer(c.offered);
        paste(m.Paste1);
        ASSERT_TRUE(m.activeImageWindow()) << c.name;
        const core::Bitmap& b = m.activeImageWindow()->bitmap();
        EXPECT_EQ(QSize(b.width(), b.height()), c.size) << c.name;
        EXPECT_EQ(b.pixel(0, 0), c.at00) << c.name;
        EXPECT_EQ(b.pixel(1, 1), c.at11) << c.name;
        // Only the drawing-only case is 20x10, and its (15,5) lies outside the red half.
        if (c.size == QSize(20, 10)) {
            EXPECT_EQ(b.pixel(15, 5), core::kWhite) << "the drawing's background";
        }
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_P(PasteFrom, NothingPasteableGivesTheErrorAndNoWindow)
{
    TScreenfrm& m = main();
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> offered;
        QString error;
    };
    const Case cases[] = {
        {"nothing", {}, kNoPicture},
        {"text", {{"text/plain", "a picture"}}, kNoPicture},
        {"a broken PNG", {{"image/png", "\x89PNG\r\n"}}, kNoPicture},
        {"a drawing under a raster name", {{"image/png", svg(20, 10)}}, kNoPicture},
        {"a broken drawing", {{"image/svg+xml", "<svg"}}, kNoPicture},
        {"an enormous drawing", {{"image/svg+xml", svg(100000, 100000)}}, "The image is too large."},
        {"an enormous PNG", {{"image/png", pngHeader(100000, 100000)}}, "The image is too large."},
    };
    for (const Case& c : cases) {
        offer(c.offered);
        prompts.clear();
        paste(m.pasteb); // still enabled from start-up
        EXPECT_EQ(m.imageWindowCount(), 0) << c.name;
        ASSERT_EQ(prompts.shown.size(), 1u) << c.name;
        EXPECT_EQ(prompts.shown[0].text, c.error) << c.name;
        EXPECT_EQ(prompts.shown[0].caption, "Glintor32");
    }
}

TEST_F(Clipboard, ClearEmptiesItAndDisablesPasteUntilAPictureIsBack)
{
    start();
    TScreenfrm& m = main();
    newImage();
    m.Copy1->trigger();
    m.Clearclipboard1->trigger();
    EXPECT_TRUE(clipboardFormats().isEmpty());
    EXPECT_FALSE(m.Paste1->isEnabled());
    EXPECT_FALSE(m.pasteb->isEnabled());
    // Opening the Edit menu rechecks the clipboard, and Paste stays disabled while it is empty.
    m.Edit1Click(); // the menu opens on an empty clipboard
    EXPECT_FALSE(m.Paste1->isEnabled());

    offer({{"image/svg+xml", svg(4, 4)}});
    m.Edit1Click();
    EXPECT_TRUE(m.Paste1->isEnabled());
    EXPECT_TRUE(m.pasteb->isEnabled());

    m.Clearclipboard1->trigger();
    // A copy after a clear makes Paste available again without opening the menu.
    m.Copy1->trigger();
    EXPECT_TRUE(m.Paste1->isEnabled());
    EXPECT_TRUE(m.pasteb->isEnabled());
}

TEST_F(Clipboard, AnOwnerThatNeverAnswersIsGivenUpOnWhileTheProgramGoesOn)
{
    desktop.clipboard = std::make_unique<platform::FakeClipboard>();
    desktop.clipboard->offered = {{"image/png", encoded(pattern(), "PNG")}};
    // The owner never replies, so the program must give up on its own.
    desktop.clipboard->answers = false;
    start();
    TScreenfrm& m = main();
    int ticks = 0;
    // The timer's ticks prove the event loop keeps running while the paste waits.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);

    m.Paste1->trigger();
    m.pasteb->trigger(); // pressed again while it waits
    EXPECT_TRUE(prompts.shown.empty()) << "the command waited for the owner";
    // Meanwhile the program goes on: its timers run and its menus open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 20000));
    m.Edit1->popup(QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.Edit1->isVisible(); }, 20000));
    m.Edit1->hide();
    EXPECT_TRUE(prompts.shown.empty()) << "given up on before the timers ran";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown.empty(); }, 30000)) << "never given up on";
    settle();
    // The two presses share one wait and one failure, so only one message appears.
    EXPECT_EQ(prompts.texts(), QStringList{kNoPicture}) << "one message for both presses";
    EXPECT_EQ(m.imageWindowCount(), 0);
    // Giving up cancels the pending request with the owner at least once.
    EXPECT_GE(desktop.clipboard->cancels, 1);
    // Told nothing, the Edit menu leaves Paste for another try.
    m.Edit1Click();
    EXPECT_TRUE(m.Paste1->isEnabled());
}

TEST_F(Clipboard, PressesDuringAPasteFromAnotherProgramEachGetAWindow)
{
    desktop.clipboard = std::make_unique<platform::FakeClipboard>();
    const QImage picture = pattern();
    // Text comes first in the offer; the program must still choose and read the PNG.
    desktop.clipboard->offered = {{"text/plain", "a picture"}, {"image/png", encoded(picture, "PNG")}};
    start();
    TScreenfrm& m = main();
    m.Paste1->trigger();
    m.pasteb->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.imageWindowCount() == 2; }, 20000));
    settle();
    EXPECT_EQ(m.imageWindowCount(), 2);
    // Both presses are served by a single request for the PNG bytes.
    EXPECT_EQ(desktop.clipboard->asked.count("image/png"), 1) << "one read for both";
    for (TImagefrm* w : m.imageWindows()) {
        EXPECT_EQ(w->windowTitle(), "Untitled");
        EXPECT_EQ(w->bitmap().pixel(6, 4), colorOf(picture.pixel(6, 4)));
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Clipboard, EditMenuKnowsAnotherProgramsOfferFromWhenItTookTheClipboard)
{
    desktop.clipboard = std::make_unique<platform::FakeClipboard>();
    desktop.clipboard->offered = {{"text/plain", "words"}};
    start();
    TScreenfrm& m = main();
    m.Edit1Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.Paste1->isEnabled() && !m.pasteb->isEnabled(); }, 20000));

    desktop.clipboard->offered = {{"image/svg+xml", svg(4, 4)}};
    desktop.clipboard->take();
    // Waits until the owner has been asked twice in all, so the newly taken offer is known before
    // the menu opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.clipboard->asked.size() >= 2; }, 20000));
    settle();
    m.Edit1Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.Paste1->isEnabled() && m.pasteb->isEnabled(); }, 20000));
    // Learned when the clipboard changed hands: opening the menu asks nobody.
    const qsizetype asked = desktop.clipboard->asked.size();
    m.Edit1Click();
    EXPECT_TRUE(m.Paste1->isEnabled());
    // No new request: the menu relied on what was learned when the clipboard changed hands.
    EXPECT_EQ(desktop.clipboard->asked.size(), asked);
}
