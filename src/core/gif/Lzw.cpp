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

// Codes go out least significant bit first. Whole 32-bit words are staged
// and cut into sub-blocks of 255 bytes sixteen at a time, so a code costs
// no per-byte work.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(unsigned code, int size)
    {
        acc_ |= std::uint64_t(code) << pending_;
        pending_ += size;
        if (pending_ >= 32) {
            store32(stage_ + staged_, std::uint32_t(acc_));
            staged_ += 4;
            acc_ >>= 32;
            pending_ -= 32;
            if (staged_ == kStage)
                emitBlocks(kStage);
        }
    }

    // After the end code: the last bits zero-padded to a byte, the last
    // sub-blocks, the terminator.
    void finish()
    {
        for (; pending_ > 0; pending_ -= 8, acc_ >>= 8)
            stage_[staged_++] = std::uint8_t(acc_);
        emitBlocks(staged_);
        out_.push_back(0);
    }

private:
    static constexpr std::size_t kStage = 255 * 16; // a multiple of 4

    static void store32(std::uint8_t* p, std::uint32_t v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, 4);
        } else {
            for (int i = 0; i < 4; ++i)
                p[i] = std::uint8_t(v >> (8 * i));
        }
    }

    void emitBlocks(std::size_t n)
    {
        const std::size_t at = out_.size();
        out_.resize(at + n + (n + 254) / 255);
        std::uint8_t* o = out_.data() + at;
        for (std::size_t i = 0; i < n; i += 255) {
            const std::size_t k = std::min<std::size_t>(255, n - i);
            *o++ = std::uint8_t(k);
            std::memcpy(o, stage_ + i, k);
            o += k;
        }
        staged_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int pending_ = 0;
    std::size_t staged_ = 0;
    std::uint8_t stage_[kStage + 8];
};

// The compress hash table, one 32-bit word a slot: the key (index << 12 |
// prefix, 20 bits) above the code (12 bits). All ones marks an empty slot;
// no stored word is all ones, as a key is only stored while its prefix is
// below 4095.
constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

// Looks up key in the table as compress does; the slot where the probe
// ended goes to h (where a new key is stored).
inline bool lookup(const std::uint32_t* slots, unsigned key, unsigned& h, std::uint32_t& word)
{
    std::uint32_t w = slots[h];
    if ((w >> 12) == key) {
        word = w;
        return true;
    }
    if (w == kEmpty)
        return false;
    const unsigned d = h == 0 ? 1 : unsigned(kHashSize) - h;
    for (;;) {
        h = h >= d ? h - d : h + unsigned(kHashSize) - d;
        w = slots[h];
        if ((w >> 12) == key) {
            word = w;
            return true;
        }
        // An empty slot ends the probe, and so does a key of 0 (the string
        // "0 0"), as in compress.
        if ((w >> 12) - 1u >= 0xFFFFEu)
            return false;
    }
}

} // namespace

void compressFrame(std::vector<std::uint8_t>& out, const std::uint8_t* indices, std::size_t count, int minCodeSize)
{
    out.push_back(std::uint8_t(minCodeSize));
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    const int initBits = minCodeSize + 1;
    CodeWriter w(out);
    int codeSize = initBits;
    unsigned maxCode = (1u << codeSize) - 1;
    unsigned nextCode = clearCode + 2;
    // The code size grows after the code written while nextCode already
    // exceeds what the current size can name; at 12 bits it stays.
    auto put = [&](unsigned code) {
        w.put(code, codeSize);
        if (nextCode > maxCode) {
            ++codeSize;
            maxCode = codeSize == 12 ? unsigned(kMaxCodes) : (1u << codeSize) - 1;
        }
    };

    std::vector<std::uint32_t> table(kHashSize, kEmpty);
    std::uint32_t* const slots = table.data();

    put(clearCode);
    if (count == 0) {
        put(endCode);
        w.finish();
        return;
    }
    unsigned prefix = indices[0];
    for (std::size_t i = 1; i < count; ++i) {
        const unsigned c = indices[i];
        const unsigned key = (c << 12) | prefix;
        unsigned h = (c << 4) ^ prefix;
        std::uint32_t word;
        if (nextCode < unsigned(kMaxCodes)) {
            // The prefix is below 4095 here, so no key is all ones and an
            // empty slot never matches.
            if (lookup(slots, key, h, word)) {
                prefix = word & 0xFFF;
                continue;
            }
            put(prefix);
            prefix = c;
            slots[h] = (key << 12) | nextCode;
            ++nextCode;
        } else {
            // The table is full: nothing more is stored, and the string of
            // code 4095 plus an index was never stored.
            if (prefix != 4095 && lookup(slots, key, h, word)) {
                prefix = word & 0xFFF;
                continue;
            }
            put(prefix);
            prefix = c;
            std::fill(table.begin(), table.end(), kEmpty);
            nextCode = clearCode + 2;
            // The clear code goes out at the size in force, then the size
            // starts again.
            w.put(clearCode, codeSize);
            codeSize = initBits;
            maxCode = (1u << codeSize) - 1;
        }
    }
    put(prefix);
    put(endCode);
    w.finish();
}

} // namespace core::gif
