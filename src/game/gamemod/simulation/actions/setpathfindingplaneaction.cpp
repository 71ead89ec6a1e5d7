/*
 * Changes the pass layers of entities in the constructor and reverses the change in Stop. The two
 * share the list of entity ids: the constructor records each entity it changed, and Stop walks
 * that list instead of resolving the target again, so a squad member that joined later is not
 * touched.
 */
#include "game/gamemod/simulation/actions/setpathfindingplaneaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/setpathfindingplaneactioninfo.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace
{
// The cast gives null both for an entity without ground dynamics and for one whose dynamics are of
// another type; the callers skip either.
GroundDynamics* GroundOf(const Entity& entity)
{
    return dynamic_cast<GroundDynamics*>(GroundDynamicsUtils::GetEntityGroundDynamics(&entity));
}
}  // namespace

SetPathfindingPlaneAction::SetPathfindingPlaneAction(const Target& owner, const Target& target,
                                                     uint32_t planeMask, int32_t behaviour)
    : ActionCommand(owner, target), m_planeMask(planeMask), m_behaviour(behaviour)
{
    for (Entity* entity : GetTargetEntities(target))
    {
        GroundDynamics* ground = GroundOf(*entity);
        if (ground == nullptr)
        {
            continue;
        }
        // From a mask of 2 and a plane mask of 4, adding gives 6 and setting gives 4; removing 4
        // from 6 gives 2.
        switch (m_behaviour)
        {
            case SetPathfindingPlaneActionInfo::B_Add:
                ground->AddPassLayerBits(m_planeMask);
                break;
            case SetPathfindingPlaneActionInfo::B_Remove:
                ground->RemovePassLayerBits(m_planeMask);
                break;
            default:
                ground->SetPassLayerMask(m_planeMask);
                break;
        }
        // Reached only after a change, so entities skipped above are not in the list that Stop
        // reverses.
        m_entities.push_back(entity->GetID());
    }
}

void SetPathfindingPlaneAction::Stop()
{
    // Later calls return here, so the reversal runs once.
    if (m_stopped)
    {
        return;
    }
    m_stopped = true;
    for (uint32_t id : m_entities)
    {
        // The id is looked up anew because the entity may be gone by now; a stored pointer could
        // dangle.
        Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        GroundDynamics* ground = entity != nullptr ? GroundOf(*entity) : nullptr;
        if (ground == nullptr)
        {
            continue;
        }
        switch (m_behaviour)
        {
            case SetPathfindingPlaneActionInfo::B_Add:
                ground->RemovePassLayerBits(m_planeMask);
                break;
            case SetPathfindingPlaneActionInfo::B_Remove:
                ground->AddPassLayerBits(m_planeMask);
                break;
            default:
                ground->SetPassLayerMask(SetPathfindingPlaneActionInfo::kAboveGround);
                break;
        }
    }
    m_entities.clear();
}
