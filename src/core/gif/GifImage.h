#pragma once
// An in-memory GIF: the decoded frames, the animation canvas they are
// composed on, and the player's state. The Qt control (src/gif) is a thin
// layer over this class: it paints the canvas and runs a timer that follows
// timerEnabled()/timerInterval().

#include "core/gif/GifTypes.h"
#include "core/image/Bitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace core::gif {

// Called during a read with the bytes processed, the bytes in all, the
// percentage and the flag that, left false, cancels the read.
using ProgressHandler = std::function<void(int bytesProcessed, int bytesToProcess, int percentage, bool& keepOn)>;

class GifImage {
public:
    static constexpr int kMaxFrames = 256;
    // A read fails when its frames together (pixels, masks, saved
    // backgrounds) and the canvas would need more than this; see
    // setMemoryBudget().
    static constexpr std::size_t kDefaultMemoryBudget = std::size_t(1) << 30;

    // What the owner of the image is told. All optional.
    struct Events {
        std::function<void()> changing;       // before the frame shown changes
        std::function<void()> change;         // after it changed
        std::function<void()> wrap;           // the animation ran past its last frame
        std::function<void()> repaint;        // show the canvas now (an animation step)
        std::function<void()> invalidate;     // repaint later (property changes)
        std::function<void()> timerChanged;   // timerEnabled()/timerInterval() changed
        ProgressHandler progress;
    };

    GifImage();
    GifImage(const GifImage&) = delete;
    GifImage& operator=(const GifImage&) = delete;

    Events events;

    // Reading. Both return false for data that is not a usable GIF and
    // leave the image empty then. A missing file returns false and leaves
    // the image as it was; a file that exists but cannot be read throws
    // EOpenFile.
    bool loadFromFile(const std::string& path);
    bool loadFromBytes(std::vector<std::uint8_t> bytes);
    bool loadFromBytes(std::span<const std::uint8_t> bytes);
    // A read stops after the first frame.
    bool firstImageOnly = false;
    // A read keeps at most this many frames (kMaxFrames unless set; a
    // screen recording has more).
    int frameLimit = kMaxFrames;
    // Limit on the memory of one read's frames (fuzzing uses a small one).
    void setMemoryBudget(std::size_t bytes) { memoryBudget_ = bytes; }

    // Frees every frame and the canvas.
    void clear();
    // Why the last read gave no frame, for the user ("Not a GIF image", ...);
    // empty after a read that gave frames.
    const std::string& failure() const { return failure_; }

    bool empty() const { return empty_; }
    int frameCount() const { return int(frames_.size()); }
    // Frames are numbered from 1.
    const TGIFFrame& frame(int index) const { return *frames_[std::size_t(index - 1)]; }
    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    int loopCount() const { return loopCount_; }
    int loopsDone() const { return loopsDone_; }
    bool isAnimated() const { return isAnimated_; }
    bool isTransparent() const { return isTransparent_; }
    TGIFVersion version() const { return version_; }
    const std::array<Color, 256>& globalPalette() const { return globalPalette_; }

    // A copy of frame Index's attributes and picture (the caller's); a reset
    // record for an index outside 1..frameCount().
    TFrameInfo getFrameInfo(int index) const;
    // Every frame's record as getFrameInfo gives it, the pictures moved out
    // rather than copied; the image is cleared. For a caller done with it.
    std::vector<TFrameInfo> takeFrameInfos();
    // Frame 1's picture, made on first use and kept until the next clear;
    // none when there is no frame.
    std::shared_ptr<const Bitmap> bitmap();

    // The canvas (32 bits a pixel, black where transparent) and its mask
    // (1 bit, set where transparent; only when isTransparent()). Both empty
    // before a read. A read leaves them to be made, with frame 1 drawn, when
    // first asked for: callers that only want the frames never pay for them.
    const Bitmap& composite() const;
    const Bitmap* compositeMask() const;
    // Draws frame currentFrame() on the canvas; ignores invalid indices.
    void drawFrame();
    // Applies frame Index's disposal method to the canvas.
    void disposeFrame(int index);

    // The player. Setters follow the control's property rules.
    int currentFrame() const { return currentFrame_; }
    void setCurrentFrame(int value);
    bool animate() const { return animate_; }
    void setAnimate(bool value);
    bool loop() const { return loop_; }
    void setLoop(bool value);
    int speed() const { return speed_; }
    void setSpeed(int value);
    // max(max(Delay, 50) * 100 / Speed, 1) milliseconds.
    int frameInterval(int index) const;
    // One animation step (the timer's event).
    void timerTick();
    // Whether a paint should let the timer run: the image animates and the
    // loop budget is not used up. Applies it to the timer.
    void updateTimerOnPaint();
    bool timerEnabled() const { return timerEnabled_; }
    int timerInterval() const { return timerInterval_; }

private:
    friend class GifDecoder;

    void clearFrames();
    bool decode(std::span<const std::uint8_t> data);
    // Makes the canvas a read left pending.
    void makeCanvas() const;
    void drawFrameOnCanvas(int index) const;
    void setTimer(bool enabled, int interval);
    void fire(const std::function<void()>& f) const
    {
        if (f)
            f();
    }

    std::vector<std::unique_ptr<TGIFFrame>> frames_;
    std::array<Color, 256> globalPalette_{};
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    int bitsPerPixel_ = 0;
    int loopCount_ = 1;
    int loopsDone_ = 1;
    bool isAnimated_ = false;
    bool isTransparent_ = false;
    bool empty_ = true;
    TGIFVersion version_ = TGIFVersion::gvGIF87a;
    // Made on first use after a read (makeCanvas); drawing on it is part
    // of making it, hence mutable.
    mutable Bitmap composite_;
    mutable std::optional<Bitmap> compositeMask_;
    mutable bool canvasPending_ = false;
    std::shared_ptr<const Bitmap> firstBitmap_;
    bool keepOnProcessing_ = true;
    bool skipDisposal_ = true;
    std::size_t memoryBudget_ = kDefaultMemoryBudget;
    std::string failure_;

    int currentFrame_ = 1;
    bool animate_ = false;
    bool loop_ = false;
    int speed_ = 100;
    bool timerEnabled_ = false;
    int timerInterval_ = 1000;
};

} // namespace core::gif
