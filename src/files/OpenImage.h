#pragma once
// Opening image files: a bitmap, JPEG or icon file gives one image window, a
// GIF file one window per frame, each carrying its frame's attributes.

#include <QString>

#include <optional>
#include <vector>

class QWidget;
class TGIFImage;
class TImagefrm;
struct FileDialogRequest;

enum class ImageFileType { Bitmap, Gif, Jpeg, Icon };

// The type a file name's extension names, compared without regard to case.
std::optional<ImageFileType> imageFileTypeOf(const QString& path);

// The colour count of a GIF image window: 2 to the power of the file's
// largest colour table.
int gifColorCount(int bitsPerPixel);

// The open dialog's filter (every format, then each on its own).
QString openImageFilter();

// Opens the file into new image windows, decoding it before any window is
// made; the windows, the active one last. A missing file gives none. Throws
// EOpenFile "Could not open image." for an unknown type and, with the
// reader's reason, for a GIF without frames; other rejected files throw the
// reader's error.
std::vector<TImagefrm*> openImageFile(const QString& path, TGIFImage& gif);

// File > Open: the open dialog, then the file chosen.
void openImage(QWidget* parent, FileDialogRequest& dialog, TGIFImage& gif);
