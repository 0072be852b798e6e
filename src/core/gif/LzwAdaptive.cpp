#include "core/gif/LzwAdaptive.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace core::gif {
namespace {

constexpr unsigned kMaxCodes = 4096;
// Pixels measured both ways at each decision once the table is full.
constexpr std::size_t kTrial = 8192;

// The string table: (prefix code, next index) -> code, open addressing over
// twice the codes there can be. Slots carry the number of the table they
// were stored in, so a clear costs nothing.
class StringTable {
public:
    StringTable() : slots_(new Slot[kSlots]) { std::memset(slots_.get(), 0, sizeof(Slot) * kSlots); }

    // The code of prefix + c, or -1.
    int find(unsigned prefix, unsigned c) const
    {
        const std::uint32_t key = tag(prefix, c);
        for (unsigned h = hash(prefix, c);; h = (h + 1) & (kSlots - 1)) {
            const Slot& s = slots_[h];
            if (s.key == key)
                return s.code;
            if ((s.key >> 20) != generation_)
                return -1;
        }
    }
    void add(unsigned prefix, unsigned c, unsigned code)
    {
        unsigned h = hash(prefix, c);
        while ((slots_[h].key >> 20) == generation_)
            h = (h + 1) & (kSlots - 1);
        slots_[h] = {tag(prefix, c), std::uint16_t(code)};
    }
    void clear()
    {
        if (++generation_ == 4096) {
            std::memset(slots_.get(), 0, sizeof(Slot) * kSlots);
            generation_ = 1;
        }
    }

private:
    static constexpr unsigned kSlots = 8192;
    struct Slot {
        std::uint32_t key; // generation << 20 | prefix << 8 | c
        std::uint16_t code;
    };
    std::uint32_t tag(unsigned prefix, unsigned c) const { return (generation_ << 20) | (prefix << 8) | c; }
    static unsigned hash(unsigned prefix, unsigned c) { return (((prefix << 8) | c) * 0x9E3779B1u) >> 19; }

    std::unique_ptr<Slot[]> slots_;
    std::uint32_t generation_ = 1;
};

// Codes least significant bit first, cut into sub-blocks of 255 bytes.
class BlockWriter {
public:
    explicit BlockWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(unsigned code, int size)
    {
        acc_ |= std::uint64_t(code) << pending_;
        pending_ += size;
        while (pending_ >= 8) {
            block_[used_++] = std::uint8_t(acc_);
            acc_ >>= 8;
            pending_ -= 8;
            if (used_ == 255)
                flush();
        }
    }
    void finish()
    {
        if (pending_ > 0)
            block_[used_++] = std::uint8_t(acc_);
        flush();
        out_.push_back(0);
    }

private:
    void flush()
    {
        if (used_ == 0)
            return;
        out_.push_back(std::uint8_t(used_));
        out_.insert(out_.end(), block_, block_ + used_);
        used_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int pending_ = 0;
    unsigned used_ = 0;
    std::uint8_t block_[255];
};

// Bits for pixels [from, to) in strings of a full table, nothing added.
std::size_t keptBits(const StringTable& t, const std::uint8_t* px, std::size_t from, std::size_t to)
{
    std::size_t bits = 12;
    unsigned prefix = px[from];
    for (std::size_t i = from + 1; i < to; ++i) {
        const int f = t.find(prefix, px[i]);
        if (f >= 0) {
            prefix = unsigned(f);
        } else {
            bits += 12;
            prefix = px[i];
        }
    }
    return bits;
}

// Bits for a clear code and pixels [from, to) in strings of a fresh table
// (built in `t`).
std::size_t freshBits(StringTable& t, const std::uint8_t* px, std::size_t from, std::size_t to, int minCodeSize)
{
    t.clear();
    unsigned next = (1u << minCodeSize) + 2;
    int size = minCodeSize + 1;
    std::size_t bits = 12 + std::size_t(size);
    unsigned prefix = px[from];
    for (std::size_t i = from + 1; i < to; ++i) {
        const int f = t.find(prefix, px[i]);
        if (f >= 0) {
            prefix = unsigned(f);
            continue;
        }
        if (next < kMaxCodes) {
            t.add(prefix, px[i], next++);
            if (next > (1u << size) && size < 12)
                ++size;
        }
        bits += std::size_t(size);
        prefix = px[i];
    }
    return bits;
}

} // namespace

void compressFrameAdaptive(std::vector<std::uint8_t>& out, const std::uint8_t* indices, std::size_t count,
                           int minCodeSize)
{
    out.push_back(std::uint8_t(minCodeSize));
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    const int initBits = minCodeSize + 1;
    BlockWriter w(out);
    int codeSize = initBits;
    unsigned maxCode = (1u << codeSize) - 1;
    unsigned nextCode = clearCode + 2;
    // The size grows after the code written while nextCode already exceeds
    // what it can name, as compressFrame does.
    auto put = [&](unsigned code) {
        w.put(code, codeSize);
        if (nextCode > maxCode && codeSize < 12) {
            ++codeSize;
            maxCode = codeSize == 12 ? kMaxCodes : (1u << codeSize) - 1;
        }
    };
    StringTable table, trial;
    put(clearCode);
    if (count == 0) {
        put(endCode);
        w.finish();
        return;
    }
    unsigned prefix = indices[0];
    std::size_t decideAt = 0; // where the kept table is next put to the test
    for (std::size_t i = 1; i < count; ++i) {
        const unsigned c = indices[i];
        const int f = table.find(prefix, c);
        if (f >= 0) {
            prefix = unsigned(f);
            continue;
        }
        put(prefix);
        if (nextCode < kMaxCodes) {
            table.add(prefix, c, nextCode++);
            decideAt = i;
        } else if (i >= decideAt) {
            const std::size_t to = std::min(count, i + kTrial);
            decideAt = to;
            if (freshBits(trial, indices, i, to, minCodeSize) < keptBits(table, indices, i, to)) {
                // A clear code at the size in force, then the size starts
                // again.
                w.put(clearCode, codeSize);
                table.clear();
                nextCode = clearCode + 2;
                codeSize = initBits;
                maxCode = (1u << codeSize) - 1;
            }
        }
        prefix = c;
    }
    put(prefix);
    put(endCode);
    w.finish();
}

} // namespace core::gif
