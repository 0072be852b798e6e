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

// The 4 indices from p are all c.
inline bool allEqual4(const std::uint8_t* p, unsigned c)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0x01010101u * c;
}

// How many indices from p on (before end) are c.
inline std::size_t runLength(const std::uint8_t* p, const std::uint8_t* end, unsigned c)
{
    const std::uint64_t all = 0x0101010101010101ull * c;
    const std::uint8_t* q = p;
    for (; end - q >= 8; q += 8) {
        std::uint64_t v;
        std::memcpy(&v, q, 8);
        if (v != all) {
            if constexpr (std::endian::native == std::endian::little)
                return std::size_t(q - p) + std::size_t(std::countr_zero(v ^ all)) / 8;
            else
                return std::size_t(q - p) + std::size_t(std::countl_zero(v ^ all)) / 8;
        }
    }
    while (q < end && *q == c)
        ++q;
    return std::size_t(q - p);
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

    // Runs of one index: per index, the codes of the runs of it met so far
    // in the table, by length (from 1, the index itself; 0 unused), so that
    // flat areas are taken without lookups. A string stays in the table
    // until it is cleared, but for "0 0": its key (0) lets a later store
    // take its slot (and a run of 0 then starts again from 1). Only runs
    // record codes here; what the list lacks is found by lookups.
    struct Run {
        unsigned table = 0; // the table the codes belong to
        std::vector<std::uint16_t> codes;
    };
    std::vector<Run> runs(clearCode);
    unsigned tableNumber = 1;
    auto runOf = [&](unsigned c) -> std::vector<std::uint16_t>& {
        Run& r = runs[c];
        if (r.table != tableNumber) {
            r.table = tableNumber;
            r.codes.assign({0, std::uint16_t(c)});
        }
        return r.codes;
    };
    // Stores the string prefix + c under the next code at slot h.
    auto store = [&](unsigned prefix, unsigned c, unsigned h) {
        if (slots[h] != kEmpty) // a key of 0 stored over: "0 0" is gone
            runOf(0).resize(2);
        slots[h] = (((c << 12) | prefix) << 12) | nextCode;
        ++nextCode;
    };
    const std::uint8_t* const end = indices + count;

    put(clearCode);
    if (count == 0) {
        put(endCode);
        w.finish();
        return;
    }
    unsigned prefix = indices[0];
    for (const std::uint8_t* p = indices + 1; p < end; ++p) {
        const unsigned c = *p;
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
            store(prefix, c, h);
            prefix = c;
            if (end - p > 4 && allEqual4(p + 1, c)) {
                // A run of c starts after p: it ends at `last`.
                const std::uint8_t* const last = p + 1 + runLength(p + 1, end, c);
                unsigned length = 1; // prefix is the run of c this long
                ++p;
                while (p < last) {
                    std::vector<std::uint16_t>& codes = runOf(c);
                    const std::size_t known = codes.size() - 1;
                    if (length < known) {
                        const std::size_t step = std::min<std::size_t>(known - length, std::size_t(last - p));
                        length += unsigned(step);
                        p += step;
                        prefix = codes[length];
                        continue;
                    }
                    if (nextCode == unsigned(kMaxCodes))
                        break; // the table is full: left to the loop
                    const unsigned runKey = (c << 12) | prefix;
                    unsigned runSlot = (c << 4) ^ prefix;
                    if (lookup(slots, runKey, runSlot, word)) {
                        prefix = word & 0xFFF;
                        codes.push_back(std::uint16_t(prefix));
                        ++length;
                        ++p;
                        continue;
                    }
                    put(prefix);
                    const bool lostZero = slots[runSlot] != kEmpty;
                    store(prefix, c, runSlot);
                    if (!(lostZero && c == 0)) // the run it extends is gone with "0 0"
                        runOf(c).push_back(std::uint16_t(nextCode - 1));
                    prefix = c;
                    length = 1;
                    ++p;
                }
                --p; // the loop steps on
            }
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
            ++tableNumber;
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
