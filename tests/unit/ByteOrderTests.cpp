/*
 * Checks fixed-width integer reads at a byte offset, in both byte orders, and that a read past the
 * end throws instead of returning a value.
 */
#include "Vessik/base/ByteOrder.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

namespace ByteOrder = vessik::ByteOrder;

// Bytes above 0x7f catch a sign extension of `char`, the shifts catch a wrong byte order.
const std::string bytes("\x01\x82\x03\x84\x05\x86\x07\x88\xff", 9);

TEST(ByteOrder, ReadsEachWidthInBothOrders) {
    EXPECT_EQ(ByteOrder::littleEndian16(bytes, 0), 0x8201u);
    EXPECT_EQ(ByteOrder::littleEndian32(bytes, 1), 0x05840382u);
    // Offset 1 plus 8 bytes ends exactly at the ninth byte, the furthest a 64-bit read may reach
    // here.
    EXPECT_EQ(ByteOrder::littleEndian64(bytes, 1), 0xff88078605840382u);
    EXPECT_EQ(ByteOrder::bigEndian16(bytes, 0), 0x0182u);
    EXPECT_EQ(ByteOrder::bigEndian32(bytes, 1), 0x82038405u);
    EXPECT_EQ(ByteOrder::bigEndian64(bytes, 1), 0x82038405860788ffu);
}

TEST(ByteOrder, AReadThatWouldLeaveTheBytesThrows) {
    EXPECT_EQ(ByteOrder::bigEndian16(bytes, 7), 0x88ffu); // the last two bytes
    EXPECT_THROW(ByteOrder::bigEndian16(bytes, 8), std::out_of_range);
    EXPECT_THROW(ByteOrder::littleEndian32(bytes, 6), std::out_of_range);
    EXPECT_THROW(ByteOrder::bigEndian64(bytes, 2), std::out_of_range);
    // Adding the width to this offset would wrap around to 7, which lies inside the nine bytes, so
    // a plain sum check would let it through.
    EXPECT_THROW(ByteOrder::littleEndian64(bytes, std::string::npos), std::out_of_range);
    EXPECT_THROW(ByteOrder::littleEndian16(std::string_view(), 0), std::out_of_range);
}

} // namespace
