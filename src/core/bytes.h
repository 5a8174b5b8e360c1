// bytes: little-endian numbers in byte buffers -- the byte order of the
// DCODE format, binary program files, code-stream headers, auxiliary-file
// integers and the table and index files.
//
// getLe/putLe read and write 16- and 32-bit unsigned values and IEEE
// doubles least significant byte first, whatever the host's order, at any
// alignment.  Values kept in the host's own order (arena headers, name
// tables) use their module's loadHost/storeHost helpers instead, never these.
#pragma once
#include <bit>
#include <cstdint>

namespace qb {

constexpr std::uint16_t getLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t getLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

constexpr void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr double getLeDouble(const std::uint8_t* p) {
    std::uint64_t bits = getLe32(p) | (std::uint64_t{getLe32(p + 4)} << 32);
    return std::bit_cast<double>(bits);
}

constexpr void putLeDouble(std::uint8_t* p, double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    putLe32(p, static_cast<std::uint32_t>(bits));
    putLe32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

}  // namespace qb
