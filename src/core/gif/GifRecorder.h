#pragma once
// Recording the screen straight into an animated GIF. Frames come in as
// 32-bit pixels with the steady-clock time they were taken; a worker thread
// turns each into a GIF image as it comes (palette indices, the box of what
// changed, LZW), so no more than a few raw frames are ever held, whatever
// the length of the recording.
//
// - A frame equal to the one before is merged into it: its time goes into
//   the previous frame's delay.
// - Delays are hundredths of a second taken from the timestamps, the
//   rounding carried from frame to frame: the delays add up to the time
//   from the first frame to the stop, within half a hundredth. No delay is
//   below 2 hundredths (players show shorter ones as a tenth of a second).
// - Colours are kept exactly while the recording uses at most 256 of them;
//   beyond that a palette adapted to the frames, stable from frame to frame
//   (StablePalette).
// - The first frame is stored whole; every later one as the box of what
//   changed, unchanged pixels transparent where that is shorter, disposal
//   "none".

#include "core/image/PixelRows.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace core::gif {

struct RecorderOptions {
    int width = 0;  // the area recorded
    int height = 0;
    int loopCount = 0;     // 0 loops for ever
    bool dither = false;   // ordered dither where colours are not exact
    int waitingFrames = 3; // raw frames that may wait for the worker
};

// What a finished recording holds.
struct RecordingSummary {
    int framesTaken = 0;  // frames handed in, the last one included
    int images = 0;       // images in the file
    long long durationCs = 0; // sum of the delays
    bool exactColors = true;
    int colors = 0;           // entries of the global colour table in use
    std::uint64_t fileBytes = 0;
};

class GifRecorder {
public:
    using Clock = std::chrono::steady_clock;

    // The GIF goes to `path` when finish() is done; until then the images
    // go to a spool file beside it that no one else can see. Throws
    // EWriteFile when the spool cannot be made, EInvalidImage for an empty
    // or too large area.
    GifRecorder(std::string path, const RecorderOptions& options);
    // Cancels a recording that was not finished.
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // Writes a frame's pixels into the rows it is given (B,G,R,X, the
    // area's size; the X byte may hold anything).
    using Fill = std::function<void(const PixelRows32& frame)>;

    // Hands in a frame taken at `taken` (times must not go back): `fill`
    // writes it straight into a buffer of the recorder's. Blocks only while
    // every buffer waits for the worker. Throws EWriteFile once writing the
    // spool has failed.
    void addFrame(Clock::time_point taken, const Fill& fill);
    // The same from rows of the area's size, copied.
    void addFrame(const PixelRows32& pixels, Clock::time_point taken);
    // The area as it is when the recording stops, at `stopped`: the last
    // frame (or merged into the one before), then the file is written.
    // Throws EWriteFile when the spool or the file cannot be written; the
    // recording is then over and nothing is left behind.
    RecordingSummary finish(Clock::time_point stopped, const Fill& fill);
    RecordingSummary finish(const PixelRows32& pixels, Clock::time_point stopped);
    // Ends the recording and leaves nothing behind.
    void cancel();

    // For a display while recording (any thread).
    int framesTaken() const { return taken_.load(); }
    int imagesWritten() const { return written_.load(); }

private:
    struct Job {
        std::uint32_t* pixels;
        Clock::time_point taken;
        bool last;
    };
    struct Frame; // an image written, while its delay may still change
    class Encoder;

    void submit(Clock::time_point taken, const Fill& fill, bool last);
    void run();
    void stopWorker();
    void removeFiles();

    std::string path_;
    RecorderOptions options_;
    std::unique_ptr<Encoder> encoder_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<std::uint32_t[]>> buffers_;
    std::vector<std::uint32_t*> free_;
    std::deque<Job> jobs_;
    bool stopping_ = false; // cancel: the worker leaves at once
    bool done_ = false;     // the worker has left
    bool over_ = false;     // finished or cancelled
    std::exception_ptr failure_;
    RecordingSummary summary_;
    std::atomic<int> taken_{0};
    std::atomic<int> written_{0};
    std::thread worker_;
};

} // namespace core::gif
