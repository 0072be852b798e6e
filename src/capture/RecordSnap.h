#pragma once
// The control of a screen recording: a small window on top of every other,
// beside the area being recorded. Before the recording it sets the rate;
// "Start" begins it, "Stop" (or the command's key, wherever the keyboard
// is) ends it with the recording kept; Esc or closing the window ends it
// with nothing kept. While recording it shows the time and the frames
// taken. Where the screen leaves no room beside the area, it steps aside
// for the recording (off the screen) and the key alone stops it.

#include "capture/AreaRecording.h"
#include "platform/Desktop.h"

#include <QDialog>
#include <QKeySequence>
#include <QTimer>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;

namespace capture {

class TRecordfrm : public QDialog {
    Q_OBJECT
public:
    // A control for recording `area` (screen pixels) at `rate` frames per
    // second to start with; keyCode/key: the command's key combination.
    TRecordfrm(const QRect& area, int rate, bool includeCursor, int keyCode, const QKeySequence& key);
    ~TRecordfrm() override;

    QLabel* Elapsed = nullptr;
    QLabel* Frames = nullptr;
    QSpinBox* Rate = nullptr;
    QPushButton* StartStop = nullptr;

    static constexpr int kMinRate = 5;
    static constexpr int kMaxRate = 30;

    // Shows the control until the recording ends: the recording when it was
    // stopped, none when it was cancelled. Throws what recording threw.
    std::optional<RecordedGif> run();
    // Whether the control stays on the screen while recording (there is
    // room for it beside the area).
    bool besideArea() const { return beside_; }

public slots:
    void StartStopClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void keyPressed();
    void startRecording();
    void stopRecording();
    void refresh();
    void place();
    // The frame on the screen, in screen pixels.
    QRect frameInPixels() const;

    QRect area_;
    bool includeCursor_;
    std::unique_ptr<AreaRecording> recording_;
    std::unique_ptr<platform::Desktop::KeyWatch> keyWatch_;
    QKeySequence key_;
    QTimer ticker_;
    bool beside_ = true;
    std::optional<RecordedGif> result_;
    std::exception_ptr failure_;
};

} // namespace capture
