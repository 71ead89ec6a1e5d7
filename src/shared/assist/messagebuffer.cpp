/*
 * Moves typed fields in and out of a byte vector through two helpers. Writes end in Append, which
 * adds to the buffer's own bytes; reads end in ReadAtPosition, which decodes from the current
 * position and advances it only on success. Writing does not move the read position, so a buffer
 * that was just built can be read back from its start. Larger forms check their limits first and
 * then use the same two helpers.
 */
#include "shared/assist/messagebuffer.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"

// Only the address of m_own is taken here, because that member is declared last and is not yet
// constructed. The pointer into the object itself is also why copying is deleted: a copied pointer
// would still name the other buffer's vector.
MessageBuffer::MessageBuffer() : m_data(&m_own), m_position(0), m_ownsData(true)
{
    m_own.reserve(kReservedBytes);
}

// Keeps just the payload's address; m_own stays empty and nothing is reserved for it.
MessageBuffer::MessageBuffer(const std::vector<uint8_t>& payload)
    : m_data(&payload), m_position(0), m_ownsData(false)
{
}

MessageBuffer::~MessageBuffer() = default;

// Defined here and not in the header, so only this source file can use it. The list templates in
// the header go through WriteUInt32 and ReadCheckedCount instead.
template <typename Write>
bool MessageBuffer::Append(Write write)
{
    if (!m_ownsData)
    {
        return false;
    }
    base::ByteWriter writer(m_own);
    write(writer);
    return true;
}

template <typename Read>
bool MessageBuffer::ReadAtPosition(Read read)
{
    // The reader is built anew for each call, so no pointer into the vector is held across a write
    // that may reallocate it.
    base::ByteReader reader(std::span<const uint8_t>(m_data->data() + m_position, GetRemaining()));
    if (!read(reader))
    {
        // Whatever the reader consumed before failing is dropped with it, since m_position has not
        // been touched yet.
        return false;
    }
    // The reader covers at most GetRemaining() bytes, which the 32-bit position can reach.
    m_position += static_cast<uint32_t>(reader.GetPosition());
    return true;
}

bool MessageBuffer::WriteUInt8(uint8_t value)
{
    return Append([value](base::ByteWriter& out) { out.WriteU8(value); });
}

bool MessageBuffer::WriteBool(bool value)
{
    return Append([value](base::ByteWriter& out) { out.WriteBool(value); });
}

bool MessageBuffer::WriteUInt16(uint16_t value)
{
    return Append([value](base::ByteWriter& out) { out.WriteU16(value); });
}

bool MessageBuffer::WriteUInt32(uint32_t value)
{
    return Append([value](base::ByteWriter& out) { out.WriteU32(value); });
}

bool MessageBuffer::WriteUInt64(uint64_t value)
{
    return Append([value](base::ByteWriter& out) { out.WriteU64(value); });
}

bool MessageBuffer::WriteInt32(int32_t value)
{
    return WriteUInt32(static_cast<uint32_t>(value));
}

bool MessageBuffer::WriteUInt8AsInt(int32_t value)
{
    // The cast keeps the low byte: -1 travels as 255 and is read back as 255, not -1.
    return WriteUInt8(static_cast<uint8_t>(value));
}

bool MessageBuffer::WriteFloat(float value)
{
    return Append([value](base::ByteWriter& out) { out.WriteF32(value); });
}

bool MessageBuffer::Write128(const Value128& value)
{
    return Append([&value](base::ByteWriter& out) { out.WriteBytes(value); });
}

bool MessageBuffer::WriteByteArray(std::span<const uint8_t> bytes)
{
    // Forwards to the text overload so that the length limit is tested in one place.
    return WriteByteArray(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool MessageBuffer::WriteByteArray(std::string_view bytes)
{
    if (bytes.size() > kMaxByteArrayLength)
    {
        // The zero length keeps the field present, so a reader finds an empty array and the fields
        // after it stay in step. The caller still learns of the loss from the false result.
        WriteUInt32(0);
        return false;
    }
    return Append([bytes](base::ByteWriter& out) { out.WriteByteArray(bytes); });
}

bool MessageBuffer::WritePrefixedBlob(std::string_view bytes)
{
    if (bytes.size() > kMaxBlobLength)
    {
        WriteUInt32(0);
        return false;
    }
    return Append([bytes](base::ByteWriter& out) { out.WriteByteArray(bytes); });
}

bool MessageBuffer::WritePrefixedUInt64Array(std::span<const uint64_t> values)
{
    if (values.size() > kMaxUInt64ArrayCount)
    {
        WriteUInt32(0);
        return false;
    }
    return Append(
        [values](base::ByteWriter& out)
        {
            // The cast cannot truncate, as the size was limited above. Three values take 4 + 3 * 8
            // = 28 bytes.
            out.WriteU32(static_cast<uint32_t>(values.size()));
            for (const uint64_t value : values)
            {
                out.WriteU64(value);
            }
        });
}

bool MessageBuffer::WritePrefixedWideString(std::u16string_view text)
{
    // The limit counts 16-bit units, not bytes: 65535 units are 131070 bytes of text.
    if (text.size() > kMaxWideStringUnits)
    {
        WriteUInt32(0);
        return false;
    }
    return Append([text](base::ByteWriter& out) { out.WriteUtf16(text); });
}

bool MessageBuffer::ReadUInt8(uint8_t& value)
{
    return ReadAtPosition([&value](base::ByteReader& in) { return in.ReadU8(value); });
}

bool MessageBuffer::ReadBool(bool& value)
{
    return ReadAtPosition([&value](base::ByteReader& in) { return in.ReadBool(value); });
}

bool MessageBuffer::ReadUInt16(uint16_t& value)
{
    return ReadAtPosition([&value](base::ByteReader& in) { return in.ReadU16(value); });
}

bool MessageBuffer::ReadUInt32(uint32_t& value)
{
    return ReadAtPosition([&value](base::ByteReader& in) { return in.ReadU32(value); });
}

bool MessageBuffer::ReadUInt64(uint64_t& value)
{
    return ReadAtPosition([&value](base::ByteReader& in) { return in.ReadU64(value); });
}

bool MessageBuffer::ReadInt32(int32_t& value)
{
    // Read into a local first, so that a failed read leaves the caller's value alone.
    uint32_t bits = 0;
    if (!ReadUInt32(bits))
    {
        return false;
    }
    value = static_cast<int32_t>(bits);
    return true;
}

bool MessageBuffer::ReadUInt8AsInt(uint32_t& value)
{
    uint8_t byte = 0;
    if (!ReadUInt8(byte))
    {
        return false;
    }
    value = byte;
    return true;
}

bool MessageBuffer::ReadUInt8AsInt(int32_t& value)
{
    uint8_t byte = 0;
    if (!ReadUInt8(byte))
    {
        return false;
    }
    value = byte;
    return true;
}

bool MessageBuffer::ReadFloat(float& value)
{
    return ReadAtPosition([&value](base::ByteReader& in) { return in.ReadF32(value); });
}

bool MessageBuffer::Read128(Value128& value)
{
    return ReadAtPosition(
        [&value](base::ByteReader& in)
        {
            std::span<const uint8_t> bytes;
            if (!in.Take(value.size(), bytes))
            {
                return false;
            }
            // Copied only once Take has succeeded, so short input leaves the output unchanged.
            std::copy(bytes.begin(), bytes.end(), value.begin());
            return true;
        });
}

bool MessageBuffer::ReadByteArray(std::vector<uint8_t>& bytes)
{
    // Goes through the string overload for its length limit, at the price of a second copy; the
    // output is replaced only after the read succeeds.
    std::string read;
    if (!ReadByteArray(read))
    {
        return false;
    }
    bytes.assign(read.begin(), read.end());
    return true;
}

bool MessageBuffer::ReadByteArray(std::string& bytes)
{
    return ReadAtPosition([&bytes](base::ByteReader& in)
                          { return in.ReadByteArray(bytes, kMaxByteArrayLength); });
}

bool MessageBuffer::ReadPrefixedBlob(std::string& bytes)
{
    return ReadAtPosition(
        [&bytes](base::ByteReader& in)
        { return in.ReadByteArray(bytes, std::numeric_limits<uint32_t>::max()); });
}

bool MessageBuffer::ReadPrefixedUInt64Array(std::vector<uint64_t>& values)
{
    return ReadAtPosition(
        [&values](base::ByteReader& in)
        {
            uint32_t count = 0;
            // The 8 is the wire size of one element. With 20 bytes after the count, a count of 3
            // needs 24 and is refused before the vector below is allocated.
            if (!in.ReadCount(count, kMaxUInt64ArrayCount, 8))
            {
                return false;
            }
            std::vector<uint64_t> read(count);
            for (uint64_t& value : read)
            {
                in.ReadU64(value);  // the count was checked against the bytes left
            }
            // Filled separately and moved in at the end, so the caller's old values survive a
            // refused count.
            values = std::move(read);
            return true;
        });
}

// On success the position is just past the count, at the first item. ReadListItems relies on this
// and rewinds to before the count itself if an item fails later.
bool MessageBuffer::ReadCheckedCount(uint32_t& count, size_t limit, size_t minItemBytes)
{
    return ReadAtPosition([&count, limit, minItemBytes](base::ByteReader& in)
                          { return in.ReadCount(count, limit, minItemBytes); });
}

bool MessageBuffer::ReadPrefixedWideString(std::u16string& text)
{
    // Any count the bytes left can hold; the message's reader checks the length it allows.
    return ReadAtPosition([&text](base::ByteReader& in)
                          { return in.ReadUtf16(text, std::numeric_limits<uint32_t>::max()); });
}

void MessageBuffer::CopyBytes(std::vector<uint8_t>& out) const
{
    // Copies from the first byte, however far reading has advanced.
    out.assign(m_data->begin(), m_data->end());
}

size_t MessageBuffer::GetRemaining() const
{
    // The position is 32-bit: bytes beyond its reach are never read.
    const size_t end = std::min<size_t>(m_data->size(), std::numeric_limits<uint32_t>::max());
    // The comparison keeps the unsigned subtraction from wrapping should the vector be shorter
    // than the position. With 10 bytes and position 4, 6 remain.
    return end > m_position ? end - m_position : 0;
}
