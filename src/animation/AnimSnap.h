#pragma once
// The animation preview: the animation the builder would save, written with
// the same writer, read back with the GIF reader and played by the GIF
// control at the builder's speed and looping. Everything happens in memory:
// no file is written.

#include <QDialog>

class QScrollArea;
class TAnimationfrm;
class TGIFImage;

class TAnimfrm : public QDialog {
    Q_OBJECT
public:
    explicit TAnimfrm(TAnimationfrm* builder, QWidget* parent = nullptr);

    TGIFImage* aGif = nullptr;

    // Assembles the builder's animation into aGif and shows it modally. A
    // failure is reported and the window shows no animation.
    void preview();
    // The client area for the loaded animation: at least 200 x 165, the
    // largest frame extent, kept within the available screen area.
    QSize clientSizeFor() const;

public slots:
    void aGifProgress(int bytesProcessed, int bytesToProcess, int percentageProcessed, bool& keepOnProcessing);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void load();

    TAnimationfrm* builder_;
    QScrollArea* scroll_ = nullptr;
    bool placed_ = false;
};
