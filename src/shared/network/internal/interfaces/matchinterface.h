#pragma once

// The network manager's match as the game uses it before a match starts: the match's
// description, the stations and members, and the few slot updates the host publishes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/network/internal/interfaces/matchinfo.h"

namespace Net
{
class MatchInterface
{
public:
    virtual ~MatchInterface() = default;

    // Reading the match; each answers false when there is no match or no such record.
    virtual bool GetMatchInfo(MatchInfo& out) const = 0;
    virtual bool IsHost() const = 0;
    // The local machine's station; the station of the member with that user id.
    virtual bool GetLocalPeer(StationInfo& out) const = 0;
    virtual bool GetPeerInfo(uint64_t userID, StationInfo& out) const = 0;
    virtual bool GetLocalStation(StationInfo& out) const = 0;
    virtual bool GetMembers(std::vector<MatchPlayerInfo>& out) const = 0;

    // The rating change the player of a match slot would get for losing the ranked match
    // about to start; false when the service has no automatch tuning (the default).
    virtual bool GetRatingChageForLosing(int32_t slotIndex, float& change) const
    {
        static_cast<void>(slotIndex);
        static_cast<void>(change);
        return false;
    }

    // Slot updates of the host
    // Publishes the race and hero drawn for a slot whose player chose a random race.
    virtual void SetSlotRandomRaceAndHero(int32_t slotIndex, uint8_t raceID, uint8_t factionID) = 0;
    // Clears a slot's race, hero and colour (255 each).
    virtual void ResetSlot(int32_t slotIndex) = 0;

    // The host's removal of another member from the match (a kick, or a member let go),
    // with a reason text for the record; false when this machine may not or the station
    // is no other member.
    virtual bool KickMember(uint64_t station, std::string_view reason)
    {
        static_cast<void>(station);
        static_cast<void>(reason);
        return false;
    }
};
}  // namespace Net
