/*
 * Records a screen rectangle into a GIF inside a fresh temporary folder. The constructor makes the
 * folder and a GifRecorder, start runs a worker thread that takes frames at a steady period, and
 * stop or cancel end that thread. The worker and the caller share ending_, failure_ and the
 * condition variable under mutex_; the worker copies the rectangle into each frame the recorder
 * hands it and stamps the pointer on. stop hands over the folder and path of the finished file,
 * while cancel, run also by the destructor, drops the recorder unfinished.
 */
#include "capture/AreaRecording.h"

#include "app/Errors.h"
#include "capture/Capture.h"
#include "core/Error.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>

namespace capture {

AreaRecording::AreaRecording(const QRect& area, bool includeCursor)
    : area_(area), includeCursor_(includeCursor),
      folder_(std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/glintor32-recording-XXXXXX")))
{
    // A folder that cannot be made fails construction before any recorder exists.
    if (!folder_->isValid())
        throw core::EWriteFile(folder_->errorString().toStdString());
    path_ = folder_->filePath(QStringLiteral("recording.gif"));
    core::gif::RecorderOptions o;
    o.width = area.width();
    o.height = area.height();
    // Room for the first frames while the worker takes in the first (the
    // palette is made then, and the whole frame compressed): at most about
    // 70 MB of frames at 1920x1080.
    o.waitingFrames = 6;
    // encodeName gives the path in the file system's encoding for the recorder's std::string.
    recorder_ = std::make_unique<core::gif::GifRecorder>(QFile::encodeName(path_).toStdString(), o);
}

AreaRecording::~AreaRecording() { cancel(); }

void AreaRecording::start(int framesPerSecond)
{
    // Once started, further calls return at once, so only one worker thread runs.
    if (started())
        return;
    start_ = Clock::now();
    // The rate is held to 1 to 1000 frames a second; 25 gives a period of 40,000,000 ns.
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / std::clamp(framesPerSecond, 1, 1000));
    thread_ = std::thread([this, period] { run(period); });
}

std::chrono::milliseconds AreaRecording::elapsed() const
{
    if (!started())
        return std::chrono::milliseconds(0);
    // Once stopped, the time recorded.
    const Clock::time_point end = stopped_ ? stoppedAt_ : Clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start_);
}

// After stop the recorder is gone and the count kept from its summary answers.
int AreaRecording::framesTaken() const { return recorder_ ? recorder_->framesTaken() : taken_; }

std::exception_ptr AreaRecording::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void AreaRecording::takeFrame(const core::PixelRows32& frame) const
{
    // The pointer as it is at this frame, drawn with its hot spot on it.
    CaptureOptions options;
    options.includeCursor = includeCursor_;
    const std::optional<Pointer> pointer = pointerFor(options);
    // The area may arrive in bands of rows; top places each band in the frame, copying four bytes
    // per pixel.
    platform::desktop().readScreen(area_, [&](const core::PixelRows32& rows, int top) {
        for (int y = 0; y < rows.height(); ++y)
            std::memcpy(frame.row(top + y), rows.row(y), std::size_t(rows.width()) * 4);
    });
    if (pointer)
        StampCursor(frame, pointer->cursor, pointer->position - area_.topLeft());
}

void AreaRecording::run(std::chrono::nanoseconds period)
{
    try {
        for (long long k = 0;; ++k) {
            // Due times count from start_, not from the last frame, so small delays do not add up.
            const Clock::time_point due = start_ + k * period;
            {
                std::unique_lock lock(mutex_);
                // True only when ending_ is set, which ends the thread before another frame;
                // otherwise the wait lasts until the due time.
                if (wake_.wait_until(lock, due, [this] { return ending_; }))
                    return;
            }
            const Clock::time_point taken = Clock::now();
            recorder_->addFrame(taken, [this](const core::PixelRows32& frame) { takeFrame(frame); });
            const Clock::time_point done = Clock::now();
            // With a 40 ms period, frame 3 due at 120 ms and done at 215 ms is late; 215 / 40
            // gives 5, two more count as late, k becomes 5 and the next frame is due at 240 ms.
            if (done - due >= period)
                ++late_;
            // A frame that came late is not made up for: the next is the
            // next one due from now, and those passed over count as late.
            const long long behind = (done - start_) / period;
            if (behind > k) {
                late_ += int(behind - k);
                k = behind;
            }
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
}

void AreaRecording::endThread()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

RecordedGif AreaRecording::stop()
{
    // The time is taken before joining, so the wait for the thread is not counted as recorded.
    const Clock::time_point stopped = Clock::now();
    stoppedAt_ = stopped;
    endThread();
    stopped_ = true;
    // A failure in the worker discards the recording and is rethrown to the caller.
    if (std::exception_ptr failed = failure()) {
        cancel();
        std::rethrow_exception(failed);
    }
    RecordedGif gif;
    try {
        gif.summary = recorder_->finish(stopped, [this](const core::PixelRows32& frame) { takeFrame(frame); });
    } catch (...) {
        cancel();
        throw;
    }
    // The count is kept before the recorder is dropped, so framesTaken still answers.
    taken_ = gif.summary.framesTaken;
    recorder_.reset();
    // The caller gets a share of the temporary folder, which stays on disk while any holder keeps
    // it.
    gif.folder = folder_;
    gif.path = path_;
    return gif;
}

void AreaRecording::cancel()
{
    // After a stop, the time recorded then stays.
    if (!stopped_)
        stoppedAt_ = Clock::now();
    endThread();
    stopped_ = true;
    recorder_.reset(); // an unfinished recorder leaves nothing behind
}

std::optional<QPoint> placeBeside(const QRect& area, const QSize& frame, const QRect& screen)
{
    const auto clampX = [&](int x) { return std::clamp(x, screen.left(), screen.right() + 1 - frame.width()); };
    const auto clampY = [&](int y) { return std::clamp(y, screen.top(), screen.bottom() + 1 - frame.height()); };
    // Tried in order: below, above, right, left; the first wholly on the screen and clear of the
    // area wins. Below and above follow the area's left edge held on the screen, the sides its
    // top.
    const QPoint candidates[] = {
        {clampX(area.left()), area.bottom() + 1},
        {clampX(area.left()), area.top() - frame.height()},
        {area.right() + 1, clampY(area.top())},
        {area.left() - frame.width(), clampY(area.top())},
    };
    for (const QPoint& at : candidates) {
        const QRect r(at, frame);
        if (screen.contains(r) && !r.intersects(area))
            return at;
    }
    // Nothing when no side has room.
    return std::nullopt;
}

} // namespace capture
