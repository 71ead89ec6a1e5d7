#pragma once

// The bounded cursor through which every binary reader reads its fields from bytes in memory
// (its writing twin is base::ByteWriter; MessageBuffer is the message layer's form of both).
// Fields are little-endian unless their name ends in BE; a 64-bit field is eight bytes, low
// byte first (its low 32-bit word, then its high word).
//
// Failure rules:
// - Every read checks the bytes left. A read that cannot be completed returns false, leaves
//   the position and its output unchanged, and marks the reader failed.
// - The failure sticks: once a read has failed, every later read fails too, so a run of
//   fields can be read and HasFailed() checked once at the end.
// - A count taken from the data is checked against the caller's limit and against the bytes
//   left before anything is allocated for it; a huge count cannot wrap to a small size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/base/endian.h"

namespace base
{
class ByteReader
{
public:
    explicit ByteReader(std::span<const uint8_t> bytes);

    // Little-endian fields
    bool ReadU8(uint8_t& value) { return ReadFixed<1, false>(value); }
    bool ReadI8(int8_t& value) { return ReadFixed<1, false>(value); }
    // One byte; true for any byte but 0.
    bool ReadBool(bool& value) { return ReadFixed<1, false>(value); }
    bool ReadU16(uint16_t& value) { return ReadFixed<2, false>(value); }
    bool ReadI16(int16_t& value) { return ReadFixed<2, false>(value); }
    bool ReadU24(uint32_t& value) { return ReadFixed<3, false>(value); }
    bool ReadU32(uint32_t& value) { return ReadFixed<4, false>(value); }
    bool ReadI32(int32_t& value) { return ReadFixed<4, false>(value); }
    bool ReadU64(uint64_t& value) { return ReadFixed<8, false>(value); }
    bool ReadI64(int64_t& value) { return ReadFixed<8, false>(value); }
    // Floats keep their bit pattern, NaN payloads included.
    bool ReadF32(float& value) { return ReadFixed<4, false>(value); }
    bool ReadF64(double& value) { return ReadFixed<8, false>(value); }

    // Big-endian fields (most significant byte first)
    bool ReadU16BE(uint16_t& value) { return ReadFixed<2, true>(value); }
    bool ReadU24BE(uint32_t& value) { return ReadFixed<3, true>(value); }
    bool ReadU32BE(uint32_t& value) { return ReadFixed<4, true>(value); }
    bool ReadU64BE(uint64_t& value) { return ReadFixed<8, true>(value); }

    // Counts and what they count
    // A 32-bit count no greater than `limit` whose items, at least `minItemBytes` bytes each,
    // fit in the bytes left after it.
    bool ReadCount(uint32_t& count, size_t limit, size_t minItemBytes);
    // The same check for a count of another encoding, already read; failing it fails the
    // reader.
    bool CheckCount(uint64_t count, size_t limit, size_t minItemBytes);
    // A 32-bit count of UTF-16 units, no greater than `limit`, then the units.
    bool ReadUtf16(std::u16string& text, size_t limit);
    // Exactly `count` UTF-16 units, without a count in front.
    bool ReadUtf16Units(size_t count, std::u16string& text);
    // A 32-bit byte count, no greater than `limit`, then the bytes.
    bool ReadByteArray(std::string& bytes, size_t limit);

    // Bytes in place
    // The next `count` bytes, which stay in the caller's buffer.
    bool Take(size_t count, std::span<const uint8_t>& bytes);
    bool Skip(size_t count);

    // State
    size_t GetPosition() const { return m_position; }
    size_t GetRemaining() const { return m_bytes.size() - m_position; }
    bool IsAtEnd() const { return m_position == m_bytes.size(); }
    bool HasFailed() const { return m_failed; }

private:
    // Points `at` to the next `count` bytes and moves past them; false (and the reader
    // failed) when they are not all there.
    bool Consume(size_t count, const uint8_t*& at);
    // One field of `Width` bytes; inline, so that each read is a bounds check and a load.
    template <size_t Width, bool BigEndian, typename T>
    bool ReadFixed(T& value)
    {
        if (m_failed || Width > m_bytes.size() - m_position)
        {
            m_failed = true;
            return false;
        }
        const uint8_t* at = m_bytes.data() + m_position;
        m_position += Width;
        value = FromFieldBits<T>(BigEndian ? ReadUIntBE(at, Width) : ReadUIntLE(at, Width));
        return true;
    }

    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
    bool m_failed = false;
};
}  // namespace base
