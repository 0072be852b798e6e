#include "core/gif/LzwAdaptive.h"
#include "core/gif/IndexRuns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace core::gif {
namespace {

constexpr unsigned kMaxCodes = 4096;
// Pixels measured both ways at each decision once the table is full.
constexpr std::size_t kTrial = 8192;

using detail::runLength;

// The string table: (prefix code, next index) -> code, open addressing over
// twice the codes there can be, one 64-bit word a slot (table number, key,
// code), so that a clear costs nothing. Beside it, for each index, the
// codes of its runs met so far (the index once, twice, ...), so that flat
// areas are parsed without a lookup a pixel.
class Dictionary {
public:
    Dictionary() : slots_(new std::uint64_t[kSlots]()) {}

    // The code of prefix + c, or -1.
    int find(unsigned prefix, unsigned c) const
    {
        const std::uint64_t key = tag(prefix, c);
        for (unsigned h = hash(prefix, c);; h = (h + 1) & (kSlots - 1)) {
            const std::uint64_t s = slots_[h];
            if ((s >> 12) == key)
                return int(s & 0xFFF);
            if ((s >> 32) != generation_)
                return -1;
        }
    }
    // Stores prefix + c; `run` says the prefix is a run of c as long as
    // the run codes known for c.
    void add(unsigned prefix, unsigned c, unsigned code, bool run)
    {
        unsigned h = hash(prefix, c);
        while ((slots_[h] >> 32) == generation_)
            h = (h + 1) & (kSlots - 1);
        slots_[h] = (tag(prefix, c) << 12) | code;
        if (run)
            runs(c).push_back(std::uint16_t(code));
    }
    void clear() { ++generation_; }
    // runs(c)[k] is the code of c repeated k times (k >= 1).
    std::vector<std::uint16_t>& runs(unsigned c)
    {
        Run& r = runs_[c];
        if (r.generation != generation_) {
            r.generation = generation_;
            r.codes.assign({0, std::uint16_t(c)});
        }
        return r.codes;
    }

private:
    static constexpr unsigned kSlots = 8192;
    std::uint64_t tag(unsigned prefix, unsigned c) const
    {
        return (std::uint64_t(generation_) << 20) | (prefix << 8) | c;
    }
    static unsigned hash(unsigned prefix, unsigned c) { return (((prefix << 8) | c) * 0x9E3779B1u) >> 19; }

    struct Run {
        std::uint32_t generation = 0;
        std::vector<std::uint16_t> codes;
    };
    std::unique_ptr<std::uint64_t[]> slots_;
    std::uint32_t generation_ = 1;
    Run runs_[256];
};

// The greedy LZW parse of pixels [from, to) from a string boundary: calls
// code(c, next) for each string's code, `next` being the next free code as
// it is written, and, while `grow` and there is room, adds the entries an
// encoder adds. With `stopWhenFull`, stops at the first string boundary
// after the table has filled and returns it (nothing of the string that
// starts there written); else returns `to`.
template <class Code>
std::size_t parse(Dictionary& d, const std::uint8_t* px, std::size_t from, std::size_t to, unsigned& next, bool grow,
                  bool stopWhenFull, Code code)
{
    unsigned prefix = px[from];
    unsigned runOf = prefix; // the prefix is runOf repeated runLen times, while runLen > 0
    std::size_t runLen = 1;
    std::size_t runEnd = 0; // where the run of equal pixels met last ends, measured once
    for (std::size_t i = from + 1; i < to; ++i) {
        const unsigned c = px[i];
        if (runLen > 0 && c == runOf) {
            // Along a run: as far as the known run codes go at once.
            std::vector<std::uint16_t>& runs = d.runs(c);
            const std::size_t known = runs.size() - 1;
            if (runLen < known) {
                if (i >= runEnd)
                    runEnd = i + runLength(px + i, px + to, c);
                const std::size_t step = std::min(known - runLen, runEnd - i);
                runLen += step;
                i += step - 1;
                prefix = runs[runLen];
                continue;
            }
        }
        const int f = d.find(prefix, c);
        if (f >= 0) {
            prefix = unsigned(f);
            if (runLen > 0 && c == runOf)
                ++runLen;
            else
                runLen = 0;
            continue;
        }
        code(prefix, next);
        if (grow && next < kMaxCodes) {
            const bool run = runLen > 0 && c == runOf && runLen == d.runs(c).size() - 1;
            d.add(prefix, c, next++, run);
            if (stopWhenFull && next == kMaxCodes)
                return i;
        }
        prefix = c;
        runOf = c;
        runLen = 1;
    }
    code(prefix, next);
    return to;
}

// The code size as compressFrame keeps it: a code goes out at the size in
// force, which grows after the code written while the next free code
// already exceeds what it can name, up to 12.
class CodeSize {
public:
    explicit CodeSize(int initBits) : init_(initBits) { reset(); }
    int write(unsigned next)
    {
        const int s = size_;
        if (next > max_ && size_ < 12) {
            ++size_;
            max_ = size_ == 12 ? kMaxCodes : (1u << size_) - 1;
        }
        return s;
    }
    int now() const { return size_; }
    void reset()
    {
        size_ = init_;
        max_ = (1u << size_) - 1;
    }

private:
    int init_, size_ = 0;
    unsigned max_ = 0;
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

} // namespace

void compressFrameAdaptive(std::vector<std::uint8_t>& out, const std::uint8_t* indices, std::size_t count,
                           int minCodeSize)
{
    out.push_back(std::uint8_t(minCodeSize));
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    BlockWriter w(out);
    CodeSize size(minCodeSize + 1);
    auto put = [&](unsigned code, unsigned next) { w.put(code, size.write(next)); };
    Dictionary table, trial;
    std::vector<std::uint16_t> keptCodes;
    unsigned next = clearCode + 2;
    put(clearCode, next);
    // One parse until the table is full; then stretches of kTrial pixels,
    // each after measuring whether the full table or a fresh one would
    // write it shorter.
    std::size_t from = 0;
    while (from < count) {
        if (next < kMaxCodes) {
            from = parse(table, indices, from, count, next, true, true, put);
            continue;
        }
        const std::size_t to = std::min(count, from + kTrial);
        // The kept table's codes are kept too: they are written as they are
        // when it wins.
        keptCodes.clear();
        unsigned unused = next;
        parse(table, indices, from, to, unused, false, false,
              [&](unsigned code, unsigned) { keptCodes.push_back(std::uint16_t(code)); });
        const std::size_t kept = 12 * keptCodes.size();
        std::size_t fresh = 12;
        CodeSize trialSize(minCodeSize + 1);
        unsigned trialNext = clearCode + 2;
        parse(trial, indices, from, to, trialNext, true, false,
              [&](unsigned, unsigned n) { fresh += std::size_t(trialSize.write(n)); });
        trial.clear();
        if (fresh < kept) {
            put(clearCode, next);
            table.clear();
            next = clearCode + 2;
            size.reset();
            // A growing table goes on past the stretch: its entries must
            // follow every code, as a decoder adds them.
            from = parse(table, indices, from, count, next, true, true, put);
        } else {
            for (std::uint16_t code : keptCodes)
                put(code, next);
            from = to;
        }
    }
    put(endCode, next);
    w.finish();
}

} // namespace core::gif
