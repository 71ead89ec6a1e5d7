/*
 * Checks the little-endian read and write helpers in three ways: the position of single bytes in
 * the buffer, round trips of integers at odd addresses, and floating-point values compared as bit
 * patterns. The byte checks matter because a round trip alone would also pass if reader and writer
 * shared the wrong order.
 */
#include "engine/base/endian.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace
{
TEST(Endian, WritesLeastSignificantByteFirst)
{
    uint8_t buffer[8] = {};
    base::WriteLE16(buffer, 0x1122);
    EXPECT_EQ(buffer[0], 0x22);
    EXPECT_EQ(buffer[1], 0x11);
    base::WriteLE32(buffer, 0x11223344u);
    EXPECT_EQ(buffer[0], 0x44);
    EXPECT_EQ(buffer[3], 0x11);
    base::WriteLE64(buffer, 0x0102030405060708ull);
    for (int i = 0; i < 8; ++i)
    {
        // The value's bytes count from 1 at the top to 8 at the bottom, so buffer[0] is 8 and
        // buffer[7] is 1.
        EXPECT_EQ(buffer[i], 8 - i);
    }
    const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(base::ReadLE32(bytes), 0x12345678u);
}

TEST(Endian, IntegersRoundTripAtUnalignedOffsets)
{
    uint8_t buffer[32] = {};
    // The fields are packed without gaps: the unsigned ones take 1 + 2 + 4 + 8 = 15 bytes and the
    // signed ones 15 more, ending inside the 32. Reading starts after the last write, so a helper
    // that wrote too many bytes would spoil a neighbour.
    uint8_t* p = buffer + 1;
    base::WriteLE8(p, 0xFE);
    base::WriteLE16(p + 1, 0xBEEF);
    base::WriteLE32(p + 3, 0xDEADBEEFu);
    base::WriteLE64(p + 7, 0xFEDCBA9876543210ull);
    base::WriteLEi8(p + 15, -2);
    base::WriteLEi16(p + 16, std::numeric_limits<int16_t>::min());
    base::WriteLEi32(p + 18, -123456789);
    base::WriteLEi64(p + 22, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(base::ReadLE8(p), 0xFE);
    EXPECT_EQ(base::ReadLE16(p + 1), 0xBEEF);
    EXPECT_EQ(base::ReadLE32(p + 3), 0xDEADBEEFu);
    EXPECT_EQ(base::ReadLE64(p + 7), 0xFEDCBA9876543210ull);
    EXPECT_EQ(base::ReadLEi8(p + 15), -2);
    EXPECT_EQ(base::ReadLEi16(p + 16), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(base::ReadLEi32(p + 18), -123456789);
    EXPECT_EQ(base::ReadLEi64(p + 22), std::numeric_limits<int64_t>::min());
}

TEST(Endian, FloatsKeepTheirBitPatterns)
{
    const uint32_t floatBits[] = {0x00000000u,
                                  0x80000000u /* -0 */,
                                  0x00000001u /* denormal */,
                                  0x7F800000u /* inf */,
                                  0x7FC12345u /* quiet NaN payload */,
                                  0xFF800001u /* signalling NaN */,
                                  0x3F800000u};
    // Compared as integers, because a NaN is unequal to itself and -0 equals +0 as floats.
    for (uint32_t bits : floatBits)
    {
        uint8_t buffer[4];
        base::WriteLEFloat(buffer, std::bit_cast<float>(bits));
        EXPECT_EQ(base::ReadLE32(buffer), bits);
        EXPECT_EQ(std::bit_cast<uint32_t>(base::ReadLEFloat(buffer)), bits);
    }
    const uint64_t doubleBits[] = {0x8000000000000000ull, 0x7FF8000000000123ull,
                                   0x0000000000000001ull, 0x400921FB54442D18ull};
    for (uint64_t bits : doubleBits)
    {
        uint8_t buffer[8];
        base::WriteLEDouble(buffer, std::bit_cast<double>(bits));
        EXPECT_EQ(std::bit_cast<uint64_t>(base::ReadLEDouble(buffer)), bits);
    }
    uint8_t one[4];
    base::WriteLEFloat(one, 1.0f);
    // 1.0f has the pattern 0x3F800000, so its top byte comes last.
    EXPECT_EQ(one[3], 0x3F);
    EXPECT_EQ(one[2], 0x80);
}
}  // namespace
