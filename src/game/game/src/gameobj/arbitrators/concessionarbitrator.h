#pragma once

// Collects the agreement of all human allies before a team concedes, then makes the
// concession happen in the simulation through a player command of the local player.
// A received agreement counts only for the player of the sending station's slot: a peer
// cannot concede for another player, and only the initiator's allies take part in a pending
// concession.
//
// Main thread.

#include <cstdint>
#include <vector>

namespace Net
{
class Event;
}

class ModMessage;

class ConcessionArbitrator
{
public:
    static constexpr int32_t kGameEventTeammateAnswer = 104;

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual uint32_t GetLocalPlayer() const = 0;  // 0 for none
        // The player of the slot a station runs; false for none.
        virtual bool FindStationPlayer(uint64_t station, uint32_t& playerId) const = 0;
        virtual bool AreAllies(uint32_t a, uint32_t b) const = 0;
        // The human allies of `player` present in the match, `player` among them.
        virtual std::vector<uint32_t> GetPresentHumanAllies(uint32_t player) const = 0;
        // The 1-based world index of the first living enemy of `player`, 0 for none.
        virtual uint32_t FindEnemyIndex(uint32_t player) const = 0;
        virtual bool HasHumanTeammate() const = 0;
        virtual void SendToAll(const ModMessage& message) = 0;
        // The player command that concedes against the enemy of that index.
        virtual void IssueConcession(uint32_t enemyIndex) = 0;
        virtual void ShowConcedeConfirmation(bool show) = 0;
        virtual void SendGameEvent(int32_t kind, uint32_t player, bool agree) = 0;
        virtual void OnConcessionPending() = 0;
    };

    explicit ConcessionArbitrator(Host& host);

    // The local player's concede button.
    void Concede(uint32_t playerId, bool agree);
    void OnEvent(const Net::Event& event);
    // Evaluates when the local player is the initiator.
    void Reevaluate();

    uint32_t GetInitiator() const { return m_initiator; }
    const std::vector<uint32_t>& GetAgreed() const { return m_agreed; }
    bool HasConceded() const { return m_conceded; }

private:
    void Apply(uint32_t playerId, bool agree);
    void Evaluate();

    Host& m_host;
    uint32_t m_initiator = 0;
    std::vector<uint32_t> m_agreed;
    bool m_conceded = false;
};
