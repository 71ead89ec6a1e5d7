#pragma once

// A growable vector of bits that keeps up to 32 bits inside the object and more on the heap.
// Bit i lives in word i / 32 at bit position i % 32 (least significant first); the bits at and
// beyond the size are not part of the value (they are kept zero where the vector grows, and
// ignored by every comparison). Indices and ranges beyond the size are a fatal stop.

#include <cstdint>

namespace ast
{
class BitVector
{
public:
    BitVector() = default;
    // n bits, all zero; the capacity is n rounded up to a multiple of 32.
    explicit BitVector(uint32_t bits);
    BitVector(const BitVector& other);
    BitVector& operator=(const BitVector& other);
    ~BitVector();

    uint32_t Size() const { return m_size; }
    // Always a multiple of 32.
    uint32_t Capacity() const { return m_capacity; }
    // True while the bits fit the word inside the object.
    bool IsInline() const { return m_words == &m_inline; }
    const uint32_t* Words() const { return m_words; }
    // The words themselves, Capacity() / 32 of them; writing bits at or beyond the size is the
    // caller's business.
    uint32_t* Words() { return m_words; }

    bool Test(uint32_t index) const;
    void Set(uint32_t index, bool value);
    // Sets the bits [first, last) to the value.
    void SetRange(uint32_t first, uint32_t last, bool value);
    // True when a bit below the size is set.
    bool Any() const;
    // False when the sizes differ; otherwise whether the first `count` bits (at most the size)
    // are equal.
    bool Equals(uint32_t count, const BitVector& other) const;

    // Room for n bits; the new words are zero.
    void Reserve(uint32_t bits);
    // Growing sets the new bits [old size, n) to the value; shrinking only lowers the size.
    void Resize(uint32_t bits, bool value);
    // Frees a heap array; size and capacity become 0.
    void Clear();

private:
    static uint32_t WordCount(uint32_t bits) { return bits / 32 + (bits % 32 != 0 ? 1 : 0); }
    void FreeHeap();

    uint32_t m_inline = 0;
    uint32_t* m_words = &m_inline;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

// A grid of bits stored row after row, each row wordsPerRow words.
struct BitGrid
{
    uint32_t* words = nullptr;
    uint32_t wordsPerRow = 0;
    uint32_t rowCount = 0;
};

// Sets count bits of the row to 1 from the first one; a run beyond the row is a fatal stop.
void BitGridSetRun(BitGrid& grid, uint32_t row, uint32_t first, uint32_t count);
}  // namespace ast
