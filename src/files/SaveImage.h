#pragma once
// File > Save As: the image window written as an icon, a bitmap, a JPEG or a
// GIF file. Each command asks for the name in the shared save dialog, writes
// the file whole or not at all, reads what it wrote back into the window and
// names the window after the file.

class QWidget;
class TImagefrm;
class TImgFormat;
struct FileDialogRequest;

// The standard 32 x 32 icon; refused (EIcon) before the dialog for a picture
// of another size or with more than 16 colours.
void saveAsIcon(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window);
// A bitmap in the colour format of the save options.
void saveAsBitmap(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window, const TImgFormat& options);
// A JPEG with the quality, grey scale and progression of the save options.
void saveAsJpeg(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window, const TImgFormat& options);
// One GIF frame, interlaced and transparent as the save options say; a
// picture of more than 256 colours gives "Error saving" and no file. The
// window's GIF attributes change only once the file is written.
void saveAsGif(QWidget* parent, FileDialogRequest& dialog, TImagefrm* window, const TImgFormat& options);
