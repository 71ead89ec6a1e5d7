#include "engine/base/bytewriter.h"

#include <limits>

#include "engine/base/endian.h"

namespace base
{
namespace
{
constexpr size_t kMaxCount = std::numeric_limits<uint32_t>::max();
}  // namespace

ByteWriter::ByteWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

uint8_t* ByteWriter::Append(size_t count)
{
    const size_t oldSize = m_bytes.size();
    m_bytes.resize(oldSize + count);
    return m_bytes.data() + oldSize;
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
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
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
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::WriteZeros(size_t count)
{
    m_bytes.resize(m_bytes.size() + count, 0);
}

bool ByteWriter::Patch(size_t position, uint64_t value, size_t width)
{
    if (position > m_bytes.size() || width > m_bytes.size() - position)
    {
        return false;
    }
    WriteUIntLE(m_bytes.data() + position, value, width);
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
