/*
 * Keeps one list of watched squads per table entry and compares it with the world on each update.
 * The constructor takes the first snapshot through Refresh; Update spawns a successor for each
 * pointer that has gone empty, then calls Refresh to take the next snapshot. Both rely on row i of
 * m_watched belonging to entry i of the action's squadTable.
 */
#include "game/gamemod/simulation/actions/replacementsquadactionstate.h"

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/replacementsquadaction.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

ReplacementSquadActionState::ReplacementSquadActionState(const Target& owner, const Target& target,
                                                         uint32_t playerID,
                                                         const ReplacementSquadAction& info)
    : ActionState(owner, target), m_info(info), m_playerID(playerID)
{
    Refresh();
}

void ReplacementSquadActionState::Refresh()
{
    // Dropping the old lists also drops the pointers to lost squads, so a loss that was answered
    // in one update is not counted again in the next.
    m_watched.assign(m_info.squadTable.size(), {});
    if (g_World == nullptr)
    {
        return;
    }
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() != m_playerID || !IsAnySquadMemberAliveAndSpawned(squad))
        {
            continue;
        }
        // The search does not stop at the first match: a blueprint listed twice is watched in two
        // rows.
        for (size_t i = 0; i < m_info.squadTable.size(); ++i)
        {
            if (squad->GetBlueprint() == m_info.squadTable[i])
            {
                m_watched[i].emplace_back(squad);
            }
        }
    }
}

bool ReplacementSquadActionState::Update()
{
    if (g_World == nullptr || g_World->GetPlayerFromID(m_playerID) == nullptr)
    {
        return false;
    }
    // With a period of 3 ticks, updates at counts 0, 1 and 2 do their work and the fourth ends the
    // action.
    if (m_info.periodTicks != 0 && m_ticks++ >= m_info.periodTicks)
    {
        return false;
    }
    const Target& target = GetTarget();
    const Target::Kind kind = target.GetKind();
    const bool placed =
        kind == Target::TK_Position || kind == Target::TK_Entity || kind == Target::TK_Squad;
    for (size_t i = 0; i < m_watched.size(); ++i)
    {
        for (const ConstSquadPointer& squad : m_watched[i])
        {
            if (squad)
            {
                continue;
            }
            if (placed)
            {
                const PropertyBagGroup* blueprint = m_info.squadTable[i];
                const Math::Vector3f at = target.GetPosition();
                SpawnSquadAt(blueprint, m_playerID, 0, at, at, nullptr,
                             BlueprintAccess::Instance().GetSquadLoadout(blueprint), false);
            }
            // The count rises even when the target gives no place to spawn at. The old value is
            // compared: with a limit of 0 the first loss passes (0 > 0 fails) and the second ends
            // the action (1 > 0).
            if (m_replacements++ > m_info.maximumReplacements)
            {
                return false;
            }
        }
    }
    Refresh();
    return true;
}
