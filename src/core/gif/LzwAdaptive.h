#pragma once
// GIF's LZW with a clear code only where it pays. compressFrame clears the
// string table the moment it is full; on screen pictures (text above all)
// a full table often goes on finding long strings, while a fresh one would
// start again from single pixels. Here, once the table is full, the next
// stretch of pixels is measured both ways (kept table, fresh table) before
// it is written, and the table is cleared only when the fresh one wins.
// Any GIF decoder reads the result: a full table without a clear code is
// part of the format.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core::gif {

// As compressFrame: the minimum code size byte, the codes in sub-blocks,
// the block terminator.
void compressFrameAdaptive(std::vector<std::uint8_t>& out, const std::uint8_t* indices, std::size_t count,
                           int minCodeSize);

} // namespace core::gif
