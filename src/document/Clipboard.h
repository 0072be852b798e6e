#pragma once
// Pictures to and from the system clipboard.

#include "core/image/Bitmap.h"

class QMimeData;
class TImagefrm;

// Puts the picture on the clipboard, in place of whatever was there, as an
// image other programs can take (PNG and the other types Qt offers).
void CopyToClipboard(const core::Bitmap& picture);

// Whether the clipboard offers something Paste can turn into a picture: a
// raster image in a type Qt reads, or an SVG drawing.
bool ClipboardHasPicture();
bool HasPicture(const QMimeData* data);

// The clipboard's picture in the display's format: a raster image when one
// is offered (PNG first), else an SVG drawing at its own size on white;
// transparent pixels show white. Throws EClipboardPaste when there is no
// picture, EInvalidImage when it is too large.
core::Bitmap ClipboardPicture();
core::Bitmap PictureFrom(const QMimeData* data);

// Paste to New: a new window captioned "Untitled" holding the clipboard's
// picture. The picture is read first: without one no window is made.
TImagefrm* PasteToNew();

// Empties the clipboard for every program.
void ClearClipboard();
