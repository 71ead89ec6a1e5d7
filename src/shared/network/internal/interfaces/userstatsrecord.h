#pragma once

// One user's ratings: what a machine sends for each local user when it joins a match, and what
// the user statistics cache keeps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/statsentry.h"

class MessageBuffer;

namespace Net
{
class UserStatsRecord
{
public:
    // The id, an empty name, the state and an empty entry list.
    static constexpr size_t kMinWireBytes = 17;

    void Reset() { *this = UserStatsRecord(); }
    // userID, name, state, raceRecords; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);
    // "[%08x:%08x name]": the id's high word, then its low word, in hexadecimal.
    std::string Describe() const;

    uint64_t userID = 0;
    std::u16string name;
    int32_t state = 2;  // one byte on the wire
    std::vector<StatsEntry> raceRecords;
};
}  // namespace Net
