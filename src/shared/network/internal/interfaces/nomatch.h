#pragma once

// A match interface with no match behind it: no description, no station, no player, never
// connected and never the host; every request and setter does nothing. Readers that only need a
// few answers of their own (a running session's view, a test's fixed match) derive from it and
// override those.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/moveslotbehavior.h"

namespace Net
{
class NoMatch : public MatchInterface
{
public:
    using MatchInterface::GetMatchInfo;

    const MatchInfo* GetMatchInfo() const override { return nullptr; }
    bool CopyMatchInfo(MatchInfo& out) const override
    {
        out.Reset();
        return false;
    }
    uint32_t GetPlayerCount() const override { return 0; }
    void GetPlayers(std::vector<MatchPlayerInfo>& out) const override { out.clear(); }
    bool GetPlayer(uint64_t, MatchPlayerInfo& out) const override
    {
        out.Reset();
        return false;
    }
    bool GetStation(uint64_t, StationInfo& out) const override
    {
        out.Reset();
        return false;
    }
    bool GetStationOfPlayer(uint64_t, StationInfo& out) const override
    {
        out.Reset();
        return false;
    }
    bool GetLocalStation(StationInfo& out) const override
    {
        out.Reset();
        return false;
    }

    void RequestSlot(uint64_t, int32_t, uint8_t, uint8_t, uint8_t,
                     const std::vector<uint8_t>&) override
    {
    }
    void SetPlayerReady(uint64_t, bool) override {}
    void ReplySwapSlot(uint32_t, uint32_t) override {}
    void ReplySwapSlotEx(uint32_t, uint32_t, uint8_t, uint8_t, uint8_t,
                         const std::vector<uint8_t>&) override
    {
    }
    void ReportTimePerFrame(uint16_t) override {}

    void SetMapName(const std::u16string&) override {}
    void SetHostSetting(uint32_t) override {}
    void SetOptions(const std::string&) override {}
    void SetMaxPlayers(uint32_t) override {}
    int32_t SetSlot(int32_t, int32_t, uint8_t, uint8_t, uint8_t, uint8_t,
                    const std::vector<uint8_t>*, bool, bool) override
    {
        return kSlotClosed;
    }
    bool SwapSlots(int32_t, int32_t) override { return false; }
    // Nothing would use it: the behaviour is deleted at once.
    void SetMoveSlotBehavior(MoveSlotBehavior* behavior) override { delete behavior; }
    void SetConnectionCallbacks(ValidateCustomDataDelegate, CreateCustomDataDelegate) override {}
    void SetPeerCustomDataCallback(PeerCustomDataDelegate) override {}
    void KickStation(uint64_t, uint32_t, const std::string&) override {}
    void DisconnectAsync() override {}
    bool ReturnToSetup() override { return false; }
    void SetMatchState(int32_t) override {}
    void SetVisible(bool) override {}
    void SetJoinable(bool) override {}

    bool IsIdle() const override { return true; }
    bool IsConnecting() const override { return false; }
    bool IsConnected() const override { return false; }
    bool IsDisconnecting() const override { return false; }
    bool IsHost() const override { return false; }
    bool GetLastDisconnectReason(int32_t& code) const override
    {
        code = 0;
        return false;
    }

    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}
};
}  // namespace Net
