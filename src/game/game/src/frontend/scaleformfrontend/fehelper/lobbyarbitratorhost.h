#pragma once

// The set-up arbitrator's view of the program's match: the network manager's match and its
// message channel "SMSG" (created here when nobody has), the local user, the calendar clock,
// and the description the start record is checked against. It hears the channel's messages
// and hands them to the arbitrator it serves. Before a start the host draws the random races
// and heroes of its slots; when no race can be drawn the start is refused and the lobby is
// told (the refusal callback). The start waits until every station holds the match's latest
// description (the draws included). Main thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchInterface;
class MessageInterface;
}  // namespace Net

namespace MatchSetupHelpers
{
class LobbyArbitratorHost : public SetupArbitrator::Host, public Net::MessageListener
{
public:
    using Clock = std::function<int64_t()>;

    // Null interfaces: the network manager's, looked up on every use.
    explicit LobbyArbitratorHost(Net::MatchInterface* match = nullptr,
                                 Net::MessageInterface* messages = nullptr);
    ~LobbyArbitratorHost() override;

    // The arbitrator that hears the channel (not owned; null: none).
    void SetArbitrator(SetupArbitrator* arbitrator) { m_arbitrator = arbitrator; }
    // Calendar seconds; the system clock unless set.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // Called when a start is refused for want of a race to draw.
    void SetOnNoRace(std::function<void()> onNoRace) { m_onNoRace = std::move(onNoRace); }

    // SetupArbitrator::Host
    int64_t Now() const override;
    bool IsConnected() const override;
    bool IsHost() const override;
    uint64_t GetLocalStation() const override;
    uint64_t GetHostStation() const override;
    uint64_t GetLocalUser() const override;
    bool GetUserOfStation(uint64_t station, uint64_t& user) const override;
    std::vector<uint64_t> GetPeerUsers() const override;
    std::vector<uint64_t> GetSlotStations() const override;
    bool AllPlayersReady(bool includeHost) const override;
    bool AllPeersHaveContent() const override { return true; }
    void SetJoinable(bool joinable) override;
    void MarkLocalNotReady() override;
    void SendToAll(const SetupMessage& message) override;
    void SendToHost(const SetupMessage& message) override;
    bool PrepareDescription(int32_t setupKind, size_t& slotCount,
                            std::vector<uint32_t>& computerSlots) override;
    size_t GetDescriptionSlotCount() const override;
    uint8_t GetDescriptionValue() const override;
    void MakeGuid(uint8_t (&guid)[16]) override;
    // Every station has acknowledged the match's current change number.
    bool IsDescriptionSettled() const override;

    // Net::MessageListener: the channel's messages go to the arbitrator.
    void OnMessageEvent(const Net::MessageEvent& event) override;

private:
    Net::MatchInterface* Match() const;
    Net::MessageInterface* Messages() const;

    Net::MatchInterface* m_match;
    Net::MessageInterface* m_messages;
    SetupArbitrator* m_arbitrator = nullptr;
    Clock m_clock;
    std::function<void()> m_onNoRace;
    bool m_ownsChannel = false;
};
}  // namespace MatchSetupHelpers
