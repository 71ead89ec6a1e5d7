#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/base/endian.h"
#include "engine/base/smallvector.h"

// The largest single allocation made while a test watches: a reader must not allocate what a
// hostile count claims before checking it.
namespace
{
std::atomic<size_t> g_largestAllocation{0};
}  // namespace

namespace
{
void* CountedAllocation(size_t size) noexcept
{
    size_t largest = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > largest &&
           !g_largestAllocation.compare_exchange_weak(largest, size, std::memory_order_relaxed))
    {
    }
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(size_t size)
{
    if (void* p = CountedAllocation(size))
    {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace
{
using Bytes = std::vector<uint8_t>;
using base::ByteReader;
using base::ByteWriter;

// One field kind, read and written through the cursor; values travel as their bit pattern.
struct FieldOps
{
    bool (*read)(ByteReader&, uint64_t& bits, bool& outputKept);
    void (*write)(ByteWriter&, uint64_t bits);
};

template <typename T, bool (ByteReader::*Read)(T&), void (ByteWriter::*Write)(T)>
FieldOps Field()
{
    return {[](ByteReader& reader, uint64_t& bits, bool& outputKept)
            {
                const T sentinel = base::FromFieldBits<T>(0x5A5A5A5A5A5A5A5Aull);
                T value = sentinel;
                const bool ok = (reader.*Read)(value);
                outputKept = base::ToFieldBits(value) == base::ToFieldBits(sentinel);
                bits = base::ToFieldBits(value);
                return ok;
            },
            [](ByteWriter& writer, uint64_t bits)
            { (writer.*Write)(base::FromFieldBits<T>(bits)); }};
}

struct FieldCase
{
    const char* kind;
    FieldOps ops;
    Bytes bytes;    // the field's exact encoding
    uint64_t bits;  // the value read from it (signed values sign-extended)
};

// The name of a field kind and its read and write.
// clang-format off
#define FIELD(type, kind) #kind, Field<type, &ByteReader::Read##kind, &ByteWriter::Write##kind>()
// clang-format on

std::vector<FieldCase> FieldCases()
{
    return {
        {FIELD(uint8_t, U8), {0xAB}, 0xAB},
        {FIELD(int8_t, I8), {0xFE}, base::ToFieldBits(int64_t{-2})},
        {FIELD(bool, Bool), {0x01}, 1},
        {FIELD(uint16_t, U16), {0xEF, 0xBE}, 0xBEEF},
        {FIELD(int16_t, I16), {0x00, 0x80}, base::ToFieldBits(int64_t{-32768})},
        {FIELD(uint32_t, U24), {0x56, 0x34, 0x12}, 0x123456},
        {FIELD(uint32_t, U32), {0xEF, 0xBE, 0xAD, 0xDE}, 0xDEADBEEF},
        {FIELD(int32_t, I32), {0xEB, 0x32, 0xA4, 0xF8}, base::ToFieldBits(int64_t{-123456789})},
        {FIELD(uint64_t, U64), {8, 7, 6, 5, 4, 3, 2, 1}, 0x0102030405060708ull},
        {FIELD(int64_t, I64), {0, 0, 0, 0, 0, 0, 0, 0x80}, 0x8000000000000000ull},
        {FIELD(float, F32), {0x45, 0x23, 0xC1, 0x7F}, 0x7FC12345},  // a quiet NaN's payload
        {FIELD(float, F32), {0, 0, 0, 0x80}, 0x80000000},           // negative zero
        {FIELD(double, F64), {0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40}, 0x400921FB54442D18},
        {FIELD(uint16_t, U16BE), {0xBE, 0xEF}, 0xBEEF},
        {FIELD(uint32_t, U24BE), {0x12, 0x34, 0x56}, 0x123456},
        {FIELD(uint32_t, U32BE), {0xDE, 0xAD, 0xBE, 0xEF}, 0xDEADBEEF},
        {FIELD(uint64_t, U64BE), {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708ull},
    };
}

#undef FIELD

// Every field kind over its exact bytes, one byte more, one byte short and nothing; and the
// writer gives exactly those bytes (which pins the byte order of each kind).
TEST(ByteCursorTest, EveryFieldKindOverExactTruncatedAndEmptyInput)
{
    for (const FieldCase& c : FieldCases())
    {
        SCOPED_TRACE(testing::Message() << c.kind << " " << std::hex << c.bits);
        uint64_t bits = 0;
        bool kept = false;

        ByteReader exact(c.bytes);
        EXPECT_TRUE(c.ops.read(exact, bits, kept));
        EXPECT_EQ(bits, c.bits);
        EXPECT_TRUE(exact.IsAtEnd());
        EXPECT_EQ(exact.GetPosition(), c.bytes.size());
        EXPECT_FALSE(exact.HasFailed());

        Bytes longer = c.bytes;
        longer.push_back(0x99);
        ByteReader more(longer);
        EXPECT_TRUE(c.ops.read(more, bits, kept));
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(more.GetRemaining(), 1u);

        const Bytes cut(c.bytes.begin(), c.bytes.end() - 1);
        const Bytes none;
        for (const Bytes* input : {&cut, &none})
        {
            ByteReader reader(*input);
            EXPECT_FALSE(c.ops.read(reader, bits, kept));
            EXPECT_TRUE(kept);
            EXPECT_EQ(reader.GetPosition(), 0u);
            EXPECT_TRUE(reader.HasFailed());
        }

        Bytes written = {0x77};
        ByteWriter writer(written);
        c.ops.write(writer, c.bits);
        EXPECT_EQ(Bytes(written.begin() + 1, written.end()), c.bytes);
        EXPECT_EQ(writer.GetPosition(), 1 + c.bytes.size());
    }
}

TEST(ByteCursorTest, AnyNonZeroByteReadsAsTrue)
{
    const Bytes bytes = {0x00, 0x02, 0xFF};
    ByteReader reader(bytes);
    bool a = true, b = false, c = false;
    EXPECT_TRUE(reader.ReadBool(a) && reader.ReadBool(b) && reader.ReadBool(c));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(c);
}

// A run of fields is read and checked once: after the first failure nothing more is read,
// not even a field that would fit, and every output keeps its value.
TEST(ByteCursorTest, FailureSticks)
{
    const Bytes bytes = {1, 2, 3};
    ByteReader reader(bytes);
    uint32_t wide = 7;
    uint8_t narrow = 7;
    std::u16string text = u"keep";
    std::span<const uint8_t> taken;
    EXPECT_FALSE(reader.ReadU32(wide));
    EXPECT_FALSE(reader.ReadU8(narrow));
    EXPECT_FALSE(reader.ReadUtf16Units(0, text));
    EXPECT_FALSE(reader.Take(0, taken));
    EXPECT_FALSE(reader.Skip(1));
    EXPECT_FALSE(reader.CheckCount(0, 1, 1));
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(reader.GetPosition(), 0u);
    EXPECT_EQ(wide, 7u);
    EXPECT_EQ(narrow, 7u);
    EXPECT_EQ(text, u"keep");
}

Bytes Le32(uint32_t value)
{
    Bytes bytes;
    ByteWriter(bytes).WriteU32(value);
    return bytes;
}

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

enum class CountedRead
{
    kCount,      // ReadCount with items of 4 bytes
    kUtf16,      // ReadUtf16
    kByteArray,  // ReadByteArray
};

struct CountCase
{
    const char* what;
    CountedRead read;
    Bytes bytes;
    size_t limit;
    bool good;
};

// Counts are checked against the caller's limit and the bytes left before anything is
// allocated; a refused count leaves the position where it was.
TEST(ByteCursorTest, CountsAboveTheLimitOrTheBytesLeftAreRefusedWithoutAllocating)
{
    constexpr size_t kAny = std::numeric_limits<size_t>::max();
    g_largestAllocation = 0;
    Bytes probe(1000);
    ASSERT_GE(g_largestAllocation.load(), probe.size());  // allocations are watched
    const CountCase cases[] = {
        {"count of items that fit", CountedRead::kCount, Concat(Le32(2), Bytes(8)), 2, true},
        {"count at the limit, items missing", CountedRead::kCount, Concat(Le32(2), Bytes(7)), 2,
         false},
        {"count above the limit", CountedRead::kCount, Concat(Le32(3), Bytes(12)), 2, false},
        {"count all ones", CountedRead::kCount, Concat(Le32(0xFFFFFFFF), Bytes(8)), kAny, false},
        {"truncated count", CountedRead::kCount, {1, 0, 0}, kAny, false},
        {"text that fits", CountedRead::kUtf16, Concat(Le32(2), {'h', 0, 'i', 0}), 2, true},
        {"empty text", CountedRead::kUtf16, Le32(0), 0, true},
        {"text above the limit", CountedRead::kUtf16, Concat(Le32(2), {'h', 0, 'i', 0}), 1, false},
        {"text one byte short", CountedRead::kUtf16, Concat(Le32(2), {'h', 0, 'i'}), kAny, false},
        {"text count that wraps when doubled", CountedRead::kUtf16,
         Concat(Le32(0x80000001u), Bytes(8)), kAny, false},
        {"text count all ones", CountedRead::kUtf16, Concat(Le32(0xFFFFFFFFu), Bytes(8)), kAny,
         false},
        {"bytes that fit", CountedRead::kByteArray, Concat(Le32(3), {'a', 'b', 'c'}), 3, true},
        {"bytes above the limit", CountedRead::kByteArray, Concat(Le32(3), {'a', 'b', 'c'}), 2,
         false},
        {"bytes beyond the data", CountedRead::kByteArray, Concat(Le32(4), {'a', 'b', 'c'}), kAny,
         false},
        {"byte count all ones", CountedRead::kByteArray, Concat(Le32(0xFFFFFFFFu), Bytes(8)), kAny,
         false},
    };
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ByteReader reader(c.bytes);
        uint32_t count = 99;
        std::u16string text = u"keep";
        std::string bytes = "keep";
        g_largestAllocation = 0;
        bool ok = false;
        switch (c.read)
        {
            case CountedRead::kCount:
                ok = reader.ReadCount(count, c.limit, 4);
                break;
            case CountedRead::kUtf16:
                ok = reader.ReadUtf16(text, c.limit);
                break;
            case CountedRead::kByteArray:
                ok = reader.ReadByteArray(bytes, c.limit);
                break;
        }
        EXPECT_LE(g_largestAllocation.load(), 64u);
        EXPECT_EQ(ok, c.good);
        EXPECT_EQ(reader.HasFailed(), !c.good);
        if (c.good)
        {
            // A count alone leaves its items to be read.
            EXPECT_EQ(reader.GetPosition(), c.read == CountedRead::kCount ? 4 : c.bytes.size());
            continue;
        }
        EXPECT_EQ(reader.GetPosition(), 0u);
        EXPECT_EQ(count, 99u);
        EXPECT_EQ(text, u"keep");
        EXPECT_EQ(bytes, "keep");
    }

    // A count of another encoding, already read, is checked the same way.
    const Bytes eight(8);
    ByteReader reader(eight);
    EXPECT_TRUE(reader.CheckCount(2, 2, 4));
    EXPECT_TRUE(reader.CheckCount(1000, 1000, 0));  // items without bytes: the limit alone
    EXPECT_FALSE(reader.CheckCount(3, 10, 4));
    EXPECT_TRUE(reader.HasFailed());
}

// Bytes read into a string that held anything before leave exactly the bytes read.
TEST(ByteCursorTest, BytesReadOverAnyStringAreTheBytesRead)
{
    const std::string before[] = {"", "abc", "abd", "ab", "abcd", std::string(40, 'a') + "bc"};
    for (const std::string& read : {std::string("abc"), std::string(), std::string(40, 'z')})
    {
        Bytes bytes = Le32(static_cast<uint32_t>(read.size()));
        bytes.insert(bytes.end(), read.begin(), read.end());
        for (const std::string& held : before)
        {
            std::string text = held;
            ByteReader reader(bytes);
            ASSERT_TRUE(reader.ReadByteArray(text, 64)) << held;
            EXPECT_EQ(text, read) << held;
            EXPECT_TRUE(reader.IsAtEnd());
        }
    }
}

TEST(ByteCursorTest, WriterAndReaderRoundTrip)
{
    const std::u16string text = u"Gr\u00FC\u00DF \xD83D\xDE00";
    const std::string raw("a\0\xFFz", 4);
    const Bytes tag = {'T', 'A', 'G', '!'};
    Bytes bytes;
    ByteWriter writer(bytes);
    writer.WriteU16(0);  // the size of what follows, patched below
    writer.WriteU32(0);  // a checksum, patched below
    writer.WriteI32(-5);
    EXPECT_TRUE(writer.WriteUtf16(text));
    EXPECT_TRUE(writer.WriteUtf16(u""));
    EXPECT_TRUE(writer.WriteByteArray(raw));
    writer.WriteUtf16Units(u"ab");
    writer.WriteBytes(tag);
    writer.WriteZeros(3);
    writer.WriteU64BE(42);
    EXPECT_TRUE(writer.PatchU16(0, static_cast<uint16_t>(bytes.size() - 2)));
    EXPECT_TRUE(writer.PatchU32(2, 0xC0FFEEu));
    // A patch must lie wholly within what was written.
    const Bytes before = bytes;
    EXPECT_FALSE(writer.PatchU32(bytes.size() - 3, 1));
    EXPECT_FALSE(writer.PatchU16(bytes.size() + 1, 1));
    EXPECT_EQ(bytes, before);

    ByteReader reader(bytes);
    uint16_t size = 0;
    uint32_t checksum = 0;
    int32_t number = 0;
    std::u16string readText, empty = u"x", units;
    std::string readRaw;
    std::span<const uint8_t> readTag;
    uint64_t last = 0;
    reader.ReadU16(size);
    reader.ReadU32(checksum);
    reader.ReadI32(number);
    reader.ReadUtf16(readText, text.size());
    reader.ReadUtf16(empty, 0);
    reader.ReadByteArray(readRaw, raw.size());
    reader.ReadUtf16Units(2, units);
    reader.Take(tag.size(), readTag);
    reader.Skip(3);
    reader.ReadU64BE(last);
    ASSERT_FALSE(reader.HasFailed());
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_EQ(size, bytes.size() - 2);
    EXPECT_EQ(checksum, 0xC0FFEEu);
    EXPECT_EQ(number, -5);
    EXPECT_EQ(readText, text);
    EXPECT_EQ(empty, u"");
    EXPECT_EQ(readRaw, raw);
    EXPECT_EQ(units, u"ab");
    EXPECT_EQ(Bytes(readTag.begin(), readTag.end()), tag);
    EXPECT_EQ(readTag.data(), bytes.data() + 2 + 4 + 4 + 4 + 2 * text.size() + 4 + 4 + 4 + 4);
    EXPECT_EQ(last, 42u);
}

// A small vector takes the same bytes as a vector: inside the object up to its inline size,
// then in a block that at least doubles; patches and copies of its own bytes stay right when
// the block moves.
TEST(ByteCursorTest, WriterAppendsToASmallVectorAsToAVector)
{
    const auto writeAll = [](ByteWriter& writer)
    {
        writer.WriteU8(1);
        writer.WriteU32(0);  // patched below
        writer.WriteF32(2.5f);
        EXPECT_TRUE(writer.WriteUtf16(u"inline"));
        writer.WriteZeros(2);
    };
    Bytes plain;
    ByteWriter plainWriter(plain);
    writeAll(plainWriter);
    ast::smallvector<uint8_t, 32> small;
    ByteWriter smallWriter(small);
    writeAll(smallWriter);
    EXPECT_EQ(Bytes(small.begin(), small.end()), plain);
    EXPECT_TRUE(small.is_inline());
    EXPECT_EQ(smallWriter.GetPosition(), plain.size());

    // Past the inline bytes: the block grows by doubling, not by each field.
    const uint32_t before = small.size();
    for (uint32_t i = 0; i < 100; ++i)
    {
        smallWriter.WriteU8(static_cast<uint8_t>(i));
        plainWriter.WriteU8(static_cast<uint8_t>(i));
    }
    EXPECT_FALSE(small.is_inline());
    EXPECT_EQ(small.capacity(), 128u);
    EXPECT_EQ(small.size(), before + 100);

    // Its own bytes appended again, while the block has to move for them.
    const std::span<const uint8_t> own(small.data(), small.size());
    smallWriter.WriteBytes(own);
    plainWriter.WriteBytes(Bytes(plain));
    EXPECT_TRUE(smallWriter.PatchU32(1, 0xC0FFEEu));
    EXPECT_TRUE(plainWriter.PatchU32(1, 0xC0FFEEu));
    EXPECT_FALSE(smallWriter.PatchU32(small.size() - 3, 1));
    EXPECT_EQ(Bytes(small.begin(), small.end()), plain);
}
}  // namespace
