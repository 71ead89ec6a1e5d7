/*
 * Checks the CRC-32 function on memory and the helper that folds a whole stream into a running CRC
 * state. The function is first tied to a known check value and to its own byte-by-byte result, and
 * then serves as the reference for the stream helper. The state carries both the CRC and a byte
 * count, so one state can continue over several streams. A stream that fails halfway stands in for
 * a read error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/crc.h"
#include "engine/filesystem/crcstream.h"
#include "engine/filesystem/ramstream.h"

namespace
{
constexpr char kDigits[] = "123456789";
constexpr uint32_t kCheckValue = 0xCBF43926u;

TEST(CRC32UpdateTest, StandardCheckValueAndPiecewiseFolding)
{
    EXPECT_EQ(CRC32Update(0, kDigits, 9), kCheckValue);
    EXPECT_EQ(CRC32Update(CRC32Update(0, kDigits, 4), kDigits + 4, 5), kCheckValue);
    // In memory this is 01 00 00 00 on a little-endian machine, which is what the comparison
    // relies on.
    const uint32_t one = 1;
    EXPECT_EQ(CRC32Update(0, &one, 4), CRC32Update(0, "\x01\x00\x00\x00", 4));
    // Lengths around the eight-byte step agree with byte-by-byte folding.
    std::vector<uint8_t> data(37);
    for (size_t i = 0; i < data.size(); ++i)
    {
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    // Lengths 0 to 37 cover up to four whole eight-byte steps with every remainder from 0 to 7.
    for (size_t n = 0; n <= data.size(); ++n)
    {
        uint32_t bytewise = 0;
        for (size_t i = 0; i < n; ++i)
        {
            bytewise = CRC32Update(bytewise, &data[i], 1);
        }
        EXPECT_EQ(CRC32Update(0, data.data(), n), bytewise) << n;
    }
}

TEST(CRC32UpdateTest, ZeroBytesAndNullPointers)
{
    EXPECT_EQ(CRC32Update(0x12345678u, kDigits, 0), 0x12345678u);
    EXPECT_EQ(CRC32Update(0x12345678u, nullptr, 0), 0x12345678u);
    // A null pointer with a non-zero size gives 0, not the running value; with size 0 the pointer
    // does not matter.
    EXPECT_EQ(CRC32Update(0x12345678u, nullptr, 4), 0u);
}

TEST(CRCAddStreamTest, EqualsTheCrcOfTheBytes)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(kDigits, 9));
    ASSERT_TRUE(stream.Seek(5));  // folding starts at the beginning whatever the position
    CRC state;
    EXPECT_TRUE(fs::CRCAddStream(state, stream));
    EXPECT_EQ(state.crc, kCheckValue);
    EXPECT_EQ(state.byteCount, 9u);
    EXPECT_TRUE(stream.Eof());

    std::vector<uint8_t> big(10000);
    // The high byte is mixed in so that successive runs of 256 bytes differ, and a block read
    // twice or out of order changes the CRC.
    for (size_t i = 0; i < big.size(); ++i)
    {
        big[i] = static_cast<uint8_t>(i ^ (i >> 8));
    }
    fs::RamStream bigStream;
    ASSERT_TRUE(bigStream.Attach(big.data(), big.size()));
    // Continues from the nine digits, so the count becomes 9 + 10000 = 10009.
    CRC continued = state;
    EXPECT_TRUE(fs::CRCAddStream(continued, bigStream));
    EXPECT_EQ(continued.crc, CRC32Update(kCheckValue, big.data(), big.size()));
    EXPECT_EQ(continued.byteCount, 10009u);

    fs::RamStream empty;
    ASSERT_TRUE(empty.Attach(nullptr, 0));
    CRC unchanged = state;
    EXPECT_TRUE(fs::CRCAddStream(unchanged, empty));
    EXPECT_EQ(unchanged.crc, state.crc);
    EXPECT_EQ(unchanged.byteCount, state.byteCount);
}

// A stream of 10,000 bytes whose reads fail after the first 5,000.
class FailingStream : public fs::ByteStream
{
public:
    size_t Read(void* buffer, size_t size) override
    {
        const size_t n = std::min<size_t>(size, 5000 - position_);
        std::memset(buffer, 'x', n);
        position_ += n;
        // The read that reaches the limit both returns bytes and sets the error. With 4096-byte
        // reads, the second would give 904 bytes and fail.
        if (n < size)
        {
            SetError();
        }
        return n;
    }
    size_t Write(const void*, size_t) override { return 0; }
    bool Seek(int64_t offset, SeekOrigin) override
    {
        position_ = static_cast<size_t>(offset);
        return true;
    }
    uint64_t Tell() const override { return position_; }
    // Claims more than can be read, so that the shortfall cannot pass for the normal end.
    uint64_t Length() const override { return 10000; }
    int32_t GetMode() const override { return ModeRead; }

private:
    size_t position_ = 0;
};

TEST(CRCAddStreamTest, AStreamThatCannotBeReadIsReported)
{
    fs::RamStream closed;
    CRC state;
    EXPECT_FALSE(fs::CRCAddStream(state, closed));

    FailingStream failing;
    EXPECT_FALSE(fs::CRCAddStream(state, failing));
    // The bytes read before the failure stay folded in. The exact 5000 also shows that the closed
    // stream above left the state alone.
    EXPECT_EQ(state.byteCount, 5000u);
    const std::vector<uint8_t> xs(5000, 'x');
    EXPECT_EQ(state.crc, CRC32Update(0, xs.data(), xs.size()));
}
}  // namespace
