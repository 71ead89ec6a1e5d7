/*
 * Checks CRC-32 folding against zlib at three levels: the raw kernels, the running CRC state and
 * whole files. The kernel tests loop over a list of functions with one signature, which is shorter
 * where a run-time check rules a kernel out. The state tests pass values by address and compare
 * both crc and byteCount with zlib's result over the same bytes written out by hand. The file
 * tests share a fixture that opens a temporary stream before each test and closes it afterwards.
 */
#include "engine/base/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "engine/base/crc32kernels.h"

namespace
{
// The array holds ten bytes with its terminating zero. The lengths passed with it stop at the
// ninth, so the zero is never folded.
const char kDigits[] = "123456789";
constexpr uint32_t kCheckValue = 0xCBF43926u;  // CRC-32 of the nine digits

// The reference that the results are compared with. zlib may return a wider integer type, but a
// CRC-32 fits in 32 bits, so the cast loses nothing. Previous is a finished CRC, which lets calls
// be chained.
uint32_t Zlib(uint32_t previous, const uint8_t* data, size_t length)
{
    return static_cast<uint32_t>(
        crc32_z(previous, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(length)));
}

using Kernel = uint32_t (*)(uint32_t, const uint8_t*, size_t);

struct NamedKernel
{
    const char* name;
    Kernel kernel;
};

// Gives CRC32Update the exact signature of Kernel. The tests also call it with char data, and a
// function pointer does not convert argument types.
uint32_t Public(uint32_t previous, const uint8_t* data, size_t length)
{
    return CRC32Update(previous, data, length);
}

std::vector<NamedKernel> Kernels()
{
    std::vector<NamedKernel> kernels = {{"CRC32Update", &Public},
                                        {"bytewise", &CRC32Kernels::UpdateBytewise},
                                        {"sliced", &CRC32Kernels::UpdateSliced}};
    // Asked at run time: where the answer is no, the loops over this list still pass, but without
    // having run this kernel.
    if (CRC32Kernels::HasCarryless())
    {
        kernels.push_back({"carryless", &CRC32Kernels::UpdateCarryless});
    }
    if (CRC32Kernels::HasWideCarryless())
    {
        kernels.push_back({"wide carryless", &CRC32Kernels::UpdateWideCarryless});
    }
    return kernels;
}

// Takes the generator by reference, so the bytes drawn here advance the caller's sequence. Drawing
// more or fewer of them changes each value the caller draws later.
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes)
    {
        // The generator yields 32 bits a call and the cast keeps the low eight.
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

TEST(CRC32Update, TableIsThePolynomialsTable)
{
    const uint32_t* table = CRC32Kernels::GetTable();
    const uint32_t* reference = get_crc_table();
    for (int n = 0; n < 256; ++n)
    {
        ASSERT_EQ(table[n], reference[n]) << n;
    }
    // A literal beside the comparison, so one entry is pinned independently of the linked zlib.
    EXPECT_EQ(table[1], 0x77073096u);
}

TEST(CRC32Update, CheckValueAndEveryKernel)
{
    for (const NamedKernel& k : Kernels())
    {
        EXPECT_EQ(k.kernel(0, reinterpret_cast<const uint8_t*>(kDigits), 9), kCheckValue) << k.name;
    }
}

TEST(CRC32Update, ZeroBytesLeaveThePreviousValueEvenWithoutData)
{
    for (uint32_t previous : {0u, 1u, kCheckValue, 0xFFFFFFFFu})
    {
        EXPECT_EQ(CRC32Update(previous, kDigits, 0), previous);
        // zlib's own function returns 0 for a null buffer even at length 0, so this case is pinned
        // by value and not compared with zlib.
        EXPECT_EQ(CRC32Update(previous, nullptr, 0), previous);
    }
}

// With bytes claimed but no data the previous value is dropped: kCheckValue goes in and 0 comes
// out. Taken with the test above, a length of zero has to win over a null pointer.
TEST(CRC32Update, NullDataWithBytesGivesZero)
{
    EXPECT_EQ(CRC32Update(kCheckValue, nullptr, 1), 0u);
    EXPECT_EQ(CRC32Update(0, nullptr, 4096), 0u);
}

// zlib is the reference: every kernel, every length around the kernels' step sizes, start
// offsets that misalign the data, random previous values, and folds split at random points.
TEST(CRC32Update, MatchesZlibOverRandomBuffersAndSplits)
{
    std::mt19937 random(20240131);
    // Must hold the longest length plus the largest offset: 69990 + 7 = 69997 bytes.
    const std::vector<uint8_t> buffer = RandomBytes(random, 70000);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
    {
        lengths.push_back(n);
    }
    for (size_t n : {1023u, 1024u, 4095u, 4096u, 4097u, 65536u, 69990u})
    {
        lengths.push_back(n);
    }
    for (const NamedKernel& k : Kernels())
    {
        for (size_t length : lengths)
        {
            const size_t offset = random() % 8;
            // Lengths divisible by three start from 0, as a fresh CRC does; the others continue
            // from a random value.
            const uint32_t previous = (length % 3 == 0) ? 0u : static_cast<uint32_t>(random());
            const uint8_t* data = buffer.data() + offset;
            const uint32_t expected = Zlib(previous, data, length);
            ASSERT_EQ(k.kernel(previous, data, length), expected)
                << k.name << " length " << length << " offset " << offset;

            // The remainder runs from 0 to length inclusive, so either part may be empty. An empty
            // part must pass the running value through unchanged.
            const size_t split = length == 0 ? 0 : random() % (length + 1);
            const uint32_t first = k.kernel(previous, data, split);
            ASSERT_EQ(k.kernel(first, data + split, length - split), expected)
                << k.name << " length " << length << " split " << split;
        }
    }
}

// The one-value folds of the sync token take their own table path; they must give zlib's bits
// for any running value and any word or byte.
TEST(CRC32Update, WordAndByteFoldsMatchZlib)
{
    std::mt19937 random(20261220);
    for (int i = 0; i < 20000; ++i)
    {
        // Rounds 0 and 1 fold a zero word onto zero, rounds 2 and 3 a random word onto zero, and
        // the rest use random values for both.
        const uint32_t previous = i < 4 ? 0u : static_cast<uint32_t>(random());
        const uint32_t word = i < 2 ? 0u : static_cast<uint32_t>(random());
        uint8_t bytes[4];
        // Copies the word as it lies in memory, so zlib sees the bytes that a fold of the word in
        // place would see.
        std::memcpy(bytes, &word, sizeof(bytes));
        ASSERT_EQ(CRC32Kernels::UpdateWord(previous, word), Zlib(previous, bytes, 4)) << i;
        ASSERT_EQ(CRC32Kernels::UpdateByte(previous, bytes[0]), Zlib(previous, bytes, 1)) << i;
    }
}

TEST(CRCState, SplitFoldsEqualOneFold)
{
    CRC state;
    state.crc = CRC32Update(state.crc, kDigits, 4);
    // CRC32Update is given the crc alone, so a caller that uses it directly must advance byteCount
    // itself.
    state.byteCount += 4;
    state.crc = CRC32Update(state.crc, kDigits + 4, 5);
    state.byteCount += 5;
    EXPECT_EQ(state.crc, kCheckValue);
    EXPECT_EQ(state.byteCount, 9u);
}

// The bytes each fold puts in, in memory order: the integer 1 and the float 1.0 by their
// little-endian patterns, so +0.0 and -0.0 differ too.
TEST(CRCState, AddFoldsTheValuesBytesInMemoryOrder)
{
    struct Case
    {
        const char* what;
        uint32_t bits;
        uint8_t bytes[4];
    };
    const int32_t one = 1;
    const float oneF = 1.0f;
    const float zero = 0.0f;
    const float minusZero = -0.0f;
    // Goes through memcpy because reading a float through a uint32_t pointer would break the
    // aliasing rules.
    auto bitsOf = [](const void* p)
    {
        uint32_t bits;
        std::memcpy(&bits, p, 4);
        return bits;
    };
    const Case cases[] = {
        {"int 1", bitsOf(&one), {0x01, 0x00, 0x00, 0x00}},
        {"float 1.0", bitsOf(&oneF), {0x00, 0x00, 0x80, 0x3F}},
        {"float 0.0", bitsOf(&zero), {0x00, 0x00, 0x00, 0x00}},
        {"float -0.0", bitsOf(&minusZero), {0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases)
    {
        CRC state;
        const uint32_t result = CRC::AddUInt32(&c.bits, state);
        EXPECT_EQ(result, Zlib(0, c.bytes, 4)) << c.what;
        EXPECT_EQ(state.crc, result) << c.what;
        EXPECT_EQ(state.byteCount, 4u) << c.what;
    }

    CRC state;
    const bool flag = true;
    const uint8_t byte = 0x01;
    CRC::AddUInt32(&one, state);
    // AddUInt8 takes the state first, while AddUInt32 and AddUInt16 take the data first. A true
    // bool is stored as the byte 1, so it must fold like the uint8_t below.
    EXPECT_EQ(CRC::AddUInt8(state, &flag), Zlib(0, std::vector<uint8_t>{1, 0, 0, 0, 1}.data(), 5));
    EXPECT_EQ(state.byteCount, 5u);
    CRC other;
    CRC::AddUInt32(&one, other);
    CRC::AddUInt8(other, &byte);
    EXPECT_EQ(other.crc, state.crc);
}

// Two bytes in memory order, from a fresh state and continuing one: the CRC-32 of the bytes.
TEST(CRCState, SixteenBitValuesFoldTheirTwoBytes)
{
    const uint32_t one = 1;
    for (const uint16_t value : {uint16_t{0}, uint16_t{0x1234}, uint16_t{0xFFFF}})
    {
        // Built by mask and shift, so the expected order does not depend on the host: 0x1234 gives
        // 0x34, then 0x12.
        const uint8_t bytes[] = {static_cast<uint8_t>(value & 0xFF),
                                 static_cast<uint8_t>(value >> 8)};
        CRC fresh;
        EXPECT_EQ(CRC::AddUInt16(&value, fresh), Zlib(0, bytes, 2)) << value;
        EXPECT_EQ(fresh.byteCount, 2u);

        CRC after;
        CRC::AddUInt32(&one, after);
        // The inner call folds the four bytes of the integer, and its result is the previous value
        // for the two bytes that follow.
        EXPECT_EQ(CRC::AddUInt16(&value, after),
                  Zlib(Zlib(0, reinterpret_cast<const uint8_t*>(&one), 4), bytes, 2))
            << value;
        EXPECT_EQ(after.byteCount, 6u);
    }
}

// The count advances by the width even though nothing was read: 9 + 4 = 13, then + 1 = 14, then +
// 2 = 16.
TEST(CRCState, NullDataSetsTheCrcToZeroAndCountsTheWidth)
{
    CRC state{kCheckValue, 9};
    EXPECT_EQ(CRC::AddUInt32(nullptr, state), 0u);
    EXPECT_EQ(state.byteCount, 13u);
    // Put back to a nonzero value before each call; otherwise the zero left by the last call would
    // hide a call that did nothing.
    state.crc = kCheckValue;
    EXPECT_EQ(CRC::AddUInt8(state, nullptr), 0u);
    EXPECT_EQ(state.byteCount, 14u);
    state.crc = kCheckValue;
    EXPECT_EQ(CRC::AddUInt16(nullptr, state), 0u);
    EXPECT_EQ(state.byteCount, 16u);
}

class CRCAddFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = std::tmpfile();
        ASSERT_NE(m_file, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the stream may be null
        // here, and fclose must not be given null.
        if (m_file != nullptr)
        {
            std::fclose(m_file);
        }
    }
    void Write(const std::vector<uint8_t>& bytes)
    {
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), m_file), bytes.size());
        // C requires a flush or a reposition between writing to a stream and reading from it.
        ASSERT_EQ(std::fflush(m_file), 0);
    }

    std::FILE* m_file = nullptr;
};

// No bytes is a success, unlike a failed read, which returns false.
TEST_F(CRCAddFileTest, EmptyFileLeavesTheStateUnchanged)
{
    CRC state{kCheckValue, 9};
    EXPECT_TRUE(CRCAddFile(state, m_file));
    EXPECT_EQ(state.crc, kCheckValue);
    EXPECT_EQ(state.byteCount, 9u);
}

// 10,000 bytes are two full blocks and 1,808 bytes; the whole file is folded from its start
// whatever the position, onto the state's earlier bytes, and the file is left at its end.
TEST_F(CRCAddFileTest, FoldsTheWholeFileFromItsStart)
{
    std::mt19937 random(7);
    const std::vector<uint8_t> bytes = RandomBytes(random, 10000);
    Write(bytes);
    // Moves off both the start and the end, so a fold from the current position would miss the
    // first 1234 bytes.
    ASSERT_EQ(std::fseek(m_file, 1234, SEEK_SET), 0);

    CRC state;
    // Reads the first four digits as one value, which is why the count below is 4 + 10000.
    CRC::AddUInt32(kDigits, state);
    EXPECT_TRUE(CRCAddFile(state, m_file));
    EXPECT_EQ(state.crc, Zlib(Zlib(0, reinterpret_cast<const uint8_t*>(kDigits), 4), bytes.data(),
                              bytes.size()));
    EXPECT_EQ(state.byteCount, 10004u);
    EXPECT_EQ(std::ftell(m_file), 10000);

    uint32_t blockwise = CRC32Update(0, kDigits, 4);
    for (size_t at = 0; at < bytes.size(); at += 4096)
    {
        blockwise = CRC32Update(blockwise, bytes.data() + at, std::min<size_t>(4096, 10000 - at));
    }
    EXPECT_EQ(state.crc, blockwise);
}

TEST(CRCAddFile, UnreadableFileFoldsNothingAndSaysSo)
{
    CRC state{kCheckValue, 9};
    EXPECT_FALSE(CRCAddFile(state, nullptr));

    // A folder opens as a stream but every read fails.
    std::FILE* folder = std::fopen("/tmp", "rb");
    // Relies on a system where fopen accepts a folder for reading, as Linux with glibc does.
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(CRCAddFile(state, folder));
    // One state went through both failed calls, so these checks cover the null stream as well as
    // the folder.
    EXPECT_EQ(state.crc, kCheckValue);
    EXPECT_EQ(state.byteCount, 9u);
    std::fclose(folder);
}
}  // namespace
