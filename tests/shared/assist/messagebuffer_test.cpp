/*
 * Checks the binary form and the failure rules of MessageBuffer. The round-trip test writes fields
 * into an owning buffer, copies the bytes out and reads them back in the same order through a
 * second buffer built over that copy. Other tests pin the exact bytes, the limits on write
 * lengths, and reads from data that is too short. The parameterized suite at the end feeds in
 * false lengths and counts, built with Concat and Le32 so that the input does not depend on the
 * writer under test.
 */
#include "shared/assist/messagebuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Shifts fix the byte order whatever the host uses: 10 becomes 0A 00 00 00.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

TEST(MessageBufferTest, FieldsRoundTrip)
{
    MessageBuffer out;
    EXPECT_TRUE(out.OwnsData());
    EXPECT_GE(out.GetBytes().capacity(), MessageBuffer::kReservedBytes);
    // The explicit length 4 keeps the bytes after the embedded zero, which a plain literal would
    // lose.
    const std::string bytes("a\0\xFFz", 4);
    const std::u16string wide = u"Gr\u00FC\u00DF \xD83D\xDE00";
    // Exactly the maximum must still be accepted; OverlongWritesLeaveAnEmptyField tries one more.
    const std::u16string longest(MessageBuffer::kMaxWideStringUnits, u'\xFFFF');
    const std::string longestBytes(MessageBuffer::kMaxByteArrayLength, '\x80');
    EXPECT_TRUE(out.WriteUInt8(0xAB));
    EXPECT_TRUE(out.WriteBool(true));
    EXPECT_TRUE(out.WriteBool(false));
    EXPECT_TRUE(out.WriteUInt16(0xBEEF));
    EXPECT_TRUE(out.WriteUInt32(0xDEADBEEFu));
    EXPECT_TRUE(out.WriteUInt64(0x0123456789ABCDEFull));
    EXPECT_TRUE(out.WriteByteArray(bytes));
    EXPECT_TRUE(out.WriteByteArray(""));
    EXPECT_TRUE(out.WritePrefixedWideString(wide));
    EXPECT_TRUE(out.WritePrefixedWideString(u""));
    EXPECT_TRUE(out.WritePrefixedWideString(longest));
    EXPECT_TRUE(out.WriteByteArray(longestBytes));

    std::vector<uint8_t> payload;
    out.CopyBytes(payload);
    EXPECT_EQ(payload, out.GetBytes());
    MessageBuffer in(payload);
    EXPECT_FALSE(in.OwnsData());
    uint8_t u8 = 0;
    bool b1 = false;
    // Starts as true, as w2 starts non-empty, so a read that succeeds without storing its result
    // is noticed.
    bool b2 = true;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    std::string s1, s2, s3;
    std::u16string w1, w2 = u"x", w3;
    EXPECT_TRUE(in.ReadUInt8(u8));
    EXPECT_TRUE(in.ReadBool(b1));
    EXPECT_TRUE(in.ReadBool(b2));
    EXPECT_TRUE(in.ReadUInt16(u16));
    EXPECT_TRUE(in.ReadUInt32(u32));
    EXPECT_TRUE(in.ReadUInt64(u64));
    EXPECT_TRUE(in.ReadByteArray(s1));
    EXPECT_TRUE(in.ReadByteArray(s2));
    EXPECT_TRUE(in.ReadPrefixedWideString(w1));
    EXPECT_TRUE(in.ReadPrefixedWideString(w2));
    EXPECT_TRUE(in.ReadPrefixedWideString(w3));
    EXPECT_TRUE(in.ReadByteArray(s3));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x0123456789ABCDEFull);
    EXPECT_EQ(s1, bytes);
    EXPECT_EQ(s2, "");
    EXPECT_EQ(w1, wide);
    EXPECT_EQ(w2, u"");
    EXPECT_EQ(w3, longest);
    EXPECT_EQ(s3, longestBytes);

    // The own bytes read back too, and a reading buffer never writes.
    uint8_t first = 0;
    // Reading starts at the first byte although writes have gone to the end, so the two positions
    // are separate.
    EXPECT_TRUE(out.ReadUInt8(first));
    EXPECT_EQ(first, 0xAB);
    EXPECT_FALSE(in.WriteUInt8(1));
    EXPECT_FALSE(in.WriteByteArray("x"));
    EXPECT_EQ(payload.size(), out.GetBytes().size());
}

TEST(MessageBufferTest, WireFormIsLittleEndianLowWordFirst)
{
    MessageBuffer out;
    out.WriteUInt64(0x0102030405060708ull);
    out.WriteUInt32(0x11223344u);
    out.WriteUInt16(0x5566);
    out.WriteBool(true);
    out.WritePrefixedWideString(u"A\u00E9");
    out.WritePrefixedWideString(u"");
    out.WriteByteArray("hi");
    EXPECT_EQ(out.GetBytes(),
              Bytes({8, 7, 6,   5, 4,    3, 2, 1, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 1,   2,  0,
                     0, 0, 'A', 0, 0xE9, 0, 0, 0, 0,    0,    2,    0,    0,    0,    'h', 'i'}));
}

TEST(MessageBufferTest, OverlongWritesLeaveAnEmptyField)
{
    MessageBuffer out;
    EXPECT_FALSE(out.WriteByteArray(std::string(MessageBuffer::kMaxByteArrayLength + 1, 'x')));
    EXPECT_FALSE(
        out.WritePrefixedWideString(std::u16string(MessageBuffer::kMaxWideStringUnits + 1, u'x')));
    // Each refused write still leaves its four-byte zero length, so two of them give eight zero
    // bytes and a reader finds two empty fields.
    EXPECT_EQ(out.GetBytes(), Bytes(8, 0));
}

TEST(MessageBufferTest, ShortDataFailsWithoutMoving)
{
    const Bytes two = {2, 0x7F};
    MessageBuffer in(two);
    bool flag = false;
    EXPECT_TRUE(in.ReadBool(flag));
    EXPECT_TRUE(flag);  // any byte but 0

    MessageBuffer again(two);
    uint16_t u16 = 0;
    EXPECT_TRUE(again.ReadUInt16(u16));
    // The low byte comes first: 0x02 + (0x7F << 8) = 0x7F02.
    EXPECT_EQ(u16, 0x7F02);
    // Set again so that a failed read that stored false would show.
    flag = true;
    EXPECT_FALSE(again.ReadBool(flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(again.GetPosition(), 2u);

    const Bytes none;
    MessageBuffer empty(none);
    // Nonzero and non-empty starting values reveal a failed read that clears its output.
    uint8_t u8 = 9;
    uint32_t u32 = 9;
    uint64_t u64 = 9;
    std::string s = "keep";
    std::u16string w = u"keep";
    EXPECT_FALSE(empty.ReadUInt8(u8));
    EXPECT_FALSE(empty.ReadBool(flag));
    EXPECT_FALSE(empty.ReadUInt16(u16));
    EXPECT_FALSE(empty.ReadUInt32(u32));
    EXPECT_FALSE(empty.ReadUInt64(u64));
    EXPECT_FALSE(empty.ReadByteArray(s));
    EXPECT_FALSE(empty.ReadPrefixedWideString(w));
    EXPECT_EQ(empty.GetPosition(), 0u);
    EXPECT_EQ(u8, 9);
    EXPECT_EQ(u32, 9u);
    EXPECT_EQ(u64, 9u);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(w, u"keep");

    const Bytes seven = {1, 2, 3, 4, 5, 6, 7};
    MessageBuffer shortOfEight(seven);
    // Eight bytes are wanted and seven exist. The failed read must consume nothing, so the next
    // 32-bit read takes bytes 1 to 4, and the last one fails with three left.
    EXPECT_FALSE(shortOfEight.ReadUInt64(u64));
    EXPECT_TRUE(shortOfEight.ReadUInt32(u32));
    EXPECT_FALSE(shortOfEight.ReadUInt32(u32));
    EXPECT_EQ(shortOfEight.GetPosition(), 4u);
}

// Lengths and counts the data claims, one byte into the payload (after a leading byte).
struct HostileCase
{
    const char* name;
    Bytes afterLeadingByte;
    // Selects the reader: true for a wide string counted in 16-bit units, false for a byte array
    // counted in bytes.
    bool wide;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// contents, which run to 65540 bytes in one case.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageBufferHostileTest : public testing::TestWithParam<HostileCase>
{
};

TEST_P(MessageBufferHostileTest, FailsCleanly)
{
    // With one byte already read, a failed read has to return to position 1; a reset to 0 or a
    // stop after the length field would both be caught.
    const Bytes payload = Concat({{0x5A}, GetParam().afterLeadingByte});
    MessageBuffer in(payload);
    uint8_t lead = 0;
    ASSERT_TRUE(in.ReadUInt8(lead));
    std::string bytes = "keep";
    std::u16string wide = u"keep";
    const bool read = GetParam().wide ? in.ReadPrefixedWideString(wide) : in.ReadByteArray(bytes);
    EXPECT_FALSE(read);
    EXPECT_EQ(in.GetPosition(), 1u);
    EXPECT_EQ(bytes, "keep");
    EXPECT_EQ(wide, u"keep");
}

// LengthAboveLimit supplies all 65536 bytes it claims, so the limit alone can refuse it.
// CountBeyondData needs 6 bytes for 3 units and has 5. The wrapping counts target a byte size
// computed in 32 bits: 0x80000000 doubled becomes 0 and 0x80000001 doubled becomes 2, both of
// which would seem to fit the 8 bytes present. The case names become part of the test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBufferHostileTest,
    testing::Values(
        HostileCase{"TruncatedLength", {3, 0, 0}, false},
        HostileCase{"LengthBeyondData", Concat({Le32(10), Bytes(3, 'x')}), false},
        HostileCase{"LengthOneBeyondData", Concat({Le32(4), Bytes(3, 'x')}), false},
        HostileCase{"LengthAboveLimit", Concat({Le32(65536), Bytes(65536, 'x')}), false},
        HostileCase{"LengthAllOnes", Concat({Le32(0xFFFFFFFFu), Bytes(16, 'x')}), false},
        HostileCase{"TruncatedCount", {1, 0}, true},
        HostileCase{"CountBeyondData", Concat({Le32(3), Bytes(5, 'x')}), true},
        HostileCase{"CountWrapsWhenDoubled", Concat({Le32(0x80000000u), Bytes(8, 'x')}), true},
        HostileCase{"CountWrapsToTwo", Concat({Le32(0x80000001u), Bytes(8, 'x')}), true},
        HostileCase{"CountAllOnes", Concat({Le32(0xFFFFFFFFu), Bytes(8, 'x')}), true}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });
}  // namespace
