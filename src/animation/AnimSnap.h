#pragma once
// The animation preview: the animation the builder would save, written with
// the same writer, read back with the GIF reader and played by the GIF
// control at the builder's speed and looping. Everything happens in memory:
// no file is written. The same window plays a screen recording, with
// "Save..." to keep it.

#include "app/UserPrompts.h"

#include <QDialog>

class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class TAnimationfrm;
class TGIFImage;

class TAnimfrm : public QDialog {
    Q_OBJECT
public:
    // builder: the builder whose animation it previews; none for a window
    // that plays recordings.
    explicit TAnimfrm(TAnimationfrm* builder, QWidget* parent = nullptr);

    TGIFImage* aGif = nullptr;
    // For a recording: "Save...", and what stands in for a recording too
    // long to be played here.
    QPushButton* SaveRecb = nullptr;
    QLabel* Unplayable = nullptr;
    // The save dialog of recordings: remembers the last name.
    FileDialogRequest SaveRecording;

    // Plays the recorded GIF file, modally, until the window is closed;
    // "Save..." copies it to a file of the user's choice. Closing without
    // having saved it asks first. The file stays the caller's.
    void previewRecording(const QString& gifPath);
    // Whether the recording shown was saved.
    bool recordingSaved() const { return saved_; }

    // Assembles the builder's animation into aGif and shows it modally. A
    // failure is reported and the window shows no animation.
    void preview();
    // The client area for the loaded animation: at least 200 x 165, the
    // largest frame extent, kept within the available screen area.
    QSize clientSizeFor() const;

public slots:
    void SaveRecbClick();
    // Esc and the close box: a recording not saved is discarded only when
    // the user says so.
    void reject() override;
    void aGifProgress(int bytesProcessed, int bytesToProcess, int percentageProcessed, bool& keepOnProcessing);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void load();

    void loadRecording();
    // Whether the recording may go: saved, or the user says so.
    bool mayDiscard();

    TAnimationfrm* builder_;
    QScrollArea* scroll_ = nullptr;
    QLayout* saveRow_ = nullptr;
    bool placed_ = false;
    QString recording_; // the file played, for a recording
    bool saved_ = false;
};
