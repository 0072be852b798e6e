#pragma once
// GIF's variable-length-code LZW: the decoder the reader uses and the
// compress-style encoder the writer uses.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace core::gif {

// Decodes one image's code stream (its sub-blocks' bytes, joined) into
// pixels in file order. Strings are copied from earlier output instead of
// being expanded through a stack, so the output buffer doubles as the string
// table. Resumable: decodeUntil() can be called with growing stops so the
// caller can report progress between rows.
//
// Hostile data is survived, not rejected: bits past the end of the data read
// as zero (a code with none of its bits present ends the data), a code above
// the next free code or a non-literal right after a clear ends the data, and
// every table index is below 4096.
class LzwDecoder {
public:
    // Hands over the code stream piece by piece (an image's sub-blocks, so
    // that they need not be joined first); an empty piece ends it.
    using Pieces = std::function<std::span<const std::uint8_t>()>;

    // minCodeSize must be 0..11 (a first code size of at most 12 bits).
    // out must hold capacity >= total bytes; bytes past total may be
    // scribbled on and are zeroed again by finish().
    LzwDecoder(int minCodeSize, std::span<const std::uint8_t> data, std::uint8_t* out, std::size_t total,
               std::size_t capacity);
    LzwDecoder(int minCodeSize, Pieces pieces, std::uint8_t* out, std::size_t total, std::size_t capacity);

    // Decodes until at least `stop` pixels are out (never more than total)
    // or the data ends; returns the pixels out so far.
    std::size_t decodeUntil(std::size_t stop);
    // True once the end code, the end of the data or a corrupt code was met.
    bool ended() const { return ended_; }
    std::size_t pixels() const { return pos_; }
    // Data bytes consumed so far.
    std::size_t bytesConsumed() const { return base_ + (bitPos_ + 7) / 8; }
    // Zeroes everything after the last pixel decoded, up to capacity.
    void finish();

private:
    int readCode();
    void reset();
    void refill();

    // The bytes at hand: all of them, or a window over the pieces that
    // starts at stream byte base_.
    std::span<const std::uint8_t> data_;
    Pieces pieces_;
    std::vector<std::uint8_t> window_;
    std::size_t base_ = 0;
    bool more_ = false; // pieces may still come
    std::uint8_t* out_;
    std::size_t total_;
    std::size_t capacity_;
    std::size_t pos_ = 0;
    std::size_t bitPos_ = 0;
    std::size_t bitEnd_ = 0;
    int minCodeSize_;
    int clearCode_;
    int endCode_;
    int nextCode_ = 0;
    int codeSize_ = 0;
    int limit_ = 0;
    bool ended_ = false;
    bool hasPrev_ = false;
    std::uint32_t prevStart_ = 0;
    std::uint32_t prevLen_ = 0;
    // For codes clearCode+2 .. nextCode-1: where the string starts in the
    // output and how long it is.
    std::uint32_t start_[4096];
    std::uint16_t length_[4096];
};

// Writes one image's data: the minimum code size byte, the code stream in
// sub-blocks of at most 255 bytes, and the block terminator. The encoder is
// the hashing compressor of the Unix compress program (5119-slot open
// addressing table), so the bytes written are fully determined.
void compressFrame(std::vector<std::uint8_t>& out, const std::uint8_t* indices, std::size_t count, int minCodeSize);

} // namespace core::gif
