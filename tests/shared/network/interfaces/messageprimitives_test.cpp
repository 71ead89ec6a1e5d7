/*
 * Pins down the byte layout and the failure behaviour of the MessageBuffer primitives. Writers are
 * checked against literal bytes, and a mixed message is then read back in the order it was
 * written, since the bytes carry no field markers. Further cases feed hand-built payloads to the
 * readers, with counts on both sides of 65,535 or with too few bytes, and check the read position
 * and the output afterwards. Le32, Concat and Repeat build these payloads without the writers, so
 * a mistake shared by writer and reader cannot hide. The channel codes are compared with literal
 * values at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Lowest byte first, the order in which the buffer writes its counts: 65536 becomes 0, 0, 1, 0.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A small record for the list primitives: a 16-bit value and a wide name (6 bytes at least).
struct Item
{
    uint16_t value = 0xEEEE;  // the reset value
    std::u16string name;
};
// Two bytes of value and the four-byte count of an empty name. ReadList compares the bytes left
// with the count times this size, so a figure above the real minimum would refuse valid lists.
constexpr size_t kItemMinBytes = 6;

// The field order must match ReadItem. A failed field stops the chain, and WriteList gets the
// false.
bool WriteItem(MessageBuffer& out, const Item& item)
{
    return out.WriteUInt16(item.value) && out.WritePrefixedWideString(item.name);
}

bool ReadItem(MessageBuffer& in, Item& item)
{
    // The value is stored before the name is tried, so a failure in the name leaves an item with
    // its new value. ListStopsAtTheFailingItem relies on this.
    return in.ReadUInt16(item.value) && in.ReadPrefixedWideString(item.name);
}

struct WireCase
{
    // Also used as the suffix of the test name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    std::function<bool(MessageBuffer&)> write;
    Bytes bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages;
// without it the parameter would appear as a raw byte dump.
void PrintTo(const WireCase& c, std::ostream* os)
{
    *os << c.name;
}

class WireFormTest : public testing::TestWithParam<WireCase>
{
};

TEST_P(WireFormTest, WritesTheseBytes)
{
    MessageBuffer out;
    EXPECT_TRUE(GetParam().write(out));
    EXPECT_EQ(out.GetBytes(), GetParam().bytes);
}

// Sixteen different bytes, 1 to 16, so that a swapped or reversed order would show.
MessageBuffer::Value128 Counting128()
{
    MessageBuffer::Value128 value{};
    for (size_t i = 0; i < value.size(); ++i)
    {
        value[i] = static_cast<uint8_t>(i + 1);
    }
    return value;
}

// Integers go out lowest byte first: 4294967298 is 0x100000002, so its low word 2 precedes its
// high word 1. Counts take four bytes and give elements, not bytes, so the wide string ab has
// count 2 and four bytes of text. WriteUInt8AsInt keeps the low byte, which turns 0x1FF into 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Table, WireFormTest,
    testing::Values(
        WireCase{"EmptyWideString",
                 [](MessageBuffer& b) { return b.WritePrefixedWideString(u""); },
                 {0, 0, 0, 0}},
        WireCase{"WideAb",
                 [](MessageBuffer& b) { return b.WritePrefixedWideString(u"ab"); },
                 {2, 0, 0, 0, 0x61, 0, 0x62, 0}},
        WireCase{"LowWordFirst",
                 [](MessageBuffer& b) { return b.WriteUInt64(4294967298ull); },
                 {2, 0, 0, 0, 1, 0, 0, 0}},
        WireCase{"MatchChannelCode",
                 [](MessageBuffer& b) { return b.WriteUInt32(Net::kMatchChannel); },
                 {0x50, 0x54, 0x53, 0x47}},
        WireCase{"StatusKeepsLowByte",
                 [](MessageBuffer& b) { return b.WriteUInt8AsInt(0x1FF); },
                 {0xFF}},
        WireCase{
            "FloatBits", [](MessageBuffer& b) { return b.WriteFloat(1.0f); }, {0, 0, 0x80, 0x3F}},
        WireCase{"Raw128",
                 [](MessageBuffer& b) { return b.Write128(Counting128()); },
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        WireCase{"NarrowString",
                 [](MessageBuffer& b) { return b.WriteNarrowString("hi"); },
                 {2, 0, 0, 0, 'h', 'i'}},
        WireCase{"UInt64Array",
                 [](MessageBuffer& b)
                 {
                     // The second value has 3 in its lowest byte and 2 in its highest, so both
                     // ends of the eight bytes can be told apart.
                     const uint64_t values[] = {1, 0x0200000000000003ull};
                     return b.WritePrefixedUInt64Array(values);
                 },
                 {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 2}},
        WireCase{"List",
                 [](MessageBuffer& b) {
                     // The items follow the count with no separators: 8 bytes for 7 with its
                     // one-letter name and 6 for 8 with an empty one, 18 bytes together with the
                     // count.
                     return b.WriteList(std::vector<Item>{{7, u"a"}, {8, u""}}, WriteItem);
                 },
                 {2, 0, 0, 0, 7, 0, 1, 0, 0, 0, 'a', 0, 8, 0, 0, 0, 0, 0}},
        WireCase{"EmptyList",
                 [](MessageBuffer& b) { return b.WriteList(std::vector<Item>{}, WriteItem); },
                 {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<WireCase>& info) { return info.param.name; });

TEST(MessagePrimitivesTest, NewFieldsRoundTrip)
{
    float nan = 0;
    const uint32_t nanBits = 0x7FC01234u;  // a quiet NaN with a payload
    // The bits are copied in and later copied out for the comparison, because a NaN is not equal
    // even to itself.
    std::memcpy(&nan, &nanBits, sizeof nan);
    const std::vector<uint64_t> ids = {0, ~uint64_t{0}, 0x0000000100000002ull};
    const std::vector<Item> items = {{1, u"one"}, {2, u"\u00FCber"}, {3, u""}};
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty.
    const std::string blob("\0\xFFz", 3);

    MessageBuffer out;
    EXPECT_TRUE(out.WriteUInt8AsInt(256));
    EXPECT_TRUE(out.WriteUInt8AsInt(200));
    EXPECT_TRUE(out.WriteFloat(nan));
    EXPECT_TRUE(out.WriteFloat(-0.0f));
    EXPECT_TRUE(out.Write128(Counting128()));
    EXPECT_TRUE(out.WritePrefixedBlob(blob));
    EXPECT_TRUE(out.WriteNarrowString(""));
    EXPECT_TRUE(out.WritePrefixedUInt64Array(ids));
    EXPECT_TRUE(out.WriteList(items, WriteItem));

    MessageBuffer in(out.GetBytes());
    // The outputs start with values other than the expected ones wherever a read that stored
    // nothing could otherwise pass: 9 for a status of 0, a nonempty string for the empty one,
    // seven items for three.
    int32_t status = 9;
    int32_t high = 0;
    float nanBack = 0;
    float negativeZero = 0;
    MessageBuffer::Value128 id{};
    std::string blobBack = "x";
    std::string narrow = "x";
    std::vector<uint64_t> idsBack = {5};
    std::vector<Item> itemsBack(7);
    EXPECT_TRUE(in.ReadUInt8AsInt(status));
    EXPECT_TRUE(in.ReadUInt8AsInt(high));
    EXPECT_TRUE(in.ReadFloat(nanBack));
    EXPECT_TRUE(in.ReadFloat(negativeZero));
    EXPECT_TRUE(in.Read128(id));
    EXPECT_TRUE(in.ReadPrefixedBlob(blobBack));
    EXPECT_TRUE(in.ReadNarrowString(narrow));
    EXPECT_TRUE(in.ReadPrefixedUInt64Array(idsBack));
    EXPECT_TRUE(in.ReadList(itemsBack, kItemMinBytes, ReadItem));
    EXPECT_EQ(in.GetRemaining(), 0u);

    EXPECT_EQ(status, 0);  // a status of 256 arrives as 0
    EXPECT_EQ(high, 200);  // zero-extended, not sign-extended
    EXPECT_TRUE(std::isnan(nanBack));
    uint32_t bitsBack = 0;
    std::memcpy(&bitsBack, &nanBack, sizeof bitsBack);
    EXPECT_EQ(bitsBack, nanBits);
    // Negative zero compares equal to zero, so the sign bit has to be tested by itself.
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(id, Counting128());
    EXPECT_EQ(blobBack, blob);
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(idsBack, ids);
    ASSERT_EQ(itemsBack.size(), items.size());  // the longer list shrank
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(itemsBack[i].value, items[i].value);
        EXPECT_EQ(itemsBack[i].name, items[i].name);
    }
}

// The 16-bit limits, on both sides of the edge, for every counted form.
TEST(MessagePrimitivesTest, LimitsOnWriting)
{
    const size_t limit = 65535;
    struct Case
    {
        const char* name;
        // Writes one counted value with the given number of elements, whatever their size.
        std::function<bool(MessageBuffer&, size_t)> write;
    };
    const Case cases[] = {
        {"wide", [](MessageBuffer& b, size_t n)
         { return b.WritePrefixedWideString(std::u16string(n, u'w')); }},
        {"byte array",
         [](MessageBuffer& b, size_t n) { return b.WriteByteArray(std::string(n, 'b')); }},
        {"blob",
         [](MessageBuffer& b, size_t n) { return b.WritePrefixedBlob(std::string(n, 'b')); }},
        {"u64 array", [](MessageBuffer& b, size_t n)
         { return b.WritePrefixedUInt64Array(std::vector<uint64_t>(n, 1)); }},
        {"list",
         [](MessageBuffer& b, size_t n) { return b.WriteList(std::vector<Item>(n), WriteItem); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageBuffer whole;
        EXPECT_TRUE(c.write(whole, limit));
        // The count stands in the first four bytes in each of these forms.
        EXPECT_EQ(Bytes(whole.GetBytes().begin(), whole.GetBytes().begin() + 4), Le32(65535));
        // A lower bound that fits the different element sizes: a byte array of 65,535 takes 65,539
        // bytes with its count, and the other forms take at least as many.
        EXPECT_GT(whole.GetBytes().size(), size_t{4 + limit - 1});

        MessageBuffer refused;
        // One element too many is refused, but a count of 0 is still written. The field is then a
        // well-formed empty value, so a caller that goes on writing keeps the fields after it
        // aligned.
        EXPECT_FALSE(c.write(refused, limit + 1));
        EXPECT_EQ(refused.GetBytes(), Le32(0));
    }
}

struct ReadCase
{
    const char* name;
    Bytes bytes;
    bool accepted;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The size is reserved up front because the largest payload repeats an element 65,536 times.
Bytes Repeat(size_t count, const Bytes& element)
{
    Bytes all;
    all.reserve(count * element.size());
    for (size_t i = 0; i < count; ++i)
    {
        all.insert(all.end(), element.begin(), element.end());
    }
    return all;
}

const Bytes kSmallItem = {5, 0, 0, 0, 0, 0};  // value 5, empty name

class ListReadTest : public testing::TestWithParam<ReadCase>
{
};

// A list's count is refused, before anything is allocated, when it is above the limit or when
// the bytes left cannot hold that many items at their smallest size.
TEST_P(ListReadTest, AcceptsOrRefusesTheCount)
{
    // The extra byte puts the list at position 1, so a refused read has to return to where the
    // list began and not simply to the start of the buffer.
    const Bytes payload = Concat({{0x5A}, GetParam().bytes});
    MessageBuffer in(payload);
    uint8_t lead = 0;
    ASSERT_TRUE(in.ReadUInt8(lead));
    // Two marked items show whether a refused read touched the list.
    std::vector<Item> items(2, Item{1, u"keep"});
    const bool read = in.ReadList(items, kItemMinBytes, ReadItem);
    EXPECT_EQ(read, GetParam().accepted);
    if (read)
    {
        EXPECT_EQ(in.GetRemaining(), 0u);
        for (const Item& item : items)
        {
            // An assertion that ends the test, so that a bad read does not report up to 65,535
            // failures.
            ASSERT_EQ(item.value, 5);
        }
    }
    else
    {
        // Refused before the list was touched.
        EXPECT_EQ(in.GetPosition(), 1u);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].name, u"keep");
    }
}

// Count65536 carries the bytes for its items, so the limit alone can refuse it.
// CountOneShortOfBytes claims three items, which need 18 bytes, and has 17. A count of 0 is valid
// and empties the list.
INSTANTIATE_TEST_SUITE_P(
    Table, ListReadTest,
    testing::Values(ReadCase{"Count65535", Concat({Le32(65535), Repeat(65535, kSmallItem)}), true},
                    ReadCase{"Count65536", Concat({Le32(65536), Repeat(65536, kSmallItem)}), false},
                    // Four bytes claiming 65,535 items allocate nothing.
                    ReadCase{"CountBareClaim", Le32(65535), false},
                    ReadCase{"CountOneShortOfBytes",
                             Concat({Le32(3), Repeat(2, kSmallItem), Bytes(5, 0)}), false},
                    ReadCase{"TruncatedCount", {1, 0, 0}, false},
                    ReadCase{"ZeroCount", Le32(0), true}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(MessagePrimitivesTest, ListStopsAtTheFailingItem)
{
    // Two items fit by count, but the second one's name claims more units than are left.
    const Bytes payload = Concat({Le32(2), {9, 0}, Le32(1), {'a', 0}, {8, 0}, Le32(3), {0, 0}});
    MessageBuffer in(payload);
    std::vector<Item> items;
    EXPECT_FALSE(in.ReadList(items, kItemMinBytes, ReadItem));
    // A late failure puts the position back but not the list, which stays resized and partly
    // filled. A caller must not use the items after a false result.
    EXPECT_EQ(in.GetPosition(), 0u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value, 9);
    EXPECT_EQ(items[0].name, u"a");
    EXPECT_EQ(items[1].value, 8);  // read before the name failed
    EXPECT_EQ(items[1].name, u"");
}

TEST(MessagePrimitivesTest, CountedReadsAgainstTheirLimits)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool byteArray;  // else the blob reader
        bool accepted;
    };
    // The byte array reader has the 65,535 limit, while the blob reader is bounded by the bytes
    // left and so accepts 65,536. The count of all ones guards the bounds check against overflow:
    // added to the 4 bytes already read in 32 bits, it would wrap to 3 and seem to fit.
    const Case cases[] = {
        {"byte array 65535", Concat({Le32(65535), Bytes(65535, 'x')}), true, true},
        {"byte array 65536", Concat({Le32(65536), Bytes(65536, 'x')}), true, false},
        {"blob 65536", Concat({Le32(65536), Bytes(65536, 'x')}), false, true},
        {"blob beyond data", Concat({Le32(4), Bytes(3, 'x')}), false, false},
        {"blob all ones", Concat({Le32(0xFFFFFFFFu), Bytes(8, 'x')}), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageBuffer in(c.bytes);
        std::string out = "keep";
        EXPECT_EQ(c.byteArray ? in.ReadByteArray(out) : in.ReadPrefixedBlob(out), c.accepted);
        // A failed read also gives back the four bytes of the count, so the position returns to 0.
        EXPECT_EQ(in.GetPosition(), c.accepted ? c.bytes.size() : 0u);
        if (!c.accepted)
        {
            EXPECT_EQ(out, "keep");
        }
    }

    // The array of 65,536 has its full 524,288 bytes and fails on the limit alone. In the last
    // case two values need 16 bytes and 15 are there.
    const struct
    {
        const char* name;
        Bytes bytes;
        bool accepted;
    } arrays[] = {
        {"u64 65535", Concat({Le32(65535), Bytes(size_t{65535} * 8, 1)}), true},
        {"u64 65536", Concat({Le32(65536), Bytes(size_t{65536} * 8, 1)}), false},
        {"u64 bare claim", Le32(65535), false},
        {"u64 one byte short", Concat({Le32(2), Bytes(15, 1)}), false},
    };
    for (const auto& c : arrays)
    {
        SCOPED_TRACE(c.name);
        MessageBuffer in(c.bytes);
        std::vector<uint64_t> values = {7};
        EXPECT_EQ(in.ReadPrefixedUInt64Array(values), c.accepted);
        // The one accepted case has 65,535 values; the refused ones must leave the single starting
        // value in place.
        EXPECT_EQ(values.size(), c.accepted ? size_t{65535} : size_t{1});
        EXPECT_EQ(in.GetPosition(), c.accepted ? c.bytes.size() : 0u);
    }

    // One byte short of sixteen, filled with a nonzero value so that a partial copy into id would
    // show.
    const Bytes fifteen(15, 0xAB);
    MessageBuffer short128(fifteen);
    MessageBuffer::Value128 id{};
    float f = 1.0f;
    EXPECT_FALSE(short128.Read128(id));
    EXPECT_EQ(id, MessageBuffer::Value128{});
    // Three of the four bytes of a float: the read must leave both f and the position as they
    // were.
    const Bytes three = {1, 2, 3};
    MessageBuffer shortFloat(three);
    EXPECT_FALSE(shortFloat.ReadFloat(f));
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(shortFloat.GetPosition(), 0u);
}

// The values are written out so that a changed constant fails here, since the codes are part of
// the wire form. As integers they are sent lowest byte first, so 0x47535450 appears in the
// MatchChannelCode case as 0x50, 0x54, 0x53, 0x47.
TEST(MessagePrimitivesTest, ChannelCodesPutTheFirstLetterHighest)
{
    const struct
    {
        uint32_t code;
        uint32_t value;
    } codes[] = {
        {Net::kMatchChannel, 0x47535450},
        {Net::kPartyChannel, 0x50525459},
        {Net::kQuickMatchChannel, 0x51434B4D},
        {Net::kModChannel, 0x4D4F444D},
        {Net::kChatChannel, 0x474D4343},
        {Net::kSyncChannel, 0x53594E43},
        {Net::kLoadChannel, 0x474F424A},
        {Net::kSetupChannel, 0x534D5347},
        {Net::kPartyProgressionChannel, 0x5050474D},
        {Net::kBastionMatchMakingChannel, 0x424E4D4D},
        {Net::kMatchMakingChannel, 0x4D4D4667},
        {Net::kCampaignChannel, 0x43414D50},
        {Net::kCustomBadgeChannel, 0x544D4342},
    };
    for (const auto& c : codes)
    {
        EXPECT_EQ(c.code, c.value);
    }
}
}  // namespace
