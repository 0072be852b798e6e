#pragma once
// Cursor files: static .cur and animated .ani.

#include "core/image/Cursor.h"

#include <cstdint>
#include <span>
#include <string>

namespace core {

// A .cur file (an .ico file serves too) or an animated .ani file, by content;
// an animation gives its first frame. Throws EOpenFile "Invalid cursor
// format." for anything that is not a readable cursor.
CursorImage readCursor(std::span<const std::uint8_t> data);

// readFile + readCursor: EOpenFile "File not found!" for a missing file,
// "Invalid cursor format." for every other failure.
CursorImage loadCursor(const std::string& path);

} // namespace core
