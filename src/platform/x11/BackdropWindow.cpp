/*
 * Builds an X child window whose background pixmap holds a still picture, then layers an inverted
 * region and a small top picture over it with raw XCB requests. show checks that the window's
 * pixels match the RGB32 layout, pads the picture to the window's size, and has make create the
 * pixmap, two graphics contexts and the window, stacked low and mapped. setInverted and setTop
 * send only what changed, while repaint redraws an area from the pixmap up. For every Expose on
 * the child, nativeEventFilter calls repaint; the object is a native event filter from show until
 * it is destroyed.
 */
#include "platform/x11/BackdropWindow.h"

#include "platform/x11/Xcb.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace platform::x11 {
namespace {

// Whether the window's pixels are 32-bit words of 8-bit red, green and blue
// (blue lowest) stored least significant byte first: a QImage::Format_RGB32
// row as it is.
bool takesRgb32(xcb_connection_t* c, xcb_window_t window, std::uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Only a server that stores pixels least significant byte first, at depth 24 or 32, can take
    // the QImage rows unchanged.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
        return false;
    bool words = false;
    // The pixmap format for this depth decides whether each pixel fills a whole 32-bit word; depth
    // 24 packed as 24 bits per pixel fails here.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            words = f.data->bits_per_pixel == 32;
    auto attributes = reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window));
    if (!words || !attributes)
        return false;
    // The window's visual is searched for on every screen; a visual that is not found gives false.
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                           v.data->green_mask == 0x00FF00 && v.data->blue_mask == 0x0000FF;
    return false;
}

std::vector<xcb_rectangle_t> rectanglesOf(const QRegion& region)
{
    std::vector<xcb_rectangle_t> out;
    out.reserve(std::size_t(region.rectCount()));
    for (const QRect& r : region)
        out.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height())});
    return out;
}

// Puts an RGB32 image at (x, y) of a drawable, in as many requests as the
// server's request size asks.
void putImage(xcb_connection_t* c, xcb_drawable_t target, xcb_gcontext_t gc, std::uint8_t depth, const QImage& image,
              QPoint at)
{
    const std::size_t stride = std::size_t(image.width()) * 4;
    // The request limit is counted in 4-byte units, 64 bytes are left for the request header, and
    // at least one row goes per request: a limit of 4194303 units gives (16777212 - 64) / 7680 =
    // 2184 rows of a 1920-pixel picture.
    const std::size_t most = std::size_t(xcb_get_maximum_request_length(c)) * 4;
    const int rows = int(std::max<std::size_t>(1, (most - 64) / stride));
    std::vector<std::uint8_t> packed;
    for (int top = 0; top < image.height(); top += rows) {
        const int n = std::min(rows, image.height() - top);
        const std::uint8_t* data = image.constScanLine(top);
        // Rows padded beyond width * 4 bytes are first copied back to back into packed; otherwise
        // the image's own rows are sent.
        if (std::size_t(image.bytesPerLine()) != stride) {
            packed.resize(stride * std::size_t(n));
            for (int y = 0; y < n; ++y)
                std::copy_n(image.constScanLine(top + y), stride, packed.data() + std::size_t(y) * stride);
            data = packed.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, std::uint16_t(image.width()), std::uint16_t(n),
                      std::int16_t(at.x()), std::int16_t(at.y() + top), 0, depth,
                      std::uint32_t(stride * std::size_t(n)), data);
    }
}

} // namespace

BackdropWindow::BackdropWindow(xcb_connection_t* c, QSize size, std::uint8_t depth) : c_(c), size_(size), depth_(depth) {}

std::unique_ptr<BackdropWindow> BackdropWindow::show(xcb_connection_t* c, xcb_window_t window, const QImage& picture)
{
    // Capping each side at 32767 keeps sizes inside the signed 16-bit coordinates the later
    // requests use.
    if (!c || !window || picture.isNull() || picture.width() > 32767 || picture.height() > 32767)
        return nullptr;
    auto geometry = reply(c, xcb_get_geometry_reply, xcb_get_geometry(c, window));
    if (!geometry || !takesRgb32(c, window, geometry->depth))
        return nullptr;
    // The whole window is covered, black beyond the picture.
    const QSize size = picture.size().expandedTo(QSize(geometry->width, geometry->height));
    QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    if (size != picture.size()) {
        QImage wider(size, QImage::Format_RGB32);
        wider.fill(Qt::black);
        for (int y = 0; y < picture.height(); ++y)
            std::copy_n(pixels.constScanLine(y), std::size_t(picture.width()) * 4, wider.scanLine(y));
        pixels = std::move(wider);
    }
    std::unique_ptr<BackdropWindow> backdrop(new BackdropWindow(c, size, geometry->depth));
    // When make fails, the ids it left at zero tell the destructor what not to free.
    if (!backdrop->make(window, pixels))
        return nullptr;
    // Registered only after make succeeded, so the filter never runs without a window.
    QCoreApplication::instance()->installNativeEventFilter(backdrop.get());
    return backdrop;
}

bool BackdropWindow::make(xcb_window_t parent, const QImage& picture)
{
    const std::uint8_t depth = depth_;
    const auto width = std::uint16_t(size_.width()), height = std::uint16_t(size_.height());
    pixmap_ = xcb_generate_id(c_);
    // A checked request lets the failure be seen here; resetting the id keeps the destructor from
    // freeing a pixmap that was never made.
    if (!succeeded(c_, xcb_create_pixmap_checked(c_, depth, pixmap_, parent, width, height))) {
        pixmap_ = 0;
        return false;
    }
    const std::uint32_t copyValues[] = {XCB_GX_COPY, 0};
    copy_ = xcb_generate_id(c_);
    // Graphics exposures are off, so puts and fills with this context raise no exposure events.
    xcb_create_gc(c_, copy_, pixmap_, XCB_GC_FUNCTION | XCB_GC_GRAPHICS_EXPOSURES, copyValues);
    putImage(c_, pixmap_, copy_, depth, picture, QPoint());

    // No input events are asked for: the pointer's go on to the window
    // below, which keeps its cursor too.
    window_ = xcb_generate_id(c_);
    // Values go in the order of their mask bits: the background pixmap, then the event mask.
    const std::uint32_t values[] = {pixmap_, XCB_EVENT_MASK_EXPOSURE};
    if (!succeeded(c_, xcb_create_window_checked(c_, depth, window_, parent, 0, 0, width, height, 0,
                                                 XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                                 XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values))) {
        window_ = 0;
        return false;
    }
    // GX_INVERT ignores the fill colour and flips every bit of each pixel, so a second fill
    // restores it.
    const std::uint32_t invertValues[] = {XCB_GX_INVERT, 0};
    invert_ = xcb_generate_id(c_);
    xcb_create_gc(c_, invert_, window_, XCB_GC_FUNCTION | XCB_GC_GRAPHICS_EXPOSURES, invertValues);
    const std::uint32_t bottom[] = {XCB_STACK_MODE_BELOW};
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, bottom);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
    return true;
}

BackdropWindow::~BackdropWindow()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // The window goes before the pixmap it uses as its background; ids left at zero are skipped.
    if (window_)
        xcb_destroy_window(c_, window_);
    if (invert_)
        xcb_free_gc(c_, invert_);
    if (copy_)
        xcb_free_gc(c_, copy_);
    if (pixmap_)
        xcb_free_pixmap(c_, pixmap_);
    xcb_flush(c_);
}

void BackdropWindow::fill(const QRegion& pixels)
{
    if (pixels.isEmpty())
        return;
    const std::vector<xcb_rectangle_t> rects = rectanglesOf(pixels);
    xcb_poly_fill_rectangle(c_, window_, invert_, std::uint32_t(rects.size()), rects.data());
}

void BackdropWindow::putTop(const QRegion& within)
{
    if (top_.isNull() || !within.intersects(topRect_))
        return;
    putImage(c_, window_, copy_, depth_, top_, topRect_.topLeft());
}

void BackdropWindow::repaint(const QRegion& area)
{
    // Clearing with exposures off puts the background pixmap back without raising Expose events;
    // the inverted fill and the top picture then follow.
    for (const QRect& r : area)
        xcb_clear_area(c_, 0, window_, std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                       std::uint16_t(r.height()));
    // Inverted pixels under the top picture are skipped, since the top picture's put replaces
    // them.
    fill((inverted_ & area) - topRect_);
    putTop(area);
}

void BackdropWindow::setInverted(const QRegion& pixels)
{
    // Inverting twice gives the pixels back: only what changed is sent.
    const QRegion changed = inverted_.xored(pixels);
    inverted_ = pixels;
    fill(changed - topRect_);
    xcb_flush(c_);
}

void BackdropWindow::setTop(const QImage& picture, QPoint at)
{
    const QRect rect = picture.isNull() ? QRect() : QRect(at, picture.size());
    if (rect == topRect_ && picture == top_)
        return;
    // Only the part of the old rectangle that the new one does not cover is repainted; topRect_ is
    // already the new one when repaint subtracts it.
    const QRegion uncovered = QRegion(topRect_) - rect;
    top_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    topRect_ = rect;
    repaint(uncovered);
    putTop(rect);
    xcb_flush(c_);
}

bool BackdropWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent with SendEvent, so it is masked off and those count as Expose
    // too.
    if ((e->response_type & 0x7F) != XCB_EXPOSE)
        return false;
    const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(e);
    if (expose->window != window_)
        return false;
    // What was drawn over the picture there may have been lost, and requests
    // sent since may have landed on either: that area again from the start.
    repaint(QRegion(expose->x, expose->y, expose->width, expose->height));
    xcb_flush(c_);
    // Returning true keeps Qt from handling this Expose itself.
    return true;
}

} // namespace platform::x11
