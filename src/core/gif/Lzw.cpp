#include "core/gif/Lzw.h"
#include "core/gif/IndexRuns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace core::gif {

#if defined(__GNUC__)
#define GLINTOR_ALWAYS_INLINE __attribute__((always_inline))
#else
#define GLINTOR_ALWAYS_INLINE
#endif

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

// Codes go out least significant bit first, into a stage of whole
// sub-blocks that is cut into blocks of 255 bytes sixteen at a time. The bit
// accumulator lives in the compressor's own variables (see put there), so
// that it stays in registers; this holds the stage.
class CodeStage {
public:
    static constexpr std::size_t kSize = 255 * 16;

    explicit CodeStage(std::vector<std::uint8_t>& out) : out_(out), bytes_(new std::uint8_t[kSize + 16]) {}

    std::uint8_t* begin() const { return bytes_.get(); }
    std::uint8_t* full() const { return bytes_.get() + kSize; }

    // Sends the staged bytes before `at` out in sub-blocks (all of them when
    // `last`, else whole stages only), keeps the rest at the start and
    // returns where staging goes on.
    std::uint8_t* emit(std::uint8_t* at, bool last)
    {
        const std::size_t staged = std::size_t(at - begin());
        const std::size_t n = last ? staged : kSize;
        const std::size_t pos = out_.size();
        out_.resize(pos + n + (n + 254) / 255);
        std::uint8_t* o = out_.data() + pos;
        for (std::size_t i = 0; i < n; i += 255) {
            const std::size_t k = std::min<std::size_t>(255, n - i);
            *o++ = std::uint8_t(k);
            std::memcpy(o, begin() + i, k);
            o += k;
        }
        std::memmove(begin(), begin() + n, staged - n);
        return begin() + (staged - n);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

// The string table of the hashing compressor. Its codes are those of
// compress's table (5119 slots, open addressing, probing back by 5119 - h),
// which behaves as a plain set of strings but for one quirk: a probe also
// ends at the string "0 0" (key 0), and a new string stored there takes its
// slot, so "0 0" is lost. On photos that table is about 80 % full and its
// probes cost more than the rest of the work, so look-ups go to a shadow
// table of 8192 slots instead, and compress's table is played only where it
// can matter: from the first "0 0" of a table on (the strings before it
// placed again then), to tell when that string is lost.
//
// Look-ups follow one another (each string's code is the next one's
// prefix), so the shadow table keeps codes under a name that makes the next
// slot cheap: name(code) = code * kScramble + offset (mod 4096) spreads
// neighbouring codes over the table, and a string's slot is then its
// prefix's name xor a mix of its last index, one step from the entry
// before. The offset gives the clear code, never a prefix nor stored, the
// name 4095, so that all ones (an empty slot's key) is no string's key.
class StringTable {
public:
    explicit StringTable(unsigned clearCode)
        : firstCode_(clearCode + 2), offset_((4095u - clearCode * kScramble) & 4095u)
    {
        std::memset(shadow_, 0xFF, sizeof shadow_);
        std::memset(used_, 0, sizeof used_);
    }

    unsigned name(unsigned code) const { return (code * kScramble + offset_) & 4095u; }
    unsigned code(unsigned name) const { return ((name - offset_) * kUnscramble) & 4095u; }

    // Finds the string of the prefix named `prefix` plus c: true with the
    // string's name, or false with the slot where it goes.
    bool find(unsigned prefix, unsigned c, unsigned& found, unsigned& slot) const
    {
        const unsigned key = (c << 12) | prefix;
        unsigned h = prefix ^ mix(c);
        for (;;) {
            const std::uint32_t w = shadow_[h];
            if ((w >> 12) == key) {
                found = w & 0xFFF;
                return true;
            }
            if (w == kEmpty) {
                slot = h;
                return false;
            }
            h = (h + 1) & (kShadowSize - 1);
        }
    }

    // Follows the strings in the table from the one named `prefix` along
    // the indices from p; returns where the string ends (at end, or at the
    // index that no string of the table takes next, with its slot).
    GLINTOR_ALWAYS_INLINE const std::uint8_t* follow(const std::uint8_t* p, const std::uint8_t* end,
                                                     unsigned& prefix, unsigned& slot) const
    {
        unsigned name = prefix;
        for (; p < end; ++p) {
            unsigned found;
            if (!find(name, *p, found, slot))
                break;
            name = found;
        }
        prefix = name;
        return p;
    }

    // Stores prefix + c (real codes) under `code`, the next one, at the
    // slot find() gave; true when that took the place of "0 0" in
    // compress's table.
    GLINTOR_ALWAYS_INLINE bool add(unsigned prefix, unsigned c, unsigned slot, unsigned code)
    {
        shadow_[slot] = (((c << 12) | name(prefix)) << 12) | name(code);
        const unsigned key = (c << 12) | prefix;
        keys_[code] = key;
        if (key == 0 && !playing_)
            startPlaying(code);
        return playing_ && place(key, slot);
    }

    void clear()
    {
        std::memset(shadow_, 0xFF, sizeof shadow_);
        if (playing_)
            std::memset(used_, 0, sizeof used_);
        playing_ = false;
        zeroSlot_ = -1;
    }

private:
    static constexpr unsigned kShadowSize = 8192; // at most 4090 strings: never full
    static constexpr unsigned kScramble = 0x9B1;  // odd: a bijection of 12 bits
    static constexpr unsigned kUnscramble = [] {
        unsigned inverse = kScramble; // Newton's iteration doubles the bits right each step
        for (int i = 0; i < 4; ++i)
            inverse *= 2 - kScramble * inverse;
        return inverse & 4095u;
    }();
    static_assert(((kScramble * kUnscramble) & 4095u) == 1);
    // All ones marks an empty shadow slot, all ones but the last bit the
    // slot of a lost "0 0": their keys name the clear code as prefix, which
    // no look-up does.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::uint32_t kLost = 0xFFFFFFFEu;

    // 13 bits of the index, scattered (the top bit only from here).
    static unsigned mix(unsigned c) { return (c * 0x9E3779B1u) >> 19; }

    // Places the strings stored before `code` in compress's table, as
    // compress did: before the first "0 0" every probe ends at an empty slot.
    __attribute__((noinline)) void startPlaying(unsigned code)
    {
        playing_ = true;
        for (unsigned earlier = firstCode_; earlier < code; ++earlier)
            used_[compressSlot(keys_[earlier])] = 1;
    }

    // Places a new key in compress's table; true when it takes the slot of
    // "0 0", which its shadow slot then forgets.
    bool place(unsigned key, unsigned slot)
    {
        const int h = int(compressSlot(key));
        const bool lost = h == zeroSlot_;
        if (lost) {
            shadow_[zeroShadow_] = kLost;
            zeroSlot_ = -1;
        }
        used_[h] = 1;
        if (key == 0) {
            zeroSlot_ = h;
            zeroShadow_ = slot;
        }
        return lost;
    }

    // Where compress puts a new key: the first empty slot of its probe, or
    // the slot of "0 0" when the probe meets it first (not at the first
    // slot, which compress only tests for empty).
    unsigned compressSlot(unsigned key) const
    {
        unsigned h = ((key >> 12) << 4) ^ (key & 0xFFF);
        if (used_[h]) {
            const unsigned d = h == 0 ? 1 : unsigned(kHashSize) - h;
            do
                h = h >= d ? h - d : h + unsigned(kHashSize) - d;
            while (used_[h] && int(h) != zeroSlot_);
        }
        return h;
    }

    const unsigned firstCode_;
    const unsigned offset_;
    bool playing_ = false;
    int zeroSlot_ = -1;       // compress's slot of "0 0", -1 when it is not stored
    unsigned zeroShadow_ = 0; // its shadow slot
    std::uint32_t shadow_[kShadowSize]; // (index << 12 | name of the prefix) << 12 | name
    std::uint32_t keys_[kMaxCodes];     // compress's key of each code stored
    std::uint8_t used_[kHashSize];      // compress's slots taken, while played
};

// The 4 indices from p are all c.
inline bool allEqual4(const std::uint8_t* p, unsigned c)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0x01010101u * c;
}

using detail::runLength;

} // namespace

void compressFrame(std::vector<std::uint8_t>& out, const std::uint8_t* indices, std::size_t count, int minCodeSize)
{
    out.push_back(std::uint8_t(minCodeSize));
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    const int initBits = minCodeSize + 1;
    const auto table = std::make_unique<StringTable>(clearCode);
    unsigned nextCode = clearCode + 2;
    int codeSize = initBits;
    unsigned maxCode = (1u << codeSize) - 1;

    // The bits not yet in whole bytes, in locals of their own so that they
    // stay in registers.
    CodeStage stage(out);
    std::uint8_t* at = stage.begin();
    std::uint64_t acc = 0;
    int bits = 0;
    // Writes a code at the size in force. The size grows after the code
    // written while the next code already exceeds what the current size
    // can name; at 12 bits it stays.
    auto put = [&](unsigned code) GLINTOR_ALWAYS_INLINE {
        acc |= std::uint64_t(code) << bits;
        bits += codeSize;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &acc, 8);
        } else {
            for (int i = 0; i < 8; ++i)
                at[i] = std::uint8_t(acc >> (8 * i));
        }
        const int whole = bits >> 3; // at most 2: fewer than 20 bits are held
        at += whole;
        acc >>= 8 * whole;
        bits &= 7;
        if (at >= stage.full()) [[unlikely]]
            at = stage.emit(at, false);
        if (nextCode > maxCode) {
            ++codeSize;
            maxCode = codeSize == 12 ? unsigned(kMaxCodes) : (1u << codeSize) - 1;
        }
    };
    // After the end code: the last bits zero-padded to a byte, the last
    // sub-blocks, the terminator.
    auto finish = [&]() GLINTOR_ALWAYS_INLINE {
        if (bits > 0)
            *at++ = std::uint8_t(acc);
        stage.emit(at, true);
        out.push_back(0);
    };

    // Runs of one index: per index, the names of the runs of it met so far
    // in the table, by length (from 1, the index itself; 0 unused), so that
    // flat areas are taken without lookups. A string stays in the table
    // until it is cleared, but for "0 0" (and a run of 0 then starts again
    // from 1). Only runs record codes here; what the list lacks is found by
    // lookups. Strings travel by name (see StringTable) from here on.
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
            r.codes.assign({0, std::uint16_t(table->name(c))});
        }
        return r.codes;
    };
    // Writes the code of the string named prefix, and stores it plus c
    // under the next code; true when "0 0" is gone with it.
    auto emitAndStore = [&](unsigned prefix, unsigned c, unsigned slot) GLINTOR_ALWAYS_INLINE {
        const unsigned code = table->code(prefix);
        put(code);
        if (!table->add(code, c, slot, nextCode++))
            return false;
        runOf(0).resize(2);
        return true;
    };
    const std::uint8_t* const end = indices + count;

    put(clearCode);
    if (count == 0) {
        put(endCode);
        finish();
        return;
    }
    unsigned prefix = table->name(indices[0]);
    const std::uint8_t* p = indices + 1;
    for (;;) {
        // Along the strings in the table as far as they go, in a loop of
        // its own so that it keeps its few variables in registers.
        unsigned slot = 0;
        p = table->follow(p, end, prefix, slot);
        if (p == end)
            break;
        const unsigned c = *p++;
        if (nextCode == unsigned(kMaxCodes)) {
            // The table is full: nothing more is stored. The clear code
            // goes out at the size in force (12 bits: the next code is far
            // below its limit), then the size starts again.
            put(table->code(prefix));
            prefix = table->name(c);
            table->clear();
            ++tableNumber;
            nextCode = clearCode + 2;
            put(clearCode);
            codeSize = initBits;
            maxCode = (1u << codeSize) - 1;
            continue;
        }
        emitAndStore(prefix, c, slot);
        prefix = table->name(c);
        if (end - p < 4 || !allEqual4(p, c))
            continue;
        // A run of c starts at p: it ends at `last`.
        const std::uint8_t* const last = p + runLength(p, end, c);
        unsigned length = 1; // prefix is the run of c this long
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
            unsigned found;
            if (table->find(prefix, c, found, slot)) {
                prefix = found;
                codes.push_back(std::uint16_t(prefix));
                ++length;
                ++p;
                continue;
            }
            const unsigned stored = nextCode;
            if (!(emitAndStore(prefix, c, slot) && c == 0)) // the run it extends is gone with "0 0"
                runOf(c).push_back(std::uint16_t(table->name(stored)));
            prefix = table->name(c);
            length = 1;
            ++p;
        }
    }
    put(table->code(prefix));
    put(endCode);
    finish();
}

} // namespace core::gif
