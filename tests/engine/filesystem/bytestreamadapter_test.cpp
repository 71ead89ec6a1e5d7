/*
 * Writes typed values and strings through a ByteStreamAdapter into an in-memory stream, then
 * checks both the raw bytes and the values read back. Writer and reader share one stream position,
 * so a test seeks to 0 before it reads. WriteAll and ReadAllAndCheck form a matched pair, run once
 * without a converter and once with a byte-swapping one. The later tests cover strings: bounded
 * reads, stored lengths that the data cannot satisfy, the length cap and values cut one byte
 * short.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"

namespace
{
using fs::ByteStream;
using fs::ByteStreamAdapter;
using fs::RamStream;

// Copies the whole buffer, so the result is a snapshot that later writes to the stream do not
// change.
std::vector<uint8_t> Bytes(const RamStream& stream)
{
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Writes every typed value, reads them back and checks values and the stored bytes.
void WriteAll(ByteStreamAdapter& out)
{
    // Nothing in the stream marks a value's type, so the order and widths here must match
    // ReadAllAndCheck exactly. The callers also rely on fixed offsets: the UInt32 starts at 1 + 2
    // = 3, and the first float at 1 + 2 + 4 + 8 + 1 + 2 + 4 + 8 = 30. Inserting a value earlier
    // moves both.
    out.WriteUInt8(0xFE);
    out.WriteUInt16(0xBEEF);
    out.WriteUInt32(0x01020304u);
    out.WriteUInt64(0x0102030405060708ull);
    out.WriteInt8(-128);
    out.WriteInt16(-2);
    out.WriteInt32(std::numeric_limits<int32_t>::min());
    out.WriteInt64(std::numeric_limits<int64_t>::min());
    out.WriteFloat(1.0f);
    out.WriteFloat(-0.0f);
    out.WriteFloat(std::bit_cast<float>(0x7FC01234u));  // a NaN with a payload
    out.WriteDouble(-2.5);
    out.WriteBool(true);
    out.WriteBool(false);
    const float pair[2] = {0.5f, 2.0f};
    out.WriteArray(pair, 2);
    const uint32_t words[2] = {7, 0xFFFFFFFFu};
    out.WriteArray(words, 2);
}

void ReadAllAndCheck(ByteStreamAdapter& in)
{
    EXPECT_EQ(in.ReadUInt8(), 0xFE);
    EXPECT_EQ(in.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(in.ReadUInt32(), 0x01020304u);
    EXPECT_EQ(in.ReadUInt64(), 0x0102030405060708ull);
    EXPECT_EQ(in.ReadInt8(), -128);
    EXPECT_EQ(in.ReadInt16(), -2);
    EXPECT_EQ(in.ReadInt32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(in.ReadInt64(), std::numeric_limits<int64_t>::min());
    // Floats are compared as bit patterns because == cannot tell -0.0f from 0.0f and is false for
    // a NaN compared with itself. The third pattern also proves that the NaN payload survives the
    // trip.
    EXPECT_EQ(std::bit_cast<uint32_t>(in.ReadFloat()), 0x3F800000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(in.ReadFloat()), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(in.ReadFloat()), 0x7FC01234u);
    EXPECT_EQ(in.ReadDouble(), -2.5);
    EXPECT_TRUE(in.ReadBool());
    EXPECT_FALSE(in.ReadBool());
    float pair[2] = {};
    in.ReadArray(pair, 2);
    EXPECT_EQ(pair[0], 0.5f);
    EXPECT_EQ(pair[1], 2.0f);
    uint32_t words[2] = {};
    in.ReadArray(words, 2);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    // The stream must be used up here; bytes left over would mean that a write and its read
    // disagree on width.
    EXPECT_TRUE(in.GetStream().Eof());
}

TEST(ByteStreamAdapterTest, TypedValuesRoundTripLittleEndian)
{
    RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    ByteStreamAdapter adapter(stream);
    WriteAll(adapter);
    const std::vector<uint8_t> bytes = Bytes(stream);
    // The terms follow WriteAll in order, with 12 for the three floats and 2 for the two bools, 68
    // bytes in all. ASSERT stops the test before the iterators below could run past a shorter
    // vector.
    ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 1 + 2 + 4 + 8 + 12 + 8 + 2 + 8 + 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 7),
              (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 30, bytes.begin() + 34),
              (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));  // 1.0f
    ASSERT_TRUE(stream.Seek(0));
    ReadAllAndCheck(adapter);
}

TEST(ByteStreamAdapterTest, ConverterStoresMostSignificantByteFirst)
{
    RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    // The adapter is given the converter's address, so the converter is declared first and is
    // destroyed after it.
    fs::ByteSwapConverter converter;
    ByteStreamAdapter adapter(stream, &converter);
    WriteAll(adapter);
    const std::vector<uint8_t> bytes = Bytes(stream);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 7),
              (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 30, bytes.begin() + 34),
              (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00}));
    ASSERT_TRUE(stream.Seek(0));
    ReadAllAndCheck(adapter);

    // This overwrites the start of the 68 bytes already stored, so only the first six bytes are
    // compared. The length 1 becomes 0, 0, 0, 1 and the unit 0x00E9 becomes 0x00, 0xE9: the
    // converter applies to the length as well as to each 16-bit unit.
    ASSERT_TRUE(stream.Seek(0));
    adapter.WriteString(u"\u00e9");
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + 6),
              (std::vector<uint8_t>{0, 0, 0, 1, 0x00, 0xE9}));
}

TEST(ByteStreamAdapterTest, StringsRoundTripInTheirStoredForm)
{
    RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    ByteStreamAdapter adapter(stream);
    // The literal is split because a hex escape takes every hex digit that follows it, so an 'e'
    // right after \x9F would become part of the escape. The string is 7 bytes long.
    const std::string narrow =
        "Gr\xC3\xBC\xC3\x9F"
        "e";                                           // UTF-8 kept byte for byte
    const std::u16string wide = u"Ash\U0001F525fall";  // a surrogate pair inside
    adapter.WriteString(narrow);
    adapter.WriteString(std::string_view());
    adapter.WriteString(wide);
    adapter.WriteString(std::u16string_view());
    adapter.WriteString("end");

    const std::vector<uint8_t> bytes = Bytes(stream);
    ASSERT_GE(bytes.size(), 4u + narrow.size());
    // Only the low byte of the 4-byte length is checked, which is enough while the string is
    // shorter than 256 bytes.
    EXPECT_EQ(bytes[0], narrow.size());
    EXPECT_EQ(std::memcmp(bytes.data() + 4, narrow.data(), narrow.size()), 0);
    // Skips the first length (4), its 7 bytes and the 4-byte zero length of the empty string,
    // giving 15. The wide length there is 9: three letters, two surrogate units and four letters.
    const size_t wideAt = 4 + narrow.size() + 4;
    EXPECT_EQ(bytes[wideAt], wide.size());
    EXPECT_EQ(bytes[wideAt + 4], 'A');
    EXPECT_EQ(bytes[wideAt + 5], 0);

    ASSERT_TRUE(stream.Seek(0));
    std::string n;
    std::u16string w;
    adapter.ReadString(n);
    EXPECT_EQ(n, narrow);
    // The target still holds the previous string, so this also proves that reading an empty string
    // clears it.
    adapter.ReadString(n);
    EXPECT_EQ(n, "");
    adapter.ReadString(w);
    EXPECT_EQ(w, wide);
    adapter.ReadString(w);
    EXPECT_EQ(w, u"");
    char buffer[8];
    // The buffer form returns the number of characters without the terminator, here 3.
    EXPECT_EQ(adapter.ReadString(buffer, sizeof(buffer)), 3u);
    EXPECT_STREQ(buffer, "end");
}

TEST(ByteStreamAdapterTest, BoundedReadsKeepThePrefixAndSkipTheRest)
{
    RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    ByteStreamAdapter adapter(stream);
    const std::string longName(100, 'n');
    const std::u16string longWide(100, u'w');
    for (int i = 0; i < 3; ++i)
    {
        adapter.WriteString(longName);
        adapter.WriteString(longWide);
        // A marker that differs in each round follows the two strings. Reading the right marker
        // later proves that the unread tail of both strings was skipped, not just that the prefix
        // was right.
        adapter.WriteUInt32(0xA5A5A5A5u + static_cast<uint32_t>(i));
    }
    ASSERT_TRUE(stream.Seek(0));

    char buffer[80];
    char16_t wideBuffer[80];
    EXPECT_EQ(adapter.ReadString(buffer, sizeof(buffer)), 79u);
    EXPECT_EQ(std::string(buffer), std::string(79, 'n'));
    // The capacity counts char16_t units, not bytes. Of 80 units one is kept for the terminator,
    // so 79 of the 100 stored ones fit.
    EXPECT_EQ(adapter.ReadString(wideBuffer, sizeof(wideBuffer) / sizeof(wideBuffer[0])), 79u);
    EXPECT_EQ(std::u16string(wideBuffer), std::u16string(79, u'w'));
    EXPECT_EQ(adapter.ReadUInt32(), 0xA5A5A5A5u);

    std::string n;
    std::u16string w;
    adapter.ReadString(n, 10);
    adapter.ReadString(w, 0);
    EXPECT_EQ(n, std::string(10, 'n'));
    EXPECT_EQ(w, u"");
    EXPECT_EQ(adapter.ReadUInt32(), 0xA5A5A5A6u);

    EXPECT_EQ(adapter.ReadString(buffer, 1), 0u);  // room for the terminator only
    EXPECT_EQ(buffer[0], '\0');
    // With no room even for a terminator the call returns 0, yet it must still consume the stored
    // string, or the marker below would not match.
    EXPECT_EQ(adapter.ReadString(wideBuffer, 0), 0u);
    EXPECT_EQ(adapter.ReadUInt32(), 0xA5A5A5A7u);
}

TEST(ByteStreamAdapterTest, BadStoredLengthsThrowAndLeaveTheTargetAlone)
{
    struct Case
    {
        const char* what;
        uint32_t storedLength;
        size_t bytesAfter;
    };
    // In the last case 0x80000001 units take 0x100000002 bytes, which is 2 when cut to 32 bits and
    // would seem to fit into the 16 bytes present. The byte count of a wide string therefore has
    // to be worked out without that wrap.
    const Case cases[] = {
        {"length beyond the data", 10, 9},
        {"huge length", 0xFFFFFFFFu, 16},
        {"wide length in bytes beyond the data", 0x80000001u, 16},
    };
    for (const Case& c : cases)
    {
        RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        ByteStreamAdapter adapter(stream);
        adapter.WriteUInt32(c.storedLength);
        const std::vector<uint8_t> filler(c.bytesAfter, 'x');
        adapter.WriteBytes(filler.data(), filler.size());
        const std::vector<std::function<void()>> readers = {
            [&]
            {
                std::string s = "unchanged";
                EXPECT_THROW(adapter.ReadString(s), ByteStream::Exception) << c.what;
                EXPECT_EQ(s, "unchanged");
            },
            [&]
            {
                std::u16string s = u"unchanged";
                // A limit of 4 units needs only 8 bytes, which are present in each case, but the
                // read must still fail: the stored length is checked against the data, not the
                // part that would be kept.
                EXPECT_THROW(adapter.ReadString(s, 4), ByteStream::Exception) << c.what;
                EXPECT_EQ(s, u"unchanged");
            },
            [&]
            {
                char buffer[4];
                EXPECT_THROW(adapter.ReadString(buffer, sizeof(buffer)), ByteStream::Exception);
            },
        };
        for (const auto& reader : readers)
        {
            // Each reader needs to start at the stored length, wherever the previous failed read
            // left the position.
            ASSERT_TRUE(stream.Seek(0));
            reader();
        }
    }
}

TEST(ByteStreamAdapterTest, WideLengthsCountTwoBytesPerUnit)
{
    // The same stored length 5 is read both ways. As 16-bit units it needs 10 bytes and fails with
    // 9 left; as chars it needs 5 and gives "abcde".
    const uint8_t bytes[13] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes, sizeof(bytes)));
    ByteStreamAdapter adapter(stream);
    std::u16string wide;
    EXPECT_THROW(adapter.ReadString(wide), ByteStream::Exception);  // 10 bytes, 9 left
    ASSERT_TRUE(stream.Seek(0));
    std::string narrow;
    adapter.ReadString(narrow);
    EXPECT_EQ(narrow, "abcde");
}

TEST(ByteStreamAdapterTest, StringObjectsHaveALengthCap)
{
    const size_t cap = ByteStreamAdapter::kMaxStringLength;
    RamStream stream;
    // The string takes 4 + cap + 1 bytes and is stored in full, so the first read below can fail
    // only because of the cap, not for lack of data.
    ASSERT_TRUE(stream.Open(cap + 8));
    ByteStreamAdapter adapter(stream);
    const std::string tooLong(cap + 1, 'z');
    adapter.WriteString(tooLong);
    ASSERT_TRUE(stream.Seek(0));
    std::string out;
    EXPECT_THROW(adapter.ReadString(out), ByteStream::Exception);
    ASSERT_TRUE(stream.Seek(0));
    adapter.ReadString(out, cap + 1);  // a stated limit allows it
    EXPECT_EQ(out.size(), cap + 1);
}

TEST(ByteStreamAdapterTest, TruncatedValuesThrow)
{
    struct Case
    {
        // The number of bytes the read needs at least. For the string this is its 4-byte length
        // field, so that case fails before any character is reached.
        size_t width;
        std::function<void(ByteStreamAdapter&)> read;
    };
    const Case cases[] = {
        {1, [](ByteStreamAdapter& a) { a.ReadUInt8(); }},
        {2, [](ByteStreamAdapter& a) { a.ReadUInt16(); }},
        {4, [](ByteStreamAdapter& a) { a.ReadInt32(); }},
        {8, [](ByteStreamAdapter& a) { a.ReadUInt64(); }},
        {4, [](ByteStreamAdapter& a) { a.ReadFloat(); }},
        {8, [](ByteStreamAdapter& a) { a.ReadDouble(); }},
        {1, [](ByteStreamAdapter& a) { a.ReadBool(); }},
        {8,
         [](ByteStreamAdapter& a)
         {
             float pair[2];
             a.ReadArray(pair, 2);
         }},
        {4,
         [](ByteStreamAdapter& a)
         {
             std::string s;
             a.ReadString(s);
         }},
    };
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    fs::ByteSwapConverter swap;
    // The casts give both list elements one type; without them the braced list of nullptr and
    // &swap could not be deduced. Each case thus runs with and without byte swapping.
    for (fs::ByteStreamConverter* converter : {static_cast<fs::ByteStreamConverter*>(nullptr),
                                               static_cast<fs::ByteStreamConverter*>(&swap)})
    {
        for (const Case& c : cases)
        {
            RamStream stream;
            // A width of 1 leaves an empty stream. For the float pair 7 bytes remain, so the first
            // element is whole and the second is not.
            ASSERT_TRUE(stream.Attach(bytes, c.width - 1));  // one byte short
            ByteStreamAdapter adapter(stream, converter);
            EXPECT_THROW(c.read(adapter), ByteStream::Exception) << c.width;
        }
    }
}
}  // namespace
