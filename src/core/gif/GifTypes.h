#pragma once
// The records the GIF engine shares with its callers: a frame as callers see
// it (TFrameInfo), the writer's input (TAnimationInfo) and a decoded frame as
// the image model keeps it (TGIFFrame).

#include "core/image/Bitmap.h"
#include "core/image/Color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core::gif {

enum class TGIFVersion { gvGIF87a, gvGIF89a };

// Disposal methods, as stored in the file.
enum : std::uint8_t {
    kDisposeNone = 0,       // nothing specified; the frame stays
    kDisposeLeave = 1,      // leave the frame in place
    kDisposeBackground = 2, // restore the rectangle to the background
    kDisposePrevious = 3,   // restore what the frame covered
};

// One frame as callers read it from an image and hand it to the writer.
// Copies share the picture: two records may refer to one bitmap.
struct TFrameInfo {
    std::shared_ptr<::core::Bitmap> Bitmap;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Delay = 0; // milliseconds
    bool Interlaced = false;
    bool Transparent = false;
    Color TransparentColor = 0;
    std::uint8_t Disposal = 0;
    std::string Comment;
};

// The writer's input. The first FrameCount entries of Frames are written, in
// order; the writer may switch SharedPalette to false.
struct TAnimationInfo {
    static constexpr int kMaxFrames = 256;

    int FrameCount = 0;
    std::vector<TFrameInfo> Frames;
    int LoopCount = 0; // 0 loops for ever; clamped to 0..65535 when written
    bool SharedPalette = true;

    // Appends a frame and counts it.
    void add(TFrameInfo frame)
    {
        Frames.push_back(std::move(frame));
        FrameCount = int(Frames.size());
    }
};

// A decoded frame, owned by its image.
struct TGIFFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int ColorBits = 0; // size exponent of the local table, 0 on the global one
    int Delay = 0;     // milliseconds
    std::uint8_t Disposal = 0;
    bool HasLocalPalette = false;
    bool Interlaced = false;
    bool Transparent = false;
    std::uint8_t TransparentIndex = 0;
    Color TransparentRGB = 0;
    std::string Comment;
    // 8 bits a pixel, carrying the frame's colour table.
    Bitmap FrameBitmap;
    // 1 bit a pixel, set (white) where the frame is transparent; only when
    // Transparent.
    std::optional<Bitmap> Mask;
    // What a disposal-3 frame covered before it was drawn; made when first
    // needed.
    std::optional<Bitmap> SavedBackground;
    std::optional<Bitmap> SavedMask;
};

} // namespace core::gif
