#pragma once

// The state of a quick-match search that the party leader shares with the party members.

#include <cstddef>
#include <cstdint>

class MessageBuffer;

namespace Net
{
class QuickMatchPollState
{
public:
    // The leader's quick-match state.
    enum State : int32_t
    {
        kSearching = 0,
        kHosting = 1,
        kJoining = 2,
        kWaiting = 3,
        kStarting = 4,
        kIdle = 5,
    };

    // Four 32-bit counts, the state byte and the flag: the record has one size.
    static constexpr size_t kMinWireBytes = 18;

    void Reset() { *this = QuickMatchPollState(); }
    // advertisementsFound, candidates, playersInMatch, playersWanted, state, starting; false at
    // the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const QuickMatchPollState&) const = default;

    uint32_t advertisementsFound = 0;  // by the last search, plus one while in a match
    uint32_t candidates = 0;           // left after the current match and the bad ones go
    uint32_t playersInMatch = 0;       // stations of the match the leader is in
    uint32_t playersWanted = 0;        // the player count the search wants
    int32_t state = kSearching;        // one byte on the wire
    bool starting = false;             // the leader stopped polling: the match is starting
};
}  // namespace Net
