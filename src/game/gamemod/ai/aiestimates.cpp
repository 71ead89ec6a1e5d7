/*
 * Turns world state into the numbers the computer player plans with: seconds to build or capture,
 * a squad's slowest speed, and whether reinforcing works at a structure. The time estimates share
 * one scheme: work in ticks divided by a rate, then scaled to seconds, where the rate is summed
 * engineer power for building and the squad's capture rate for capturing. Nothing is stored
 * between calls, so each answer holds only for the moment it is asked. For the times, 0 also
 * stands for "no estimate", so a caller can't tell it from work already done.
 */
#include "game/gamemod/ai/aiestimates.h"

#include <algorithm>
#include <cfloat>

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/reinforcementqueries.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr float kSecondsPerTick = 0.1f;

const Player* OwnerOf(const Squad& squad)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
}

// Without a world each id becomes a null entry, which GetEngineerPower skips, so the sum is 0.
float PowerOfIds(const std::vector<uint32_t>& ids)
{
    std::vector<const Entity*> entities;
    for (const uint32_t id : ids)
    {
        entities.push_back(g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr);
    }
    return GetEngineerPower(entities);
}

// Work of 300 ticks with power 1.5 gives 300 / 1.5 * 0.1 = 20 seconds. Zero power gives 0 rather
// than a division by zero.
float Seconds(float work, float power)
{
    return power != 0.0f ? work / power * kSecondsPerTick : 0.0f;
}
}  // namespace

float GetBuildTimeForPlayer(const PropertyBagGroup* blueprint, const Player* player)
{
    const CostExtInfo* cost = blueprint != nullptr ? QueryCostExtInfo(*blueprint) : nullptr;
    if (cost == nullptr)
    {
        return 0.0f;
    }
    // The player's modifiers act on the blueprint's base time, so two players can get different
    // times for one blueprint. The result is still in ticks.
    const float time =
        ModifyPlayerProductionCost(player, blueprint->GetID(), 4, static_cast<float>(cost->time));
    // Modifiers may push the time below zero; it is cut to 0 here.
    return time > 0.0f ? time : 0.0f;
}

// Multipliers add up: two builders at 1.0 and one at 0.5 give 2.5. Null entities and those without
// engineer data add nothing.
float GetEngineerPower(const std::vector<const Entity*>& entities)
{
    float power = 0.0f;
    for (const Entity* entity : entities)
    {
        const EngineerExtInfo* engineer = entity != nullptr && entity->GetBlueprint() != nullptr
                                              ? QueryEngineerExtInfo(*entity->GetBlueprint())
                                              : nullptr;
        if (engineer != nullptr)
        {
            power += engineer->constructionRateMultiplier;
        }
    }
    return power;
}

float EstimateBuildSeconds(const PropertyBagGroup* blueprint, const Squad* squad)
{
    if (squad == nullptr)
    {
        return 0.0f;
    }
    const float time = GetBuildTimeForPlayer(blueprint, OwnerOf(*squad));
    if (!(time > 0.0f))
    {
        return 0.0f;
    }
    const std::vector<Entity*> members = GetSquadMembers(squad, true);
    // The iterator pair copies the members into a vector of const pointers, since the two vector
    // types don't convert.
    return Seconds(time, GetEngineerPower({members.begin(), members.end()}));
}

// Pools the whole order into one sum of work and one of power, then divides once. Power comes from
// the last builders of structures that have a construction, not from the squad, which only
// supplies the owner. If no such builder is found, the result is 0 even when work remains.
float EstimateConstructionOrderSeconds(const Squad* squad, const AIConstructionOrder* order)
{
    if (squad == nullptr || order == nullptr || order->structures.empty())
    {
        return 0.0f;
    }
    const Player* owner = OwnerOf(*squad);
    float work = 0.0f;
    float power = 0.0f;
    for (const Entity* structure : order->structures)
    {
        const EntityController* controller =
            structure != nullptr ? structure->GetController() : nullptr;
        // A structure without a controller counts with the full build time of the order's
        // blueprint.
        if (controller == nullptr)
        {
            work += GetBuildTimeForPlayer(order->blueprint, owner);
            continue;
        }
        // A structure with a controller but no construction extension adds neither work nor power.
        if (const auto* construction =
                ExtensionCast<const ConstructionExt*>(controller->QI(EXTID_Construction)))
        {
            work += construction->GetConstructionLeft();
            power += PowerOfIds(construction->GetLastBuilders());
        }
    }
    return Seconds(work, power);
}

float EstimateCaptureSeconds(const AICapturePoint* target, const Squad* squad)
{
    if (target == nullptr || squad == nullptr || !target->IsValid() ||
        target->GetEntity() == nullptr)
    {
        return 0.0f;
    }
    const Entity* point = target->GetEntity();
    const EntityController* controller = point->GetController();
    const auto* strategic =
        controller != nullptr
            ? ExtensionCast<const StrategicPointExt*>(controller->QI(EXTID_StrategicPoint))
            : nullptr;
    float remaining = 0.0f;
    // Ticks left count only if this squad is the first listed capturer; otherwise the remainder,
    // and with it the estimate, stays 0.
    if (strategic != nullptr && !strategic->GetCapturerIDs().empty() &&
        strategic->GetCapturerIDs().front() == squad->GetID())
    {
        remaining = static_cast<float>(strategic->GetTicksLeft());
    }
    const float rate = GetSquadCaptureRate(squad, point);
    return rate > 0.0f ? remaining / rate * kSecondsPerTick : 0.0f;
}

float GetSlowestEntitySpeed(const AISquad* squad)
{
    const Squad* members = squad != nullptr && squad->IsValid() ? squad->GetSquad() : nullptr;
    if (members == nullptr)
    {
        return 0.0f;
    }
    // Stays FLT_MAX if no member has moving data, unlike the 0 returned for an invalid squad.
    float slowest = FLT_MAX;
    for (const Entity* entity : GetSquadMembers(members, true))
    {
        const PropertyBagGroup* blueprint = entity->GetBlueprint();
        const MovingExtInfo* moving =
            blueprint != nullptr ? QueryMovingExtInfo(*blueprint) : nullptr;
        if (moving == nullptr)
        {
            continue;
        }
        // With posture data the speed is asked of the entity itself; without it the blueprint's
        // maximum is enough.
        const float speed = QueryPostureExtInfo(*blueprint) != nullptr ? GetEntityMaxSpeed(*entity)
                                                                       : moving->speedMax;
        slowest = std::min(slowest, speed);
    }
    return slowest;
}

bool CanReinforceFromStructure(const AIStatsMilitaryPoint* structure)
{
    const Entity* entity =
        structure != nullptr && structure->IsValid() ? structure->GetEntity() : nullptr;
    if (entity == nullptr || entity->GetBlueprint() == nullptr || g_World == nullptr)
    {
        return false;
    }
    const Player* owner = g_World->GetPlayerFromID(entity->GetOwnerID());
    // The search runs from the structure's position for its owner, and only whether it finds
    // something matters. The structure must also carry both structure and spawner data.
    return FindAlliedReinforcePoint(owner, entity->GetPosition(), false, nullptr) != nullptr &&
           QueryStructureExtInfo(*entity->GetBlueprint()) != nullptr &&
           QueryEntitySpawnerExtInfo(entity) != nullptr;
}
