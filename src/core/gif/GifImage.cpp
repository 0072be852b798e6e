/*
 * Keeps a decoded GIF's frames and plays them on a 32-bit canvas, with an optional 1-bit mask
 * whose set bits mean transparent. A read leaves the canvas pending. composite(), compositeMask(),
 * drawFrame() and disposeFrame() call makeCanvas first, which builds the canvas with frame 1
 * drawn. Each animation step disposes the previous frame, then draws the current one. timerTick
 * drives the steps, while the owner runs the actual timer and follows timerEnabled_ and
 * timerInterval_ through the timerChanged event. Every state change is reported through the
 * optional callbacks in events.
 */
#include "core/gif/GifImage.h"

#include "core/formats/FileIO.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace core::gif {

namespace {

constexpr const char* kNoMemory = "Not enough memory";

// Mask rows are MSB-first: pixel x is bit 7 - (x & 7) of byte x >> 3. For example, x = 10 is byte
// 1, mask 0x20.
bool maskBit(const Bitmap& b, int x, int y) { return (b.row(y)[x >> 3] >> (7 - (x & 7))) & 1; }

void setMaskBit(Bitmap& b, int x, int y, bool on)
{
    std::uint8_t& byte = b.row(y)[x >> 3];
    const std::uint8_t bit = std::uint8_t(0x80u >> (x & 7));
    byte = on ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
}

void fillMask(Bitmap& mask, const Rect& r, bool on)
{
    for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x)
            setMaskBit(mask, x, y, on);
}

// Copies a w x h block of 1-bit pixels between two masks.
void copyMask(const Bitmap& src, int sx, int sy, Bitmap& dst, int dx, int dy, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setMaskBit(dst, dx + x, dy + y, maskBit(src, sx + x, sy + y));
}

// Copies a w x h block of 32-bit pixels.
void copyPixels(const Bitmap& src, int sx, int sy, Bitmap& dst, int dx, int dy, int w, int h)
{
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.row(dy + y) + 4 * std::size_t(dx), src.row(sy + y) + 4 * std::size_t(sx), 4 * std::size_t(w));
}

// The frame's rectangle, cut to the canvas (frames always lie inside it
// after a read; this only guards).
Rect frameRect(const TGIFFrame& f, const Bitmap& canvas)
{
    // The width is cut to what lies right of Left on the canvas. A frame starting past the edge
    // gets 0, not a negative width.
    Rect r{f.Left, f.Top, std::min(f.Width, canvas.width() - f.Left), std::min(f.Height, canvas.height() - f.Top)};
    if (r.width < 0)
        r.width = 0;
    if (r.height < 0)
        r.height = 0;
    return r;
}

void ensureSaved(TGIFFrame& f)
{
    // Allocated once per frame on first need and kept, so later loops of the animation reuse them.
    if (!f.SavedBackground)
        f.SavedBackground.emplace(f.Width, f.Height, PixelFormat::Bpp32);
    if (!f.SavedMask)
        f.SavedMask.emplace(f.Width, f.Height, PixelFormat::Bpp1);
}

} // namespace

GifImage::GifImage() = default;

bool GifImage::loadFromFile(const std::string& path)
{
    std::error_code ec;
    // A missing file returns before readFile, so the image keeps its content. readFile sits
    // outside the try below, so its exceptions reach the caller.
    if (!std::filesystem::exists(path, ec))
        return false;
    return loadFromBytes(readFile(path));
}

bool GifImage::loadFromBytes(std::vector<std::uint8_t> bytes)
{
    return loadFromBytes(std::span<const std::uint8_t>(bytes));
}

bool GifImage::loadFromBytes(std::span<const std::uint8_t> bytes)
{
    bool ok = false;
    // Every failure path ends in clear(), so a failed read leaves no partial frames. failure_ is
    // set only for memory and standard exceptions; any other exception counts as a cancelled read.
    try {
        ok = decode(bytes);
    } catch (const std::bad_alloc&) {
        failure_ = kNoMemory;
    } catch (const std::exception& e) {
        failure_ = e.what();
    } catch (...) {
        ok = false; // a cancelled read
    }
    if (!ok)
        clear();
    return ok;
}

void GifImage::clearFrames()
{
    empty_ = true;
    // Keeps the interval and disables the timer, firing timerChanged only if the timer was
    // enabled.
    setTimer(false, timerInterval_);
    frames_.clear();
    currentFrame_ = 1;
    loopCount_ = 1;
    loopsDone_ = 1;
    // Makes the first timerTick after a read skip disposal, since frame 1 is already on the
    // canvas.
    skipDisposal_ = true;
    keepOnProcessing_ = true;
    bitsPerPixel_ = 0;
    isTransparent_ = false;
    isAnimated_ = false;
    imageWidth_ = imageHeight_ = 0;
    globalPalette_.fill(0);
    firstBitmap_.reset();
    canvasPending_ = false;
    compositeMask_.reset();
    composite_ = Bitmap();
}

const Bitmap& GifImage::composite() const
{
    makeCanvas();
    return composite_;
}

const Bitmap* GifImage::compositeMask() const
{
    makeCanvas();
    return compositeMask_ ? &*compositeMask_ : nullptr;
}

void GifImage::makeCanvas() const
{
    if (!canvasPending_)
        return;
    // Cleared first, so the canvas is built only once. drawFrameOnCanvas does not go back through
    // makeCanvas.
    canvasPending_ = false;
    // As the read would have left it: black, all transparent on the mask,
    // frame 1 drawn.
    composite_ = Bitmap(imageWidth_, imageHeight_, PixelFormat::Bpp32);
    if (isTransparent_) {
        compositeMask_.emplace(imageWidth_, imageHeight_, PixelFormat::Bpp1);
        // Every mask bit is set (fully transparent) until frames draw opaque pixels over it.
        std::memset(compositeMask_->data(), 0xFF, compositeMask_->byteCount());
    }
    drawFrameOnCanvas(1);
}

void GifImage::clear()
{
    clearFrames();
    fire(events.invalidate);
}

namespace {
TFrameInfo frameRecord(const TGIFFrame& f, Bitmap picture)
{
    TFrameInfo info;
    info.Bitmap = std::make_shared<Bitmap>(std::move(picture));
    info.Left = f.Left;
    info.Top = f.Top;
    info.Width = f.Width;
    info.Height = f.Height;
    info.Delay = f.Delay;
    info.Interlaced = f.Interlaced;
    info.Transparent = f.Transparent;
    info.TransparentColor = f.TransparentRGB;
    info.Disposal = f.Disposal;
    info.Comment = f.Comment;
    return info;
}
} // namespace

TFrameInfo GifImage::getFrameInfo(int index) const
{
    if (index < 1 || index > frameCount())
        return {};
    const TGIFFrame& f = frame(index);
    return frameRecord(f, f.FrameBitmap.copy());
}

std::vector<TFrameInfo> GifImage::takeFrameInfos()
{
    std::vector<TFrameInfo> records;
    records.reserve(frames_.size());
    for (const auto& f : frames_)
        records.push_back(frameRecord(*f, std::move(f->FrameBitmap)));
    clear();
    return records;
}

std::shared_ptr<const Bitmap> GifImage::bitmap()
{
    if (empty_ || frames_.empty())
        return nullptr;
    // Cached until clearFrames resets firstBitmap_.
    if (!firstBitmap_)
        firstBitmap_ = std::make_shared<const Bitmap>(frames_.front()->FrameBitmap.copy());
    return firstBitmap_;
}

void GifImage::drawFrame()
{
    makeCanvas();
    drawFrameOnCanvas(currentFrame_);
}

void GifImage::drawFrameOnCanvas(int index) const
{
    if (index < 1 || index > frameCount() || composite_.empty())
        return;
    TGIFFrame& f = *frames_[std::size_t(index - 1)];
    const Rect r = frameRect(f, composite_);
    // For dispose-to-previous, the area under the frame and its mask bits are saved before
    // drawing, so disposeFrame can put them back.
    if (f.Disposal == kDisposePrevious) {
        ensureSaved(f);
        copyPixels(composite_, r.left, r.top, *f.SavedBackground, 0, 0, r.width, r.height);
        if (compositeMask_)
            copyMask(*compositeMask_, r.left, r.top, *f.SavedMask, 0, 0, r.width, r.height);
    }
    // The frame's colours as canvas pixels; indices past its table are black.
    std::uint32_t lut[256] = {};
    const auto& pal = f.FrameBitmap.palette();
    for (std::size_t i = 0; i < pal.size() && i < 256; ++i)
        lut[i] = toXrgb(pal[i]);
    // Transparency needs both the flag and a mask. Otherwise the whole frame rectangle turns
    // opaque on the canvas mask.
    const bool transparent = f.Transparent && f.Mask;
    if (!transparent && compositeMask_)
        fillMask(*compositeMask_, r, false);
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* src = f.FrameBitmap.row(y);
        std::uint8_t* dst = composite_.row(r.top + y) + 4 * std::size_t(r.left);
        for (int x = 0; x < r.width; ++x) {
            // A set frame-mask bit marks a transparent pixel of the frame.
            if (transparent && maskBit(*f.Mask, x, y))
                continue; // the canvas shows through, and stays as transparent as it was
            const std::uint32_t v = lut[src[x]];
            std::memcpy(dst + 4 * std::size_t(x), &v, 4);
            // Each pixel the frame actually paints becomes opaque on the canvas mask.
            if (transparent && compositeMask_)
                setMaskBit(*compositeMask_, r.left + x, r.top + y, false);
        }
    }
}

void GifImage::disposeFrame(int index)
{
    makeCanvas();
    if (index < 1 || index > frameCount() || composite_.empty())
        return;
    TGIFFrame& f = *frames_[std::size_t(index - 1)];
    const Rect r = frameRect(f, composite_);
    // Disposal runs before the next frame is drawn, so the next frame starts on the restored
    // canvas.
    if (f.Disposal == kDisposeBackground) {
        // The background is black on the canvas and transparent on the mask.
        if (compositeMask_)
            fillMask(*compositeMask_, r, true);
        for (int y = 0; y < r.height; ++y)
            std::memset(composite_.row(r.top + y) + 4 * std::size_t(r.left), 0, 4 * std::size_t(r.width));
    } else if (f.Disposal == kDisposePrevious) {
        ensureSaved(f);
        if (compositeMask_)
            copyMask(*f.SavedMask, 0, 0, *compositeMask_, r.left, r.top, r.width, r.height);
        copyPixels(*f.SavedBackground, 0, 0, composite_, r.left, r.top, r.width, r.height);
    }
}

void GifImage::setTimer(bool enabled, int interval)
{
    // Unchanged settings fire nothing, so the owner is not told to restart its timer needlessly.
    if (enabled == timerEnabled_ && interval == timerInterval_)
        return;
    timerEnabled_ = enabled;
    timerInterval_ = interval;
    fire(events.timerChanged);
}

int GifImage::frameInterval(int index) const
{
    const int delay = index >= 1 && index <= frameCount() ? frame(index).Delay : 0;
    // For example, Delay 20 at speed 100 gives max(20, 50) * 100 / 100 = 50, and at speed 200 it
    // gives 25. Delay 300 at speed 100 gives 300. The result is clamped to at least 1 and to the
    // int range.
    const long long ms = (long long)std::max(delay, 50) * 100 / speed_;
    return int(std::clamp<long long>(ms, 1, 0x7FFFFFFF));
}

void GifImage::setCurrentFrame(int value)
{
    // The current frame, or an index outside 1..frameCount(), is ignored with no event.
    if (value == currentFrame_ || value < 1 || value > frameCount())
        return;
    fire(events.changing);
    // The old frame is disposed before the new one is drawn, so dispose-to-previous restores its
    // area first.
    disposeFrame(currentFrame_);
    currentFrame_ = value;
    drawFrame();
    fire(events.repaint);
    fire(events.change);
}

void GifImage::setAnimate(bool value)
{
    if (value == animate_)
        return;
    loopsDone_ = 1;
    animate_ = value;
    const int interval = value && frameCount() > 1 ? frameInterval(currentFrame_) : timerInterval_;
    setTimer(value && isAnimated_ && !empty_, interval);
    if (!value && currentFrame_ >= 2) {
        // Back to the first frame.
        disposeFrame(currentFrame_ - 1);
        currentFrame_ = 1;
        drawFrame();
        fire(events.invalidate);
    }
}

void GifImage::setLoop(bool value)
{
    if (value == loop_)
        return;
    loop_ = value;
    // loopsDone_ > loopCount_ means the loop budget is used up, so turning loop on restarts from
    // frame 1.
    if (value && frameCount() > 0 && loopCount_ > 0 && loopsDone_ > loopCount_) {
        // The budget was used up: start again from frame 1.
        currentFrame_ = 1;
        loopsDone_ = 1;
        const int interval = animate_ && frameCount() > 1 ? frameInterval(1) : timerInterval_;
        setTimer(animate_ && isAnimated_ ? true : timerEnabled_, interval);
    }
}

void GifImage::setSpeed(int value)
{
    if (value == speed_)
        return;
    // Kept at least 1, since frameInterval divides by speed_.
    speed_ = std::max(value, 1);
    // The new speed applies from the next step.
    if (frameCount() > 1 && animate_)
        setTimer(timerEnabled_, 1);
}

void GifImage::timerTick()
{
    if (empty_ || !animate_)
        return;
    if (currentFrame_ < 1 || currentFrame_ > frameCount())
        currentFrame_ = 1;
    fire(events.changing);
    if (skipDisposal_) {
        // The read has drawn frame 1 already.
        skipDisposal_ = false;
    } else {
        // When the current frame is 1, the frame before it is the last one.
        disposeFrame(currentFrame_ > 1 ? currentFrame_ - 1 : frameCount());
        drawFrame();
        fire(events.repaint);
    }
    bool enabled = timerEnabled_;
    // The interval comes from the frame just shown, before the counter advances.
    const int interval = frameInterval(currentFrame_);
    ++currentFrame_;
    const bool wrapped = currentFrame_ > frameCount();
    // With loop off and a finite loopCount_, each wrap counts one loop. currentFrame_ stays past
    // the end and is reset to 1 at the start of the next tick. For example, with loopCount_ 2, the
    // first wrap makes loopsDone_ 2 and the timer stays on; the second makes it 3 and the timer
    // stops.
    if (!loop_ && loopCount_ > 0 && wrapped) {
        // The next step, if any, starts again at frame 1.
        ++loopsDone_;
        enabled = loopsDone_ <= loopCount_;
    } else if (wrapped || currentFrame_ <= 0) {
        currentFrame_ = 1;
    }
    setTimer(enabled, interval);
    fire(events.change);
    if (wrapped)
        fire(events.wrap);
}

void GifImage::updateTimerOnPaint()
{
    // loopCount_ 0 plays without end, as does loop_ being on.
    setTimer(isAnimated_ && animate_ && !empty_ && (loop_ || loopCount_ == 0 || loopsDone_ <= loopCount_),
             timerInterval_);
}

} // namespace core::gif
