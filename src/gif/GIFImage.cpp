/*
 * Wraps a core::gif::GifImage engine in a Qt widget that paints and times it. The constructor
 * routes the engine's callbacks to Qt signals, to repaints and to syncTimer, and the owned
 * TTimerEx's ticks drive the engine's animation steps. Reads go through afterRead, which fits the
 * widget to the image when AutoSize is on and recomputes the opaque mark. Layout is worked out in
 * screen pixels through the platform helpers, and painting turns the engine's composite canvas
 * into a QImage drawn stretched, tiled or placed. The destructor drops the callbacks before
 * deleting the timer.
 */
#include "gif/GIFImage.h"

#include "core/Error.h"
#include "core/gif/GifLayout.h"
#include "platform/DevicePixels.h"

#include <QFileInfo>
#include <QPainter>
#include <QPaintEvent>

#include <cstring>

TGIFImage::TGIFImage(QWidget* parent) : QWidget(parent), timer_(new TTimerEx(this))
{
    resize(105, 105);
    color_ = palette().color(QPalette::Window);
    timer_->SetEnabled(false);
    // A tick does nothing while the control is empty or the animation is off.
    timer_->SetOnTimer([this](TTimerEx*) {
        if (!gif_.empty() && gif_.animate())
            gif_.timerTick();
    });

    auto& ev = gif_.events;
    ev.changing = [this] { emit OnChanging(); };
    ev.change = [this] { emit OnChange(); };
    ev.wrap = [this] { emit OnWrapAnimation(); };
    ev.repaint = [this] { stepRepaint(); };
    ev.invalidate = [this] { update(); };
    // The engine holds the interval and the on/off state; this copies both onto the timer whenever
    // they change.
    ev.timerChanged = [this] { syncTimer(); };
    ev.progress = [this](int done, int all, int percent, bool& keepOn) { emit OnProgress(done, all, percent, keepOn); };
}

TGIFImage::~TGIFImage()
{
    // No tick may reach a half-destroyed control.
    gif_.events = {};
    delete timer_;
    // A null timer makes syncTimer return, so no late call touches the deleted timer.
    timer_ = nullptr;
}

void TGIFImage::syncTimer()
{
    if (!timer_)
        return;
    timer_->SetInterval(gif_.timerInterval());
    timer_->SetEnabled(gif_.timerEnabled());
}

bool TGIFImage::LoadFromFile(const QString& fileName)
{
    // A missing file returns before the engine is touched, so the control keeps whatever it
    // showed.
    if (!QFileInfo::exists(fileName))
        return false;
    return afterRead(gif_.loadFromFile(fileName.toStdString()));
}

bool TGIFImage::LoadFromStream(QIODevice& stream)
{
    // A device that is not yet open is opened read-only; if that fails, its error text is thrown
    // as EOpenFile.
    if (!stream.isOpen() && !stream.open(QIODevice::ReadOnly))
        throw core::EOpenFile(stream.errorString().toStdString());
    // A seekable device is rewound so the whole GIF is read, whatever its position; a sequential
    // one is read from where it stands.
    if (!stream.isSequential())
        stream.seek(0);
    const QByteArray bytes = stream.readAll();
    return afterRead(gif_.loadFromBytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))));
}

QSize TGIFImage::coveringSize() const { return platform::sizeCovering(this, QSize(gif_.imageWidth(), gif_.imageHeight())); }

void TGIFImage::fitToImage() { setGeometry(QRect(pos(), coveringSize())); }

bool TGIFImage::afterRead(bool ok)
{
    // The widget is resized only after a successful read, but the opaque mark and the repaint
    // follow every read.
    if (ok && autoSize_)
        fitToImage();
    updateOpaque();
    update();
    return ok;
}

std::vector<TFrameInfo> TGIFImage::TakeFrameInfos()
{
    std::vector<TFrameInfo> records = gif_.takeFrameInfos();
    // Clear follows the take, so the control keeps no records whose pictures were moved out.
    Clear();
    return records;
}

void TGIFImage::Clear()
{
    gif_.clear();
    updateOpaque();
    update();
}

void TGIFImage::SetAnimate(bool value) { gif_.setAnimate(value); }

void TGIFImage::SetLoop(bool value) { gif_.setLoop(value); }

void TGIFImage::SetSpeed(int value) { gif_.setSpeed(value); }

void TGIFImage::SetCurrentFrame(int value) { gif_.setCurrentFrame(value); }

void TGIFImage::SetAutoSize(bool value)
{
    // A repeated value does nothing, and switching AutoSize off leaves the current size as it is.
    if (value == autoSize_)
        return;
    autoSize_ = value;
    if (value && !gif_.empty()) {
        fitToImage();
        updateOpaque();
        update();
    }
}

// Each setter made here ignores a repeated value; otherwise it stores the value, recomputes the
// opaque mark and schedules a repaint.
#define GLINTOR_LAYOUT_SETTER(Name, field)                                                                             \
    void TGIFImage::Set##Name(bool value)                                                                              \
    {                                                                                                                  \
        if (value == field)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        updateOpaque();                                                                                                \
        update();                                                                                                      \
    }
GLINTOR_LAYOUT_SETTER(Center, layout_.center)
GLINTOR_LAYOUT_SETTER(Opaque, opaque_)
GLINTOR_LAYOUT_SETTER(Stretch, layout_.stretch)
GLINTOR_LAYOUT_SETTER(StretchRatio, layout_.stretchRatio)
GLINTOR_LAYOUT_SETTER(Tile, layout_.tile)
GLINTOR_LAYOUT_SETTER(Visible, visible_)
#undef GLINTOR_LAYOUT_SETTER

void TGIFImage::SetColor(const QColor& value)
{
    if (value == color_)
        return;
    color_ = value;
    update();
}

QSize TGIFImage::pixelSize() const { return platform::pixelsOf(this, QRegion(rect())).boundingRect().size(); }

bool TGIFImage::stretched() const
{
    const QSize size = pixelSize();
    return core::gif::isStretched(layout_, size.width(), size.height(), gif_.imageWidth(), gif_.imageHeight());
}

QRect TGIFImage::DestRect() const
{
    const QSize size = pixelSize();
    const core::Rect r =
        core::gif::destRect(layout_, size.width(), size.height(), gif_.imageWidth(), gif_.imageHeight());
    return QRect(r.left, r.top, r.width, r.height);
}

bool TGIFImage::updateOpaque()
{
    const bool frameOneOpaque = !gif_.empty() && gif_.frameCount() > 0 && !gif_.frame(1).Transparent;
    const bool covers = DestRect().contains(QRect(QPoint(), pixelSize()));
    // The control is marked opaque only when it is visible, either fills with its colour or has a
    // frame 1 without transparency, and the canvas covers its whole pixel area; a small centred
    // image in a larger control leaves the parent to paint behind it.
    const bool opaque = visible_ && (opaque_ || frameOneOpaque) && covers;
    // An unchanged mark returns false, so paintEvent schedules an extra paint only when the mark
    // really changed.
    if (opaque == testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    return true;
}

void TGIFImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateOpaque();
}

// The canvas as an image, transparent where the mask says so when frame 1
// is transparent; otherwise every pixel is drawn (disposed areas black).
QImage TGIFImage::canvasImage() const
{
    const core::Bitmap& canvas = gif_.composite();
    QImage img(canvas.width(), canvas.height(), QImage::Format_ARGB32_Premultiplied);
    // The mask is used only when frame 1 is transparent; otherwise every canvas pixel is drawn.
    const core::Bitmap* mask = gif_.frameCount() > 0 && gif_.frame(1).Transparent ? gif_.compositeMask() : nullptr;
    for (int y = 0; y < canvas.height(); ++y) {
        const std::uint8_t* src = canvas.row(y);
        const std::uint8_t* m = mask ? mask->row(y) : nullptr;
        auto* dst = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            std::uint32_t v;
            // memcpy reads the four bytes without assuming the row pointer is aligned for a 32-bit
            // value.
            std::memcpy(&v, src + 4 * x, 4);
            // The mask holds one bit per pixel, highest bit first: x = 10 reads byte 1, bit 7 - 2
            // = 5.
            const bool clear = m && ((m[x >> 3] >> (7 - (x & 7))) & 1);
            // A masked pixel becomes 0, fully transparent in the premultiplied format; every other
            // pixel has its alpha forced to 0xFF.
            dst[x] = clear ? 0u : (v | 0xFF000000u);
        }
    }
    return img;
}

void TGIFImage::paintEvent(QPaintEvent*)
{
    // The setters keep the opaque mark up to date; should it still change
    // here, paint anyway and once more after the parent has painted behind.
    if (updateOpaque())
        update();
    // Nothing is drawn when the control is hidden, or when it is empty and not Opaque.
    if (visible_ && (!gif_.empty() || opaque_)) {
        QPainter p(this);
        if (opaque_)
            p.fillRect(rect(), color_);
        if (!gif_.empty() && gif_.frameCount() > 0 && !gif_.composite().empty()) {
            // Each pixel of the canvas on one pixel of the screen.
            platform::paintInPixels(p, this);
            const QImage canvas = canvasImage();
            const int iw = gif_.imageWidth(), ih = gif_.imageHeight();
            const QSize size = pixelSize();
            // Stretching takes precedence over tiling, and tiling over a single placed copy.
            if (stretched()) {
                p.drawImage(DestRect(), canvas);
            } else if (layout_.tile) {
                for (const core::Rect& r : core::gif::tileRects(size.width(), size.height(), iw, ih))
                    p.drawImage(QPoint(r.left, r.top), canvas);
            } else {
                p.drawImage(DestRect().topLeft(), canvas);
            }
        }
    }
    // Painting is what starts the animation after a read.
    gif_.updateTimerOnPaint();
}

// An animation step: only the image's rectangle, at once.
void TGIFImage::stepRepaint()
{
    // A repaint already in progress, a control with no parent and a hidden control all skip the
    // step.
    if (!parentWidget() || inRepaint_ || !visible_)
        return;
    inRepaint_ = true;
    // The flag is reset by a destructor, so it clears even if repaint throws.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inRepaint_};
    // The image's rectangle is clipped to the control's pixel area and turned back into logical
    // coordinates for repaint.
    repaint(platform::localCovering(this, DestRect().intersected(QRect(QPoint(), pixelSize()))).boundingRect());
}
