#pragma once

// The computer player's view of its own army: an AI squad for every squad of its player, kept
// in step with the statistics each thinking turn, the squads free for combat (strongest first)
// and the idle squads that are already fighting, for which the task walk starts combat tasks.

#include <cstdint>
#include <vector>

#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/ai/aisquad.h"

class AIPlayer;
class AIPlayerStats;
class CommandProxy;

class AISquadRegistry
{
public:
    AISquadRegistry(AIPlayer* host, CommandProxy* proxy);
    AISquadRegistry(const AISquadRegistry&) = delete;
    AISquadRegistry& operator=(const AISquadRegistry&) = delete;

    // The per-turn step: an AI squad made for every valid statistics squad of `own` (the host
    // player's record) that has none, the squads purged, each valid one updated, and the
    // candidates for combat rebuilt and ordered by their tuning's attack and defend priorities,
    // largest first (equal sums keep registry order).
    void Update(const AIPlayerStats& own);

    // Valid squads of the available list that are combatants (no rating needed) and fought
    // recently, kept in the list until the next call; those eligible for a new task are
    // answered (the task walk gives them combat tasks).
    std::vector<AISquad*> StartIdleCombatTasks();

    // The AI squad of a squad id, null when none.
    AISquad* FindBySquadID(uint32_t squadID) const { return m_squads.FindById(squadID); }
    AIManager<AISquad>& GetSquads() { return m_squads; }
    const AIManager<AISquad>& GetSquads() const { return m_squads; }
    const std::vector<AISquad*>& GetCandidates() const { return m_candidates; }
    const std::vector<AISquad*>& GetIdleCombatSquads() const { return m_idleCombat; }
    // The squads that are combatants with a rating.
    size_t GetCombatantCount() const;

private:
    AIPlayer* m_host;
    CommandProxy* m_proxy;
    AIManager<AISquad> m_squads;
    std::vector<AISquad*> m_candidates;
    std::vector<AISquad*> m_idleCombat;
};
