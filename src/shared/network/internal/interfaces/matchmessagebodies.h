#pragma once

// The messages of a network match on the 'GSTP' channel: a U32 message type, then the body. The
// builders give a message's bytes (type and body; a body writer that fails leaves the body cut
// where it failed, a too-long item written as a count of 0). The parsers read a received
// message's body into a destination the caller has reset; a parser refuses a message too short
// to hold the 4-byte type, tracing it as corrupt, and otherwise answers true: a body cut short
// leaves the fields it does not hold at their reset values. The receiver takes the type from
// byte 0 alone. The match information's slots are numbered by their place once parsed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"

class MessageBuffer;

namespace Net
{
enum class MatchMessageType : uint32_t
{
    kMatchInfoToEveryone = 0,              // from the host
    kChatMessage = 1,                      // to one station or to everyone
    kPlayerReadyRequest = 2,               // to the host
    kPlayerSlotRequest = 3,                // to the host
    kSwapSlotRequest = 4,                  // from the host, to the occupant of the wanted slot
    kMatchInfoAck = 5,                     // to the host
    kPlayerSwapSlotReplyToHost = 6,        // to the host
    kPlayerSwapSlotReplyToPlayer = 7,      // from the host, to the requester
    kTimePerFrame = 8,                     // to the host
    kHostMigrationCompleteToEveryone = 9,  // from the host
};

// A chat line between the match's stations.
struct MatchChatMessage
{
    static constexpr size_t kMinWireBytes = 13;
    void Reset() { *this = MatchChatMessage(); }
    bool Write(MessageBuffer& out) const;  // senderUserID, kind, text
    bool Read(MessageBuffer& in);
    bool operator==(const MatchChatMessage&) const = default;

    uint64_t senderUserID = 0;  // the sending machine's first local user
    uint8_t kind = 255;
    std::u16string text;
};

struct PlayerReadyRequest
{
    static constexpr size_t kMinWireBytes = 9;
    void Reset() { *this = PlayerReadyRequest(); }
    bool Write(MessageBuffer& out) const;  // userID, ready
    bool Read(MessageBuffer& in);
    bool operator==(const PlayerReadyRequest&) const = default;

    uint64_t userID = 0;
    bool ready = false;
};

// A player asking the host for a slot with its choices.
struct PlayerSlotRequest
{
    static constexpr size_t kMinWireBytes = 19;
    void Reset() { *this = PlayerSlotRequest(); }
    // userID, slot, teamID, factionID, raceID, metaData.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);
    bool operator==(const PlayerSlotRequest&) const = default;

    uint64_t userID = 0;
    int32_t slot = -1;
    uint8_t teamID = 255;  // 255 keeps the slot's
    uint8_t factionID = 255;
    uint8_t raceID = 255;
    std::string metaData;
};

// A station acknowledging a match description.
struct MatchInfoAck
{
    static constexpr size_t kMinWireBytes = 12;
    void Reset() { *this = MatchInfoAck(); }
    bool Write(MessageBuffer& out) const;  // stationID, changeNumber
    bool Read(MessageBuffer& in);
    bool operator==(const MatchInfoAck&) const = default;

    uint64_t stationID = ~uint64_t{0};
    int32_t changeNumber = 0;
};

// The answer of a wanted slot's occupant to a swap request, with its own choices.
struct SwapSlotReplyToHost
{
    static constexpr int32_t kAccepted = 1;  // anything else rejects
    static constexpr size_t kMinWireBytes = 12;
    void Reset() { *this = SwapSlotReplyToHost(); }
    // requestID, reply (its low byte), teamID, factionID, raceID, metaData.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);
    bool operator==(const SwapSlotReplyToHost&) const = default;

    uint32_t requestID = 0;
    int32_t reply = 0;
    uint8_t teamID = 255;
    uint8_t factionID = 255;
    uint8_t raceID = 255;
    std::string metaData;
};

// The host passing that answer on to the requester, with the request.
struct SwapSlotReplyToPlayer
{
    static constexpr size_t kMinWireBytes = 12 + SwapSlotRequest::kMinWireBytes;
    void Reset() { *this = SwapSlotReplyToPlayer(); }
    // requestID, reply (its low byte), request, teamID, factionID, raceID, metaData.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);
    bool operator==(const SwapSlotReplyToPlayer&) const = default;

    uint32_t requestID = 0;
    int32_t reply = 0;
    SwapSlotRequest request;
    uint8_t teamID = 255;
    uint8_t factionID = 255;
    uint8_t raceID = 255;
    std::string metaData;
};

namespace MatchMessageBodies
{
// The bytes before every body.
inline constexpr size_t kHeaderBytes = 4;

// The type of a received message, from byte 0; false for an empty message.
bool GetType(const std::vector<uint8_t>& message, uint32_t& type);
// The direction of a type: from the host (0, 4, 7, 9), to the host (2, 3, 5, 6, 8).
bool IsFromHost(uint32_t type);
bool IsToHost(uint32_t type);

std::vector<uint8_t> BuildMatchInfo(const MatchInfo& info);
std::vector<uint8_t> BuildChatMessage(const MatchChatMessage& chat);
std::vector<uint8_t> BuildPlayerReadyRequest(const PlayerReadyRequest& request);
std::vector<uint8_t> BuildPlayerSlotRequest(const PlayerSlotRequest& request);
std::vector<uint8_t> BuildSwapSlotRequest(const SwapSlotRequest& request);
std::vector<uint8_t> BuildMatchInfoAck(const MatchInfoAck& ack);
std::vector<uint8_t> BuildSwapSlotReplyToHost(const SwapSlotReplyToHost& reply);
std::vector<uint8_t> BuildSwapSlotReplyToPlayer(const SwapSlotReplyToPlayer& reply);
std::vector<uint8_t> BuildTimePerFrame(uint16_t timePerFrameMS);
std::vector<uint8_t> BuildHostMigrationComplete(const std::string& url);

bool ParseMatchInfo(const std::vector<uint8_t>& message, MatchInfo& info);
bool ParseChatMessage(const std::vector<uint8_t>& message, MatchChatMessage& chat);
bool ParsePlayerReadyRequest(const std::vector<uint8_t>& message, PlayerReadyRequest& request);
bool ParsePlayerSlotRequest(const std::vector<uint8_t>& message, PlayerSlotRequest& request);
bool ParseSwapSlotRequest(const std::vector<uint8_t>& message, SwapSlotRequest& request);
bool ParseMatchInfoAck(const std::vector<uint8_t>& message, MatchInfoAck& ack);
bool ParseSwapSlotReplyToHost(const std::vector<uint8_t>& message, SwapSlotReplyToHost& reply);
bool ParseSwapSlotReplyToPlayer(const std::vector<uint8_t>& message, SwapSlotReplyToPlayer& reply);
// `timePerFrameMS` is changed only when two bytes follow the type.
bool ParseTimePerFrame(const std::vector<uint8_t>& message, uint16_t& timePerFrameMS);
bool ParseHostMigrationComplete(const std::vector<uint8_t>& message, std::string& url);
}  // namespace MatchMessageBodies
}  // namespace Net
