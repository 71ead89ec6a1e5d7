#include "game/gamemod/ai/aisquadregistry.h"

#include <algorithm>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aitask.h"

AISquadRegistry::AISquadRegistry(AIPlayer* host, CommandProxy* proxy) : m_host(host), m_proxy(proxy)
{
    m_candidates.reserve(16);
}

void AISquadRegistry::Update(const AIPlayerStats& own)
{
    if (m_proxy != nullptr)
    {
        for (AIStatsSquad* stats : own.GetSquads().GetObjects())
        {
            const Squad* squad = stats->IsValid() ? stats->GetSquad() : nullptr;
            if (squad != nullptr && m_squads.FindById(squad->GetID()) == nullptr)
            {
                m_squads.Add(new AISquad(&m_squads, m_host, *m_proxy, *squad, stats));
            }
        }
    }
    m_squads.Purge();
    m_candidates.clear();
    for (AISquad* squad : m_squads.GetObjects())
    {
        if (!squad->IsValid())
        {
            continue;
        }
        squad->Update();
        const AITask* task = squad->GetTask();
        if (squad->IsCombatant(true) &&
            (task == nullptr || task->GetTaskType() == AITask::TASK_Combat))
        {
            m_candidates.push_back(squad);
        }
        else
        {
            squad->ReleaseMilitaryTarget();
        }
    }
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const AISquad* a, const AISquad* b)
                     { return a->GetCombatPriority() > b->GetCombatPriority(); });
}

std::vector<AISquad*> AISquadRegistry::StartIdleCombatTasks()
{
    m_idleCombat.clear();
    for (AISquad* squad : m_squads.GetAvailable())
    {
        if (squad->IsValid() && squad->IsCombatant(false) && squad->HasRecentCombat())
        {
            m_idleCombat.push_back(squad);
        }
    }
    std::vector<AISquad*> eligible;
    for (AISquad* squad : m_idleCombat)
    {
        if (squad->GetTaskEligibility() == 0)
        {
            eligible.push_back(squad);
        }
    }
    return eligible;
}

size_t AISquadRegistry::GetCombatantCount() const
{
    return static_cast<size_t>(
        std::count_if(m_squads.GetObjects().begin(), m_squads.GetObjects().end(),
                      [](const AISquad* squad) { return squad->IsCombatant(true); }));
}
