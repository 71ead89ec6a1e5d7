/*
 * Writes and reads counted lists and type words for the message classes. The public list functions
 * supply the per-element call to two templates, and both list readers pass through ReadCount,
 * which bounds the allocation before it is made.
 */
#include "game/game/src/gameobj/messages/messagelists.h"

#include "shared/assist/messagebuffer.h"

namespace MessageLists
{
namespace
{
template <typename T, typename Write>
bool WriteList(MessageBuffer& buffer, const std::vector<T>& values, Write write)
{
    if (values.size() > kMaxListEntries)
    {
        // The zero count keeps the body well formed: fields written after it can still be read,
        // and the list arrives empty.
        buffer.WriteUInt32(0);
        return false;
    }
    buffer.WriteUInt32(static_cast<uint32_t>(values.size()));
    for (const T value : values)
    {
        write(value);
    }
    return true;
}

template <typename T, typename Read>
bool ReadList(MessageBuffer& buffer, std::vector<T>& values, Read read)
{
    uint32_t count = 0;
    if (!ReadCount(buffer, sizeof(T), count))
    {
        return false;
    }
    // Elements are read into a separate vector, so a failure halfway leaves the caller's list as
    // it was, though the buffer has already advanced.
    std::vector<T> readValues(count);
    for (T& value : readValues)
    {
        if (!read(value))
        {
            return false;
        }
    }
    values = std::move(readValues);
    return true;
}
}  // namespace

bool WriteU32List(MessageBuffer& buffer, const std::vector<uint32_t>& values)
{
    return WriteList(buffer, values, [&buffer](uint32_t value) { buffer.WriteUInt32(value); });
}

bool WriteU64List(MessageBuffer& buffer, const std::vector<uint64_t>& values)
{
    return WriteList(buffer, values, [&buffer](uint64_t value) { buffer.WriteUInt64(value); });
}

bool ReadU32List(MessageBuffer& buffer, std::vector<uint32_t>& values)
{
    return ReadList(buffer, values,
                    [&buffer](uint32_t& value) { return buffer.ReadUInt32(value); });
}

bool ReadU64List(MessageBuffer& buffer, std::vector<uint64_t>& values)
{
    return ReadList(buffer, values,
                    [&buffer](uint64_t& value) { return buffer.ReadUInt64(value); });
}

bool ReadCount(MessageBuffer& buffer, size_t minItemBytes, uint32_t& count)
{
    uint32_t value = 0;
    // The bytes left bound the count too: three 4-byte elements need 12 bytes, so with 11 left a
    // count of 3 is refused. The limit is tested before the multiplication, which keeps the
    // product small.
    if (!buffer.ReadUInt32(value) || value > kMaxListEntries ||
        static_cast<size_t>(value) * minItemBytes > buffer.GetRemaining())
    {
        return false;
    }
    count = value;
    return true;
}

bool ReadType(MessageBuffer& buffer, uint32_t expected)
{
    uint32_t type = 0;
    return buffer.ReadUInt32(type) && type == expected;
}

int32_t TypeByte(const std::vector<uint8_t>& body)
{
    // Looks at the first byte alone, so a one-byte body yields a type here although ReadType,
    // which needs the whole word, would fail on it.
    return body.empty() ? -1 : static_cast<int32_t>(body[0]);
}
}  // namespace MessageLists
