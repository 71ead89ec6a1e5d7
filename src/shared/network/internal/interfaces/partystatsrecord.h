#pragma once

// The statistics of an automatch team: its members and its per-race entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/statsentry.h"

class MessageBuffer;

namespace Net
{
class PartyStatsRecord
{
public:
    struct Member
    {
        static constexpr size_t kMinWireBytes = 12;  // the id and an empty name

        uint64_t userID = 0;
        std::u16string name;
    };

    // The id, two empty lists and the kind.
    static constexpr size_t kMinWireBytes = 17;

    void Reset() { *this = PartyStatsRecord(); }
    // partyID, members, raceRecords, kind; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);
    // "[high:low names]": the id's words in decimal, the member names joined by ", ".
    std::string Describe() const;

    uint64_t partyID = 0;
    std::vector<Member> members;
    std::vector<StatsEntry> raceRecords;
    int32_t kind = 0;  // one byte on the wire
};
}  // namespace Net
