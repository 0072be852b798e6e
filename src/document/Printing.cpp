#include "document/Printing.h"

#include "app/UserPrompts.h"
#include "document/BitmapImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

struct Printing {
    Q_DECLARE_TR_FUNCTIONS(Printing)
};

[[noreturn]] void fail(const QString& message) { throw EPrinter(message.toStdString()); }

// The printer must be able to take a job before one is started.
void checkPrinter(QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty())
        fail(Printing::tr("There is no default printer currently selected"));
    if (!printer.isValid())
        fail(Printing::tr("Printer selected is not valid"));
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Qt does not say why a file cannot be written; the file system does.
        QFile out(printer.outputFileName());
        if (printer.outputFileName().isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Append))
            fail(Printing::tr("Cannot print to \"%1\": %2").arg(printer.outputFileName(), out.errorString()));
    }
}

// One print job; aborted unless it is finished.
class PrintJob {
public:
    explicit PrintJob(QPrinter& printer) : printer_(printer)
    {
        if (!painter_.begin(&printer))
            fail(Printing::tr("The printer could not start the print job"));
    }
    ~PrintJob()
    {
        if (painter_.isActive()) {
            printer_.abort();
            painter_.end();
        }
    }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    QPainter& painter() { return painter_; }

    void finish()
    {
        const bool ended = painter_.end();
        if (!ended || printer_.printerState() == QPrinter::Error)
            fail(Printing::tr("The printer could not finish the print job"));
    }

private:
    QPrinter& printer_;
    QPainter painter_;
};

} // namespace

QRect printRect(int logPixelsX, int logPixelsY, int horzRes, int vertRes, QSize picture)
{
    const qint64 roomX = horzRes - 2 * logPixelsX, roomY = vertRes - 2 * logPixelsY;
    if (roomX <= 0 || roomY <= 0 || picture.isEmpty())
        return QRect();
    const qint64 w = picture.width(), h = picture.height();
    // As wide as the room when the height then fits, otherwise as tall;
    // the other side rounded to the nearest pixel.
    if (h * roomX <= roomY * w)
        return QRect(logPixelsX, logPixelsY, int(roomX), int(std::max<qint64>(1, (roomX * h + w / 2) / w)));
    return QRect(logPixelsX, logPixelsY, int(std::max<qint64>(1, (roomY * w + h / 2) / h)), int(roomY));
}

void printPicture(QWidget* parent, QPrinter& printer, const core::Bitmap& picture, bool transparent)
{
    if (picture.empty())
        fail(Printing::tr("The image is empty; there is nothing to print"));
    if (!prompts().printDialog(parent, printer))
        return;
    printer.setDocName(QString());
    printer.setFromTo(0, 0);
    checkPrinter(printer);

    const QImage image = transparent ? imageWithTransparency(picture) : imageView(picture);
    // The printer's resolution and printable area, in device pixels.
    const QRect target =
        printRect(printer.logicalDpiX(), printer.logicalDpiY(), printer.width(), printer.height(), image.size());
    if (target.isEmpty())
        fail(Printing::tr("The page is too small for the one-inch margins"));

    PrintJob job(printer);
    job.painter().drawImage(target, image);
    job.finish();
}
