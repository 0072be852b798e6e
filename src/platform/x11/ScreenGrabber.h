#pragma once
// Pixels of the root window: MIT-SHM when the server offers it and shares
// memory with us, else plain GetImage requests. One shared segment the size
// of the screen is kept for the grabber's life, so a grab costs the server's
// copy and nothing more.

#include "core/image/PixelRows.h"
#include "platform/x11/Pixels.h"

#include <QRect>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

namespace platform::x11 {

class ScreenGrabber {
public:
    using Use = std::function<void(const core::PixelRows32& rows, int top)>;

    // allowSharedMemory false always uses GetImage.
    ScreenGrabber(xcb_connection_t* connection, const xcb_screen_t* screen, bool allowSharedMemory = true);
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The root window's size now (it changes when outputs are reconfigured).
    QRect screenRect() const;
    const PixelLayout& layout() const { return layout_; }
    bool usesSharedMemory() const { return shm_; }

    // Hands an area of the screen to `use` as B,G,R,X rows of the area's
    // width, in bands from the top, `top` being a band's first row in the
    // area; what lies outside the screen is black. While `use` works on one
    // band the server fills the next. The rows are the grabber's own memory
    // (mostly the shared segment) until `use` returns.
    void read(const QRect& area, const Use& use, int bands = kBands);

    // A shared read comes in this many bands (unless asked for fewer), of
    // at least so many rows.
    static constexpr int kBands = 16;
    static constexpr int kMinBandRows = 32;

private:
    class SharedSegment;
    bool readShared(const QRect& area, SharedSegment& segment, const Use& use, int bands);
    // The whole area in one band, when the segment is made already and the
    // screen has kept its size; false to take the general way.
    bool readAtOnce(const QRect& area, const Use& use);
    // The shared segment for a screen of this size, made (again) when
    // needed; null when the server will not share memory with us.
    SharedSegment* segmentFor(QSize screen);

    xcb_connection_t* c_;
    const xcb_screen_t* screen_;
    PixelLayout layout_;
    bool shm_ = false;
    std::unique_ptr<SharedSegment> segment_;
    QSize segmentScreen_;
};

} // namespace platform::x11
