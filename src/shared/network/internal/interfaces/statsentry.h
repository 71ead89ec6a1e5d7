#pragma once

// One race's statistics of a user or of an automatch team, as carried when joining a match and
// kept in the statistics caches.

#include <array>
#include <cstddef>
#include <cstdint>

class MessageBuffer;

namespace Net
{
class StatsEntry
{
public:
    static constexpr size_t kValueCount = 8;
    // The leading value, the race and the eight values.
    static constexpr size_t kMinWireBytes = 5 + 4 * kValueCount;

    void Reset() { *this = StatsEntry(); }
    // leadValue, raceID, values; false at the first field that fails. extraByte stays behind,
    // so an entry read from the wire holds 255 there.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    uint32_t leadValue = 255;
    uint8_t raceID = 255;
    uint8_t extraByte = 255;  // kept here only
    std::array<uint32_t, kValueCount> values{};
};
}  // namespace Net
