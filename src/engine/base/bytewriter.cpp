/*
 * Appends fields to a caller's byte vector: each write grows the vector by the field's width
 * through Append, then stores the bytes in the new space. Fixed-width fields share WriteAs, and
 * counted data is a WriteU32 followed by the units or bytes. Patch alone overwrites bytes already
 * there. A pointer from Append or Data holds only until the next growth, which may move the bytes.
 */
#include "engine/base/bytewriter.h"

#include <cstring>
#include <functional>
#include <limits>

#include "engine/base/endian.h"

namespace base
{
namespace
{
constexpr size_t kMaxCount = std::numeric_limits<uint32_t>::max();
}  // namespace

ByteWriter::ByteWriter(std::vector<uint8_t>& bytes)
    : ByteWriter(
          &bytes,
          [](const void* vector)
          { return static_cast<const std::vector<uint8_t>*>(vector)->size(); },
          [](void* vector, size_t size)
          {
              auto& grown = *static_cast<std::vector<uint8_t>*>(vector);
              grown.resize(size);
              return grown.data();
          })
{
    // The delegated constructor leaves m_vector null. Setting it here sends Append, Data and
    // GetPosition straight to the std::vector instead of through the two functions.
    m_vector = &bytes;
}

uint8_t* ByteWriter::AppendThrough(size_t count)
{
    // The old size is taken before growing: at size 10, a count of 4 resizes to 14 and returns the
    // start plus 10.
    const size_t oldSize = GetPosition();
    return m_resize(m_bytes, oldSize + count) + oldSize;
}

template <typename T>
void ByteWriter::WriteAs(T value, size_t width, bool bigEndian)
{
    uint8_t* at = Append(width);
    if (bigEndian)
    {
        WriteUIntBE(at, ToFieldBits(value), width);
    }
    else
    {
        WriteUIntLE(at, ToFieldBits(value), width);
    }
}

void ByteWriter::WriteU8(uint8_t value)
{
    WriteAs(value, 1, false);
}

void ByteWriter::WriteI8(int8_t value)
{
    WriteAs(value, 1, false);
}

void ByteWriter::WriteBool(bool value)
{
    WriteAs(value, 1, false);
}

void ByteWriter::WriteU16(uint16_t value)
{
    WriteAs(value, 2, false);
}

void ByteWriter::WriteI16(int16_t value)
{
    WriteAs(value, 2, false);
}

void ByteWriter::WriteU24(uint32_t value)
{
    WriteAs(value, 3, false);
}

void ByteWriter::WriteU32(uint32_t value)
{
    WriteAs(value, 4, false);
}

void ByteWriter::WriteI32(int32_t value)
{
    WriteAs(value, 4, false);
}

void ByteWriter::WriteU64(uint64_t value)
{
    WriteAs(value, 8, false);
}

void ByteWriter::WriteI64(int64_t value)
{
    WriteAs(value, 8, false);
}

void ByteWriter::WriteF32(float value)
{
    WriteAs(value, 4, false);
}

void ByteWriter::WriteF64(double value)
{
    WriteAs(value, 8, false);
}

void ByteWriter::WriteU16BE(uint16_t value)
{
    WriteAs(value, 2, true);
}

void ByteWriter::WriteU24BE(uint32_t value)
{
    WriteAs(value, 3, true);
}

void ByteWriter::WriteU32BE(uint32_t value)
{
    WriteAs(value, 4, true);
}

void ByteWriter::WriteU64BE(uint64_t value)
{
    WriteAs(value, 8, true);
}

bool ByteWriter::WriteUtf16(std::u16string_view text)
{
    if (text.size() > kMaxCount)
    {
        return false;
    }
    WriteU32(static_cast<uint32_t>(text.size()));
    WriteUtf16Units(text);
    return true;
}

bool ByteWriter::WriteByteArray(std::string_view bytes)
{
    if (bytes.size() > kMaxCount)
    {
        return false;
    }
    WriteU32(static_cast<uint32_t>(bytes.size()));
    WriteBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return true;
}

void ByteWriter::WriteUtf16Units(std::u16string_view text)
{
    uint8_t* at = Append(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        WriteUIntLE(at + 2 * i, text[i], 2);
    }
}

void ByteWriter::WriteBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return;
    }
    // The bytes may be some of those written already, which growing can move.
    const size_t oldSize = GetPosition();
    const uint8_t* start = Data();
    const std::less<const uint8_t*> before;
    // std::less orders pointers into unrelated arrays too, where a plain < gives no specified
    // result.
    const bool own = !before(bytes.data(), start) && before(bytes.data(), start + oldSize);
    const size_t offset = own ? static_cast<size_t>(bytes.data() - start) : 0;
    uint8_t* at = Append(bytes.size());
    // at - oldSize is where the vector begins after growing. With 8 old bytes and an offset of 2,
    // at is byte 8 and the source is byte 2 of the possibly moved block.
    const uint8_t* from = own ? at - oldSize + offset : bytes.data();
    std::memcpy(at, from, bytes.size());
}

void ByteWriter::WriteZeros(size_t count)
{
    // Growing the vector already zeroes the new bytes, so nothing is stored here.
    Append(count);
}

bool ByteWriter::Patch(size_t position, uint64_t value, size_t width)
{
    const size_t size = GetPosition();
    // Testing the position first keeps size - position from wrapping. At size 10, a 4-byte field
    // fits at position 6 but not at 8, where 2 bytes remain.
    if (position > size || width > size - position)
    {
        return false;
    }
    WriteUIntLE(Data() + position, value, width);
    return true;
}

bool ByteWriter::PatchU16(size_t position, uint16_t value)
{
    return Patch(position, value, 2);
}

bool ByteWriter::PatchU32(size_t position, uint32_t value)
{
    return Patch(position, value, 4);
}
}  // namespace base
