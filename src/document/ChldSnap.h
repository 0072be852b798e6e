#pragma once
// The image window: the program's one document. It holds one bitmap shown at
// its natural size, a caption naming the document and a status text.

#include "core/gif/GifTypes.h"
#include "core/image/Bitmap.h"

#include <QMdiSubWindow>
#include <QPointer>

class ImageControl;
class QMdiArea;
class QScrollArea;
class Workspace;

class TImagefrm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the window as a visible, active child of the main window,
    // still without a caption.
    explicit TImagefrm(Workspace* main);
    ~TImagefrm() override;

    ImageControl* Image = nullptr;
    // The GIF attributes as last read or written; FrameDefs those used when
    // the window becomes a frame of an animation.
    core::gif::TFrameInfo GIFInfo;
    core::gif::TFrameInfo FrameDefs;
    bool HasGIFInfo = false;
    int ColorCount = 0;
    QString SavedCaption;

    // Stores the GIF attributes just read or written (both records) for
    // the picture the window shows now.
    void setGIFAttributes(core::gif::TFrameInfo record);
    // Whether the picture was changed (cursor insertion, another format's
    // save) since the GIF attributes were stored.
    bool pictureChangedSinceGIF() const;

    // The status text, shown in the main window's first panel and as the
    // tool tip over the picture.
    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    // "%s - Width: %d, Height: %d, Colors: %d" for the current caption,
    // picture size and colour count.
    void updateHint();
    // The caption's file-name part: after the last "/".
    QString fileNamePart() const;

    // The bitmap the window shows.
    const core::Bitmap& bitmap() const;
    // Makes the client area the size of the picture.
    void fitToImage();

    // Whether the window may close: asks for unsaved captures and frames
    // when "Confirm closing of images." is on, unless Close All is running.
    bool FormCloseQuery();
    void ImageMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    // Acts only while a cursor is being placed in this window: a release
    // over the picture reports the pixel.
    void ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // "Interlaced - ", " Transparent - " and the frame size, for panel 1.
    QString gifDetails() const;

    // The main window is going away first; forget it.
    void detachFromMain() { main_ = nullptr; }

    // Cursor placement in this window: the caption shows the pointer's
    // pixel and the picture's tool tip is off until it ends, when the
    // caption is SavedCaption again.
    void beginPlacing();
    void endPlacing();
    bool placing() const { return placing_; }
    // The client area on the screen, in the desktop's pixels, where the
    // picture and its scroll bars are, cut to the part the main window
    // shows.
    QRect clientRectOnScreen() const;

signals:
    // A release over the picture while placing: the pixel under it.
    void placeClicked(int x, int y);
    // The window has agreed to close (it is deleted later).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Workspace* main_;
    QScrollArea* scroll_ = nullptr;
    QString hint_;
    quint64 gifRevision_ = 0;
    bool placing_ = false;
    bool pressedWhilePlacing_ = false;
};

// Many image windows made at once (the frames of a GIF): while one lives,
// each new window is placed and shown as always, but the MDI area paints
// nothing and none of them is activated; when it ends, the last one made
// becomes the active window and the area paints once. Where the active
// window is maximized, windows are made one by one as always (each new one
// takes the maximized state in turn).
class ImageWindowBatch {
public:
    ImageWindowBatch();
    ~ImageWindowBatch();
    ImageWindowBatch(const ImageWindowBatch&) = delete;
    ImageWindowBatch& operator=(const ImageWindowBatch&) = delete;

private:
    friend class TImagefrm;
    // Whether a window made now is left for the end.
    static bool holds(TImagefrm* window);

    ImageWindowBatch* outer_;
    QPointer<QMdiArea> area_;
    QPointer<TImagefrm> last_;
    bool quiet_ = false;
    bool paintsHeld_ = false;
};

// The procedure every producer of a new image follows: a new window
// captioned "Untitled" and the number of open image windows, holding the
// bitmap, its colour count, sized by the autosize rule, with its status text.
// size: the picture's size as the producer cut it, which an empty picture
// keeps (0 wide by 1023 high is not 0 by 0).
TImagefrm* NewImageWindow(core::Bitmap bitmap, QSize size = QSize());

// The same for a picture that comes with its own caption (a frame of a
// file), which it takes in place of the numbered one.
TImagefrm* NewImageWindow(core::Bitmap bitmap, const QString& caption);

// The same for pastes and duplicates: captioned plain "Untitled", with the
// colour count the producer gives.
TImagefrm* NewUntitledImageWindow(core::Bitmap bitmap, int colorCount);

// NewImageWindow in two halves, for a producer whose window must exist
// before its picture does: the window and its numbered caption, then the
// rest.
TImagefrm* BeginImageWindow();
void FinishImageWindow(TImagefrm* window, core::Bitmap bitmap, QSize size = QSize());
