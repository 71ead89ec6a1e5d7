/*
 * Packs bits 32 to a word, bit i in word i / 32 at position i % 32. A vector keeps up to one word
 * inside the object and more on the heap, with m_words pointing at whichever is in use. Writes,
 * growth and grid runs all go through SetBits, which does no bounds checks, so callers check the
 * range or reserve room first. Bits at or past m_size may hold old values, so whole-vector reads
 * mask them off.
 */
#include "engine/base/bitvector.h"

#include <algorithm>

#include "engine/base/fatalstop.h"

namespace ast
{
namespace
{
// Rounding a larger count up to whole words would give 2^32, which a uint32_t cannot hold.
constexpr uint32_t kMaxBits = 0xFFFFFFE0u;  // the largest multiple of 32

// The bits [from, to) of a word, 0 <= from < to <= 32.
uint32_t WordMask(uint32_t from, uint32_t to)
{
    // Shifting a 32-bit value by 32 is undefined, so a full word is its own case. WordMask(4, 8)
    // gives 0xFF & ~0xF = 0xF0.
    const uint32_t high = to == 32 ? 0xFFFFFFFFu : (1u << to) - 1u;
    return high & ~((1u << from) - 1u);
}

// Sets the bits [first, last) of a word array.
void SetBits(uint32_t* words, uint32_t first, uint32_t last, bool value)
{
    // One word per pass: [30, 70) touches bits 30-31 of word 0, all of word 1 and bits 0-5 of word
    // 2. An empty range writes nothing.
    while (first < last)
    {
        const uint32_t word = first / 32;
        const uint32_t from = first % 32;
        const uint32_t to = std::min<uint32_t>(32, from + (last - first));
        const uint32_t mask = WordMask(from, to);
        words[word] = value ? (words[word] | mask) : (words[word] & ~mask);
        first += to - from;
    }
}
}  // namespace

BitVector::BitVector(uint32_t bits)
{
    Resize(bits, false);
}

BitVector::BitVector(const BitVector& other)
{
    Reserve(other.m_capacity);
    std::copy(other.m_words, other.m_words + WordCount(other.m_capacity), m_words);
    m_size = other.m_size;
}

BitVector& BitVector::operator=(const BitVector& other)
{
    if (this != &other)
    {
        BitVector copy(other);
        // Dropping the capacity to 0 makes the Reserve below match the copy's capacity and carry
        // over none of the old words.
        Clear();
        Reserve(copy.m_capacity);
        std::copy(copy.m_words, copy.m_words + WordCount(copy.m_capacity), m_words);
        m_size = copy.m_size;
    }
    return *this;
}

BitVector::~BitVector()
{
    FreeHeap();
}

bool BitVector::Test(uint32_t index) const
{
    if (index >= m_size)
    {
        base::FatalStop(__FILE__, __LINE__, "BitVector::Test: bit %u of %u", index, m_size);
    }
    return (m_words[index / 32] >> (index % 32) & 1u) != 0;
}

void BitVector::Set(uint32_t index, bool value)
{
    if (index >= m_size)
    {
        base::FatalStop(__FILE__, __LINE__, "BitVector::Set: bit %u of %u", index, m_size);
    }
    SetBits(m_words, index, index + 1, value);
}

void BitVector::SetRange(uint32_t first, uint32_t last, bool value)
{
    if (first > last || last > m_size)
    {
        base::FatalStop(__FILE__, __LINE__, "BitVector::SetRange: bits [%u, %u) of %u", first, last,
                        m_size);
    }
    SetBits(m_words, first, last, value);
}

bool BitVector::Any() const
{
    const uint32_t full = m_size / 32;
    for (uint32_t i = 0; i < full; ++i)
    {
        if (m_words[i] != 0)
        {
            return true;
        }
    }
    // The last partial word is read only if it exists; at a multiple of 32, m_words[full] could
    // lie past the storage.
    const uint32_t rest = m_size % 32;
    return rest != 0 && (m_words[full] & WordMask(0, rest)) != 0;
}

bool BitVector::Equals(uint32_t count, const BitVector& other) const
{
    if (m_size != other.m_size)
    {
        return false;
    }
    // Sizes must match even when only a prefix is compared; a larger count means the whole vector.
    count = std::min(count, m_size);
    const uint32_t full = count / 32;
    if (!std::equal(m_words, m_words + full, other.m_words))
    {
        return false;
    }
    const uint32_t rest = count % 32;
    return rest == 0 || ((m_words[full] ^ other.m_words[full]) & WordMask(0, rest)) == 0;
}

void BitVector::Reserve(uint32_t bits)
{
    if (bits <= m_capacity)
    {
        return;
    }
    if (bits > kMaxBits)
    {
        base::FatalStop(__FILE__, __LINE__, "BitVector::Reserve: %u bits", bits);
    }
    const uint32_t capacity = WordCount(bits) * 32;
    const uint32_t words = capacity / 32;
    uint32_t* target = words <= 1 ? &m_inline : new uint32_t[words];
    // Going from no capacity to one word, the target is already the inline word, and filling it
    // would be pointless.
    if (target != m_words)
    {
        std::fill(target, target + words, 0u);
        std::copy(m_words, m_words + WordCount(m_capacity), target);
        FreeHeap();
        m_words = target;
    }
    m_capacity = capacity;
}

void BitVector::Resize(uint32_t bits, bool value)
{
    if (bits > m_size)
    {
        Reserve(bits);
        // Written even when value is false, since an earlier shrink leaves its bits behind.
        SetBits(m_words, m_size, bits, value);
    }
    m_size = bits;
}

void BitVector::Clear()
{
    FreeHeap();
    m_inline = 0;
    m_size = 0;
    m_capacity = 0;
}

void BitVector::FreeHeap()
{
    if (m_words != &m_inline)
    {
        delete[] m_words;
        m_words = &m_inline;
    }
}

void BitGridSetRun(BitGrid& grid, uint32_t row, uint32_t first, uint32_t count)
{
    // Summed in 64 bits, because 0xFFFFFFFF + 2 would wrap to 1 and pass the check.
    const uint64_t rowBits = uint64_t{grid.wordsPerRow} * 32;
    if (row >= grid.rowCount || uint64_t{first} + count > rowBits)
    {
        base::FatalStop(__FILE__, __LINE__, "BitGridSetRun: row %u, bits [%u, +%u) of %u x %u", row,
                        first, count, grid.rowCount, grid.wordsPerRow);
    }
    SetBits(grid.words + size_t{row} * grid.wordsPerRow, first, first + count, true);
}
}  // namespace ast
