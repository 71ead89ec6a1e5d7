#include "game/gamemod/scripting/luamodentity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
using ScriptEntity::HealthOf;
using ScriptEntity::MaxHealthOf;

constexpr int32_t kEntityGroupType = 0;

template <typename Ext>
Ext* ExtOf(const Entity& entity, int32_t id)
{
    return entity.GetController() != nullptr ? ExtensionCast<Ext*>(entity.GetController()->QI(id))
                                             : nullptr;
}
bool HasBag(const Entity& entity, const char* bag)
{
    return entity.GetBlueprint() != nullptr &&
           BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), bag);
}
const char* BlueprintName(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? entity.GetBlueprint()->GetFilename().c_str() : "";
}

// ---- health and death ----

float GetHealth(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr ? health->GetHealth() : 0.0f;
}
float GetHealthMax(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr ? MaxHealthOf(*health) : 0.0f;
}
// 0 for an entity without health or without a maximum.
float GetHealthPercentage(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    const float maximum = health != nullptr ? MaxHealthOf(*health) : 0.0f;
    return maximum > 0.0f ? health->GetHealth() / maximum : 0.0f;
}
void SetHealth(Entity* entity, float fraction)
{
    SimulationGuard::CheckChange("Entity_SetHealth");
    if (!(fraction >= 0.0f && fraction <= 1.0f))
    {
        ThrowLuaBindingException(
            "Invalid healthPercent.  healthPercent must be in range [0.0, "
            "1.0]");
    }
    HealthExt* health = HealthOf(*entity);
    if (health == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) || health->IsUnconscious())
    {
        return;
    }
    if (fraction != 0.0f)
    {
        health->SetHealth(MaxHealthOf(*health) * fraction);
    }
    else
    {
        health->ApplyDamage(health->GetHealth(), 0, nullptr, nullptr);
    }
}
void RegisterAttacker(Entity* target, Entity* attacker)
{
    SimulationGuard::CheckChange("Entity_RegisterAttacker");
    HealthExt* health = HealthOf(*target);
    if (health != nullptr && target->HasEntityFlag(Entity::EF_Alive) &&
        attacker->HasEntityFlag(Entity::EF_Alive))
    {
        health->SetLastAttacker(attacker);
    }
}
// An entity alive, spawned and conscious loses its invulnerability and dies by the kind.
void KillAs(Entity* entity, int32_t deathKind, const char* function)
{
    SimulationGuard::CheckChange(function);
    HealthExt* health = HealthOf(*entity);
    if (health != nullptr && entity->IsAliveAndSpawned() && !health->IsUnconscious())
    {
        health->SetInvulnerableBelow(0.0f, 0);
        health->Kill(deathKind, nullptr, nullptr, false, false);
    }
}
void Kill(Entity* entity)
{
    KillAs(entity, 0, "Entity_Kill");
}
void KillRagdoll(Entity* entity)
{
    KillAs(entity, 2, "Entity_Kill_Ragdoll");
}
void KillGibbing(Entity* entity)
{
    KillAs(entity, 3, "Entity_Kill_Gibbing");
}
void SetInvulnerableMinCap(Entity* entity, float minimum, float seconds)
{
    SimulationGuard::CheckChange("Entity_SetInvulnerableMinCap");
    ScriptArgs::RequireFinite("Entity_SetInvulnerableMinCap", "the minimum", minimum);
    const int32_t ticks = ScriptArgs::SecondsToTicks("Entity_SetInvulnerableMinCap", seconds);
    if (HealthExt* health = HealthOf(*entity))
    {
        health->SetInvulnerableBelow(minimum, ticks);
        if (ticks != 0)
        {
            entity->GetController()->EnableExtensionExecute(EXTID_Health);
        }
    }
}
float GetInvulnerableMinCap(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr ? health->GetInvulnerability() : 0.0f;
}
bool IsUnconscious(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr && health->IsUnconscious();
}
const BaseState* CurrentState(const Entity& entity)
{
    return entity.GetController() != nullptr
               ? entity.GetController()->GetStateProcessor().GetCurrentState()
               : nullptr;
}
unsigned long IsAlive(const Entity* entity)
{
    const BaseState* state = CurrentState(*entity);
    return state != nullptr && state->GetStateID() != ESID_Dead ? 1 : 0;
}

// ---- state, combat and sight ----

int GetActiveCommand(const Entity* entity)
{
    const BaseState* state = CurrentState(*entity);
    return state != nullptr ? state->GetStateID() : -1;
}
bool IsMoving(const Entity* entity)
{
    return IsEntityMoving(entity);
}
bool IsUnderAttack(const Entity* entity, float seconds)
{
    const int32_t ticks = ScriptArgs::SecondsToTicks("Entity_IsUnderAttack", seconds);
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr && ScriptEntity::IsWithinTicks(health->GetBeAttackedTick(), ticks);
}
bool IsAttacking(const Entity* entity, float seconds)
{
    const int32_t ticks = ScriptArgs::SecondsToTicks("Entity_IsAttacking", seconds);
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr && ScriptEntity::IsWithinTicks(health->GetDoAttackTick(), ticks);
}
float GetSightRadius(const Entity* entity)
{
    const SightExt* sight = ExtOf<SightExt>(*entity, EXTID_Sight);
    return sight != nullptr ? sight->GetSightRadius() : 0.0f;
}
float RequireViewerSight(const Entity& viewer)
{
    if (ScriptWorld().GetPlayerFromID(viewer.GetOwnerID()) == nullptr)
    {
        ThrowLuaBindingException(
            "entity %s must have a player owner, it cannot be owned by the world",
            BlueprintName(viewer));
    }
    return GetSightRadius(&viewer);
}
bool CanSeeEntity(const Entity* viewer, const Entity* target)
{
    const float radius = RequireViewerSight(*viewer);
    return ScriptEntity::DistanceSqToBox(viewer->GetPosition(), *target) < radius * radius;
}
bool CanSeeSquad(const Entity* viewer, const Squad* squad)
{
    const float radius = RequireViewerSight(*viewer);
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = ScriptWorld().GetEntityFromID(id);
        if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned) &&
            ScriptEntity::DistanceSqToBox(viewer->GetPosition(), *member) < radius * radius)
        {
            return true;
        }
    }
    return false;
}

// ---- blueprint and construction ----

bool IsOfType(const Entity* entity, const char* type)
{
    const TypeExtInfo* info = GetTypeExtInfoOrNull(entity->GetBlueprint());
    return info != nullptr && info->HasUnitType(type);
}
bool IsBuilding(const Entity* entity)
{
    return HasBag(*entity, "structure_ext");
}
bool IsVehicle(const Entity* entity)
{
    if (ScriptWorld().GetSquadFromID(entity->GetSquadID()) == nullptr)
    {
        return false;
    }
    return entity->GetBlueprint() == nullptr ||
           (!HasBag(*entity, "posture_ext") && !HasBag(*entity, "structure_ext"));
}
bool IsStrategicPoint(const Entity* entity)
{
    return HasBag(*entity, "strategic_point_ext");
}
bool IsVictoryPoint(const Entity* entity)
{
    const StrategicPointExtInfo* info = GetStrategicPointExtInfo(entity);
    return info != nullptr && info->isVictoryPoint;
}
bool IsStartingPosition(const Entity* entity)
{
    return HasBag(*entity, "starting_marker_ext");
}
unsigned long IsEBPBuilding(int blueprintId)
{
    const PropertyBagGroup* blueprint = ScriptEntity::FindBlueprint(kEntityGroupType, blueprintId);
    return blueprint != nullptr && BlueprintAccess::Instance().HasBag(blueprint, "construction_ext")
               ? 1
               : 0;
}
float GetBuildingProgress(const Entity* entity)
{
    const ConstructionExt* construction = ExtOf<ConstructionExt>(*entity, EXTID_Construction);
    return construction != nullptr ? construction->GetProgress() : 0.0f;
}
Squad* GetSquad(const Entity* entity)
{
    return ScriptWorld().GetSquadFromID(entity->GetSquadID());
}
bool IsPartOfSquad(const Entity* entity)
{
    return GetSquad(entity) != nullptr;
}

// ---- strategic points and owners ----

StrategicPointExt* PointOf(Entity& entity, const char* function)
{
    StrategicPointExt* point = IsStrategicPoint(&entity)
                                   ? ExtOf<StrategicPointExt>(entity, EXTID_StrategicPoint)
                                   : nullptr;
    if (point == nullptr)
    {
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(2, "Cannot continue %s() when entity is not a strategic point",
                             function);
        }
    }
    return point;
}
void RequireInMatch(const Player& player, const char* function)
{
    if (player.IsKilled())
    {
        ThrowLuaBindingException("%s: the player is not in the match", function);
    }
}
void InstantCaptureStrategicPoint(Entity* entity, Player* player)
{
    SimulationGuard::CheckChange("Entity_InstantCaptureStrategicPoint");
    RequireInMatch(*player, "Entity_InstantCaptureStrategicPoint");
    if (StrategicPointExt* point = PointOf(*entity, "Entity_InstantCaptureStrategicPoint"))
    {
        point->InstantCapture(player);
    }
}
// A null player asks whether the point has no owning team.
bool IsStrategicPointCapturedBy(const Entity* entity, const Player* player)
{
    const StrategicPointExt* point = ExtOf<StrategicPointExt>(*entity, EXTID_StrategicPoint);
    if (point == nullptr)
    {
        return false;
    }
    const int32_t team = player != nullptr
                             ? ScriptWorld().GetAlliance().GetGameTeamID(player->GetID())
                             : ModAlliance::TEAM_NEUTRAL;
    return point->GetOwnerTeam() == team;
}
void SetPlayerOwner(Entity* entity, Player* player)
{
    SimulationGuard::CheckChange("Entity_SetPlayerOwner");
    RequireInMatch(*player, "Entity_SetPlayerOwner");
    if (StrategicPointExt* point = ExtOf<StrategicPointExt>(*entity, EXTID_StrategicPoint))
    {
        point->InstantCapture(player);
        return;
    }
    if (entity->GetOwnerID() != player->GetID())
    {
        ScriptWorld().ChangeEntityOwner(*entity, player->GetID());
    }
}

// ---- production and variables ----

bool HasProductionQueue(const Entity* entity)
{
    return ExtOf<ProductionQueueExt>(*entity, EXTID_ProductionQueue) != nullptr;
}
const ProductionQueueExt& RequireQueue(const Entity& entity)
{
    const ProductionQueueExt* queue = ExtOf<ProductionQueueExt>(entity, EXTID_ProductionQueue);
    if (queue == nullptr)
    {
        ThrowLuaBindingException("Entity does not have a production queue");
    }
    return *queue;
}
unsigned long GetProductionQueueSize(const Entity* entity)
{
    return RequireQueue(*entity).GetQueued().size();
}
const ProductionItem& RequireQueueItem(const Entity& entity, unsigned long index)
{
    const auto& queued = RequireQueue(entity).GetQueued();
    if (index >= queued.size() || queued[index].item == nullptr)
    {
        ThrowLuaBindingException("Invalid production queue index %d.  Index must have range [0,%d]",
                                 static_cast<int>(std::min<unsigned long>(index, INT32_MAX)),
                                 static_cast<int>(queued.size()) - 1);
    }
    return *queued[index].item;
}
int GetProductionQueueItemType(const Entity* entity, unsigned long index)
{
    return RequireQueueItem(*entity, index).GetKind();
}
// The item's name, held until the binder has copied it into Lua.
const char* GetProductionQueueItemName(const Entity* entity, unsigned long index)
{
    static std::string name;
    name = RequireQueueItem(*entity, index).GetName();
    return name.c_str();
}
Math::Vector3f GetRallyPosition(const Entity* entity)
{
    const ProductionQueueExt* queue = ExtOf<ProductionQueueExt>(*entity, EXTID_ProductionQueue);
    return queue != nullptr ? queue->GetRallyTarget().GetPosition() : Math::Vector3f{};
}
float GetSimVariable(const Entity* entity, unsigned id)
{
    ModifierExt* modifiers = ExtOf<ModifierExt>(*entity, EXTID_Modifier);
    return modifiers != nullptr ? modifiers->GetSimVars().GetSimVar(id) : 0.0f;
}
void SetSimVariable(Entity* entity, unsigned id, float value)
{
    SimulationGuard::CheckChange("Entity_SetSimVariable");
    ScriptArgs::RequireFinite("Entity_SetSimVariable", "the value", value);
    if (ModifierExt* modifiers = ExtOf<ModifierExt>(*entity, EXTID_Modifier))
    {
        modifiers->GetSimVars().GetOrInsert(id) = value;
    }
}

const LuaConstant kConstants[] = {
    {"PITEM_Upgrade", 0},        {"PITEM_Spawn", 1},         {"PITEM_SquadUpgrade", 2},
    {"PITEM_SquadReinforce", 3}, {"PITEM_PlayerUpgrade", 4}, {"STATEID_StructureBuilding", 0},
    {"STATEID_Dead", 1},         {"STATEID_Idle", 2},        {"STATEID_Move", 3},
    {"STATEID_Evacuate", 4},     {"STATEID_Capture", 5},     {"Crush_Off", 0},
    {"Crush_Light", 1},          {"Crush_Medium", 2},        {"Crush_Heavy", 3},
};
}  // namespace

bool LuaModEntity::Register(Velloc& state)
{
    SetLuaConstants(state, kConstants);
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Entity_GetHealth", &GetHealth);
    bind("Entity_GetHealthMax", &GetHealthMax);
    bind("Entity_GetHealthPercentage", &GetHealthPercentage);
    bind("Entity_SetHealth", &SetHealth);
    bind("Entity_RegisterAttacker", &RegisterAttacker);
    bind("Entity_Kill", &Kill);
    bind("Entity_Kill_Ragdoll", &KillRagdoll);
    bind("Entity_Kill_Gibbing", &KillGibbing);
    bind("Entity_SetInvulnerableMinCap", &SetInvulnerableMinCap);
    bind("Entity_GetInvulnerableMinCap", &GetInvulnerableMinCap);
    bind("Entity_IsUnconscious", &IsUnconscious);
    bind("Entity_IsAlive", &IsAlive);
    bind("Entity_GetActiveCommand", &GetActiveCommand);
    bind("Entity_IsMoving", &IsMoving);
    bind("Entity_IsUnderAttack", &IsUnderAttack);
    bind("Entity_IsAttacking", &IsAttacking);
    bind("Entity_GetSightRadius", &GetSightRadius);
    bind("Entity_CanSeeEntity", &CanSeeEntity);
    bind("Entity_CanSeeSquad", &CanSeeSquad);
    bind("Entity_IsOfType", &IsOfType);
    bind("Entity_IsBuilding", &IsBuilding);
    bind("Entity_IsVehicle", &IsVehicle);
    bind("Entity_IsStrategicPoint", &IsStrategicPoint);
    bind("Entity_IsVictoryPoint", &IsVictoryPoint);
    bind("Entity_IsStartingPosition", &IsStartingPosition);
    bind("Entity_IsEBPBuilding", &IsEBPBuilding);
    bind("Entity_GetBuildingProgress", &GetBuildingProgress);
    bind("Entity_GetSquad", &GetSquad);
    bind("Entity_IsPartOfSquad", &IsPartOfSquad);
    bind("Entity_InstantCaptureStrategicPoint", &InstantCaptureStrategicPoint);
    bind("Entity_IsStrategicPointCapturedBy", &IsStrategicPointCapturedBy);
    bind("Entity_SetPlayerOwner", &SetPlayerOwner);
    bind("Entity_HasProductionQueue", &HasProductionQueue);
    bind("Entity_GetRallyPosition", &GetRallyPosition);
    bind("Entity_GetProductionQueueSize", &GetProductionQueueSize);
    bind("Entity_GetProductionQueueItemType", &GetProductionQueueItemType);
    bind("Entity_GetProductionQueueItemName", &GetProductionQueueItemName);
    bind("Entity_GetSimVariable", &GetSimVariable);
    bind("Entity_SetSimVariable", &SetSimVariable);
    return true;
}
