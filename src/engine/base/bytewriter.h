#pragma once

// The writing twin of base::ByteReader: appends fields to a byte vector in the same encoding
// (little-endian unless the name ends in BE; counted strings and byte arrays behind a 32-bit
// count). Every binary writer writes its fields through it, field by field.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace base
{
class ByteWriter
{
public:
    // Appends after what `bytes` holds; `bytes` must outlive the writer.
    explicit ByteWriter(std::vector<uint8_t>& bytes);

    // Little-endian fields
    void WriteU8(uint8_t value);
    void WriteI8(int8_t value);
    void WriteBool(bool value);  // one byte, 1 for true
    void WriteU16(uint16_t value);
    void WriteI16(int16_t value);
    void WriteU24(uint32_t value);  // the low 24 bits
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value);
    void WriteU64(uint64_t value);
    void WriteI64(int64_t value);
    void WriteF32(float value);  // the bit pattern, NaN payloads included
    void WriteF64(double value);

    // Big-endian fields (most significant byte first)
    void WriteU16BE(uint16_t value);
    void WriteU24BE(uint32_t value);  // the low 24 bits
    void WriteU32BE(uint32_t value);
    void WriteU64BE(uint64_t value);

    // Counted data: a 32-bit count, then the units or bytes; false, and nothing written, when
    // the count does not fit 32 bits.
    bool WriteUtf16(std::u16string_view text);
    bool WriteByteArray(std::string_view bytes);
    // The units alone, without a count.
    void WriteUtf16Units(std::u16string_view text);

    // Bytes
    void WriteBytes(std::span<const uint8_t> bytes);
    void WriteZeros(size_t count);

    // A field written earlier at `position` (a size known only once the body is written);
    // false, and nothing changed, when the field does not lie within the bytes written.
    bool PatchU16(size_t position, uint16_t value);
    bool PatchU32(size_t position, uint32_t value);

    // Where the next field goes: the size of the vector.
    size_t GetPosition() const { return m_bytes.size(); }

private:
    uint8_t* Append(size_t count);
    template <typename T>
    void WriteAs(T value, size_t width, bool bigEndian);
    bool Patch(size_t position, uint64_t value, size_t width);

    std::vector<uint8_t>& m_bytes;
};
}  // namespace base
