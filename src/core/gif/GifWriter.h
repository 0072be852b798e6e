#pragma once
// The GIF writer: one bitmap or a list of frames to a GIF89a file. It never
// reduces colours: a frame that needs more than 256 palette entries is
// refused (false).

#include "core/gif/GifBlocks.h"
#include "core/gif/GifTypes.h"
#include "core/image/Bitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core::gif {

// Turns a bitmap into palette indices in the order the rows are written
// (interlace passes when interlaced), appending new colours to `palette`.
// `indices` must hold width x height bytes. The bitmap is switched to 24
// bits a pixel in place. When `transparent`, the index of the first pixel of
// `transparentColor` goes to `transparentIndex` unless it already holds one.
// Returns false as soon as a 257th palette entry would be needed.
bool BuildIndices(Bitmap& bitmap, bool interlaced, bool transparent, Color transparentColor, GifPalette& palette,
                  std::uint8_t* indices, std::optional<std::uint8_t>& transparentIndex);

// Appends a complete GIF to `stream`. False (and nothing appended) when a
// frame cannot get a palette or cannot be stored in a GIF (no bitmap, empty,
// wider or higher than 65535) or FrameCount is outside 1..256. May set
// info.SharedPalette to false when the shared palette overflows. Every frame
// bitmap is switched to 24 bits a pixel.
bool WriteGIF(std::vector<std::uint8_t>& stream, TAnimationInfo& info);
// WriteGIF into memory, then the file, replaced only when the whole write
// succeeded; on false no file is touched. Throws EWriteFile when the file
// cannot be written.
bool SaveGIFToFile(const std::string& fileName, TAnimationInfo& info);

// The frames as WriteGIF writes them, then each frame after the first
// stored as the box of what changed on the canvas since the frame before,
// unchanged pixels in it transparent where that is shorter, disposal none
// (restore to background where the next frame needs pixels transparent
// again). Every frame composes exactly as in WriteGIF's file; that file is
// written instead when it is not larger, or when the frames cannot be
// stored this way. False exactly when WriteGIF is.
bool WriteOptimizedGIF(std::vector<std::uint8_t>& stream, TAnimationInfo& info);
// SaveGIFToFile with WriteOptimizedGIF when asked for.
bool SaveGIFToFile(const std::string& fileName, TAnimationInfo& info, bool optimizeFrames);

// One frame at 0,0 with no delay, disposal or comment.
bool WriteBitmapAsGIF(std::vector<std::uint8_t>& stream, Bitmap& bitmap, bool interlaced, bool transparent,
                      Color transparentColor);
bool SaveBitmapAsGIF(const std::string& fileName, Bitmap& bitmap, bool interlaced, bool transparent,
                     Color transparentColor);

} // namespace core::gif
