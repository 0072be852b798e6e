#pragma once
// The image window: the program's one document. It holds one bitmap shown at
// its natural size, a caption naming the document and a status text.

#include "core/gif/GifTypes.h"
#include "core/image/Bitmap.h"

#include <QMdiSubWindow>

class ImageControl;
class QScrollArea;
class TScreenfrm;

class TImagefrm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the window as a visible, active child of the main window.
    explicit TImagefrm(TScreenfrm* main);
    ~TImagefrm() override;

    ImageControl* Image = nullptr;
    // The GIF attributes as last read or written; FrameDefs those used when
    // the window becomes a frame of an animation.
    core::gif::TFrameInfo GIFInfo;
    core::gif::TFrameInfo FrameDefs;
    bool HasGIFInfo = false;
    int ColorCount = 0;
    QString SavedCaption;

    // The status text, shown in the main window's first panel and as the
    // tool tip over the picture.
    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    // "%s - Width: %d, Height: %d, Colors: %d" for the current caption,
    // picture size and colour count.
    void updateHint();
    // The caption's file-name part: after the last path separator.
    QString fileNamePart() const;

    // The bitmap the window shows.
    const core::Bitmap& bitmap() const;
    // Makes the client area the size of the picture.
    void fitToImage();

    // Whether the window may close: asks for unsaved captures and frames
    // when "Confirm closing of images." is on, unless Close All is running.
    bool FormCloseQuery();
    void ImageMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    // "Interlaced - ", " Transparent - " and the frame size, for panel 1.
    QString gifDetails() const;

    // The main window is going away first; forget it.
    void detachFromMain() { main_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TScreenfrm* main_;
    QScrollArea* scroll_ = nullptr;
    QString hint_;
};

// The procedure every producer of a new image follows: a new window
// captioned "Untitled" and the number of open image windows, holding the
// bitmap, its colour count, sized by the autosize rule, with its status text.
TImagefrm* NewImageWindow(core::Bitmap bitmap);
