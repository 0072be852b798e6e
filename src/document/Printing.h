#pragma once
// Printing a picture on one page between one-inch margins.

#include "core/Error.h"
#include "core/image/Bitmap.h"

#include <QRect>

class QPrinter;
class QWidget;

// A failure of the printer layer or a picture that cannot be printed.
GLINTOR_DECLARE_EXCEPTION(EPrinter);

// The print rectangle in printer pixels, from the printer's resolution
// (pixels per inch) and printable area: left and top one inch in; as wide
// as the printable width less two inches when the picture's shape allows,
// otherwise as tall as the printable height less two inches, keeping the
// picture's proportions. Empty when the page has no room inside the margins
// or the picture is empty.
QRect printRect(int logPixelsX, int logPixelsY, int horzRes, int vertRes, QSize picture);

// The print command: refuses an empty picture, shows the print dialog
// (Cancel ends it quietly) and prints the picture on one page of the chosen
// printer, drawn as the image window shows it. A job that fails is aborted,
// so the printer is ready for the next one.
void printPicture(QWidget* parent, QPrinter& printer, const core::Bitmap& picture, bool transparent);
