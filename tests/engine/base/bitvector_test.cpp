/*
 * Checks the bit vector and the bit grid at the edges of their 32-bit words, where partial masks,
 * growth and shrinking matter. The fixture swaps in a fatal stop handler that throws, so a refused
 * access shows up as an exception the test can expect, and restores the previous handler
 * afterwards. Tests compare either the raw words or the text made by Bits, which puts bit 0 first.
 */
#include "engine/base/bitvector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/base/fatalstop.h"

namespace
{
using ast::BitVector;

struct FatalStopped : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void ThrowFatal(const char*, int, const char* message)
{
    throw FatalStopped(message);
}

class BitVectorTest : public testing::Test
{
protected:
    void SetUp() override { m_previous = base::SetFatalStopHandler(&ThrowFatal); }
    void TearDown() override { base::SetFatalStopHandler(m_previous); }

private:
    base::FatalStopHandler m_previous = nullptr;
};

std::string Bits(const BitVector& v)
{
    std::string text;
    for (uint32_t i = 0; i < v.Size(); ++i)
    {
        text += v.Test(i) ? '1' : '0';
    }
    return text;
}

TEST_F(BitVectorTest, StorageInlineUpTo32Bits)
{
    const struct
    {
        uint32_t bits;
        bool inlineWord;
        // Capacity counts bits in whole words: 33 bits need two words, hence 64, and 100 need
        // four, hence 128.
        uint32_t capacity;
    } cases[] = {{0, true, 0}, {1, true, 32}, {32, true, 32}, {33, false, 64}, {100, false, 128}};
    for (const auto& c : cases)
    {
        const BitVector v(c.bits);
        EXPECT_EQ(v.Size(), c.bits);
        EXPECT_EQ(v.IsInline(), c.inlineWord) << c.bits;
        EXPECT_EQ(v.Capacity(), c.capacity) << c.bits;
        EXPECT_FALSE(v.Any());
        const BitVector copy(v);
        EXPECT_EQ(copy.Capacity(), c.capacity);
        EXPECT_EQ(copy.IsInline(), c.inlineWord);
    }
}

TEST_F(BitVectorTest, SetRangeMasksThePartialWords)
{
    BitVector v(64);
    // The end is exclusive: bits 30 and 31 fall in word 0, bits 32 and 33 in word 1.
    v.SetRange(30, 34, true);
    EXPECT_EQ(v.Words()[0], 0xC0000000u);
    EXPECT_EQ(v.Words()[1], 0x00000003u);
    v.SetRange(0, 64, true);
    v.SetRange(31, 33, false);
    EXPECT_EQ(v.Words()[0], 0x7FFFFFFFu);
    EXPECT_EQ(v.Words()[1], 0xFFFFFFFEu);
    v.SetRange(5, 5, false);  // empty range
    EXPECT_EQ(v.Words()[0], 0x7FFFFFFFu);
}

TEST_F(BitVectorTest, ResizeSetsOnlyTheNewBits)
{
    BitVector v(10);
    v.Set(3, true);
    v.Resize(40, true);
    EXPECT_EQ(Bits(v), "0001000000" + std::string(30, '1'));
    v.Resize(10, false);
    EXPECT_EQ(Bits(v), "0001000000");
    v.Resize(40, false);
    EXPECT_EQ(Bits(v), "0001000000" + std::string(30, '0'));
    EXPECT_TRUE(v.Any());
    v.Set(3, false);
    EXPECT_FALSE(v.Any());
}

TEST_F(BitVectorTest, EqualsComparesOnlyTheBitsBelowTheSize)
{
    BitVector a(40);
    BitVector b(40);
    a.SetRange(0, 40, true);
    b.SetRange(0, 40, true);
    // Shrinking keeps the old bits in a's words; b's were cleared by growing it again.
    a.Resize(20, false);
    b.Resize(20, false);
    b.Resize(64, false);
    b.Resize(20, false);
    EXPECT_TRUE(a.Equals(20, b));
    // A count beyond the size is cut to the size, so 1000 compares the same 20 bits.
    EXPECT_TRUE(a.Equals(1000, b));
    // Only bit 19 differs now, so comparing 20 bits fails while comparing 19 (bits 0 to 18) still
    // succeeds.
    b.Set(19, false);
    EXPECT_FALSE(a.Equals(20, b));
    EXPECT_TRUE(a.Equals(19, b));
    // Different sizes are never equal, even with the same words.
    const BitVector c(21);
    const BitVector d(22);
    EXPECT_FALSE(c.Equals(21, d));
}

TEST_F(BitVectorTest, ReserveKeepsTheValueAndZeroesNewWords)
{
    BitVector v(3);
    v.SetRange(0, 3, true);
    v.Reserve(200);
    // 200 bits round up to seven words, 7 * 32 = 224.
    EXPECT_EQ(v.Capacity(), 224u);
    EXPECT_FALSE(v.IsInline());
    EXPECT_EQ(Bits(v), "111");
    for (uint32_t w = 1; w < 7; ++w)
    {
        EXPECT_EQ(v.Words()[w], 0u);
    }
    BitVector copy(1);
    copy = v;
    EXPECT_TRUE(copy.Equals(3, v));
    v.Clear();
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.Capacity(), 0u);
    EXPECT_TRUE(v.IsInline());
    // The copy owns its words, so clearing the source leaves it intact.
    EXPECT_EQ(Bits(copy), "111");
}

TEST_F(BitVectorTest, OutOfRangeAccessIsAFatalStop)
{
    BitVector v(10);
    EXPECT_THROW(v.Test(10), FatalStopped);
    EXPECT_THROW(v.Set(10, true), FatalStopped);
    EXPECT_THROW(v.SetRange(5, 11, true), FatalStopped);
    EXPECT_THROW(v.SetRange(6, 5, true), FatalStopped);
    // Rounding this count up to whole words would pass the 32-bit range.
    EXPECT_THROW(v.Reserve(0xFFFFFFF0u), FatalStopped);
    EXPECT_EQ(v.Size(), 10u);
}

TEST_F(BitVectorTest, GridRunsFillWholeWordsAndMaskTheEnds)
{
    uint32_t words[2 * 3] = {};
    ast::BitGrid grid{words, 3, 2};
    // Row 1 starts at word 3; the 40 bits split into 2, 32 and 6 across its three words.
    ast::BitGridSetRun(grid, 1, 30, 40);  // bits 30 to 69 of row 1
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[3], 0xC0000000u);
    EXPECT_EQ(words[4], 0xFFFFFFFFu);
    EXPECT_EQ(words[5], 0x0000003Fu);
    ast::BitGridSetRun(grid, 0, 3, 0);
    EXPECT_EQ(words[0], 0u);
    EXPECT_THROW(ast::BitGridSetRun(grid, 2, 0, 1), FatalStopped);
    // A row holds 96 bits, and 90 + 7 = 97 runs one past its end.
    EXPECT_THROW(ast::BitGridSetRun(grid, 0, 90, 7), FatalStopped);
}
}  // namespace
