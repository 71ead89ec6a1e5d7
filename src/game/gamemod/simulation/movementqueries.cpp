/*
 * Answers questions about how squads and entities can move, reading the world, the squad's current
 * state and the blueprints. The retreat question for an entity first finds its squad through
 * g_World and then uses the squad version, so a missing world, squad or controller ends as a plain
 * false. Nothing is kept between calls, so an answer holds only for the moment it is asked.
 */
#include "game/gamemod/simulation/movementqueries.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/blueprintaccess.h"

Squad* GetEntitySquad(const Entity& entity)
{
    if (g_World == nullptr || entity.GetSquadID() == Squad::InvalidID)
    {
        return nullptr;
    }
    return g_World->GetSquadFromID(entity.GetSquadID());
}

bool IsSquadRetreating(const Squad* squad)
{
    if (squad == nullptr || squad->GetController() == nullptr)
    {
        return false;
    }
    const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
    return state != nullptr && state->GetStateID() == kSquadStateRetreat;
}

bool IsEntitySquadRetreating(const Entity& entity)
{
    return IsSquadRetreating(GetEntitySquad(entity));
}

bool IsSquadMobile(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    // Only spawned members count. One of them without dynamics, or with building dynamics, makes
    // the whole squad immobile; a squad with no spawned member gets through the loop and counts as
    // mobile.
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        if (member == nullptr || !member->HasEntityFlag(Entity::EF_Spawned))
        {
            continue;
        }
        const EntityController* controller = member != nullptr ? member->GetController() : nullptr;
        const EntityDynamics* dynamics =
            controller != nullptr ? controller->GetDynamics() : nullptr;
        if (dynamics == nullptr || dynamics->GetDynamicsType() == EntityDynamics::DT_Building)
        {
            return false;
        }
    }
    return true;
}

float GetEntityMaxSpeed(const Entity& entity)
{
    // The speed modifiers (the retreat one while the squad retreats) come with the modifier
    // system; until then the blueprint's speed is the maximum.
    const float speedMax = BlueprintAccess::Instance().GetValue(entity.GetBlueprint(), "moving_ext",
                                                                "speed_max", 0.0f);
    // A negative speed becomes 0, so callers can rely on a maximum that is never below zero.
    return speedMax > 0.0f ? speedMax : 0.0f;
}
