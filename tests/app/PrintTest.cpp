// Printing the active image to a PDF printer of 8 x 10.667 inches at 600
// pixels per inch with no margins (printable area 4800 x 6400), then finding
// the ink in the rasterised page.

#include "core/image/Bitmap.h"
#include "document/ChldSnap.h"
#include "document/Printing.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

std::function<void(QPrinter&)> pdfPrinter(const QString& file)
{
    return [file](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        p.setResolution(600);
        p.setPageLayout(QPageLayout(QPageSize(QSizeF(8, 10.667), QPageSize::Inch), QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
    };
}

struct Ink {
    QRect box;          // the smallest rectangle holding every dark pixel
    bool solid = false; // every pixel inside it is dark
    QSize page;
};

// pdftocairo places images exactly on device pixels (pdftoppm's default
// back-end paints one pixel past an image's right and bottom edges).
Ink inkOf(const QString& pdf)
{
    const QString png = pdf + QStringLiteral(".png");
    QProcess raster;
    raster.start(QStringLiteral("pdftocairo"), {"-png", "-mono", "-r", "600", "-singlefile", pdf, pdf});
    Ink ink;
    if (!raster.waitForFinished(60000) || raster.exitCode() != 0) {
        ADD_FAILURE() << "pdftocairo failed: " << raster.readAllStandardError().toStdString();
        return ink;
    }
    const QImage page = QImage(png).convertToFormat(QImage::Format_Grayscale8);
    ink.page = page.size();
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x)
            if (row[x] < 128)
                ink.box |= QRect(x, y, 1, 1);
    }
    ink.solid = !ink.box.isEmpty();
    for (int y = ink.box.top(); ink.solid && y <= ink.box.bottom(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = ink.box.left(); x <= ink.box.right(); ++x)
            if (row[x] >= 128) {
                ink.solid = false;
                break;
            }
    }
    return ink;
}

class Printing : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
    }
    QString pdf(const QString& name) const { return dir_.filePath(name); }

    // Prints the active image with the dialog answered OK on the PDF printer.
    void printTo(const QString& file)
    {
        prompts.printAnswers.push_back(true);
        prompts.printerChoice = pdfPrinter(file);
        main().printb->trigger();
    }

private:
    QTemporaryDir dir_;
};

TEST_F(Printing, KeepsThePictureInsideOneInchMarginsInItsProportions)
{
    struct Case {
        QSize picture;
        QRect ink;
    };
    // Black pictures (a new bitmap is all zeros); x and y 600 ... 4199 for a square.
    for (const Case c : {Case{{1, 1}, QRect(QPoint(600, 600), QPoint(4199, 4199))},
                         Case{{100, 400}, QRect(QPoint(600, 600), QPoint(1899, 5799))},
                         Case{{400, 100}, QRect(QPoint(600, 600), QPoint(4199, 1499))}}) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << " x " << c.picture.height());
        newImage(c.picture.width(), c.picture.height(), 24);
        const QString file = pdf(QStringLiteral("%1x%2.pdf").arg(c.picture.width()).arg(c.picture.height()));
        printTo(file);
        EXPECT_EQ(prompts.shown.back().kind, ShownPrompt::Print) << prompts.shown.back().text.toStdString();
        const Ink ink = inkOf(file);
        EXPECT_EQ(ink.page, QSize(4800, 6400));
        EXPECT_EQ(ink.box, c.ink);
        EXPECT_TRUE(ink.solid);
    }
}

TEST_F(Printing, CancelPrintsNothing)
{
    newImage(10, 10);
    prompts.printAnswers.push_back(false);
    prompts.printerChoice = pdfPrinter(pdf(QStringLiteral("cancelled.pdf")));
    main().Print1->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, ShownPrompt::Print);
    EXPECT_FALSE(QFile::exists(pdf(QStringLiteral("cancelled.pdf"))));
}

TEST_F(Printing, AFailedJobIsReportedAndTheNextOnePrints)
{
    newImage(1, 1);
    printTo(QStringLiteral("/nonexistent-folder/out.pdf"));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].caption, "Glintor32");
    EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Error);
    EXPECT_TRUE(prompts.shown[1].text.startsWith("Cannot print to \"/nonexistent-folder/out.pdf\": "))
        << prompts.shown[1].text.toStdString();

    prompts.clear();
    printTo(pdf(QStringLiteral("next.pdf")));
    EXPECT_EQ(prompts.shown.size(), 1u); // the dialog only
    EXPECT_EQ(inkOf(pdf(QStringLiteral("next.pdf"))).box, QRect(QPoint(600, 600), QPoint(4199, 4199)));
}

TEST_F(Printing, AnEmptyPictureIsRefusedBeforeTheDialog)
{
    newImage(0, 0);
    main().printb->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, ShownPrompt::Message);
    EXPECT_EQ(prompts.shown[0].text, "The image is empty; there is nothing to print.");
}

TEST(PrintRect, FollowsThePicturesShapeWithinTheMargins)
{
    struct Case {
        int dpiX, dpiY, width, height;
        QSize picture;
        QRect expected;
    };
    for (const Case c : {
             Case{600, 600, 4800, 6400, {1, 1}, {600, 600, 3600, 3600}},
             Case{600, 600, 4800, 6400, {100, 400}, {600, 600, 1300, 5200}},
             Case{600, 600, 4800, 6400, {400, 100}, {600, 600, 3600, 900}},
             Case{600, 600, 4800, 6400, {3600, 5200}, {600, 600, 3600, 5200}}, // exactly the room
             Case{300, 600, 2400, 6400, {3, 1}, {300, 600, 1800, 600}},        // each axis its own inch
             Case{600, 600, 4800, 6400, {1, 100000}, {600, 600, 1, 5200}},      // never thinner than a pixel
             Case{600, 600, 1200, 6400, {1, 1}, {}},                            // no room inside the margins
             Case{600, 600, 4800, 6400, {0, 5}, {}},
         }) {
        EXPECT_EQ(printRect(c.dpiX, c.dpiY, c.width, c.height, c.picture), c.expected)
            << c.picture.width() << " x " << c.picture.height() << " on " << c.width << " x " << c.height;
    }
}

} // namespace
