#include "core/gif/Lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace core::gif {

namespace {
constexpr int kMaxCodes = 4096; // 12-bit codes
constexpr int kHashSize = 5119; // a prime above 4096
} // namespace

LzwDecoder::LzwDecoder(int minCodeSize, std::span<const std::uint8_t> data, std::uint8_t* out, std::size_t total,
                       std::size_t capacity)
    : data_(data), out_(out), total_(total), capacity_(capacity), bitEnd_(data.size() * 8),
      minCodeSize_(minCodeSize), clearCode_(1 << minCodeSize), endCode_((1 << minCodeSize) + 1)
{
    reset();
}

LzwDecoder::LzwDecoder(int minCodeSize, Pieces pieces, std::uint8_t* out, std::size_t total, std::size_t capacity)
    : LzwDecoder(minCodeSize, std::span<const std::uint8_t>(), out, total, capacity)
{
    pieces_ = std::move(pieces);
    more_ = true;
    bitEnd_ = SIZE_MAX;
    window_.resize(4096);
    refill();
}

void LzwDecoder::refill()
{
    // Keep the bytes not wholly read yet, then take pieces until the window
    // is nearly full or they end.
    const std::size_t done = bitPos_ >> 3;
    std::size_t used = data_.size() - done;
    std::memmove(window_.data(), window_.data() + done, used);
    base_ += done;
    bitPos_ -= done * 8;
    while (more_ && used + 255 <= window_.size()) {
        const std::span<const std::uint8_t> piece = pieces_();
        if (piece.empty()) {
            more_ = false;
            break;
        }
        if (used + piece.size() > window_.size())
            window_.resize(used + piece.size());
        std::memcpy(window_.data() + used, piece.data(), piece.size());
        used += piece.size();
    }
    data_ = std::span<const std::uint8_t>(window_.data(), used);
    bitEnd_ = more_ ? SIZE_MAX : used * 8;
}

void LzwDecoder::reset()
{
    codeSize_ = minCodeSize_ + 1;
    limit_ = 2 * clearCode_;
    nextCode_ = clearCode_ + 2;
    hasPrev_ = false;
}

int LzwDecoder::readCode()
{
    if (more_ && (bitPos_ >> 3) + 8 > data_.size())
        refill();
    // A code with none of its bits in the data ends it; one cut short is
    // completed with zero bits.
    if (bitPos_ >= bitEnd_)
        return -1;
    const std::size_t byte = bitPos_ >> 3;
    const unsigned shift = unsigned(bitPos_ & 7);
    std::uint64_t v = 0;
    if (std::endian::native == std::endian::little && byte + 8 <= data_.size()) {
        std::memcpy(&v, data_.data() + byte, 8);
    } else {
        for (std::size_t i = 0; i < 8 && byte + i < data_.size(); ++i)
            v |= std::uint64_t(data_[byte + i]) << (8 * i);
    }
    bitPos_ += std::size_t(codeSize_);
    return int((v >> shift) & ((1u << codeSize_) - 1u));
}

std::size_t LzwDecoder::decodeUntil(std::size_t stop)
{
    stop = std::min(stop, total_);
    std::uint8_t* const out = out_;
    while (!ended_ && pos_ < stop) {
        const int code = readCode();
        if (code < 0 || code == endCode_) {
            ended_ = true;
            break;
        }
        if (code == clearCode_) {
            reset();
            continue;
        }
        const std::size_t p = pos_;
        std::size_t len;
        if (code < clearCode_) {
            out[p] = std::uint8_t(code);
            len = 1;
        } else if (!hasPrev_ || code > nextCode_ || code >= kMaxCodes) {
            // A code that names no string: the rest of the frame is lost.
            ended_ = true;
            break;
        } else {
            // code < nextCode: a string of the table, wholly before p.
            // code == nextCode: the previous string plus its own first byte.
            const bool repeat = code == nextCode_;
            const std::size_t src = repeat ? prevStart_ : start_[code];
            len = repeat ? std::size_t(prevLen_) + 1 : length_[code];
            const std::size_t body = repeat ? prevLen_ : len;
            const std::size_t n = std::min(body, total_ - p);
            if (n <= 16 && p + 16 <= capacity_) {
                // Over-copying is fine: bytes past p + n are rewritten later
                // or zeroed by finish(); the source bytes that count are all
                // below p, so loading before storing keeps them intact.
                std::uint64_t a, b;
                std::memcpy(&a, out + src, 8);
                std::memcpy(&b, out + src + 8, 8);
                std::memcpy(out + p, &a, 8);
                std::memcpy(out + p + 8, &b, 8);
            } else {
                std::memcpy(out + p, out + src, n);
            }
            if (repeat && p + body < total_)
                out[p + body] = out[prevStart_];
        }
        if (hasPrev_ && nextCode_ < kMaxCodes) {
            start_[nextCode_] = prevStart_;
            length_[nextCode_] = std::uint16_t(prevLen_ + 1);
            ++nextCode_;
            if (nextCode_ >= limit_ && limit_ < kMaxCodes) {
                limit_ *= 2;
                ++codeSize_;
            }
        }
        hasPrev_ = true;
        prevStart_ = std::uint32_t(p);
        prevLen_ = std::uint32_t(len);
        pos_ = std::min(p + len, total_);
    }
    return pos_;
}

void LzwDecoder::finish()
{
    if (pos_ < capacity_)
        std::memset(out_ + pos_, 0, capacity_ - pos_);
}

namespace {

// Codes go out least significant bit first, bytes in sub-blocks of up to 255.
class CodeWriter {
public:
    CodeWriter(std::vector<std::uint8_t>& out, int initBits, int nextCode)
        : out_(out), initBits_(initBits), codeSize_(initBits), maxCode_((1 << initBits) - 1), nextCode_(nextCode)
    {
    }

    int nextCode() const { return nextCode_; }
    void setNextCode(int next) { nextCode_ = next; }
    void markClear() { clearPending_ = true; }

    void put(int code)
    {
        acc_ &= (1u << pending_) - 1u;
        acc_ |= std::uint32_t(code) << pending_;
        pending_ += codeSize_;
        while (pending_ >= 8) {
            putByte(std::uint8_t(acc_));
            acc_ >>= 8;
            pending_ -= 8;
        }
        // The code size grows after the code written while nextCode already
        // exceeds what the current size can name.
        if (clearPending_) {
            clearPending_ = false;
            codeSize_ = initBits_;
            maxCode_ = (1 << codeSize_) - 1;
        } else if (nextCode_ > maxCode_) {
            ++codeSize_;
            maxCode_ = codeSize_ == 12 ? kMaxCodes : (1 << codeSize_) - 1;
        }
    }

    // After the end code: the last bits, the last sub-block, the terminator.
    void finish()
    {
        if (pending_ > 0)
            putByte(std::uint8_t(acc_));
        flush();
        out_.push_back(0);
    }

private:
    void putByte(std::uint8_t b)
    {
        if (count_ == 255)
            flush();
        block_[1 + count_++] = b;
    }
    void flush()
    {
        block_[0] = std::uint8_t(count_);
        out_.insert(out_.end(), block_, block_ + 1 + count_);
        count_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    int initBits_;
    int codeSize_;
    int maxCode_;
    int nextCode_;
    bool clearPending_ = false;
    std::uint32_t acc_ = 0;
    int pending_ = 0;
    int count_ = 0;
    std::uint8_t block_[256];
};

} // namespace

void compressFrame(std::vector<std::uint8_t>& out, const std::uint8_t* indices, std::size_t count, int minCodeSize)
{
    out.push_back(std::uint8_t(minCodeSize));
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    CodeWriter w(out, minCodeSize + 1, clearCode + 2);

    // key = c * 4096 + prefix, -1 for an empty slot; key and code side by
    // side so that a hit reads one cache line.
    struct Slot {
        std::int32_t key;
        std::int32_t code;
    };
    std::vector<Slot> table(kHashSize, Slot{-1, 0});
    Slot* const slots = table.data();

    w.put(clearCode);
    if (count == 0) {
        w.put(endCode);
        w.finish();
        return;
    }
    int prefix = indices[0];
    int nextCode = clearCode + 2;
    for (std::size_t i = 1; i < count; ++i) {
        const int c = indices[i];
        const std::int32_t key = (std::int32_t(c) << 12) + prefix;
        int h = (c << 4) ^ prefix;
        if (slots[h].key == key) {
            prefix = slots[h].code;
            continue;
        }
        if (slots[h].key >= 0) {
            const int d = h == 0 ? 1 : kHashSize - h;
            bool found = false;
            do {
                h -= d;
                if (h < 0)
                    h += kHashSize;
                if (slots[h].key == key) {
                    found = true;
                    break;
                }
                // A key of 0 (the string "0 0") also stops the probe, as
                // in compress.
            } while (slots[h].key > 0);
            if (found) {
                prefix = slots[h].code;
                continue;
            }
        }
        w.put(prefix);
        prefix = c;
        if (nextCode < kMaxCodes) {
            slots[h] = Slot{key, nextCode};
            w.setNextCode(++nextCode);
        } else {
            std::fill(table.begin(), table.end(), Slot{-1, 0});
            nextCode = clearCode + 2;
            w.setNextCode(nextCode);
            w.markClear();
            w.put(clearCode);
        }
    }
    w.put(prefix);
    w.put(endCode);
    w.finish();
}

} // namespace core::gif
