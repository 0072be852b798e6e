#pragma once
// Runs of one colour index, found a word at a time; both LZW coders use it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace core::gif::detail {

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

} // namespace core::gif::detail
