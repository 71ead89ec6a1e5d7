#include "game/gamemod/ai/aicapturepointregistry.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

AICapturePointRegistry::AICapturePointRegistry(AIPlayer* host, CommandProxy* proxy,
                                               const ModWorld& world)
    : m_host(host), m_proxy(proxy), m_world(world)
{
    Refresh();
}

void AICapturePointRegistry::Refresh()
{
    m_victoryPoints = 0;
    for (const Entity* entity : m_world.GetEntitiesInIdOrder())
    {
        const StrategicPointExtInfo* point =
            entity->GetBlueprint() != nullptr ? QueryStrategicPointExtInfo(*entity->GetBlueprint())
                                              : nullptr;
        if (point == nullptr || !IsEntityAliveAndSpawned(entity))
        {
            continue;
        }
        if (point->isVictoryPoint)
        {
            ++m_victoryPoints;
        }
        if (m_points.FindById(entity->GetID()) == nullptr)
        {
            m_points.Add(new AICapturePoint(&m_points, *entity, m_host, m_proxy));
        }
    }
}

AICapturePoint* AICapturePointRegistry::FindByEntity(const Entity& entity) const
{
    return m_points.FindById(entity.GetID());
}
