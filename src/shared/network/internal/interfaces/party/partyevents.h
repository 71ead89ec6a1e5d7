#pragma once

// The events of a party (listener kind 14): the outcome of hosting and joining, the end of the
// party's record, members that came and went, chat, a new party record and a member's
// acknowledgement of one, slot swaps and a host that moved. Each carries the party's id; it is
// raised as a local object and delivered at once through the listener registry, and a listener
// that keeps one keeps a copy.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/memberremovedinfo.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"
#include "shared/network/internal/interfaces/party/partyswapreply.h"
#include "shared/network/internal/interfaces/party/partyswaprequest.h"

namespace Net
{
// The party listeners' event types (6 and 8 are not raised).
enum PartyEventType : int32_t
{
    PET_HostParty = 0,
    PET_DestroyParty = 1,
    PET_StartJoiningParty = 2,
    PET_JoinParty = 3,
    PET_PartyMemberAdded = 4,
    PET_PartyMemberRemoved = 5,
    PET_ReceivedPartyText = 7,
    PET_ReceivedPartyData = 9,
    PET_PartyInfoUpdated = 10,
    PET_PartyInfoAck = 11,
    PET_PartySwapSlotRequest = 12,
    PET_PartySwapSlotReply = 13,
    PET_PartyHostMigration = 14,
};

// The base every party event shares: the party it is about.
class PartyEventBase : public PartyEvent
{
public:
    PartyEventBase(int32_t eventType, bool success, uint64_t party)
        : PartyEvent(eventType, success ? 1 : 0), partyID(party)
    {
    }
    uint64_t partyID = ~uint64_t{0};
};

// Succeeded when hostResult is 0.
class HostPartyEvent : public PartyEventBase
{
public:
    HostPartyEvent(uint64_t party, const PartyAdvertisement& hosted, int32_t result)
        : PartyEventBase(PET_HostParty, result == 0, party),
          advertisement(hosted),
          hostResult(result)
    {
    }
    PartyAdvertisement advertisement;  // reset when hosting failed
    int32_t hostResult = 0;
};

class DestroyPartyEvent : public PartyEventBase
{
public:
    explicit DestroyPartyEvent(uint64_t party) : PartyEventBase(PET_DestroyParty, true, party) {}
};

class StartJoiningPartyEvent : public PartyEventBase
{
public:
    explicit StartJoiningPartyEvent(uint64_t party)
        : PartyEventBase(PET_StartJoiningParty, true, party)
    {
    }
};

// Succeeded when the join connected (joinResult 0).
class JoinPartyEvent : public PartyEventBase
{
public:
    JoinPartyEvent(uint64_t party, bool success, const PartyAdvertisement& target, int32_t result)
        : PartyEventBase(PET_JoinParty, success, party), advertisement(target), joinResult(result)
    {
    }
    PartyAdvertisement advertisement;
    int32_t joinResult = 0;
};

class PartyMemberAddedEvent : public PartyEventBase
{
public:
    PartyMemberAddedEvent(uint64_t party, const PartyMemberInfo& added)
        : PartyEventBase(PET_PartyMemberAdded, true, party), member(added)
    {
    }
    PartyMemberInfo member;
};

class PartyMemberRemovedEvent : public PartyEventBase
{
public:
    PartyMemberRemovedEvent(uint64_t party, const MemberRemovedInfo& removed)
        : PartyEventBase(PET_PartyMemberRemoved, true, party), member(removed)
    {
    }
    MemberRemovedInfo member;
};

class ReceivedPartyTextEvent : public PartyEventBase
{
public:
    ReceivedPartyTextEvent(uint64_t party, uint64_t sender, const std::u16string& name,
                           const std::u16string& line)
        : PartyEventBase(PET_ReceivedPartyText, true, party),
          senderID(sender),
          senderName(name),
          text(line)
    {
    }
    uint64_t senderID = 0;
    std::u16string senderName;
    std::u16string text;
};

class ReceivedPartyDataEvent : public PartyEventBase
{
public:
    ReceivedPartyDataEvent(uint64_t party, uint64_t sender, const std::u16string& name,
                           const std::vector<uint8_t>& bytes)
        : PartyEventBase(PET_ReceivedPartyData, true, party),
          senderID(sender),
          senderName(name),
          data(bytes)
    {
    }
    uint64_t senderID = 0;
    std::u16string senderName;
    std::vector<uint8_t> data;
};

class PartyInfoUpdatedEvent : public PartyEventBase
{
public:
    PartyInfoUpdatedEvent(uint64_t party, const PartyInfo& current, const PartyInfo& before)
        : PartyEventBase(PET_PartyInfoUpdated, true, party), info(current), previous(before)
    {
    }
    PartyInfo info;
    PartyInfo previous;  // the record as it was reported last
};

class PartyInfoAckEvent : public PartyEventBase
{
public:
    PartyInfoAckEvent(uint64_t party, uint64_t station, int32_t change)
        : PartyEventBase(PET_PartyInfoAck, true, party), stationID(station), changeNumber(change)
    {
    }
    uint64_t stationID = 0;
    int32_t changeNumber = 0;
};

class PartySwapSlotRequestEvent : public PartyEventBase
{
public:
    PartySwapSlotRequestEvent(uint64_t party, const PartySwapRequest& asked)
        : PartyEventBase(PET_PartySwapSlotRequest, true, party), request(asked)
    {
    }
    PartySwapRequest request;
};

// Succeeded when the occupant accepted (answer 1).
class PartySwapSlotReplyEvent : public PartyEventBase
{
public:
    PartySwapSlotReplyEvent(uint64_t party, const PartySwapReply& answer)
        : PartyEventBase(PET_PartySwapSlotReply, answer.reply == PartySwapReply::kReplyAccepted,
                         party),
          reply(answer)
    {
    }
    PartySwapReply reply;
};

class PartyHostMigrationEvent : public PartyEventBase
{
public:
    PartyHostMigrationEvent(uint64_t party, uint64_t oldHost, uint64_t newHost,
                            const PartyStationInfo& station)
        : PartyEventBase(PET_PartyHostMigration, true, party),
          oldHostStationID(oldHost),
          newHostStationID(newHost),
          newHostStation(station)
    {
    }
    uint64_t oldHostStationID = 0;
    uint64_t newHostStationID = 0;
    PartyStationInfo newHostStation;
};
}  // namespace Net
