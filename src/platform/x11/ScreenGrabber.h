#pragma once
// Pixels of the root window: MIT-SHM when the server offers it and shares
// memory with us, else plain GetImage requests.

#include "core/image/Bitmap.h"
#include "platform/x11/Pixels.h"

#include <QRect>

#include <xcb/xcb.h>

namespace platform::x11 {

class ScreenGrabber {
public:
    // allowSharedMemory false always uses GetImage.
    ScreenGrabber(xcb_connection_t* connection, const xcb_screen_t* screen, bool allowSharedMemory = true);

    // The root window's size now (it changes when outputs are reconfigured).
    QRect screenRect() const;
    const PixelLayout& layout() const { return layout_; }
    bool usesSharedMemory() const { return shm_; }

    // An area of the screen as a 32 bit bitmap of the area's size; what lies
    // outside the screen stays black.
    core::Bitmap grab(const QRect& area);

private:
    bool readShared(const QRect& part, core::Bitmap& into, int x, int y);
    void readPlain(const QRect& part, core::Bitmap& into, int x, int y);

    xcb_connection_t* c_;
    const xcb_screen_t* screen_;
    PixelLayout layout_;
    bool shm_ = false;
};

} // namespace platform::x11
