#pragma once
// The GIF control: shows a GIF read by the core engine, centred, stretched
// (with or without its aspect ratio) or tiled over its parent, and plays its
// animation with an owned TTimerEx. The frames, the canvas and the player's
// rules live in core::gif::GifImage; this class paints and times them.

#include "core/gif/GifImage.h"
#include "core/gif/GifLayout.h"
#include "gif/TimerEx.h"

#include <QColor>
#include <QIODevice>
#include <QWidget>

#include <memory>

using core::gif::TAnimationInfo;
using core::gif::TFrameInfo;
using core::gif::TGIFVersion;

class TGIFImage : public QWidget {
    Q_OBJECT
public:
    explicit TGIFImage(QWidget* parent = nullptr);
    ~TGIFImage() override;

    // Reading (frames are numbered from 1). False for a file that is not a
    // usable GIF, which leaves the control empty; a missing file returns
    // false and leaves the control as it was. A file that cannot be read
    // throws core::EOpenFile; a device error throws core::EOpenFile too.
    bool LoadFromFile(const QString& fileName);
    bool LoadFromStream(QIODevice& stream);
    void Clear();

    int FrameCount() const { return gif_.frameCount(); }
    bool IsAnimated() const { return gif_.isAnimated(); }
    int ImageWidth() const { return gif_.imageWidth(); }
    int ImageHeight() const { return gif_.imageHeight(); }
    int BitsPerPixel() const { return gif_.bitsPerPixel(); }
    bool IsTransparent() const { return gif_.isTransparent(); }
    int LoopCount() const { return gif_.loopCount(); }
    TGIFVersion Version() const { return gif_.version(); }
    bool Empty() const { return gif_.empty(); }
    // The logical size that shows the whole image pixel for pixel.
    QSize coveringSize() const;
    // A copy of frame Index (the caller's); a reset record out of range.
    TFrameInfo GetFrameInfo(int index) const { return gif_.getFrameInfo(index); }
    // Every frame's record, the pictures moved out; the control is cleared.
    std::vector<TFrameInfo> TakeFrameInfos();
    // Frame 1's picture, kept by the control until the next clear.
    std::shared_ptr<const core::Bitmap> Bitmap() { return gif_.bitmap(); }
    // The engine underneath (frames, canvas, player state).
    const core::gif::GifImage& image() const { return gif_; }

    bool Animate() const { return gif_.animate(); }
    void SetAnimate(bool value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Center() const { return layout_.center; }
    void SetCenter(bool value);
    int CurrentFrame() const { return gif_.currentFrame(); }
    void SetCurrentFrame(int value);
    // Qt always paints through a back buffer; kept for the callers' sake.
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }
    bool FirstImageOnly() const { return gif_.firstImageOnly; }
    void SetFirstImageOnly(bool value) { gif_.firstImageOnly = value; }
    // The most frames a read keeps (256 unless set).
    int FrameLimit() const { return gif_.frameLimit; }
    void SetFrameLimit(int value) { gif_.frameLimit = value; }
    bool Loop() const { return gif_.loop(); }
    void SetLoop(bool value);
    bool Opaque() const { return opaque_; }
    void SetOpaque(bool value);
    int Speed() const { return gif_.speed(); }
    void SetSpeed(int value);
    bool Stretch() const { return layout_.stretch; }
    void SetStretch(bool value);
    bool StretchRatio() const { return layout_.stretchRatio; }
    void SetStretchRatio(bool value);
    bool Tile() const { return layout_.tile; }
    void SetTile(bool value);
    bool Threaded() const { return timer_->Threaded(); }
    void SetThreaded(bool value) { timer_->SetThreaded(value); }
    TThreadPriority ThreadPriority() const { return timer_->ThreadPriority(); }
    void SetThreadPriority(TThreadPriority value) { timer_->SetThreadPriority(value); }
    // The control's own visibility flag: when false it paints nothing.
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // The fill colour of an Opaque control.
    QColor Color() const { return color_; }
    void SetColor(const QColor& value);

    // Where the canvas is drawn, in the control's pixels (its client
    // coordinates at scale 1).
    QRect DestRect() const;
    // Whether the control covers its whole area (its parent need not paint
    // behind it).
    bool IsOpaqueMarked() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    TTimerEx& timer() { return *timer_; }

signals:
    void OnChanging();
    void OnChange();
    // Called during a read; leaving keepOnProcessing false cancels it.
    void OnProgress(int bytesProcessed, int bytesToProcess, int percentageProcessed, bool& keepOnProcessing);
    void OnWrapAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool afterRead(bool ok);
    bool stretched() const;
    // The control's extent in screen pixels; layout is done in these.
    QSize pixelSize() const;
    // AutoSize: a logical size that shows the image pixel for pixel.
    void fitToImage();
    // Recomputes the opaque mark; true when it changed.
    bool updateOpaque();
    void syncTimer();
    void stepRepaint();
    QImage canvasImage() const;

    core::gif::GifImage gif_;
    TTimerEx* timer_;
    core::gif::LayoutOptions layout_;
    bool autoSize_ = false;
    bool doubleBuffered_ = true;
    bool opaque_ = false;
    bool visible_ = true;
    bool inRepaint_ = false;
    QColor color_;
};
