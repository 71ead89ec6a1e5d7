#pragma once

// Strict reading of a received 'GSTP' message: the 4-byte type, then every field of the body
// through the bounded reader. A message that fails anywhere gives false, and the handler then
// changes nothing; the caller reads into a scratch record it only uses on success.

#include <cstdint>
#include <vector>

#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"

namespace Net
{
// `read` (MessageBuffer&) -> bool reads the body.
template <typename Read>
bool ReadMatchBodyWith(const std::vector<uint8_t>& message, Read read)
{
    if (message.size() < 4)
    {
        return false;
    }
    MessageBuffer in(message);
    uint32_t type = 0;
    return in.ReadUInt32(type) && read(in);
}

template <typename Record>
bool ReadMatchBody(const std::vector<uint8_t>& message, Record& record)
{
    return ReadMatchBodyWith(message, [&record](MessageBuffer& in) { return record.Read(in); });
}

// Reads the body into a scratch record and hands it to `handle` (const Record&); a body that
// fails reading is dropped with the trace `corrupt`.
template <typename Record, typename Handle>
void ReadMatchBodyThen(const std::vector<uint8_t>& message, const char* corrupt, Handle handle)
{
    Record record;
    if (!ReadMatchBody(message, record))
    {
        dbTracef("%s", corrupt);
        return;
    }
    handle(record);
}
}  // namespace Net
