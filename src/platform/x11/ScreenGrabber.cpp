#include "platform/x11/ScreenGrabber.h"

#include "core/Error.h"
#include "platform/x11/Xcb.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace platform::x11 {
namespace {

PixelLayout rootLayout(xcb_connection_t* c, const xcb_screen_t* screen)
{
    PixelLayout l;
    const xcb_setup_t* setup = xcb_get_setup(c);
    l.depth = screen->root_depth;
    l.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth) {
            l.bitsPerPixel = f.data->bits_per_pixel;
            l.scanlinePad = f.data->scanline_pad;
        }
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) {
                l.trueColor = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                              v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
                l.redMask = v.data->red_mask;
                l.greenMask = v.data->green_mask;
                l.blueMask = v.data->blue_mask;
            }
    return l;
}

bool serverHasShm(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present)
        return false;
    return reply(c, xcb_shm_query_version_reply, xcb_shm_query_version(c)) != nullptr;
}

// A System V segment that the server has attached; detached and removed on
// every path.
class SharedSegment {
public:
    SharedSegment(xcb_connection_t* c, std::size_t size) : c_(c)
    {
        id_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id_ == -1)
            return;
        void* addr = shmat(id_, nullptr, 0);
        if (addr != reinterpret_cast<void*>(-1)) {
            addr_ = static_cast<std::uint8_t*>(addr);
            seg_ = xcb_generate_id(c_);
            attached_ = succeeded(c_, xcb_shm_attach_checked(c_, seg_, std::uint32_t(id_), 0));
        }
        // Both sides hold it now (or never will): let it go with the last.
        shmctl(id_, IPC_RMID, nullptr);
    }
    ~SharedSegment()
    {
        if (attached_)
            xcb_shm_detach(c_, seg_);
        if (addr_)
            shmdt(addr_);
    }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    bool attached() const { return attached_; }
    xcb_shm_seg_t seg() const { return seg_; }
    const std::uint8_t* data() const { return addr_; }

private:
    xcb_connection_t* c_;
    int id_ = -1;
    std::uint8_t* addr_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    bool attached_ = false;
};

} // namespace

ScreenGrabber::ScreenGrabber(xcb_connection_t* connection, const xcb_screen_t* screen, bool allowSharedMemory)
    : c_(connection), screen_(screen), layout_(rootLayout(connection, screen)),
      shm_(allowSharedMemory && serverHasShm(connection))
{
}

QRect ScreenGrabber::screenRect() const
{
    if (auto g = reply(c_, xcb_get_geometry_reply, xcb_get_geometry(c_, screen_->root)))
        return QRect(0, 0, g->width, g->height);
    return QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
}

core::Bitmap ScreenGrabber::grab(const QRect& area)
{
    core::Bitmap out(std::max(area.width(), 0), std::max(area.height(), 0), core::PixelFormat::Bpp32);
    const QRect part = area.intersected(screenRect());
    if (out.empty() || part.isEmpty())
        return out;
    requireCapturable(layout_);
    const int x = part.x() - area.x(), y = part.y() - area.y();
    // A server on another machine (or one that may not share memory with
    // us) refuses the segment; from then on ask it plainly.
    if (shm_ && readShared(part, out, x, y))
        return out;
    readPlain(part, out, x, y);
    return out;
}

bool ScreenGrabber::readShared(const QRect& part, core::Bitmap& into, int x, int y)
{
    const std::size_t stride = zpixmapStride(layout_, part.width());
    SharedSegment segment(c_, stride * std::size_t(part.height()));
    if (!segment.attached()) {
        shm_ = false;
        return false;
    }
    auto r = reply(c_, xcb_shm_get_image_reply,
                   xcb_shm_get_image(c_, screen_->root, std::int16_t(part.x()), std::int16_t(part.y()),
                                     std::uint16_t(part.width()), std::uint16_t(part.height()), ~0u,
                                     XCB_IMAGE_FORMAT_Z_PIXMAP, segment.seg(), 0));
    if (!r || r->depth != layout_.depth || r->size < stride * std::size_t(part.height()))
        return false;
    copyZPixmap(layout_, segment.data(), stride, part.width(), part.height(), into, x, y);
    return true;
}

void ScreenGrabber::readPlain(const QRect& part, core::Bitmap& into, int x, int y)
{
    const std::size_t stride = zpixmapStride(layout_, part.width());
    auto r = reply(c_, xcb_get_image_reply,
                   xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(part.x()),
                                 std::int16_t(part.y()), std::uint16_t(part.width()),
                                 std::uint16_t(part.height()), ~0u));
    if (!r || r->depth != layout_.depth ||
        std::size_t(xcb_get_image_data_length(r.get())) < stride * std::size_t(part.height()))
        throw core::Exception("The screen could not be read");
    copyZPixmap(layout_, xcb_get_image_data(r.get()), stride, part.width(), part.height(), into, x, y);
}

} // namespace platform::x11
