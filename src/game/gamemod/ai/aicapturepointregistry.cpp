/*
 * Collects the strategic points that the AI considers and counts them by type and owning team.
 * Refresh walks the world's entities in id order and adds a record for each new point; the
 * constructor runs it once. It removes no records, which is why the counts test IsValid on each
 * one. Resources and population come from the command proxy or the player, and are empty values
 * without them.
 */
#include "game/gamemod/ai/aicapturepointregistry.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/commandproxy.h"

AICapturePointRegistry::AICapturePointRegistry(AIPlayer* host, CommandProxy* proxy,
                                               const ModWorld& world)
    : m_host(host), m_proxy(proxy), m_world(world)
{
    Refresh();
}

void AICapturePointRegistry::Refresh()
{
    // The count starts again at each refresh while the records stay: a second pass over the same
    // three victory points gives 3, not 6.
    m_victoryPoints = 0;
    m_world.VisitEntitiesInIdOrder(
        [this](const Entity* entity)
        {
            if (!AICapturePoint::IsConsideredPoint(entity))
            {
                return;
            }
            // IsConsideredPoint has already required a blueprint with this bag, so neither pointer
            // is tested again.
            if (QueryStrategicPointExtInfo(*entity->GetBlueprint())->isVictoryPoint)
            {
                ++m_victoryPoints;
            }
            // Avoids a second record for the same entity; keeping the old one also keeps the
            // priority set on it and the enabler it found.
            if (m_points.FindById(entity->GetID()) == nullptr)
            {
                m_points.Add(new AICapturePoint(&m_points, *entity, m_host, m_proxy));
            }
        });
}

AICapturePoint* AICapturePointRegistry::FindByEntity(const Entity& entity) const
{
    return m_points.FindById(entity.GetID());
}

uint32_t AICapturePointRegistry::CountOfType(int32_t captureType) const
{
    uint32_t count = 0;
    for (const AICapturePoint* point : m_points.GetObjects())
    {
        count += point->IsValid() && point->GetCaptureType() == captureType ? 1 : 0;
    }
    return count;
}

uint32_t AICapturePointRegistry::CountOwnedOfType(int32_t captureType) const
{
    // A host without a player is on the neutral team (AIPlayer::kNoTeam).
    return CountOfTypeOwnedByTeam(
        captureType, m_host != nullptr ? m_host->GetTeamID() : AICapturePoint::kNeutralTeam);
}

uint32_t AICapturePointRegistry::CountOfTypeOwnedByTeam(int32_t captureType, uint32_t team) const
{
    uint32_t count = 0;
    for (const AICapturePoint* point : m_points.GetObjects())
    {
        // Passing kNeutralTeam counts the points nobody owns, since GetOwnerTeam returns that
        // value for them.
        count += point->IsValid() && point->GetCaptureType() == captureType &&
                         point->GetOwnerTeam() == team
                     ? 1
                     : 0;
    }
    return count;
}

ResourceAmount AICapturePointRegistry::GetCurrentResources() const
{
    return m_proxy != nullptr ? m_proxy->GetPredictedResources() : ResourceAmount{};
}

PopulationPair AICapturePointRegistry::GetCurrentPopulation() const
{
    return m_proxy != nullptr ? m_proxy->GetPredictedPopulation() : PopulationPair{};
}

PopulationPair AICapturePointRegistry::GetMaxPopulation() const
{
    // The maximum is read from the player, whereas the current population is the proxy's
    // prediction, so either can be empty while the other is filled.
    const ModPlayer* player = m_host != nullptr ? m_host->GetPlayer() : nullptr;
    return player != nullptr ? player->GetMaxPopulation() : PopulationPair{};
}
