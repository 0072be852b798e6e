// The GIF reader: block structure, frames and their attributes, image data.
// Tolerant of what real files get wrong (unknown blocks, truncated data,
// missing end codes) and safe on hostile ones (every size is checked before
// anything is allocated; see the limits below).

#include "core/gif/GifImage.h"
#include "core/gif/Lzw.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace core::gif {

namespace {

// Why a read gave no frame, in the words the user sees.
constexpr const char* kNotGif = "Not a GIF image";
constexpr const char* kTruncated = "The GIF data is truncated";
constexpr const char* kTooLarge = "The image is too large";
constexpr const char* kEmptyFrame = "The GIF file holds a frame without pixels";
constexpr const char* kNoImage = "The GIF file holds no image";

// The data ended inside a structure that must be complete.
struct ShortRead {};
// The progress handler cancelled the read.
struct Cancelled {};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> d) : d_(d) {}
    bool atEnd() const { return pos_ >= d_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t size() const { return d_.size(); }
    std::size_t remaining() const { return d_.size() - pos_; }
    void seekEnd() { pos_ = d_.size(); }
    std::uint8_t byte()
    {
        if (pos_ >= d_.size())
            throw ShortRead{};
        return d_[pos_++];
    }
    std::uint16_t word()
    {
        const std::uint8_t lo = byte();
        return std::uint16_t(lo | (byte() << 8));
    }
    std::span<const std::uint8_t> take(std::size_t n)
    {
        if (remaining() < n)
            throw ShortRead{};
        const auto s = d_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // Up to n bytes: a sub-block cut short by the end holds what is there.
    std::span<const std::uint8_t> takeSome(std::size_t n)
    {
        n = std::min(n, remaining());
        return take(n);
    }
    // Skips sub-blocks up to and including the zero-length terminator (or
    // the end of the data).
    void skipSubBlocks()
    {
        while (!atEnd()) {
            const std::uint8_t n = d_[pos_++];
            if (n == 0)
                return;
            takeSome(n);
        }
    }

private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

// Picture row of the k-th row stored in the file.
std::vector<int> interlacedRows(int height)
{
    std::vector<int> rows;
    rows.reserve(std::size_t(height));
    static constexpr int start[4] = {0, 4, 2, 1};
    static constexpr int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int r = start[pass]; r < height; r += step[pass])
            rows.push_back(r);
    return rows;
}

// Halves round to even, as the control's percentage does.
int roundedPercent(std::size_t pos, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned long long num = 100ull * pos;
    unsigned long long q = num / size;
    const unsigned long long twice = 2 * (num % size);
    if (twice > size || (twice == size && (q & 1)))
        ++q;
    return int(q);
}

int clampInt(std::size_t v) { return int(std::min<std::size_t>(v, 0x7FFFFFFF)); }

// The canvas and its mask for a logical screen of this size.
std::size_t canvasBytes(int w, int h)
{
    return (Bitmap::strideFor(w, PixelFormat::Bpp32) + Bitmap::strideFor(w, PixelFormat::Bpp1)) * std::size_t(h);
}

} // namespace

// One read of one data buffer into a GifImage.
class GifDecoder {
public:
    GifDecoder(GifImage& img, std::span<const std::uint8_t> data) : img_(img), r_(data) {}

    bool run();

private:
    void progress() { progressAt(r_.pos()); }
    void progressAt(std::size_t pos);
    bool readFrame(TGIFFrame& f);
    void decodeImageData(TGIFFrame& f);
    void readExtension(std::uint8_t label);

    GifImage& img_;
    ByteReader r_;
    std::uint8_t gce_[6] = {}; // size, packed, delay lo, delay hi, transparent index, terminator
    std::string comment_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    std::size_t frameBytes_ = 0;
    // Per sub-block of the image being decoded, not yet passed by the
    // decoder: its end in the code stream and the stream position after it,
    // to report progress in stream bytes.
    std::deque<std::pair<std::size_t, std::size_t>> blockEnds_;
};

void GifDecoder::progressAt(std::size_t pos)
{
    if (!img_.events.progress)
        return;
    img_.events.progress(clampInt(pos), clampInt(r_.size()), roundedPercent(pos, r_.size()), img_.keepOnProcessing_);
    if (!img_.keepOnProcessing_)
        throw Cancelled{};
}

bool GifDecoder::run()
{
    GifImage& g = img_;
    g.clearFrames();
    g.failure_ = kNotGif;
    try {
        const auto header = r_.take(6);
        if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
            return false;
        g.failure_ = kTruncated;
        g.version_ = header[4] == '9' ? TGIFVersion::gvGIF89a : TGIFVersion::gvGIF87a;
        screenWidth_ = r_.word();
        screenHeight_ = r_.word();
        const std::uint8_t packed = r_.byte();
        r_.take(2); // background index and aspect ratio are not used
        if (packed & 0x80) {
            g.bitsPerPixel_ = (packed & 7) + 1;
            const auto table = r_.take(3 * (std::size_t(1) << g.bitsPerPixel_));
            for (std::size_t i = 0; i < table.size() / 3; ++i)
                g.globalPalette_[i] = rgb(table[3 * i], table[3 * i + 1], table[3 * i + 2]);
        }
    } catch (const ShortRead&) {
        return false;
    }
    // Limit: the canvas (32 bits a pixel) must fit Bitmap::kMaxPixelBytes
    // and, with its mask, the memory budget.
    if (!Bitmap::fits(screenWidth_, screenHeight_, PixelFormat::Bpp32) ||
        canvasBytes(screenWidth_, screenHeight_) > g.memoryBudget_) {
        g.failure_ = kTooLarge;
        return false;
    }
    g.failure_.clear();
    g.imageWidth_ = screenWidth_;
    g.imageHeight_ = screenHeight_;

    while (!r_.atEnd() && g.keepOnProcessing_) {
        progress();
        const std::uint8_t introducer = r_.byte();
        if (introducer == 0x21) {
            try {
                readExtension(r_.byte());
            } catch (const ShortRead&) {
                break; // the data ends inside an extension: keep what was read
            }
        } else if (introducer == 0x2C) {
            if (g.frameCount() >= g.frameLimit)
                break;
            auto frame = std::make_unique<TGIFFrame>();
            bool ok = false;
            try {
                ok = readFrame(*frame);
            } catch (const ShortRead&) {
                g.failure_ = kTruncated;
                ok = false;
            }
            if (!ok) {
                r_.seekEnd();
                progress();
                return false;
            }
            g.bitsPerPixel_ = std::max(g.bitsPerPixel_, frame->ColorBits);
            g.isTransparent_ = g.isTransparent_ || frame->Transparent;
            frame->Comment = std::move(comment_);
            comment_.clear();
            g.frames_.push_back(std::move(frame));
            if (g.firstImageOnly) {
                r_.seekEnd();
                break;
            }
            std::memset(gce_, 0, sizeof gce_);
        } else if (introducer == 0x3B) {
            break;
        } else if (!r_.atEnd()) {
            r_.byte(); // the pair is ignored
        }
    }
    progress();
    if (g.frames_.empty())
        g.failure_ = kNoImage;

    for (const auto& f : g.frames_) {
        g.imageWidth_ = std::max(g.imageWidth_, f->Left + f->Width);
        g.imageHeight_ = std::max(g.imageHeight_, f->Top + f->Height);
    }
    g.isAnimated_ = g.frameCount() > 1;
    g.empty_ = false;
    g.setTimer(g.timerEnabled_, 1);
    g.fire(g.events.changing);
    g.canvasPending_ = true; // frame 1 is drawn when the canvas is first wanted
    g.fire(g.events.change);
    g.fire(g.events.invalidate);
    return true;
}

void GifDecoder::readExtension(std::uint8_t label)
{
    switch (label) {
    case 0xF9: { // graphic control: for the next image only
        const auto b = r_.take(6);
        std::copy(b.begin(), b.end(), gce_);
        break;
    }
    case 0xFE: // comment: belongs to the next image
        comment_.clear();
        while (!r_.atEnd()) {
            const std::uint8_t n = r_.byte();
            if (n == 0)
                break;
            const auto s = r_.takeSome(n);
            comment_.append(reinterpret_cast<const char*>(s.data()), s.size());
        }
        break;
    case 0xFF: { // application: the looping extension carries the loop count
        const auto id = r_.takeSome(r_.byte());
        std::uint8_t n = r_.byte();
        if (id.size() >= 11 && std::memcmp(id.data(), "NETSCAPE2.0", 11) == 0 && n != 0) {
            const auto sub = r_.takeSome(n);
            if (sub.size() >= 3)
                img_.loopCount_ = sub[1] | (sub[2] << 8);
            n = r_.byte();
        }
        if (n != 0) {
            r_.takeSome(n);
            r_.skipSubBlocks();
        }
        break;
    }
    default: // plain text and labels we do not know: skip their sub-blocks
        r_.skipSubBlocks();
        break;
    }
}

bool GifDecoder::readFrame(TGIFFrame& f)
{
    // The descriptor after its separator; cut short, the read fails.
    GifImage& g = img_;
    f.Left = r_.word();
    f.Top = r_.word();
    f.Width = r_.word();
    f.Height = r_.word();
    const std::uint8_t packed = r_.byte();
    if (f.Width == 0 || f.Height == 0) {
        g.failure_ = kEmptyFrame;
        return false;
    }
    std::array<Color, 256> local{};
    const std::array<Color, 256>* palette = &g.globalPalette_;
    if (packed & 0x80) {
        f.HasLocalPalette = true;
        f.ColorBits = (packed & 7) + 1;
        const auto table = r_.take(3 * (std::size_t(1) << f.ColorBits)); // cut short: the read fails
        for (std::size_t i = 0; i < table.size() / 3; ++i)
            local[i] = rgb(table[3 * i], table[3 * i + 1], table[3 * i + 2]);
        palette = &local;
    }
    f.Interlaced = packed & 0x40;
    const int disposal = (gce_[1] >> 2) & 7;
    f.Disposal = std::uint8_t(disposal <= 3 ? disposal : 2);
    f.Delay = 10 * (gce_[2] | (gce_[3] << 8));
    f.Transparent = (gce_[1] & 1) && g.version_ == TGIFVersion::gvGIF89a;
    f.TransparentIndex = gce_[4];

    // Limits: the frame (8 bits a pixel) and the canvas that must hold it
    // (32 bits) each fit Bitmap::kMaxPixelBytes, and all frames of one read
    // together, with masks and saved backgrounds, and the canvas fit the
    // memory budget.
    const int right = std::max(g.imageWidth_, f.Left + f.Width);
    const int bottom = std::max(g.imageHeight_, f.Top + f.Height);
    g.failure_ = kTooLarge;
    if (!Bitmap::fits(f.Width, f.Height, PixelFormat::Bpp8) || !Bitmap::fits(right, bottom, PixelFormat::Bpp32))
        return false;
    std::size_t bytes = Bitmap::strideFor(f.Width, PixelFormat::Bpp8) * std::size_t(f.Height);
    if (f.Transparent)
        bytes += Bitmap::strideFor(f.Width, PixelFormat::Bpp1) * std::size_t(f.Height);
    if (f.Disposal == kDisposePrevious)
        bytes += (Bitmap::strideFor(f.Width, PixelFormat::Bpp32) + Bitmap::strideFor(f.Width, PixelFormat::Bpp1)) *
                 std::size_t(f.Height);
    bytes += canvasBytes(right, bottom);
    if (bytes > g.memoryBudget_ || frameBytes_ > g.memoryBudget_ - bytes)
        return false;
    g.failure_.clear();
    bytes -= canvasBytes(right, bottom);
    frameBytes_ += bytes;
    g.imageWidth_ = right;
    g.imageHeight_ = bottom;

    // The decoder writes or zeroes every byte.
    f.FrameBitmap = Bitmap::unfilled(f.Width, f.Height, PixelFormat::Bpp8);
    const int colors = 1 << (f.HasLocalPalette ? f.ColorBits : g.bitsPerPixel_);
    f.FrameBitmap.setPalette(std::vector<Color>(palette->begin(), palette->begin() + colors));
    decodeImageData(f);
    if (f.Transparent) {
        f.Mask.emplace(f.Width, f.Height, PixelFormat::Bpp1);
        for (int y = 0; y < f.Height; ++y) {
            const std::uint8_t* src = f.FrameBitmap.row(y);
            std::uint8_t* dst = f.Mask->row(y);
            for (int x = 0; x < f.Width; ++x)
                if (src[x] == f.TransparentIndex)
                    dst[x >> 3] = std::uint8_t(dst[x >> 3] | (0x80u >> (x & 7)));
        }
        f.TransparentRGB = (*palette)[f.TransparentIndex];
    }
    return true;
}

void GifDecoder::decodeImageData(TGIFFrame& f)
{
    Bitmap& bmp = f.FrameBitmap;
    // Image data cut off before its code size, or a code size above 11
    // (12 to 15 would start above 12-bit codes): the frame stays at index 0.
    const int minCodeSize = r_.atEnd() ? -1 : r_.byte();
    if (minCodeSize < 0 || minCodeSize > 11) {
        if (bmp.byteCount() > 0)
            std::memset(bmp.data(), 0, bmp.byteCount());
        // Above 15 the data is left to the block loop, byte by byte.
        if (minCodeSize > 11 && minCodeSize <= 15)
            r_.skipSubBlocks();
        return;
    }

    const std::size_t width = std::size_t(f.Width);
    const std::size_t total = width * std::size_t(f.Height);
    const bool report = img_.events.progress && total > 100000;
    // The sub-blocks go to the decoder as they are read; with progress
    // reports, each one's end in the code stream is kept beside the stream
    // position after it.
    blockEnds_.clear();
    std::size_t joined = 0;
    bool blocksEnded = false;
    auto nextBlock = [&]() -> std::span<const std::uint8_t> {
        if (blocksEnded || r_.atEnd()) {
            blocksEnded = true;
            return {};
        }
        const std::uint8_t n = r_.byte();
        if (n == 0) {
            blocksEnded = true;
            return {};
        }
        const auto s = r_.takeSome(n);
        joined += s.size();
        if (report)
            blockEnds_.emplace_back(joined, r_.pos());
        return s;
    };
    // Decoded in file order into the front of the pixel buffer, then spread
    // out to padded rows in picture order.
    LzwDecoder dec(minCodeSize, nextBlock, bmp.data(), total, bmp.byteCount());
    const std::vector<int> rows = f.Interlaced ? interlacedRows(f.Height) : std::vector<int>();
    if (!report) {
        dec.decodeUntil(total);
    } else {
        const int every = f.Width <= 320 ? 64 : 32;
        for (int k = 0; k < f.Height; ++k) {
            if (dec.decodeUntil((std::size_t(k) + 1) * width) < (std::size_t(k) + 1) * width)
                break;
            const int row = f.Interlaced ? rows[std::size_t(k)] : k;
            if (row % every == 0) {
                const std::size_t used = dec.bytesConsumed();
                while (blockEnds_.size() > 1 && blockEnds_.front().first < used)
                    blockEnds_.pop_front();
                // Reported at the stream position the rows came from.
                progressAt(blockEnds_.empty() ? r_.pos() : blockEnds_.front().second);
            }
        }
    }
    dec.finish();
    // Data past the last pixel is consumed and ignored.
    if (!blocksEnded)
        r_.skipSubBlocks();

    const std::size_t stride = bmp.stride();
    std::uint8_t* p = bmp.data();
    if (stride != width) {
        for (std::size_t y = std::size_t(f.Height); y-- > 1;) {
            std::memmove(p + y * stride, p + y * width, width);
            std::memset(p + y * stride + width, 0, stride - width);
        }
        std::memset(p + width, 0, stride - width);
    }
    if (f.Interlaced) {
        // Rows stored in pass order: put each at its picture row, following
        // the permutation's cycles with one spare row.
        std::vector<int> fileRowOf(std::size_t(f.Height));
        for (int k = 0; k < f.Height; ++k)
            fileRowOf[std::size_t(rows[std::size_t(k)])] = k;
        std::vector<bool> done(std::size_t(f.Height), false);
        std::vector<std::uint8_t> spare(stride);
        for (int start = 0; start < f.Height; ++start) {
            if (done[std::size_t(start)] || fileRowOf[std::size_t(start)] == start) {
                done[std::size_t(start)] = true;
                continue;
            }
            std::memcpy(spare.data(), p + std::size_t(start) * stride, stride);
            int at = start;
            for (;;) {
                done[std::size_t(at)] = true;
                const int from = fileRowOf[std::size_t(at)];
                if (from == start) {
                    std::memcpy(p + std::size_t(at) * stride, spare.data(), stride);
                    break;
                }
                std::memcpy(p + std::size_t(at) * stride, p + std::size_t(from) * stride, stride);
                at = from;
            }
        }
    }
}

bool GifImage::decode(std::span<const std::uint8_t> data)
{
    GifDecoder d(*this, data);
    return d.run();
}

} // namespace core::gif
