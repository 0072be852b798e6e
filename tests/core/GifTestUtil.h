/*
 * Tests use these helpers to turn GIF files into plain vectors they can compare. GifBuilder,
 * packCodes and literalCodes assemble files byte by byte, so a test can state any structure,
 * including broken or truncated ones. referenceLzw produces the exact bytes the encoder is
 * expected to emit. giflibDecode, giflibCompose, ourCompose and colorsOf reduce a file or bitmap
 * to row-major colour vectors or canvases, so two decoders are compared by plain vector equality.
 * The file helpers at the end write PPM inputs into a scratchDir folder, run the external tool and
 * read its output back.
 */
#pragma once
// Helpers for the GIF tests: building GIF bytes by hand, packing LZW codes,
// a plain reference of the writer's LZW encoder, and giflib as an
// independent decoder.

#include "core/gif/GifImage.h"
#include "core/gif/GifWriter.h"
#include "core/image/Bitmap.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace giftest {

using Bytes = std::vector<std::uint8_t>;

// Appends bytes of a GIF file piece by piece.
struct GifBuilder {
    // The file so far; every method appends to it and returns *this so calls chain.
    Bytes b;
    // Each value keeps only its low byte, so callers pass 0..255.
    GifBuilder& raw(std::initializer_list<int> v)
    {
        for (int x : v)
            b.push_back(std::uint8_t(x));
        return *this;
    }
    GifBuilder& raw(const Bytes& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    GifBuilder& str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Little-endian, as GIF stores every 16-bit field: 0x1234 gives 0x34 then 0x12.
    GifBuilder& u16(int v) { return raw({v & 0xFF, (v >> 8) & 0xFF}); }
    GifBuilder& header(const char* version = "89a") { return str("GIF").str(version); }
    // Logical screen descriptor, with background index and aspect byte both 0; the caller sets the
    // table flags and size in `packed`.
    GifBuilder& screen(int w, int h, int packed = 0) { return u16(w).u16(h).raw({packed, 0, 0}); }
    // Writes exactly 2^bits entries: missing ones are black and extra colours are dropped, so 3
    // colours at 2 bits give 4 entries, the last black; the size must match the bits in the packed
    // field.
    GifBuilder& table(const std::vector<core::Color>& colors, int bits)
    {
        for (int i = 0; i < (1 << bits); ++i) {
            const core::Color c = i < int(colors.size()) ? colors[std::size_t(i)] : 0;
            raw({core::red(c), core::green(c), core::blue(c)});
        }
        return *this;
    }
    // Graphic control extension: introducer, label, block size 4, flags, delay, transparent index,
    // then the block terminator.
    GifBuilder& gce(int packed, int delay, int index) { return raw({0x21, 0xF9, 4, packed}).u16(delay).raw({index, 0}); }
    // Image descriptor; the caller sets local-table and interlace flags in `packed`.
    GifBuilder& descriptor(int l, int t, int w, int h, int packed = 0) { return raw({0x2C}).u16(l).u16(t).u16(w).u16(h).raw({packed}); }
    // Looping application block: one 3-byte sub-block of 1 and the count, then the terminator.
    GifBuilder& loop(int count) { return raw({0x21, 0xFF, 11}).str("NETSCAPE2.0").raw({3, 1}).u16(count).raw({0}); }
    // Text is cut into sub-blocks of at most 255 bytes (600 characters give 255, 255, 90); empty
    // text gives only the introducer, label and terminator.
    GifBuilder& comment(const std::string& text)
    {
        raw({0x21, 0xFE});
        for (std::size_t i = 0; i < text.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, text.size() - i);
            raw({int(n)}).str(text.substr(i, n));
        }
        return raw({0});
    }
    // Image data: code size, the bytes in sub-blocks of `blockSize`, terminator.
    GifBuilder& data(int minCodeSize, const Bytes& codes, std::size_t blockSize = 255, bool terminator = true)
    {
        raw({minCodeSize});
        // A small blockSize spreads codes across many sub-blocks, which exercises a decoder's
        // handling of sub-block boundaries; terminator false leaves the data open, as in a
        // truncated file.
        for (std::size_t i = 0; i < codes.size(); i += blockSize) {
            const std::size_t n = std::min(blockSize, codes.size() - i);
            raw({int(n)});
            b.insert(b.end(), codes.begin() + std::ptrdiff_t(i), codes.begin() + std::ptrdiff_t(i + n));
        }
        if (terminator)
            raw({0});
        return *this;
    }
    GifBuilder& trailer() { return raw({0x3B}); }
};

// Packs (code, bits) pairs least significant bit first.
inline Bytes packCodes(const std::vector<std::pair<int, int>>& codes)
{
    // acc holds the bits not yet written and n counts them; each code must fit in its width, or
    // its high bits spill into the next code.
    Bytes out;
    std::uint32_t acc = 0;
    int n = 0;
    for (auto [code, bits] : codes) {
        acc |= std::uint32_t(code) << n;
        n += bits;
        while (n >= 8) {
            out.push_back(std::uint8_t(acc));
            acc >>= 8;
            n -= 8;
        }
    }
    // The last partial byte is padded with zero high bits: (4, 3) then (1, 3) gives acc 12 with 6
    // bits, written as the single byte 12.
    if (n > 0)
        out.push_back(std::uint8_t(acc));
    return out;
}

// Literal codes of an image with 2^m colours, each at m + 1 bits, with a
// clear code every few codes so that the code size never grows.
inline Bytes literalCodes(int m, const std::vector<int>& pixels, bool endCode = true)
{
    std::vector<std::pair<int, int>> codes;
    // For m = 8 the clear is 256, the end code 257 and 254 codes are free at 9 bits.
    const int clear = 1 << m;
    const int room = (1 << (m + 1)) - (clear + 2); // codes before the size grows
    int since = room;
    for (int p : pixels) {
        // A clear goes before the first literal and then after every room - 1 literals. For m = 8
        // that is 253 per clear, so the decoder adds entries 258..509 and never reaches 511. For m
        // = 2, room is 2 and every literal is preceded by a clear.
        if (since >= room - 1) {
            codes.push_back({clear, m + 1});
            since = 0;
        }
        codes.push_back({p, m + 1});
        ++since;
    }
    // Leaving out the end code builds a stream that just stops, for testing decoders on incomplete
    // data.
    if (endCode)
        codes.push_back({clear + 1, m + 1});
    return packCodes(codes);
}

// The writer's LZW encoder written out plainly from its definition: one
// code at a time, sub-blocks flushed as they fill.
inline Bytes referenceLzw(const std::vector<std::uint8_t>& idx, int m)
{
    // The stream opens with the minimum code size byte, m.
    Bytes out{std::uint8_t(m)};
    Bytes block;
    // A full 255-byte sub-block is written only when one more byte arrives, so the block is never
    // empty and the end code flushes whatever is left.
    auto putByte = [&](std::uint8_t v) {
        if (block.size() == 255) {
            out.push_back(255);
            out.insert(out.end(), block.begin(), block.end());
            block.clear();
        }
        block.push_back(v);
    };
    const int initBits = m + 1, clear = 1 << m, eoi = clear + 1;
    // maxCode is the largest code the current width can hold; next is the first unassigned table
    // code.
    int codeSize = initBits, maxCode = (1 << codeSize) - 1, next = clear + 2;
    bool clearPending = false;
    unsigned long acc = 0;
    int bits = 0;
    // Bits left over from earlier codes are masked, the code is placed above them at the current
    // width, and whole bytes are drained. The width changes only after the code is written. A
    // clear is therefore written at the old width and then resets it to m + 1. Otherwise the width
    // grows once next passes maxCode, and at 12 bits maxCode becomes 4096, which next never
    // exceeds, so the width stays at 12.
    auto putCode = [&](int code) {
        acc &= (1ul << bits) - 1;
        acc |= (unsigned long)code << bits;
        bits += codeSize;
        while (bits >= 8) {
            putByte(std::uint8_t(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
        if (clearPending) {
            clearPending = false;
            codeSize = initBits;
            maxCode = (1 << codeSize) - 1;
        } else if (next > maxCode) {
            ++codeSize;
            maxCode = codeSize == 12 ? 4096 : (1 << codeSize) - 1;
        }
        // The end code flushes the partial byte and writes the last sub-block with its length.
        if (code == eoi) {
            if (bits > 0)
                putByte(std::uint8_t(acc & 0xFF));
            out.push_back(std::uint8_t(block.size()));
            out.insert(out.end(), block.begin(), block.end());
        }
    };
    // Open-addressed table: each slot holds key c * 4096 + prefix (one key per string, since
    // prefixes stay below 4096), or -1 when empty, and the code assigned to that string.
    std::vector<long> key(5119, -1);
    std::vector<int> code(5119, 0);
    putCode(clear);
    // idx must be non-empty and every index must be below 2^m.
    int prefix = idx[0];
    for (std::size_t i = 1; i < idx.size(); ++i) {
        const int c = idx[i];
        const long k = (long)c * 4096 + prefix;
        // With c below 256 and prefix below 4096, (c << 4) ^ prefix stays below 4096, inside the
        // 5119 slots.
        int h = (c << 4) ^ prefix;
        bool found = false;
        if (key[std::size_t(h)] == k) {
            found = true;
        } else if (key[std::size_t(h)] >= 0) {
            // On a collision the probe steps down by 5119 - h (1 when h is 0), wrapping below
            // zero.
            const int d = h == 0 ? 1 : 5119 - h;
            do {
                h -= d;
                if (h < 0)
                    h += 5119;
                if (key[std::size_t(h)] == k) {
                    found = true;
                    break;
                }
            } while (key[std::size_t(h)] > 0);
        }
        // The string plus c is already in the table, so it becomes the prefix and the next pixel
        // extends it.
        if (found) {
            prefix = code[std::size_t(h)];
            continue;
        }
        // The longest known string ends here: its code is written and c starts a new string, which
        // takes the slot the probe stopped on.
        putCode(prefix);
        prefix = c;
        if (next < 4096) {
            code[std::size_t(h)] = next++;
            key[std::size_t(h)] = k;
        } else {
            std::fill(key.begin(), key.end(), -1);
            next = clear + 2;
            clearPending = true;
            putCode(clear);
        }
    }
    // The string still pending, then the end code, then the zero-length block that ends the image
    // data.
    putCode(prefix);
    putCode(eoi);
    out.push_back(0);
    return out;
}

// A 24-bit bitmap whose pixel (x, y) has colour colors[pick(x, y)].
template <class Pick>
core::Bitmap makeBitmap(int w, int h, const std::vector<core::Color>& colors, Pick pick)
{
    // pick returns an index into colors and must stay in range.
    core::Bitmap b(w, h, core::PixelFormat::Bpp24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, colors[std::size_t(pick(x, y))]);
    return b;
}

// n distinct colours.
inline std::vector<core::Color> distinctColors(int n, unsigned seed = 1)
{
    std::vector<core::Color> c;
    std::mt19937 rng(seed);
    // Drawing stops at n distinct colours, skipping repeats; the same seed always gives the same
    // list, with the top byte 0.
    while (int(c.size()) < n) {
        const core::Color v = rng() & 0xFFFFFF;
        if (std::find(c.begin(), c.end(), v) == c.end())
            c.push_back(v);
    }
    return c;
}

// The pictures giflib decodes from a file, as colours, rows top-down.
struct GiflibFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<core::Color> pixels;
};
inline bool giflibDecode(const Bytes& file, std::vector<GiflibFrame>& frames)
{
    struct Src {
        const Bytes* b;
        std::size_t pos;
    } src{&file, 0};
    // Feeds giflib from memory. Near the end it copies only what is left and returns that shorter
    // count, so a truncated file never reads past the vector.
    auto readFn = [](GifFileType* g, GifByteType* buf, int n) -> int {
        auto* s = static_cast<Src*>(g->UserData);
        const std::size_t k = std::min<std::size_t>(std::size_t(n), s->b->size() - s->pos);
        std::memcpy(buf, s->b->data() + s->pos, k);
        s->pos += k;
        return int(k);
    };
    int err = 0;
    GifFileType* g = DGifOpen(&src, readFn, &err);
    if (!g)
        return false;
    // Decodes every image at once; giflib's records are freed before returning false.
    if (DGifSlurp(g) != GIF_OK) {
        DGifCloseFile(g, &err);
        return false;
    }
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& si = g->SavedImages[i];
        // Frames without their own table use the screen's.
        const ColorMapObject* cm = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : g->SColorMap;
        GiflibFrame f;
        f.left = si.ImageDesc.Left;
        f.top = si.ImageDesc.Top;
        f.width = si.ImageDesc.Width;
        f.height = si.ImageDesc.Height;
        for (int p = 0; p < f.width * f.height; ++p) {
            const GifColorType c = cm->Colors[si.RasterBits[p]];
            f.pixels.push_back(core::rgb(c.Red, c.Green, c.Blue));
        }
        frames.push_back(std::move(f));
    }
    // Frees giflib's copies; the frames already hold their colours.
    DGifCloseFile(g, &err);
    return true;
}

// A canvas pixel as the composition helpers give it: 0x00RRGGBB, or
// kClear where the canvas is transparent.
constexpr std::uint32_t kClear = 0x01000000;
using Canvas = std::vector<std::uint32_t>;

// The canvas after each frame as giflib's frames compose (disposal 2 makes
// the rectangle transparent, 3 restores it); the screen size goes to w, h.
inline bool giflibCompose(const Bytes& file, std::vector<Canvas>& canvases, int* w = nullptr, int* h = nullptr)
{
    struct Src {
        const Bytes* b;
        std::size_t pos;
    } src{&file, 0};
    auto readFn = [](GifFileType* g, GifByteType* buf, int n) -> int {
        auto* s = static_cast<Src*>(g->UserData);
        const std::size_t k = std::min<std::size_t>(std::size_t(n), s->b->size() - s->pos);
        std::memcpy(buf, s->b->data() + s->pos, k);
        s->pos += k;
        return int(k);
    };
    int err = 0;
    GifFileType* g = DGifOpen(&src, readFn, &err);
    if (!g)
        return false;
    if (DGifSlurp(g) != GIF_OK) {
        DGifCloseFile(g, &err);
        return false;
    }
    const int W = g->SWidth, H = g->SHeight;
    if (w)
        *w = W;
    if (h)
        *h = H;
    // The canvas starts fully transparent, which is what a frame that leaves parts uncovered
    // shows.
    Canvas canvas(std::size_t(W) * std::size_t(H), kClear);
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& si = g->SavedImages[i];
        // Frames without a control extension keep these defaults: no transparent index and no
        // disposal.
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(g, i, &gcb);
        const ColorMapObject* cm = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : g->SColorMap;
        // Snapshot taken before drawing, so disposal 3 can restore the rectangle as it was.
        const Canvas before = canvas;
        const int L = si.ImageDesc.Left, T = si.ImageDesc.Top, fw = si.ImageDesc.Width, fh = si.ImageDesc.Height;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const int v = si.RasterBits[y * fw + x];
                // Transparent pixels leave the canvas as it was, and parts of the frame beyond the
                // screen are clipped.
                if (v == gcb.TransparentColor || L + x >= W || T + y >= H)
                    continue;
                // An index past the table's size draws black.
                const GifColorType c = v < cm->ColorCount ? cm->Colors[v] : GifColorType{0, 0, 0};
                canvas[std::size_t(T + y) * std::size_t(W) + std::size_t(L + x)] =
                    (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
            }
        // The canvas is recorded before disposal, so disposal shapes only what the next frame is
        // drawn on.
        canvases.push_back(canvas);
        // Disposal covers only the frame's rectangle clipped to the screen; disposal modes 0 and 1
        // leave the canvas unchanged.
        for (int y = T; y < std::min(H, T + fh); ++y)
            for (int x = L; x < std::min(W, L + fw); ++x) {
                const std::size_t k = std::size_t(y) * std::size_t(W) + std::size_t(x);
                if (gcb.DisposalMode == DISPOSE_BACKGROUND)
                    canvas[k] = kClear;
                else if (gcb.DisposalMode == DISPOSE_PREVIOUS)
                    canvas[k] = before[k];
            }
    }
    DGifCloseFile(g, &err);
    return true;
}

// The canvas after each frame as our player composes it: the composite's
// colours, kClear where its mask (when it has one) says transparent.
inline bool ourCompose(const Bytes& file, std::vector<Canvas>& canvases, bool* firstTransparent = nullptr)
{
    core::gif::GifImage g;
    if (!g.loadFromBytes(file))
        return false;
    if (firstTransparent)
        *firstTransparent = g.frameCount() > 0 && g.frame(1).Transparent;
    for (int k = 1; k <= g.frameCount(); ++k) {
        // Frames are numbered from 1; the composite and its mask hold the state after frame k.
        g.setCurrentFrame(k);
        const core::Bitmap& c = g.composite();
        const core::Bitmap* mask = g.compositeMask();
        Canvas canvas;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                canvas.push_back(mask && mask->index(x, y) ? kClear : core::toXrgb(c.pixel(x, y)));
        canvases.push_back(std::move(canvas));
    }
    return true;
}

inline std::vector<core::Color> colorsOf(const core::Bitmap& b)
{
    std::vector<core::Color> v;
    // Rows top-down, each left to right, the same order as giflib's pixels, so the vectors compare
    // directly.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            v.push_back(b.pixel(x, y));
    return v;
}

} // namespace giftest

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace giftest {

// A fresh folder for one test's files.
inline std::string scratchDir(const std::string& name)
{
    // Named by the test and the process id, so processes running at once get separate folders. Any
    // earlier contents are removed first; FailuresAndCancelLeaveNothing relies on the folder
    // starting empty.
    const auto dir = std::filesystem::temp_directory_path() / ("glintor_gif_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void savePpm(const std::string& path, const core::Bitmap& b)
{
    std::ofstream out(path, std::ios::binary);
    // Binary P6 with a maxval of 255, then three bytes per pixel, row by row.
    out << "P6\n" << b.width() << ' ' << b.height() << "\n255\n";
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const core::Color c = b.pixel(x, y);
            out.put(char(core::red(c))).put(char(core::green(c))).put(char(core::blue(c)));
        }
}

inline Bytes readBytes(const std::string& path)
{
    // A missing or unreadable file reads as no bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs imgtool with the arguments (quoted by the caller); its exit status.
inline int imgtool(const std::string& args)
{
    // Standard error is discarded. The result is -1 when the tool did not exit normally, for
    // example when a signal killed it.
    const int rc = std::system((std::string(GLINTOR_IMGTOOL) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Writes the pictures as PPM files in dir and runs gif-encode on them; the
// bytes written, or nothing when it failed.
inline Bytes encodeWithTool(const std::string& dir, const std::vector<const core::Bitmap*>& pictures,
                            const std::string& options, int* status = nullptr)
{
    std::string args = dir + "/out.gif";
    // Removed first, so a run that reports success without writing reads as empty rather than as
    // an older file.
    std::filesystem::remove(dir + "/out.gif");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Inputs are numbered in0.ppm, in1.ppm and so on in the order given, after the output
        // path; options go last.
        const std::string p = dir + "/in" + std::to_string(i) + ".ppm";
        savePpm(p, *pictures[i]);
        args += " " + p;
    }
    const int rc = imgtool("gif-encode " + args + " " + options);
    if (status)
        *status = rc;
    return rc == 0 ? readBytes(dir + "/out.gif") : Bytes();
}

} // namespace giftest
