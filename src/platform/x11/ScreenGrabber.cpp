#include "platform/x11/ScreenGrabber.h"

#include "core/Error.h"
#include "core/image/Bitmap.h"
#include "platform/x11/Xcb.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

// Moves rows of `from` bytes, `fromStride` apart at the start of `buffer`,
// to (dx, dy) of a picture with `stride` bytes a row and `rows` rows, in
// the same buffer, and blackens the rest. The last row moves first: a row
// never lands on one that has not moved yet.
void spreadInPlace(std::uint8_t* buffer, std::size_t fromStride, std::size_t from, int count, std::size_t stride,
                   int rows, std::size_t dx, int dy)
{
    for (int r = count - 1; r >= 0; --r)
        std::memmove(buffer + std::size_t(dy + r) * stride + dx, buffer + std::size_t(r) * fromStride, from);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = buffer + std::size_t(y) * stride;
        if (y < dy || y >= dy + count) {
            std::memset(row, 0, stride);
        } else {
            std::memset(row, 0, dx);
            std::memset(row + dx + from, 0, stride - dx - from);
        }
    }
}

} // namespace

// A System V segment that the server has attached; detached and removed on
// every path.
class ScreenGrabber::SharedSegment {
public:
    SharedSegment(xcb_connection_t* c, std::size_t size) : c_(c), size_(size)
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
        if (attached_) {
            xcb_shm_detach(c_, seg_);
            xcb_flush(c_);
        }
        if (addr_)
            shmdt(addr_);
    }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    bool attached() const { return attached_; }
    xcb_shm_seg_t seg() const { return seg_; }
    std::uint8_t* data() const { return addr_; }
    std::size_t size() const { return size_; }

private:
    xcb_connection_t* c_;
    std::size_t size_;
    int id_ = -1;
    std::uint8_t* addr_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    bool attached_ = false;
};

ScreenGrabber::ScreenGrabber(xcb_connection_t* connection, const xcb_screen_t* screen, bool allowSharedMemory)
    : c_(connection), screen_(screen), layout_(rootLayout(connection, screen)),
      shm_(allowSharedMemory && serverHasShm(connection))
{
}

ScreenGrabber::~ScreenGrabber() = default;

QRect ScreenGrabber::screenRect() const
{
    if (auto g = reply(c_, xcb_get_geometry_reply, xcb_get_geometry(c_, screen_->root)))
        return QRect(0, 0, g->width, g->height);
    return QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
}

ScreenGrabber::SharedSegment* ScreenGrabber::segmentFor(QSize screen)
{
    if (segment_ && segmentScreen_ == screen)
        return segment_.get();
    segment_.reset();
    auto segment = std::make_unique<SharedSegment>(
        c_, zpixmapStride(layout_, screen.width()) * std::size_t(std::max(screen.height(), 0)));
    // A server on another machine (or one that may not share memory with
    // us) refuses the segment; from then on ask it plainly.
    if (!segment->attached()) {
        shm_ = false;
        return nullptr;
    }
    segment_ = std::move(segment);
    segmentScreen_ = screen;
    return segment_.get();
}

bool ScreenGrabber::readShared(const QRect& area, SharedSegment& segment, const Use& use, int bands)
{
    // The server fills the next band while the caller works on this one.
    // It answers a request only once it has nothing more to read from us,
    // so the next band is asked for just before this one is handed on.
    const std::size_t stride = zpixmapStride(layout_, area.width());
    bands = std::max(bands, 1);
    const int bandRows = bands == 1 ? area.height() : std::max(kMinBandRows, (area.height() + bands - 1) / bands);
    auto ask = [&](int top) {
        const auto cookie =
            xcb_shm_get_image(c_, screen_->root, std::int16_t(area.x()), std::int16_t(area.y() + top),
                              std::uint16_t(area.width()), std::uint16_t(std::min(bandRows, area.height() - top)), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment.seg(), std::uint32_t(std::size_t(top) * stride));
        xcb_flush(c_);
        return cookie;
    };
    auto next = ask(0);
    for (int top = 0; top < area.height(); top += bandRows) {
        const int rows = std::min(bandRows, area.height() - top);
        auto r = reply(c_, xcb_shm_get_image_reply, next);
        if (!r || r->depth != layout_.depth || r->size < stride * std::size_t(rows)) {
            // The server will not share memory with us after all: the
            // caller reads plainly, unless bands were handed on already.
            if (top == 0)
                return false;
            throw core::Exception("The screen could not be read");
        }
        if (top + bandRows < area.height())
            next = ask(top + bandRows);
        std::uint8_t* pixels = segment.data() + std::size_t(top) * stride;
        if (!isBlueGreenRedX(layout_))
            toBlueGreenRed(layout_, pixels, stride, area.width(), rows);
        use(core::PixelRows32(pixels, stride, area.width(), rows), top);
    }
    return true;
}

bool ScreenGrabber::readAtOnce(const QRect& area, const Use& use)
{
    // The screen's size and the pixels are asked for together, the pixels
    // on the guess that the screen is as big as last time: one round trip.
    // A segment is made only for a layout that can be captured.
    if (!shm_ || !segment_ || !QRect(QPoint(), segmentScreen_).contains(area))
        return false;
    const std::size_t stride = zpixmapStride(layout_, area.width());
    const auto geometry = xcb_get_geometry(c_, screen_->root);
    const auto image = xcb_shm_get_image(c_, screen_->root, std::int16_t(area.x()), std::int16_t(area.y()),
                                         std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u,
                                         XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->seg(), 0);
    xcb_flush(c_);
    auto g = reply(c_, xcb_get_geometry_reply, geometry);
    auto r = reply(c_, xcb_shm_get_image_reply, image);
    if (!g || QSize(g->width, g->height) != segmentScreen_ || !r || r->depth != layout_.depth ||
        r->size < stride * std::size_t(area.height()))
        return false;
    std::uint8_t* pixels = segment_->data();
    if (!isBlueGreenRedX(layout_))
        toBlueGreenRed(layout_, pixels, stride, area.width(), area.height());
    use(core::PixelRows32(pixels, stride, area.width(), area.height()), 0);
    return true;
}

void ScreenGrabber::read(const QRect& area, const Use& use, int bands)
{
    const int width = std::max(area.width(), 0), height = std::max(area.height(), 0);
    if (width == 0 || height == 0)
        return;
    if (!core::Bitmap::fits(width, height, core::PixelFormat::Bpp32))
        throw core::EInvalidImage("The image is too large");
    const std::size_t stride = std::size_t(width) * 4, bytes = stride * std::size_t(height);
    if (bands == 1 && readAtOnce(area, use))
        return;
    const QRect screen = screenRect();
    const QRect part = area.intersected(screen);
    std::vector<std::uint8_t> own;
    if (part.isEmpty()) {
        own.assign(bytes, 0);
        use(core::PixelRows32(own.data(), stride, width, height), 0);
        return;
    }
    requireCapturable(layout_);
    SharedSegment* segment = shm_ ? segmentFor(screen.size()) : nullptr;
    if (segment && part == area && readShared(area, *segment, use, bands))
        return;

    // Part of the area off the screen (or no shared memory): the part on
    // the screen in one piece, in the segment or a plain reply.
    const std::size_t partStride = zpixmapStride(layout_, part.width());
    const std::size_t partBytes = partStride * std::size_t(part.height());
    std::uint8_t* pixels = nullptr;
    if (segment) {
        auto r = reply(c_, xcb_shm_get_image_reply,
                       xcb_shm_get_image(c_, screen_->root, std::int16_t(part.x()), std::int16_t(part.y()),
                                         std::uint16_t(part.width()), std::uint16_t(part.height()), ~0u,
                                         XCB_IMAGE_FORMAT_Z_PIXMAP, segment->seg(), 0));
        if (r && r->depth == layout_.depth && r->size >= partBytes)
            pixels = segment->data();
        else
            segment = nullptr;
    }
    Reply<xcb_get_image_reply_t> plain;
    if (!pixels) {
        plain = reply(c_, xcb_get_image_reply,
                      xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(part.x()),
                                    std::int16_t(part.y()), std::uint16_t(part.width()),
                                    std::uint16_t(part.height()), ~0u));
        if (!plain || plain->depth != layout_.depth ||
            std::size_t(xcb_get_image_data_length(plain.get())) < partBytes)
            throw core::Exception("The screen could not be read");
        pixels = xcb_get_image_data(plain.get());
    }
    if (!isBlueGreenRedX(layout_))
        toBlueGreenRed(layout_, pixels, partStride, part.width(), part.height());
    if (part == area) {
        use(core::PixelRows32(pixels, partStride, width, height), 0);
        return;
    }

    // Black around what was read, in the segment when the area fits there.
    const std::size_t dx = std::size_t(part.x() - area.x()) * 4, used = std::size_t(part.width()) * 4;
    const int dy = part.y() - area.y();
    if (segment && bytes <= segment->size() && partStride == used) {
        spreadInPlace(pixels, partStride, used, part.height(), stride, height, dx, dy);
        use(core::PixelRows32(pixels, stride, width, height), 0);
        return;
    }
    own.assign(bytes, 0);
    for (int r = 0; r < part.height(); ++r)
        std::memcpy(own.data() + std::size_t(dy + r) * stride + dx, pixels + std::size_t(r) * partStride, used);
    use(core::PixelRows32(own.data(), stride, width, height), 0);
}

} // namespace platform::x11
