#pragma once
// Recording an area of the live screen into an animated GIF: a thread of
// its own takes the frames on a steady clock, straight from the desktop's
// screen memory, the pointer drawn in when asked for, and hands them to the
// GIF engine's recorder, which writes them as they come.

#include "core/gif/GifRecorder.h"

#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace capture {

// A finished recording: a GIF file in a folder of its own, both removed
// when the last copy of this goes.
struct RecordedGif {
    std::shared_ptr<QTemporaryDir> folder;
    QString path;
    core::gif::RecordingSummary summary;
};

class AreaRecording {
public:
    using Clock = std::chrono::steady_clock;

    // A recording of the area (screen pixels) to be started; the file's
    // folder is made now. Throws EWriteFile when it cannot be.
    AreaRecording(const QRect& area, bool includeCursor);
    // Cancels a recording that was not stopped.
    ~AreaRecording();
    AreaRecording(const AreaRecording&) = delete;
    AreaRecording& operator=(const AreaRecording&) = delete;

    // Takes the first frame at once, then one every 1/framesPerSecond s.
    void start(int framesPerSecond);
    bool started() const { return thread_.joinable() || stopped_; }
    // Since start(), or from the start to the stop once stopped; frames
    // taken so far (for a display).
    std::chrono::milliseconds elapsed() const;
    int framesTaken() const;
    // Frames handed in a period or more after they were due, or passed
    // over because the one before took that long.
    int framesLate() const { return late_.load(); }
    // Why taking frames failed, once it has (the recording is over then).
    std::exception_ptr failure() const;

    // Ends the recording with the area as it is now, and writes the file.
    // Throws what taking the frame or writing threw.
    RecordedGif stop();
    // Ends it and keeps nothing.
    void cancel();

private:
    void run(std::chrono::nanoseconds period);
    void takeFrame(const core::PixelRows32& frame) const;
    void endThread();

    QRect area_;
    bool includeCursor_;
    std::shared_ptr<QTemporaryDir> folder_;
    QString path_;
    std::unique_ptr<core::gif::GifRecorder> recorder_;
    Clock::time_point start_{};
    Clock::time_point stoppedAt_{};
    std::atomic<bool> stopped_{false};
    std::atomic<int> late_{0};
    int taken_ = 0; // once the recorder is done
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::exception_ptr failure_;
};

// Where the control of a recording goes: beside the area (below, above,
// right of, left of it, in that order) where its whole frame is on the
// screen and off the area; none when there is no such place. All in one
// coordinate system.
std::optional<QPoint> placeBeside(const QRect& area, const QSize& frame, const QRect& screen);

} // namespace capture
