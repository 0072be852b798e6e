/*
 * Turns captured frames into an animated GIF while recording goes on, with the encoding on a
 * worker thread. A caller's submit() takes a pixel buffer from free_ (allocating one while fewer
 * than waitingFrames + 2 exist), fills it outside the lock and queues a Job. run() pops jobs one
 * at a time, hands them to Encoder::add and returns whichever buffer that call releases to free_.
 * Encoder writes each image into an unlinked Spool file and patches an image's delay once the next
 * image's time is known. On the last job it writes header, global table, spool and trailer to the
 * path; mutex_ and changed_ guard the buffers, jobs, flags and any failure, which is rethrown on
 * the caller's thread.
 */
#include "core/gif/GifRecorder.h"

#include "core/Error.h"
#include "core/gif/FrameDelta.h"
#include "core/gif/GifBlocks.h"
#include "core/gif/Lzw.h"
#include "core/image/Bitmap.h"
#include "core/image/StablePalette.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace core::gif {
namespace {

[[noreturn]] void failWrite(int error) { throw EWriteFile(std::strerror(error)); }

// Loops because write() may take fewer bytes than asked; an interrupted call is retried, and any
// other error throws EWriteFile.
void writeAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            failWrite(errno);
        }
        p += k;
        n -= std::size_t(k);
    }
}

// The images written so far, in a file no one else can see (unlinked at
// once), buffered; bytes already written can be changed in place.
class Spool {
public:
    // mkostemp fills in the XXXXXX suffix and creates the file; unlinking it at once leaves the
    // descriptor as the only reference, so the data disappears when fd_ is closed. The reserve
    // leaves room past the flush threshold, so the bytes of an image appended across it usually
    // fit.
    explicit Spool(const std::string& beside)
    {
        std::string name = beside + ".XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0)
            failWrite(errno);
        ::unlink(name.c_str());
        buffer_.reserve(kFlushAt + 65536);
    }
    ~Spool() { ::close(fd_); }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // The offset the next appended byte will have, which is where images are located for later
    // patching.
    std::uint64_t size() const { return flushed_ + buffer_.size(); }
    std::vector<std::uint8_t>& buffer() { return buffer_; }
    // After appending to buffer().
    void maybeFlush()
    {
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    // Writes v little-endian at absolute offset `at`. Flushes happen only after whole images are
    // appended, so a 2-byte delay field is either wholly in the buffer or wholly on disk. pwrite
    // leaves the file offset alone, so later appends still go to the end.
    void patch16(std::uint64_t at, std::uint16_t v)
    {
        const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        if (at >= flushed_) {
            std::memcpy(buffer_.data() + (at - flushed_), b, 2);
            return;
        }
        if (::pwrite(fd_, b, 2, off_t(at)) != 2)
            failWrite(errno ? errno : EIO);
    }
    void flush()
    {
        writeAll(fd_, buffer_.data(), buffer_.size());
        flushed_ += buffer_.size();
        buffer_.clear();
    }
    // Flushes first so every byte is on disk, then reads it back from offset 0 in 1 MiB chunks; a
    // zero-byte read before flushed_ is reached is reported as EIO.
    void copyTo(int out)
    {
        flush();
        std::vector<std::uint8_t> chunk(std::size_t(1) << 20);
        for (std::uint64_t at = 0; at < flushed_;) {
            const ssize_t k = ::pread(fd_, chunk.data(), chunk.size(), off_t(at));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                failWrite(k < 0 ? errno : EIO);
            writeAll(out, chunk.data(), std::size_t(k));
            at += std::uint64_t(k);
        }
    }

private:
    static constexpr std::size_t kFlushAt = std::size_t(1) << 20;
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t flushed_ = 0;
};

constexpr long long kMinDelayCs = 2;
// The largest value a 16-bit delay field holds; longer gaps are split across filler images.
constexpr long long kMaxDelayCs = 65535;

} // namespace

// An image written whose delay may still change: where it starts on the
// file's clock and where its delay field is.
struct GifRecorder::Frame {
    // Hundredths of a second since the first frame; this gives the image's place on the file's
    // clock.
    long long start;
    // Spool offset of this image's 16-bit delay, for patch16.
    std::uint64_t delayAt;
    long long delay;
};

// The worker's side: the picture shown so far, the palette, the spool.
class GifRecorder::Encoder {
public:
    // shown_ holds one palette index per pixel of the area.
    Encoder(const std::string& path, const RecorderOptions& o)
        : width_(o.width), height_(o.height), loopCount_(o.loopCount), spool_(path),
          shown_(std::size_t(o.width) * std::size_t(o.height))
    {
        palette_.setDither(o.dither);
    }

    // Takes the frame; returns the buffer it no longer needs (the frame
    // before, or this one when it was merged), or null.
    std::uint32_t* add(std::uint32_t* pixels, Clock::time_point taken)
    {
        // The first frame sets time zero, is written whole and is kept as before_; no buffer is
        // released yet, so it returns null.
        if (!before_) {
            start_ = taken;
            writeFirst(pixels);
            before_ = pixels;
            return nullptr;
        }
        const long long at = centiseconds(taken);
        const std::optional<Rect> box = changedBox(before_, pixels, width_, height_);
        // An identical frame writes nothing; its time is absorbed because the next delay is
        // measured from the last written image's start.
        if (!box)
            return pixels; // merged: the frame before goes on
        // writeChange may write nothing, but before_ still moves to these pixels so later
        // comparisons are against the newest raw frame.
        writeChange(pixels, *box, at);
        std::uint32_t* old = before_;
        before_ = pixels;
        return old;
    }

    // After the last frame: the delays end at `stopped`, the file is made.
    RecordingSummary finish(const std::string& path, Clock::time_point stopped, int taken)
    {
        fitTail(centiseconds(stopped));
        RecordingSummary s;
        s.framesTaken = taken;
        s.images = images_;
        s.durationCs = durationCs();
        s.exactColors = palette_.exact();
        s.colors = palette_.size();

        std::vector<std::uint8_t> head;
        // The table also covers the transparent indices the images use.
        const int bits = BitsForColors(std::max({palette_.size(), globalTop_ + 1, 2}));
        putHeader(head, width_, height_, bits);
        GifPalette table;
        table.count = palette_.size();
        for (int i = 0; i < table.count; ++i)
            table.entries[std::size_t(i)] = palette_.entry(i);
        putColorTable(head, table, bits);
        putLoop(head, loopCount_);
        std::vector<std::uint8_t> tail;
        putEnd(tail);

        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            failWrite(errno);
        // On failure the descriptor is closed and the error rethrown; removing the half-written
        // file is left to GifRecorder::finish.
        try {
            writeAll(fd, head.data(), head.size());
            spool_.copyTo(fd);
            writeAll(fd, tail.data(), tail.size());
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0)
            failWrite(errno);
        s.fileBytes = head.size() + spool_.size() + tail.size();
        return s;
    }

    int images() const { return images_; }

private:
    long long centiseconds(Clock::time_point t) const
    {
        // Rounds to the nearest hundredth, measured from start_ each time, so rounding never
        // accumulates. For example, 1,234,567,890 ns gives (1,234,567,890 + 5,000,000) /
        // 10,000,000 = 123. Times at or before the start give 0.
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_).count();
        return ns <= 0 ? 0 : (ns + 5'000'000) / 10'000'000;
    }

    void writeFirst(const std::uint32_t* pixels)
    {
        const std::size_t n = shown_.size();
        palette_.see(pixels, n);
        palette_.endFrame();
        DeltaPixels p;
        p.resize(width_, height_);
        // Every pixel is marked Fixed so the first image covers the whole area, and shown_ starts
        // out equal to it.
        std::fill(p.kind.begin(), p.kind.end(), std::uint8_t(DeltaPixels::Fixed));
        for (int y = 0; y < height_; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(width_);
            for (int x = 0; x < width_; ++x)
                p.index[row + std::size_t(x)] = palette_.indexOf(pixels[row + std::size_t(x)], x, y);
        }
        std::copy(p.index.begin(), p.index.end(), shown_.begin());
        writeImage(Rect{0, 0, width_, height_}, p, 0);
    }

    // Writes the part of `pixels` that shows differently from what is
    // shown; nothing when no pixel does (a change no palette index sees).
    void writeChange(const std::uint32_t* pixels, const Rect& box, long long at)
    {
        // New colours come only with the pixels that changed.
        for (int y = box.top; y < box.top + box.height; ++y) {
            // Only runs of pixels whose raw colour changed are passed to palette_.see, so colours
            // that stay on screen are not counted again.
            const std::size_t row = std::size_t(y) * std::size_t(width_);
            for (int x = box.left, end = box.left + box.width; x < end;) {
                if (pixels[row + std::size_t(x)] == before_[row + std::size_t(x)]) {
                    ++x;
                    continue;
                }
                const int from = x;
                while (x < end && pixels[row + std::size_t(x)] != before_[row + std::size_t(x)])
                    ++x;
                palette_.see(pixels + row + std::size_t(from), std::size_t(x - from));
            }
        }
        palette_.endFrame();

        // Indices of the box, and the smaller box of the pixels whose index
        // changes.
        DeltaPixels& p = work_;
        p.resize(box.width, box.height);
        // These start out of range so that the first changed pixel sets all four through min/max.
        int top = -1, bottom = -1, left = box.width, right = -1;
        for (int y = 0; y < box.height; ++y) {
            const std::size_t src = std::size_t(box.top + y) * std::size_t(width_) + std::size_t(box.left);
            std::uint8_t* index = p.index.data() + std::size_t(y) * std::size_t(box.width);
            std::uint8_t* kind = p.kind.data() + std::size_t(y) * std::size_t(box.width);
            for (int x = 0; x < box.width; ++x) {
                const std::uint8_t was = shown_[src + std::size_t(x)];
                std::uint8_t now = was;
                // A raw change that maps to the same index as before is not marked Fixed and does
                // not widen the inner box.
                if (pixels[src + std::size_t(x)] != before_[src + std::size_t(x)])
                    now = palette_.indexOf(pixels[src + std::size_t(x)], box.left + x, box.top + y);
                index[x] = now;
                const bool fixed = now != was;
                kind[x] = fixed ? DeltaPixels::Fixed : DeltaPixels::Unchanged;
                if (fixed) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            }
        }
        // No index changed, so no image is written and the previous image's delay keeps running.
        if (top < 0)
            return;
        // The smaller box's rows moved to the front, in place; what is shown
        // follows them.
        const Rect inner{box.left + left, box.top + top, right - left + 1, bottom - top + 1};
        // memmove is needed because source and destination overlap in the same buffers; the
        // destination never lies after the source. Example: box width 10, inner left 3 and top 1
        // move row 0 from offset 13 to offset 0. shown_ is updated only inside the inner box,
        // since no index outside it changed.
        for (int y = 0; y < inner.height; ++y) {
            const std::size_t from = std::size_t(top + y) * std::size_t(box.width) + std::size_t(left);
            const std::size_t to = std::size_t(y) * std::size_t(inner.width);
            std::memmove(p.index.data() + to, p.index.data() + from, std::size_t(inner.width));
            std::memmove(p.kind.data() + to, p.kind.data() + from, std::size_t(inner.width));
            std::memcpy(shown_.data() + std::size_t(inner.top + y) * std::size_t(width_) + std::size_t(inner.left),
                        p.index.data() + to, std::size_t(inner.width));
        }
        p.resize(inner.width, inner.height);
        // Closing the previous image's delay also gives this image its start time.
        writeImage(inner, p, endDelay(at));
    }

    // The frame written last ends where the next begins: at `at`, or 2
    // hundredths after its own start, whichever is later. Returns where
    // the next begins.
    long long endDelay(long long at)
    {
        Frame& f = recent_.back();
        const long long start = f.start;
        // Example: the previous image starts at 100 and this one arrives at 101; the delay becomes
        // 2, so this image starts at 102 and later times are measured from there.
        const long long delay = std::max(at - start, kMinDelayCs);
        setDelay(f, std::min(delay, kMaxDelayCs));
        // Longer than a delay can be: the rest goes to images that change
        // nothing.
        for (long long t = start + kMaxDelayCs; t < start + delay; t += kMaxDelayCs)
            writeFiller(t, std::min(start + delay - t, kMaxDelayCs));
        return start + delay;
    }

    void setDelay(Frame& f, long long delay)
    {
        f.delay = delay;
        spool_.patch16(f.delayAt, std::uint16_t(delay));
    }

    // An image of one transparent pixel, to carry time.
    void writeFiller(long long start, long long delay)
    {
        std::vector<std::uint8_t>& out = spool_.buffer();
        // The delay field sits 4 bytes into the graphic control block (introducer, label, size,
        // flags), so this offset is where patch16 later writes.
        const std::uint64_t at = spool_.size() + 4;
        putGraphicControl(out, 0, delay, std::uint8_t(0));
        putImageDescriptor(out, 0, 0, 1, 1, 0, false);
        const std::uint8_t pixel = 0;
        // Index 0 is also the block's transparent index, so the filler draws nothing; 2 is the
        // smallest LZW code size. Fillers are not counted in images_.
        compressFrame(out, &pixel, 1, 2);
        remember({start, at, delay});
        spool_.maybeFlush();
    }

    void writeImage(const Rect& r, DeltaPixels& p, long long start)
    {
        GifPalette global;
        global.count = palette_.size();
        for (int i = 0; i < global.count; ++i)
            global.entries[std::size_t(i)] = palette_.entry(i);
        // compressDelta receives the current palette as the global table; it returns a local table
        // when the image needs one.
        const std::optional<DeltaImage> image = compressDelta(p, global);
        // Nothing here is Transparent, so there is always an image.
        std::vector<std::uint8_t>& out = spool_.buffer();
        const std::uint64_t delayAt = spool_.size() + 4;
        // The delay is written as 0 and patched by endDelay or fitTail.
        putGraphicControl(out, 0, 0, image->transparentIndex);
        const int localBits = image->localTable ? BitsForColors(image->localTable->count) : 0;
        putImageDescriptor(out, r.left, r.top, r.width, r.height, localBits, false);
        if (image->localTable)
            putColorTable(out, *image->localTable, localBits);
        else
            globalTop_ = std::max(globalTop_, int(image->maxIndex));
        out.insert(out.end(), image->data.begin(), image->data.end());
        remember({start, delayAt, 0});
        ++images_;
        spool_.maybeFlush();
    }

    // Only the last kRecent images are kept, so fitTail can take time back from at most that many.
    void remember(const Frame& f)
    {
        recent_.push_back(f);
        if (recent_.size() > kRecent)
            recent_.pop_front();
    }

    // The last delay ends at `end`. When that leaves it under 2
    // hundredths, the frames before give up some of theirs (each keeping
    // 2), so that the total stays the time recorded.
    void fitTail(long long end)
    {
        const std::size_t n = recent_.size();
        if (end - recent_.back().start >= kMinDelayCs) {
            endDelay(end);
            return;
        }
        // j runs from n − 2 down to 0; with a single image the loop does not run.
        for (std::size_t j = n - 1; j-- > 0;) {
            const long long rest = end - kMinDelayCs * static_cast<long long>(n - 1 - j) - recent_[j].start;
            if (rest < kMinDelayCs)
                continue;
            setDelay(recent_[j], rest);
            for (std::size_t k = j + 1; k < n; ++k) {
                recent_[k].start = recent_[k - 1].start + recent_[k - 1].delay;
                setDelay(recent_[k], kMinDelayCs);
            }
            return;
        }
        endDelay(end); // too short to fit: the last frame gets 2 all the same
    }

    long long durationCs() const
    {
        // The remembered images are consecutive, so the oldest one's start plus their delays is
        // the end of the last image.
        long long total = recent_.front().start;
        for (const Frame& f : recent_)
            total += f.delay;
        return total;
    }

    static constexpr std::size_t kRecent = 16;
    int width_, height_, loopCount_;
    Clock::time_point start_{};
    StablePalette palette_;
    Spool spool_;
    std::vector<std::uint8_t> shown_; // palette index of every pixel as shown
    std::uint32_t* before_ = nullptr; // the pixels of the last frame taken in
    DeltaPixels work_;
    std::deque<Frame> recent_;
    int images_ = 0;
    int globalTop_ = 0; // the highest index of the global table in use
};

GifRecorder::GifRecorder(std::string path, const RecorderOptions& options) : path_(std::move(path)), options_(options)
{
    // The area must be non-empty, must fit a 32-bit bitmap, and each side must fit the GIF's
    // 16-bit size fields.
    if (options.width < 1 || options.height < 1 || !Bitmap::fits(options.width, options.height, PixelFormat::Bpp32) ||
        options.width > 65535 || options.height > 65535)
        throw EInvalidImage("The area is too large to record");
    options_.waitingFrames = std::max(1, options.waitingFrames);
    // The encoder, and so the spool, exists before the worker starts, because run() uses it
    // without checks.
    encoder_ = std::make_unique<Encoder>(path_, options_);
    worker_ = std::thread([this] { run(); });
}

GifRecorder::~GifRecorder()
{
    if (!over_)
        cancel();
}

void GifRecorder::submit(Clock::time_point taken, const Fill& fill, bool last)
{
    std::uint32_t* buffer = nullptr;
    {
        std::unique_lock lock(mutex_);
        // The worker holds two (the frame shown and the one it works on).
        const std::size_t most = std::size_t(options_.waitingFrames) + 2;
        // Example: waitingFrames 3 allows at most 5 buffers; beyond that the caller waits until
        // the worker frees one or stops.
        changed_.wait(lock, [&] { return failure_ || done_ || !free_.empty() || buffers_.size() < most; });
        if (failure_)
            std::rethrow_exception(failure_);
        // The worker has already left, so the frame is dropped without error.
        if (done_)
            return;
        if (free_.empty()) {
            buffers_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t(options_.width) * std::size_t(options_.height)));
            free_.push_back(buffers_.back().get());
        }
        buffer = free_.back();
        free_.pop_back();
    }
    try {
        // fill runs without the lock, so the worker keeps encoding meanwhile; if it throws, the
        // buffer goes back to free_.
        fill(PixelRows32(reinterpret_cast<std::uint8_t*>(buffer), std::size_t(options_.width) * 4, options_.width,
                         options_.height));
        // The X byte may hold anything; cleared here, on the caller's
        // thread, the worker compares whole words.
        for (std::size_t i = 0, n = std::size_t(options_.width) * std::size_t(options_.height); i < n; ++i)
            buffer[i] &= 0xFFFFFF;
    } catch (...) {
        std::lock_guard lock(mutex_);
        free_.push_back(buffer);
        throw;
    }
    taken_.fetch_add(1);
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({buffer, taken, last});
    }
    // Notifying after unlocking wakes the worker, which waits on the same variable.
    changed_.notify_all();
}

namespace {
GifRecorder::Fill copyOf(const PixelRows32& pixels, int width, int height)
{
    if (pixels.width() != width || pixels.height() != height)
        throw EInvalidImage("A frame does not have the size of the area recorded");
    // The Fill refers to `pixels` rather than copying them; it is only safe because submit calls
    // it before returning.
    return [&pixels](const PixelRows32& frame) {
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(frame.row(y), pixels.row(y), std::size_t(frame.width()) * 4);
    };
}
} // namespace

void GifRecorder::addFrame(Clock::time_point taken, const Fill& fill)
{
    // After finish or cancel, frames are ignored.
    if (over_)
        return;
    submit(taken, fill, false);
}

void GifRecorder::addFrame(const PixelRows32& pixels, Clock::time_point taken)
{
    addFrame(taken, copyOf(pixels, options_.width, options_.height));
}

RecordingSummary GifRecorder::finish(const PixelRows32& pixels, Clock::time_point stopped)
{
    return finish(stopped, copyOf(pixels, options_.width, options_.height));
}

RecordingSummary GifRecorder::finish(Clock::time_point stopped, const Fill& fill)
{
    if (over_)
        throw EWriteFile("The recording is over");
    try {
        submit(stopped, fill, true);
    } catch (...) {
        // A failed hand-in ends the recording and removes its files before the error goes up.
        cancel();
        throw;
    }
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
    }
    worker_.join();
    over_ = true;
    // Destroying the encoder closes the spool, which makes its unlinked data disappear.
    encoder_.reset();
    if (failure_) {
        // The output path may hold a partly written GIF, so it is removed before the worker's
        // error is rethrown.
        removeFiles();
        std::rethrow_exception(failure_);
    }
    return summary_;
}

void GifRecorder::cancel()
{
    if (over_)
        return;
    stopWorker();
    over_ = true;
    encoder_.reset();
    removeFiles();
}

void GifRecorder::stopWorker()
{
    {
        std::lock_guard lock(mutex_);
        // The worker checks stopping_ before taking a job, so queued frames are dropped.
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

// Called on cancel too, so a file already at the path is removed even when nothing was written to
// it.
void GifRecorder::removeFiles() { ::unlink(path_.c_str()); }

void GifRecorder::run()
{
    try {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_)
                    break;
                job = jobs_.front();
                jobs_.pop_front();
            }
            // Encoding runs outside the lock so callers can fill buffers at the same time.
            std::uint32_t* done = encoder_->add(job.pixels, job.taken);
            written_.store(encoder_->images());
            if (done) {
                std::lock_guard lock(mutex_);
                free_.push_back(done);
            }
            // Wakes a caller waiting in submit for a free buffer.
            changed_.notify_all();
            if (job.last) {
                // The last job's time is the stop time that fitTail closes the delays to.
                RecordingSummary s = encoder_->finish(path_, job.taken, taken_.load());
                std::lock_guard lock(mutex_);
                summary_ = s;
                break;
            }
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        // The error is kept for the caller; done_ is still set below, so finish and submit never
        // wait for ever.
        failure_ = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

} // namespace core::gif
