#pragma once

// The fields frame bodies are made of, with the limits both sides hold every body to. Texts are
// UTF-8 behind a u32 byte count (base::ByteWriter::WriteByteArray); counts are u32. A reader
// checks each count against its limit and against the bytes left before taking anything; a
// writer refuses what a reader would refuse, so neither side sends what the other must refuse.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"

namespace SteamKit::Protocol
{
inline constexpr size_t kMaxKeyBytes = 255;  // a lobby or member data key, a user name
inline constexpr size_t kMaxValueBytes = size_t{8} * 1024;  // a data value, a chat message
inline constexpr size_t kMaxLobbyKeys = 256;
inline constexpr size_t kMaxLobbyMembers = 250;
inline constexpr size_t kMaxFileBytes = size_t{1024} * 1024;

// A text of at most `limit` bytes; false, and `text` unchanged, when it is longer or cut short.
bool ReadBoundedText(base::ByteReader& reader, std::string& text, size_t limit);
inline bool ReadKey(base::ByteReader& reader, std::string& key)
{
    return ReadBoundedText(reader, key, kMaxKeyBytes);
}
inline bool ReadValue(base::ByteReader& reader, std::string& value)
{
    return ReadBoundedText(reader, value, kMaxValueBytes);
}

// False, and nothing written, when `text` is over `limit` bytes.
bool WriteBoundedText(base::ByteWriter& writer, std::string_view text, size_t limit);
inline bool WriteKey(base::ByteWriter& writer, std::string_view key)
{
    return WriteBoundedText(writer, key, kMaxKeyBytes);
}
inline bool WriteValue(base::ByteWriter& writer, std::string_view value)
{
    return WriteBoundedText(writer, value, kMaxValueBytes);
}

// A count of at most `limit` items of at least `minItemBytes` bytes each that fit in the bytes
// left (base::ByteReader::ReadCount).
inline bool ReadBoundedCount(base::ByteReader& reader, uint32_t& count, size_t limit,
                             size_t minItemBytes)
{
    return reader.ReadCount(count, limit, minItemBytes);
}
}  // namespace SteamKit::Protocol
