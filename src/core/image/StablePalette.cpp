#include "core/image/StablePalette.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace core {
namespace {

constexpr int channel(std::uint32_t px, int c) { return int((px >> (16 - 8 * c)) & 0xFF); }

int distance2(std::uint32_t a, std::uint32_t b)
{
    const int dr = channel(a, 0) - channel(b, 0);
    const int dg = channel(a, 1) - channel(b, 1);
    const int db = channel(a, 2) - channel(b, 2);
    return dr * dr + dg * dg + db * db;
}

// A colour that strays this far from every entry is worth an entry of its
// own while there is room: about 10 levels on each channel.
constexpr int kPoorDistance2 = 3 * 10 * 10;

} // namespace

StablePalette::StablePalette()
    : cells_(new std::uint16_t[kCells]), cellSlot_(new std::int32_t[kCells])
{
    std::fill_n(cells_.get(), kCells, kUnset);
    std::fill_n(cellSlot_.get(), kCells, -1);
}

StablePalette::~StablePalette() = default;

void StablePalette::addExact(std::uint32_t px)
{
    unsigned h = exactSlot(px);
    while (exactKeys_[h] != 0)
        h = (h + 1) & (kExactSlots - 1);
    exactKeys_[h] = px + 1;
    exactValues_[h] = std::uint8_t(count_);
    entries_[std::size_t(count_++)] = px;
}

void StablePalette::see(const std::uint32_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t px = pixels[i];
        if (px == last_)
            continue;
        last_ = px;
        const int exact = findExact(px);
        if (exact >= 0 && exact < committed_)
            continue;
        if (exact >= 0)
            ++uses_[std::size_t(exact)];
        const unsigned cell = cellOf(px);
        if (adaptive_ && cells_[cell] != kUnset)
            continue;
        if (exact < 0 && !adaptive_ && !overflow_) {
            // New colours take entries at once, to be given back when the
            // frame turns out not to fit.
            if (count_ < 256) {
                uses_[std::size_t(count_)] = 1;
                addExact(px);
            } else
                overflow_ = true;
        }
        // Weighed once per run of equal pixels: a weight, not an exact
        // count, is all the median cut needs.
        std::int32_t& slot = cellSlot_[cell];
        if (slot < 0) {
            slot = std::int32_t(sums_.size());
            sums_.push_back({});
            touched_.push_back(cell);
        }
        CellSums& s = sums_[std::size_t(slot)];
        ++s.count;
        s.r += std::uint32_t(channel(px, 0));
        s.g += std::uint32_t(channel(px, 1));
        s.b += std::uint32_t(channel(px, 2));
    }
}

void StablePalette::endFrame()
{
    if (!adaptive_ && !overflow_ && count_ > committed_) {
        // The frame's new colours, the most used first: the frames after it
        // mostly change what is common, and small indices compress with
        // fewer bits.
        std::vector<std::uint32_t> fresh(entries_.begin() + committed_, entries_.begin() + count_);
        std::vector<int> order(fresh.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return uses_[std::size_t(committed_ + a)] > uses_[std::size_t(committed_ + b)];
        });
        count_ = committed_;
        rebuildExact();
        for (int i : order)
            addExact(fresh[std::size_t(i)]);
    } else if (!adaptive_ && overflow_) {
        // The first frame that does not fit: its colours give their entries
        // back, and the room goes to them by median cut, less an eighth
        // kept for what later frames bring.
        count_ = committed_;
        rebuildExact();
        adaptive_ = true;
        const int room = 256 - count_;
        splitNewColors(touched_, room - room / 8);
    } else if (adaptive_ && count_ < 256) {
        // Later frames: only colours far from every entry get new ones, an
        // eighth of the room left at a time.
        std::vector<std::uint32_t> poor;
        for (std::uint32_t cell : touched_) {
            if (count_ > 0 && distance2(meanOf(cell), entries_[std::size_t(searchNearest(meanOf(cell)))]) <= kPoorDistance2)
                continue;
            poor.push_back(cell);
        }
        splitNewColors(poor, (256 - count_ + 7) / 8);
    }
    committed_ = count_;
    for (std::uint32_t cell : touched_)
        cellSlot_[cell] = -1;
    touched_.clear();
    sums_.clear();
    overflow_ = false;
    last_ = 0xFFFFFFFF;
}

void StablePalette::rebuildExact()
{
    exactKeys_.fill(0);
    const int keep = count_;
    count_ = 0;
    for (int i = 0; i < keep; ++i)
        addExact(entries_[std::size_t(i)]);
}

std::uint32_t StablePalette::meanOf(std::uint32_t cell) const
{
    const CellSums& s = sums_[std::size_t(cellSlot_[cell])];
    return std::uint32_t(((s.r / s.count) << 16) | ((s.g / s.count) << 8) | (s.b / s.count));
}

void StablePalette::splitNewColors(const std::vector<std::uint32_t>& cells, int budget)
{
    if (budget <= 0 || cells.empty())
        return;
    // Median cut over the touched cells, each at its mean colour with its
    // weight: the box with the largest squared error is split at the
    // weighted median of its widest channel.
    struct Point {
        int c[3];
        std::uint32_t w;
    };
    std::vector<Point> points;
    points.reserve(cells.size());
    for (std::uint32_t cell : cells) {
        const std::uint32_t mean = meanOf(cell);
        points.push_back({{channel(mean, 0), channel(mean, 1), channel(mean, 2)}, sums_[std::size_t(cellSlot_[cell])].count});
    }
    struct Box {
        std::size_t begin, end;
        double error;
        int axis;
    };
    auto measure = [&](std::size_t begin, std::size_t end) {
        double w = 0, sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
        for (std::size_t i = begin; i < end; ++i)
            for (int c = 0; c < 3; ++c) {
                const double v = points[i].c[c];
                sum[c] += v * points[i].w;
                sq[c] += v * v * points[i].w;
            }
        for (std::size_t i = begin; i < end; ++i)
            w += points[i].w;
        Box b{begin, end, 0, 0};
        double widest = -1;
        for (int c = 0; c < 3; ++c) {
            const double e = sq[c] - sum[c] * sum[c] / w;
            b.error += e;
            if (e > widest) {
                widest = e;
                b.axis = c;
            }
        }
        if (end - begin < 2)
            b.error = -1; // nothing to split
        return b;
    };
    std::vector<Box> boxes{measure(0, points.size())};
    while (int(boxes.size()) < budget) {
        auto worst = std::max_element(boxes.begin(), boxes.end(),
                                      [](const Box& a, const Box& b) { return a.error < b.error; });
        if (worst->error <= 0)
            break;
        const Box b = *worst;
        std::sort(points.begin() + std::ptrdiff_t(b.begin), points.begin() + std::ptrdiff_t(b.end),
                  [axis = b.axis](const Point& p, const Point& q) { return p.c[axis] < q.c[axis]; });
        double total = 0;
        for (std::size_t i = b.begin; i < b.end; ++i)
            total += points[i].w;
        double run = 0;
        std::size_t mid = b.begin + 1;
        for (std::size_t i = b.begin; i + 1 < b.end; ++i) {
            run += points[i].w;
            mid = i + 1;
            if (run * 2 >= total)
                break;
        }
        *worst = measure(b.begin, mid);
        boxes.push_back(measure(mid, b.end));
    }
    // Each box's mean colour, the heaviest first (see endFrame).
    std::vector<std::pair<double, std::uint32_t>> made;
    for (const Box& b : boxes) {
        double w = 0, sum[3] = {0, 0, 0};
        for (std::size_t i = b.begin; i < b.end; ++i) {
            w += points[i].w;
            for (int c = 0; c < 3; ++c)
                sum[c] += double(points[i].c[c]) * points[i].w;
        }
        std::uint32_t px = 0;
        for (int c = 0; c < 3; ++c)
            px |= std::uint32_t(std::clamp(int(sum[c] / w + 0.5), 0, 255)) << (16 - 8 * c);
        made.push_back({w, px});
    }
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& m : made) {
        if (count_ >= 256)
            break;
        entries_[std::size_t(count_++)] = m.second;
    }
}

int StablePalette::searchNearest(std::uint32_t px) const
{
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < count_; ++i) {
        const int d = distance2(px, entries_[std::size_t(i)]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::uint32_t StablePalette::dithered(std::uint32_t px, int x, int y)
{
    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int d = 2 * bayer[y & 3][x & 3] - 15; // -15..15
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= std::uint32_t(std::clamp(channel(px, c) + d, 0, 255)) << (16 - 8 * c);
    return out;
}

} // namespace core
