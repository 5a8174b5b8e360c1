// Tests for the little-endian byte helpers: byte order, unaligned access and
// doubles, independent of the host's order.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/bytes.h"

namespace qb {
namespace {

TEST(Bytes, LittleEndianAtAnyAlignment) {
    std::uint8_t buf[13] = {};
    putLe16(buf + 1, 0x5142);
    putLe32(buf + 3, 0x11223344u);
    EXPECT_EQ(buf[1], 0x42);
    EXPECT_EQ(buf[2], 0x51);
    EXPECT_EQ(buf[3], 0x44);
    EXPECT_EQ(buf[6], 0x11);
    EXPECT_EQ(getLe16(buf + 1), 0x5142);
    EXPECT_EQ(getLe32(buf + 3), 0x11223344u);
    EXPECT_EQ(getLe32(buf + 2), 0x22334451u);

    // 1.0 is 3F F0 00 .. 00 most significant first.
    putLeDouble(buf + 5, 1.0);
    EXPECT_EQ(buf[12], 0x3F);
    EXPECT_EQ(buf[11], 0xF0);
    EXPECT_EQ(buf[5], 0x00);
    EXPECT_EQ(getLeDouble(buf + 5), 1.0);
    putLeDouble(buf, -123.4375);
    EXPECT_EQ(getLeDouble(buf), -123.4375);
    constexpr std::uint8_t kPair[] = {0x01, 0x02};
    static_assert(getLe16(kPair) == 0x0201);
}

}  // namespace
}  // namespace qb
