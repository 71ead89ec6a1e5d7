/*
 * Reads counts, UTF-16 text, byte arrays and raw spans from a fixed buffer by moving one position
 * forward. Raw runs pass through Consume, while ReadCount and CheckCount vet a count before its
 * items are touched. Reads that take a count and then its items save the position first and
 * restore it on failure; m_failed stays set.
 */
#include "engine/base/bytereader.h"

#include <cstring>

#include "engine/base/endian.h"

namespace base
{
ByteReader::ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

bool ByteReader::Consume(size_t count, const uint8_t*& at)
{
    // The position never passes the end, so the remainder cannot wrap, whereas a sum of position
    // and count could.
    if (m_failed || count > GetRemaining())
    {
        m_failed = true;
        return false;
    }
    at = m_bytes.data() + m_position;
    m_position += count;
    return true;
}

bool ByteReader::ReadCount(uint32_t& count, size_t limit, size_t minItemBytes)
{
    const size_t start = m_position;
    uint32_t read = 0;
    if (!ReadU32(read))
    {
        return false;
    }
    if (!CheckCount(read, limit, minItemBytes))
    {
        // ReadU32 has already moved past the four count bytes, so they are given back here.
        m_position = start;
        return false;
    }
    count = read;
    return true;
}

bool ByteReader::CheckCount(uint64_t count, size_t limit, size_t minItemBytes)
{
    // Divided rather than multiplied, so that no count can wrap; counted bytes need no division.
    const size_t remaining = GetRemaining();
    // With 9 bytes left and items of at least 2 bytes, 9 / 2 is 4, so a count of 4 fits and 5 does
    // not. A minimum of 0 leaves only the limit to decide.
    const bool fits = minItemBytes <= 1 ? minItemBytes == 0 || count <= remaining
                                        : count <= remaining / minItemBytes;
    if (m_failed || count > limit || !fits)
    {
        m_failed = true;
        return false;
    }
    return true;
}

bool ByteReader::ReadUtf16(std::u16string& text, size_t limit)
{
    const size_t start = m_position;
    uint32_t count = 0;
    if (!ReadCount(count, limit, 2) || !ReadUtf16Units(count, text))
    {
        m_position = start;
        return false;
    }
    return true;
}

bool ByteReader::ReadUtf16Units(size_t count, std::u16string& text)
{
    const uint8_t* at = nullptr;
    // The count serves as its own limit, so only the bytes left decide. Checking first also keeps
    // 2 * count from wrapping.
    if (!CheckCount(count, count, 2) || !Consume(2 * count, at))
    {
        return false;
    }
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
    {
        units[i] = static_cast<char16_t>(ReadUIntLE(at + 2 * i, 2));
    }
    text = std::move(units);
    return true;
}

bool ByteReader::ReadByteArray(std::string& bytes, size_t limit)
{
    const size_t start = m_position;
    uint32_t length = 0;
    std::span<const uint8_t> data;
    if (!ReadCount(length, limit, 1) || !Take(length, data))
    {
        m_position = start;
        return false;
    }
    // As characters: a range of bytes would go through a temporary string, byte by byte. A
    // string read over one that holds the same bytes already (a record read again) is left be.
    const auto* chars = reinterpret_cast<const char*>(data.data());
    if (bytes.size() != data.size() || std::memcmp(bytes.data(), chars, data.size()) != 0)
    {
        bytes.assign(chars, data.size());
    }
    return true;
}

bool ByteReader::Take(size_t count, std::span<const uint8_t>& bytes)
{
    const uint8_t* at = nullptr;
    if (!Consume(count, at))
    {
        return false;
    }
    bytes = {at, count};
    return true;
}

bool ByteReader::Skip(size_t count)
{
    const uint8_t* at = nullptr;
    return Consume(count, at);
}
}  // namespace base
