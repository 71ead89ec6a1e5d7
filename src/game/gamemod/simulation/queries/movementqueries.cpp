/*
 * Answers questions about how entities and squads move: which squad an entity belongs to, whether
 * it retreats or sits in a hold, what it can reach and how fast it may go. Squad and entity
 * lookups go through g_World, route and modifier answers through the installed ModMatchRules and
 * BlueprintCostModifiers. A missing squad, controller or leader gives a negative answer instead of
 * an error. Only TakeEntityOutOfPathfinding and PutEntityBackIntoPathfinding change anything; they
 * are a pair that keeps the obstacle flag and the world's maps in step.
 */
#include "game/gamemod/simulation/queries/movementqueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

namespace
{
constexpr uint32_t kSpeedMaximumModifier = 6;          // speed_maximum_modifier
constexpr uint32_t kSpeedMaximumRetreatModifier = 7;   // speed_maximum_retreat_modifier
constexpr uint32_t kRotationSpeedMaximumModifier = 9;  // rotation_speed_maximum_modifier
}  // namespace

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
    // A controller may have no current state, so the state is tested before its id is read.
    const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
    return state != nullptr && state->GetStateID() == kSquadStateRetreat;
}

bool IsEntitySquadRetreating(const Entity& entity)
{
    return IsSquadRetreating(GetEntitySquad(entity));
}

bool CanSquadLeaderReachEntity(const Squad* squad, const Entity* entity)
{
    if (squad == nullptr || entity == nullptr)
    {
        return false;
    }
    const Entity* leader = FindLeaderEntityInGroup(*squad);
    return leader != nullptr && ModMatchRules::Instance().HasSectorRouteToEntity(*leader, *entity);
}

bool CanSquadReachTarget(const Target& target, const Squad* squad)
{
    constexpr int32_t kReachBudget = 100;
    const Target::Kind kind = target.GetKind();
    if (squad == nullptr || squad->GetMemberIDs().empty() || kind == Target::TK_None ||
        kind == Target::TK_Direction || kind == Target::TK_Player)
    {
        return false;
    }
    // The caller's target stays as it is; the copy is redirected to the first member of a target
    // squad. If that member cannot be found, the copy still names the squad and is tested as such.
    Target goal = target;
    const Squad* targetSquad = kind == Target::TK_Squad ? target.GetSquad() : nullptr;
    if (targetSquad != nullptr && !targetSquad->GetMemberIDs().empty() && g_World != nullptr)
    {
        const Entity* first = g_World->GetEntityFromID(targetSquad->GetMemberIDs().front());
        if (first != nullptr)
        {
            goal.SetEntity(*first);
        }
    }
    const Entity* leader = FindLeaderEntityInGroup(*squad);
    return leader != nullptr && ModMatchRules::Instance().IsTargetReachable(
                                    *leader, goal, std::numeric_limits<float>::max(), kReachBudget);
}

// Loading and unloading do not count as being in the hold, although a hold entity is already named
// then. Code that must also refuse those phases has to test HasHoldEntity alone, as
// CanEntityBeKnockedBack does.
bool IsSquadInHold(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    return holdable != nullptr && holdable->HasHoldEntity() &&
           holdable->GetHoldableState() != SquadHoldableExt::HS_Loading &&
           holdable->GetHoldableState() != SquadHoldableExt::HS_Unloading;
}

bool IsEntitySquadInHold(const Entity* entity)
{
    return entity != nullptr && IsSquadInHold(GetEntitySquad(*entity));
}

bool IsSquadMobile(const Squad* squad, bool checkHold)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    if (checkHold)
    {
        if (IsSquadInHold(squad))
        {
            return false;
        }
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        // Unspawned members are passed over, so they can neither make the squad immobile nor prove
        // it mobile.
        if (member == nullptr || !member->HasEntityFlag(Entity::EF_Spawned))
        {
            continue;
        }
        const EntityController* controller = member != nullptr ? member->GetController() : nullptr;
        const EntityDynamics* dynamics =
            controller != nullptr ? controller->GetDynamics() : nullptr;
        // One spawned member that cannot move is enough to hold the whole squad.
        if (dynamics == nullptr || dynamics->GetDynamicsType() == EntityDynamics::DT_Building)
        {
            return false;
        }
    }
    return true;
}

float ReadBlueprintMaxSpeed(const PropertyBagGroup* blueprint)
{
    return BlueprintAccess::Instance().GetValue(blueprint, "moving_ext", "speed_max", 0.0f);
}

float GetEntityMaxSpeed(const Entity& entity)
{
    return GetEntityMaxSpeed(entity, ReadBlueprintMaxSpeed(entity.GetBlueprint()));
}

float GetEntityMaxSpeed(const Entity& entity, float speedMax)
{
    // Written as a negated comparison so that a NaN speed also ends as 0.
    if (!(speedMax > 0.0f))
    {
        return 0.0f;
    }
    // The retreat modifier replaces the ordinary one; the two are not combined.
    const uint32_t modifier =
        IsEntitySquadRetreating(entity) ? kSpeedMaximumRetreatModifier : kSpeedMaximumModifier;
    const float speed =
        BlueprintCostModifiers::Instance().ModifyEntityValue(speedMax, &entity, modifier);
    return speed > 0.0f ? speed : 0.0f;
}

float ModifyEntitySpeed(const Entity* entity, float speed)
{
    if (!(speed > 0.0f))
    {
        return 0.0f;
    }
    // This uses the ordinary modifier even while the squad retreats, unlike GetEntityMaxSpeed.
    return std::max(
        BlueprintCostModifiers::Instance().ModifyEntityValue(speed, entity, kSpeedMaximumModifier),
        0.0f);
}

float ModifyEntityRotationRate(const Entity* entity, float rate)
{
    return BlueprintCostModifiers::Instance().ModifyEntityValue(rate, entity,
                                                                kRotationSpeedMaximumModifier);
}

void TakeEntityOutOfPathfinding(Entity& entity)
{
    if (g_World != nullptr)
    {
        g_World->RemoveFromPathfinding(entity);
    }
    // The flag is cleared even without a world, and a later PutEntityBackIntoPathfinding depends
    // on that: it does nothing while the flag is set.
    entity.ClearEntityFlag(Entity::EF_PathfindingObstacle);
}

void PutEntityBackIntoPathfinding(Entity& entity)
{
    if (entity.HasEntityFlag(Entity::EF_PathfindingObstacle))
    {
        return;
    }
    // The flag is already set by the time CheckPathfinding receives the entity.
    entity.SetEntityFlag(Entity::EF_PathfindingObstacle);
    if (g_World != nullptr)
    {
        g_World->CheckPathfinding(entity);
    }
}

// Height is ignored and the limit is inclusive: offsets of 3 in x and 4 in z give 5, which passes
// for a distance of 5 and fails for 4.9.
bool IsWithinDistShifted(const Entity& entity, const Math::Vector3f& position, const Target& target,
                         float distance)
{
    const Target::Kind kind = target.GetKind();
    if (kind != Target::TK_Position && kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return false;
    }
    (void)entity;
    const Math::Vector3f at = target.GetPosition();
    const float dx = at.x - position.x;
    const float dz = at.z - position.z;
    return std::sqrt(dx * dx + dz * dz) <= distance;
}
