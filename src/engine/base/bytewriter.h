#pragma once

// The writing twin of base::ByteReader: appends fields to a byte vector in the same encoding
// (little-endian unless the name ends in BE; counted strings and byte arrays behind a 32-bit
// count). Every binary writer writes its fields through it, field by field. It appends to a
// std::vector or to an ast::smallvector, whose first bytes stay inside the object (short records
// made at a high rate, such as a command's custom data, then take no heap memory).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/base/smallvector.h"

namespace base
{
class ByteWriter
{
public:
    // Appends after what `bytes` holds; `bytes` must outlive the writer.
    explicit ByteWriter(std::vector<uint8_t>& bytes);
    template <uint32_t N>
    explicit ByteWriter(ast::smallvector<uint8_t, N>& bytes);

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
    size_t GetPosition() const { return m_vector != nullptr ? m_vector->size() : m_size(m_bytes); }

private:
    // The vector is reached through two plain functions, so one writer serves both kinds:
    // its size, and growing it to a size (new bytes zero), answering where its bytes begin.
    using SizeFunction = size_t (*)(const void* bytes);
    using ResizeFunction = uint8_t* (*)(void* bytes, size_t size);

    ByteWriter(void* bytes, SizeFunction size, ResizeFunction resize)
        : m_bytes(bytes), m_size(size), m_resize(resize)
    {
    }
    template <uint32_t N>
    static uint8_t* ResizeSmall(void* bytes, size_t size);
    uint8_t* Data()
    {
        return m_vector != nullptr ? m_vector->data() : m_resize(m_bytes, GetPosition());
    }
    // A std::vector grows in place here, without the calls through the two functions: most
    // writers write to one, field by field.
    uint8_t* Append(size_t count)
    {
        if (m_vector != nullptr)
        {
            const size_t oldSize = m_vector->size();
            m_vector->resize(oldSize + count);
            return m_vector->data() + oldSize;
        }
        return AppendThrough(count);
    }
    uint8_t* AppendThrough(size_t count);
    template <typename T>
    void WriteAs(T value, size_t width, bool bigEndian);
    bool Patch(size_t position, uint64_t value, size_t width);

    void* m_bytes;  // the vector written to, not owned
    SizeFunction m_size;
    ResizeFunction m_resize;
    std::vector<uint8_t>* m_vector = nullptr;  // the same vector when it is a std::vector
};

template <uint32_t N>
ByteWriter::ByteWriter(ast::smallvector<uint8_t, N>& bytes)
    : ByteWriter(
          &bytes,
          [](const void* vector)
          { return size_t{static_cast<const ast::smallvector<uint8_t, N>*>(vector)->size()}; },
          &ResizeSmall<N>)
{
}

// Past the inline bytes the block at least doubles, so appending field by field stays linear.
template <uint32_t N>
uint8_t* ByteWriter::ResizeSmall(void* bytes, size_t size)
{
    auto& vector = *static_cast<ast::smallvector<uint8_t, N>*>(bytes);
    if (size > UINT32_MAX)
    {
        base::FatalStop(__FILE__, __LINE__, "A small byte vector cannot hold 0x%zx bytes", size);
    }
    const auto wanted = static_cast<uint32_t>(size);
    if (wanted > vector.capacity())
    {
        const uint64_t doubled = std::min<uint64_t>(uint64_t{vector.capacity()} * 2, UINT32_MAX);
        vector.reserve(std::max(wanted, static_cast<uint32_t>(doubled)));
    }
    vector.resize(wanted, 0);
    return vector.data();
}
}  // namespace base
