#include "shared/assist/messagebuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/base/endian.h"

MessageBuffer::MessageBuffer() : m_data(&m_own), m_position(0), m_ownsData(true)
{
    m_own.reserve(kReservedBytes);
}

MessageBuffer::MessageBuffer(const std::vector<uint8_t>& payload)
    : m_data(&payload), m_position(0), m_ownsData(false)
{
}

MessageBuffer::~MessageBuffer() = default;

bool MessageBuffer::WriteUInt8(uint8_t value)
{
    uint8_t* at = Append(1);
    if (at == nullptr)
    {
        return false;
    }
    base::WriteLE8(at, value);
    return true;
}

bool MessageBuffer::WriteBool(bool value)
{
    return WriteUInt8(value ? 1 : 0);
}

bool MessageBuffer::WriteUInt16(uint16_t value)
{
    uint8_t* at = Append(2);
    if (at == nullptr)
    {
        return false;
    }
    base::WriteLE16(at, value);
    return true;
}

bool MessageBuffer::WriteUInt32(uint32_t value)
{
    uint8_t* at = Append(4);
    if (at == nullptr)
    {
        return false;
    }
    base::WriteLE32(at, value);
    return true;
}

bool MessageBuffer::WriteUInt64(uint64_t value)
{
    uint8_t* at = Append(8);
    if (at == nullptr)
    {
        return false;
    }
    base::WriteLE32(at, static_cast<uint32_t>(value));
    base::WriteLE32(at + 4, static_cast<uint32_t>(value >> 32));
    return true;
}

bool MessageBuffer::WriteByteArray(std::string_view bytes)
{
    if (bytes.size() > kMaxByteArrayLength)
    {
        WriteUInt32(0);
        return false;
    }
    uint8_t* at = Append(4 + bytes.size());
    if (at == nullptr)
    {
        return false;
    }
    base::WriteLE32(at, static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty())
    {
        std::memcpy(at + 4, bytes.data(), bytes.size());
    }
    return true;
}

bool MessageBuffer::WritePrefixedWideString(std::u16string_view text)
{
    if (text.size() > kMaxWideStringUnits)
    {
        WriteUInt32(0);
        return false;
    }
    uint8_t* at = Append(4 + 2 * text.size());
    if (at == nullptr)
    {
        return false;
    }
    base::WriteLE32(at, static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
    {
        base::WriteLE16(at + 4 + 2 * i, static_cast<uint16_t>(text[i]));
    }
    return true;
}

bool MessageBuffer::ReadUInt8(uint8_t& value)
{
    const uint8_t* at = Peek(0, 1);
    if (at == nullptr)
    {
        return false;
    }
    value = base::ReadLE8(at);
    m_position += 1;
    return true;
}

bool MessageBuffer::ReadBool(bool& value)
{
    uint8_t byte = 0;
    if (!ReadUInt8(byte))
    {
        return false;
    }
    value = byte != 0;
    return true;
}

bool MessageBuffer::ReadUInt16(uint16_t& value)
{
    const uint8_t* at = Peek(0, 2);
    if (at == nullptr)
    {
        return false;
    }
    value = base::ReadLE16(at);
    m_position += 2;
    return true;
}

bool MessageBuffer::ReadUInt32(uint32_t& value)
{
    const uint8_t* at = Peek(0, 4);
    if (at == nullptr)
    {
        return false;
    }
    value = base::ReadLE32(at);
    m_position += 4;
    return true;
}

bool MessageBuffer::ReadUInt64(uint64_t& value)
{
    const uint8_t* at = Peek(0, 8);
    if (at == nullptr)
    {
        return false;
    }
    value = uint64_t{base::ReadLE32(at)} | (uint64_t{base::ReadLE32(at + 4)} << 32);
    m_position += 8;
    return true;
}

bool MessageBuffer::ReadByteArray(std::string& bytes)
{
    const uint8_t* prefix = Peek(0, 4);
    if (prefix == nullptr)
    {
        return false;
    }
    const uint32_t length = base::ReadLE32(prefix);
    if (length > kMaxByteArrayLength)
    {
        return false;
    }
    const uint8_t* at = Peek(4, length);
    if (at == nullptr)
    {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(at), length);
    m_position += static_cast<uint32_t>(4 + size_t{length});
    return true;
}

bool MessageBuffer::ReadPrefixedWideString(std::u16string& text)
{
    const uint8_t* prefix = Peek(0, 4);
    if (prefix == nullptr)
    {
        return false;
    }
    const uint32_t count = base::ReadLE32(prefix);
    // The count is checked against what remains before anything is allocated for it; it is
    // widened first, so a huge count cannot wrap to a small byte length.
    const uint8_t* at = Peek(4, size_t{2} * count);
    if (at == nullptr)
    {
        return false;
    }
    std::u16string units(count, u'\0');
    for (uint32_t i = 0; i < count; ++i)
    {
        units[i] = static_cast<char16_t>(base::ReadLE16(at + 2 * size_t{i}));
    }
    text = std::move(units);
    m_position += static_cast<uint32_t>(4 + size_t{2} * count);
    return true;
}

void MessageBuffer::CopyBytes(std::vector<uint8_t>& out) const
{
    out.assign(m_data->begin(), m_data->end());
}

size_t MessageBuffer::GetRemaining() const
{
    // The position is 32-bit: bytes beyond its reach are never read.
    const size_t end = std::min<size_t>(m_data->size(), std::numeric_limits<uint32_t>::max());
    return end > m_position ? end - m_position : 0;
}

uint8_t* MessageBuffer::Append(size_t width)
{
    if (!m_ownsData)
    {
        return nullptr;
    }
    const size_t oldSize = m_own.size();
    m_own.resize(oldSize + width);
    return m_own.data() + oldSize;
}

const uint8_t* MessageBuffer::Peek(size_t offset, size_t width) const
{
    const size_t remaining = GetRemaining();
    if (offset > remaining || width > remaining - offset)
    {
        return nullptr;
    }
    return m_data->data() + m_position + offset;
}
