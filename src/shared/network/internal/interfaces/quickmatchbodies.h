#pragma once

// The messages of a quick-match search on the 'QCKM' channel: a U32 message type, then the
// body. The builders give a message's bytes (type and body); the parsers read a received
// message's body into a destination the caller has reset. A parser refuses a message too short
// to hold the 4-byte type and otherwise answers true: a body cut short leaves the fields it does
// not hold at their reset values. The receiver takes the type from byte 0 alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/quickmatchpollstate.h"

namespace Net
{
enum class QuickMatchMessageType : uint32_t
{
    kStartGameToEveryone = 0,                 // the match host to every station of the match
    kPollState = 1,                           // the party leader to the party
    kAttemptJoinAdvertisementToEveryone = 2,  // the party leader to the party
    kAbortJoinAttemptToEveryone = 3,          // the party leader to the party
    kJoinAttemptResultToHost = 4,             // a party member to the leader
};

// A member's answer to the leader's join attempt.
struct QuickMatchJoinAttemptResult
{
    void Reset() { *this = QuickMatchJoinAttemptResult(); }
    bool operator==(const QuickMatchJoinAttemptResult&) const = default;

    uint64_t advertisementID = ~uint64_t{0};  // the match the member tried to join
    bool success = false;
};

namespace QuickMatchBodies
{
// The bytes before every body.
inline constexpr size_t kHeaderBytes = 4;

// The type of a received message, from byte 0; false for an empty message.
bool GetType(const std::vector<uint8_t>& message, uint32_t& type);

// Starts a message of `type` in `out`; the body follows.
void WriteHeader(MessageBuffer& out, QuickMatchMessageType type);
// Moves `in`, a reader over `message`, past the type to the body; false for a message too short
// to hold a type.
bool OpenBody(const std::vector<uint8_t>& message, MessageBuffer& in);
void TraceCorruptAttemptJoin();

std::vector<uint8_t> BuildStartGame(uint32_t changeNumber);
std::vector<uint8_t> BuildPollState(const QuickMatchPollState& state);
std::vector<uint8_t> BuildAbortJoinAttempt(uint64_t advertisementID);
std::vector<uint8_t> BuildJoinAttemptResult(const QuickMatchJoinAttemptResult& result);

// The advertisement of the match the party is to join (the match advertisement record, any type
// with Write and Read over a MessageBuffer), then the match type, written only after the whole
// advertisement.
template <typename Advertisement>
std::vector<uint8_t> BuildAttemptJoinAdvertisement(const Advertisement& advertisement,
                                                   uint32_t matchTypeID)
{
    MessageBuffer out;
    WriteHeader(out, QuickMatchMessageType::kAttemptJoinAdvertisementToEveryone);
    if (advertisement.Write(out))
    {
        out.WriteUInt32(matchTypeID);
    }
    return out.GetBytes();
}

// The host's change number that the start message carries (its receivers need only the type).
bool ParseStartGame(const std::vector<uint8_t>& message, uint64_t& changeNumber);
bool ParsePollState(const std::vector<uint8_t>& message, QuickMatchPollState& state);
// `advertisementID` is changed only when the body holds all eight bytes of it.
bool ParseAbortJoinAttempt(const std::vector<uint8_t>& message, uint64_t& advertisementID);
// Traces a message too short for its type as corrupt.
bool ParseJoinAttemptResult(const std::vector<uint8_t>& message,
                            QuickMatchJoinAttemptResult& result);

// `matchTypeID` is changed only when the whole advertisement was read and four bytes follow it.
// Traces a message too short for its type as corrupt.
template <typename Advertisement>
bool ParseAttemptJoinAdvertisement(const std::vector<uint8_t>& message,
                                   Advertisement& advertisement, uint32_t& matchTypeID)
{
    MessageBuffer in(message);
    if (!OpenBody(message, in))
    {
        TraceCorruptAttemptJoin();
        return false;
    }
    if (advertisement.Read(in))
    {
        in.ReadUInt32(matchTypeID);
    }
    return true;
}
}  // namespace QuickMatchBodies
}  // namespace Net
