#pragma once

// The list fields shared by the match's small messages (chat, set-up, mod and match-making
// messages): a 32-bit count, then the elements. A writer holding more than kMaxListEntries
// elements writes the count 0 and fails; a reader refuses a count above kMaxListEntries, or one
// whose elements cannot all be in the bytes left, before it allocates anything.

#include <cstddef>
#include <cstdint>
#include <vector>

class MessageBuffer;

namespace MessageLists
{
inline constexpr size_t kMaxListEntries = 65535;
// The payload of a byte field of these messages.
inline constexpr size_t kMaxBytes = 65535;

bool WriteU32List(MessageBuffer& buffer, const std::vector<uint32_t>& values);
bool WriteU64List(MessageBuffer& buffer, const std::vector<uint64_t>& values);
bool ReadU32List(MessageBuffer& buffer, std::vector<uint32_t>& values);
bool ReadU64List(MessageBuffer& buffer, std::vector<uint64_t>& values);
// A count of a list of elements at least `minItemBytes` long, read and checked as above.
bool ReadCount(MessageBuffer& buffer, size_t minItemBytes, uint32_t& count);
// Reads the type word and checks it.
bool ReadType(MessageBuffer& buffer, uint32_t expected);
// The low byte of a body's type word; -1 for an empty body.
int32_t TypeByte(const std::vector<uint8_t>& body);
}  // namespace MessageLists
