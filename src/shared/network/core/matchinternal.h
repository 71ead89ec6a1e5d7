#pragma once

// The network manager's match object. No match session exists without a platform match
// service: it answers that there is no match, no peer and no member, and a slot update
// changes nothing. Its job part is stepped by the service driver.

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace Net
{
class MatchInternal : public MatchInterface, public AsyncJob
{
public:
    MatchInternal() : AsyncJob("MatchInternal") {}

    bool GetMatchInfo(MatchInfo&) const override { return false; }
    bool IsHost() const override { return false; }
    bool GetLocalPeer(StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, StationInfo&) const override { return false; }
    bool GetLocalStation(StationInfo&) const override { return false; }
    bool GetMembers(std::vector<MatchPlayerInfo>& out) const override
    {
        out.clear();
        return false;
    }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}

    // The connection: never connected, so always idle; leaving has nothing to leave.
    bool IsConnected() const { return false; }
    bool IsIdle() const { return true; }
    void Disconnect() {}
    // The published match state (1: none).
    int32_t GetMatchState() const { return 1; }

    JobState Process() override { return kJobWaiting; }
};
}  // namespace Net
