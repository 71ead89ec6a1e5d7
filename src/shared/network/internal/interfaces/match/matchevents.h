#pragma once

// The events of a network match: players that came and went, a new description and a
// station's acknowledgement of one, a host that moved, swap requests and replies (match
// listeners), and chat lines between the match's stations (chat listeners). Each is raised as
// a local object and delivered at once through the listener registry.

#include <cstdint>
#include <string>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchmessagebodies.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"

namespace Net
{
// The match listeners' event types.
enum MatchEventType : int32_t
{
    kMatchEventAddPlayer = 0,
    kMatchEventRemovePlayer = 1,
    kMatchEventSwapSlotRequest = 2,
    kMatchEventSwapSlotReply = 3,
    kMatchEventMatchInfoUpdated = 4,
    kMatchEventHostMigration = 5,
    kMatchEventMatchInfoAck = 6,
};
// The chat listeners' event type of a chat line within the match.
inline constexpr int32_t kChatEventSessionMessage = 2;

class AddPlayerEvent : public MatchEvent
{
public:
    explicit AddPlayerEvent(const MatchPlayerInfo& added)
        : MatchEvent(kMatchEventAddPlayer, 1), player(added)
    {
    }
    MatchPlayerInfo player;  // with the slot it holds
};

class RemovePlayerEvent : public MatchEvent
{
public:
    explicit RemovePlayerEvent(const DepartedPlayerInfo& departed)
        : MatchEvent(kMatchEventRemovePlayer, 1), departure(departed)
    {
    }
    DepartedPlayerInfo departure;
};

class MatchInfoUpdatedEvent : public MatchEvent
{
public:
    MatchInfoUpdatedEvent(const MatchInfo& current, const MatchInfo& before)
        : MatchEvent(kMatchEventMatchInfoUpdated, 1), matchInfo(current), previous(before)
    {
    }
    MatchInfo matchInfo;
    MatchInfo previous;  // the description of the distribution before
};

class MatchInfoAckEvent : public MatchEvent
{
public:
    MatchInfoAckEvent(uint64_t station, int32_t change)
        : MatchEvent(kMatchEventMatchInfoAck, 1), stationID(station), changeNumber(change)
    {
    }
    uint64_t stationID = 0;
    int32_t changeNumber = 0;
};

class HostMigrationEvent : public MatchEvent
{
public:
    HostMigrationEvent(uint64_t oldHost, uint64_t newHost, const StationInfo& station)
        : MatchEvent(kMatchEventHostMigration, 1),
          oldHostStationID(oldHost),
          newHostStationID(newHost),
          newHostStation(station)
    {
    }
    uint64_t oldHostStationID = 0;
    uint64_t newHostStationID = 0;
    StationInfo newHostStation;  // reset when the new host has no station
};

class SwapSlotRequestEvent : public MatchEvent
{
public:
    explicit SwapSlotRequestEvent(const SwapSlotRequest& swap)
        : MatchEvent(kMatchEventSwapSlotRequest, 1), request(swap)
    {
    }
    SwapSlotRequest request;
};

class SwapSlotReplyEvent : public MatchEvent
{
public:
    explicit SwapSlotReplyEvent(const SwapSlotReplyToPlayer& answer)
        : MatchEvent(kMatchEventSwapSlotReply,
                     answer.reply == SwapSlotReplyToHost::kAccepted ? 1 : 0),
          reply(answer)
    {
    }
    SwapSlotReplyToPlayer reply;
};

class SessionChatMessageEvent : public ChatEvent
{
public:
    explicit SessionChatMessageEvent(const MatchChatMessage& line)
        : ChatEvent(kChatEventSessionMessage, 1), chat(line)
    {
    }
    MatchChatMessage chat;
};
}  // namespace Net
