/*
 * Gives Lua scripts access to entities: health and death, combat and sight, construction,
 * strategic points, holds, animation, crushing, production and simulation variables. The functions
 * look up the extension, property bag or hold they need at the time of the call, and a missing one
 * commonly gives zero, false or no action, while bad arguments raise a script error. Changes to
 * health, ownership, crushing and variables pass SimulationGuard::CheckChange before they touch
 * the simulation. Animator requests go to AnimatorDispatch instead, and a charge is issued as a
 * squad command. LuaModEntity::Register ties the functions and their constants to the names that
 * scripts use.
 */
#include "game/gamemod/scripting/luamodentity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luacommand.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/scriptteamcolours.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/attributionext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
using ScriptEntity::HealthOf;
using ScriptEntity::MaxHealthOf;

// Ext and id must stand for the same extension: the id does the lookup and Ext only the cast. The
// result is not const even for a const entity, so getters and setters can share this helper. An
// entity without a controller gives null.
template <typename Ext>
Ext* ExtOf(const Entity& entity, int32_t id)
{
    return entity.GetController() != nullptr ? ExtensionCast<Ext*>(entity.GetController()->QI(id))
                                             : nullptr;
}
// An entity without a blueprint has no bag at all. IsVehicle, which asks for the absence of bags,
// is affected by this.
bool HasBag(const Entity& entity, const char* bag)
{
    return entity.GetBlueprint() != nullptr &&
           BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), bag);
}
// Used in error messages, where an empty text stands in for a missing blueprint so that %s gets a
// valid pointer.
const char* BlueprintName(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? entity.GetBlueprint()->GetFilename().c_str() : "";
}

// ---- health and death ----

float GetHealth(const Entity* entity)
{
    // A script can't tell an entity without health from one whose health is 0, as both answer 0.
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
    // The result is a fraction in spite of the name: 150 of 600 gives 0.25. A maximum above 0 also
    // proves that health is not null, so the test guards both the pointer and the division.
    return maximum > 0.0f ? health->GetHealth() / maximum : 0.0f;
}
void SetHealth(Entity* entity, float fraction)
{
    SimulationGuard::CheckChange("Entity_SetHealth");
    // The range is tested in negated form to catch NaN, which fails both comparisons; testing for
    // below 0 or above 1 would let it through.
    if (!(fraction >= 0.0f && fraction <= 1.0f))
    {
        ThrowLuaBindingException(
            "Invalid healthPercent.  healthPercent must be in range [0.0, "
            "1.0]");
    }
    HealthExt* health = HealthOf(*entity);
    // The dead and the unconscious are left alone without an error, so this function can't revive
    // anyone. The fraction was checked before, so a bad one raises an error even for them.
    if (health == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) || health->IsUnconscious())
    {
        return;
    }
    if (fraction != 0.0f)
    {
        // The fraction is of the maximum and not of the current health: 0.25 with a maximum of 400
        // sets 100.
        health->SetHealth(MaxHealthOf(*health) * fraction);
    }
    else
    {
        // Zero is not written as a value; the whole current health is dealt as damage instead.
        // Unlike KillAs, this branch does not lift invulnerability first.
        health->ApplyDamage(health->GetHealth(), 0, nullptr, nullptr);
    }
}
void RegisterAttacker(Entity* target, Entity* attacker)
{
    SimulationGuard::CheckChange("Entity_RegisterAttacker");
    HealthExt* health = HealthOf(*target);
    // Both sides must be alive. Only the last attacker is recorded; no damage is dealt.
    if (health != nullptr && target->HasEntityFlag(Entity::EF_Alive) &&
        attacker->HasEntityFlag(Entity::EF_Alive))
    {
        health->SetLastAttacker(attacker);
    }
}
// An entity alive, spawned and conscious loses its invulnerability and dies by the kind.
void KillAs(Entity* entity, int32_t deathKind, const char* function)
{
    // The caller passes its Lua name so that the guard speaks of the function the script called,
    // not of this helper.
    SimulationGuard::CheckChange(function);
    HealthExt* health = HealthOf(*entity);
    if (health != nullptr && entity->IsAliveAndSpawned() && !health->IsUnconscious())
    {
        // This has to come before Kill, because a minimum still in force could hold the health up.
        health->SetInvulnerableBelow(0.0f, 0);
        health->Kill(deathKind, nullptr, nullptr, false, false);
    }
}
// The three wrappers differ only in the name for the guard and the death kind: 0 here, 2 for the
// ragdoll and 3 for the gibbing variant.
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
    // Both arguments are checked before the health is looked up, so a bad value raises an error
    // even for an entity that has none.
    ScriptArgs::RequireFinite("Entity_SetInvulnerableMinCap", "the minimum", minimum);
    const int32_t ticks = ScriptArgs::SecondsToTicks("Entity_SetInvulnerableMinCap", seconds);
    if (HealthExt* health = HealthOf(*entity))
    {
        health->SetInvulnerableBelow(minimum, ticks);
        // Only a minimum with a duration switches on the execution of the health extension. With 0
        // ticks its execution stays as it was.
        if (ticks != 0)
        {
            entity->GetController()->EnableExtensionExecute(EXTID_Health);
        }
    }
}
float GetInvulnerableMinCap(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr ? health->GetInvulnerableMinCap() : 0.0f;
}
bool IsUnconscious(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr && health->IsUnconscious();
}
void ResetUnconscious(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_ResetUnconscious");
    // An entity without health is skipped silently, here and in SetUnconsciousEnabled.
    if (HealthExt* health = HealthOf(*entity))
    {
        health->ResetUnconscious();
    }
}
void SetUnconsciousEnabled(Entity* entity, bool enabled)
{
    SimulationGuard::CheckChange("Entity_SetUnconsciousEnabled");
    if (HealthExt* health = HealthOf(*entity))
    {
        health->SetUnconsciousEnabled(enabled);
    }
}
bool GetUnconsciousEnabled(const Entity* entity)
{
    const HealthExt* health = HealthOf(*entity);
    return health != nullptr && health->IsUnconsciousEnabled();
}
// Null when there is no controller or no current state, so callers have one test for both cases.
const BaseState* CurrentState(const Entity& entity)
{
    return entity.GetController() != nullptr
               ? entity.GetController()->GetStateProcessor().GetCurrentState()
               : nullptr;
}
// Decided by the state and not by health or EF_Alive: an entity without a state counts as not
// alive. The answer is the number 1 or 0, and Lua treats 0 as true, so a script has to compare it.
unsigned long IsAlive(const Entity* entity)
{
    const BaseState* state = CurrentState(*entity);
    return state != nullptr && state->GetStateID() != ESID_Dead ? 1 : 0;
}

// ---- state, combat and sight ----

int GetActiveCommand(const Entity* entity)
{
    // The result is the id of the current state, to be compared with the STATEID constants below.
    // Those start at 0, so -1 for no state can't be mistaken for one.
    const BaseState* state = CurrentState(*entity);
    return state != nullptr ? state->GetStateID() : -1;
}
bool IsMoving(const Entity* entity)
{
    return IsEntityMoving(entity);
}
bool IsUnderAttack(const Entity* entity, float seconds)
{
    // Seconds are converted before the health lookup, so an invalid duration is reported for every
    // entity. IsAttacking does the same and differs only in the tick it reads.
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
// The owner of the hitting entity, else of its squad, when either is still in the world.
uint32_t AttackerOwnerID(const DamageRecord& hit)
{
    // The owner is read now and not as it was at the time of the hit, so a hit by an attacker that
    // has since changed hands counts for its new owner. The squad serves as fallback when the
    // entity itself is gone.
    if (const Entity* attacker = ScriptWorld().GetEntityFromID(hit.attackerEntityID))
    {
        return attacker->GetOwnerID();
    }
    const Squad* squad = ScriptWorld().GetSquadFromID(hit.attackerSquadID);
    // With entity and squad both gone the answer is InvalidID, so the hit is put down to no
    // player.
    return squad != nullptr ? squad->GetOwnerID() : Player::InvalidID;
}
// A hit of the entity's damage history by the player within the window.
bool IsUnderAttackByPlayer(const Entity* entity, const Player* player, float seconds)
{
    const int32_t ticks = ScriptArgs::SecondsToTicks("Entity_IsUnderAttackByPlayer", seconds);
    const HealthExt* health = HealthOf(*entity);
    if (health == nullptr)
    {
        return false;
    }
    const auto& history = health->GetDamageHistory();
    return std::any_of(history.begin(), history.end(),
                       [&](const DamageRecord& hit)
                       {
                           // The time is tested first, so owners are looked up only for hits
                           // inside the window.
                           return ScriptEntity::IsWithinTicks(hit.time, ticks) &&
                                  AttackerOwnerID(hit) == player->GetID();
                       });
}
float GetSightRadius(const Entity* entity)
{
    const SightExt* sight = ExtOf<SightExt>(*entity, EXTID_Sight);
    return sight != nullptr ? sight->GetSightRadius() : 0.0f;
}
// A viewer owned by the world is a script error and not a plain "no". Both sight queries go
// through here, so they agree on that rule and on the radius.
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
    // The distance runs to the target's box, not to its centre, and only distance is compared. The
    // test is strict: a radius of 35 sees up to just below 1225 squared, and a viewer without
    // sight, with radius 0, sees nothing even at distance 0.
    return ScriptEntity::DistanceSqToBox(viewer->GetPosition(), *target) < radius * radius;
}
bool CanSeeSquad(const Entity* viewer, const Squad* squad)
{
    const float radius = RequireViewerSight(*viewer);
    // One visible member is enough. Ids without an entity and members not spawned are skipped, so
    // an empty squad answers false.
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
    // A blueprint without type information is of no type, so the answer is false for any text.
    const TypeExtInfo* info = GetTypeExtInfoOrNull(entity->GetBlueprint());
    return info != nullptr && info->HasUnitType(type);
}
bool IsBuilding(const Entity* entity)
{
    return HasBag(*entity, "structure_ext");
}
bool IsVehicle(const Entity* entity)
{
    // A vehicle is found by exclusion: it belongs to a squad and has neither a posture nor a
    // structure bag. The squad test comes first and rules out loose objects, which would otherwise
    // pass for lack of both bags.
    if (ScriptWorld().GetSquadFromID(entity->GetSquadID()) == nullptr)
    {
        return false;
    }
    // A squad member without a blueprint counts as a vehicle, as it has neither bag.
    return entity->GetBlueprint() == nullptr ||
           (!HasBag(*entity, "posture_ext") && !HasBag(*entity, "structure_ext"));
}
bool IsStrategicPoint(const Entity* entity)
{
    return HasBag(*entity, "strategic_point_ext");
}
bool IsVictoryPoint(const Entity* entity)
{
    // Having the bag is not enough here: the blueprint must also carry the victory point mark.
    const StrategicPointExtInfo* info = GetStrategicPointExtInfo(entity);
    return info != nullptr && info->isVictoryPoint;
}
bool IsStartingPosition(const Entity* entity)
{
    return HasBag(*entity, "starting_marker_ext");
}
// Asks for construction_ext, while IsBuilding asks for structure_ext, so a blueprint and its
// entity can answer differently. An unknown id gives 0 without an error, and the result is a
// number as in IsAlive.
unsigned long IsEBPBuilding(int blueprintId)
{
    const PropertyBagGroup* blueprint = ScriptEntity::FindBlueprint(BGT_Entity, blueprintId);
    return blueprint != nullptr && BlueprintAccess::Instance().HasBag(blueprint, "construction_ext")
               ? 1
               : 0;
}
float GetBuildingProgress(const Entity* entity)
{
    // An entity that has no construction extension reports 0, the same as one whose building has
    // not begun, so 0 alone does not prove that work is pending.
    const ConstructionExt* construction = ExtOf<ConstructionExt>(*entity, EXTID_Construction);
    return construction != nullptr ? construction->GetProgress() : 0.0f;
}
// The cover_ext safety of the cover type under the entity; 0 without cover_ext or where no
// cover type is known.
float GetCoverValue(const Entity* entity)
{
    const CoverExtInfo* info =
        entity->GetBlueprint() != nullptr ? QueryCoverExtInfo(*entity->GetBlueprint()) : nullptr;
    // Cover queries may not be installed, in which case every entity gets 0.
    const CoverQueries* queries = CoverQueries::Installed();
    if (info == nullptr || queries == nullptr)
    {
        return 0.0f;
    }
    const Math::Vector3f& at = entity->GetPosition();
    const int32_t type = queries->GetCoverTypeAt(Math::Vector2f{at.x, at.z});
    // The cover type is an index into the entries. The sign is tested before the cast, since a
    // negative number would turn into a huge size_t; with 5 entries, types 0 to 4 have a value and
    // 5 gives 0.
    return type >= 0 && static_cast<size_t>(type) < info->entries.size()
               ? info->entries[static_cast<size_t>(type)].safetyValue
               : 0.0f;
}
bool IsEBPObjCover(int blueprintId)
{
    const PropertyBagGroup* blueprint = ScriptEntity::FindBlueprint(BGT_Entity, blueprintId);
    const ObjCoverExtInfo* info = blueprint != nullptr ? QueryObjCoverExtInfo(*blueprint) : nullptr;
    return info != nullptr && info->isObjectCover;
}
// Completes at once, or when the entity is placed.
void ForceConstruct(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_ForceConstruct");
    // An entity without a construction extension is left as it is, with no error.
    if (ConstructionExt* construction = GetEntityConstructionExt(*entity))
    {
        construction->CompleteNow();
    }
}
// The resource_ext rate per tick of the kind, scaled for the size of the owner's game team.
float GetResourceRate(const Entity* entity, int resource)
{
    // Checked before the blueprint, so a bad kind is an error for every entity. It also makes the
    // cast to size_t below valid, as a negative kind would become a huge index.
    if (resource < 0 || resource > 3)
    {
        ThrowLuaBindingException("Invalid resourceType");
    }
    const ResourceExtInfo* info =
        entity->GetBlueprint() != nullptr ? QueryResourceExtInfo(*entity->GetBlueprint()) : nullptr;
    if (info == nullptr)
    {
        return 0.0f;
    }
    ModWorld& world = ScriptWorld();
    const ModAlliance& alliance = world.GetAlliance();
    // The team size is counted anew on each call, so the rate follows players joining or leaving
    // the team. An entity without a player owner passes kNoOwner instead of a count.
    const uint32_t teamPlayers = world.GetPlayerFromID(entity->GetOwnerID()) != nullptr
                                     ? static_cast<uint32_t>(alliance.CountPlayersInTeam(
                                           alliance.GetGameTeamID(entity->GetOwnerID())))
                                     : ResourceExtInfo::kNoOwner;
    return info->GetResourceRate(*entity, static_cast<size_t>(resource), teamPlayers);
}
bool HasUpgrade(const Entity* entity, int upgradeId)
{
    // An unknown upgrade id answers false and not an error. Only upgrades held by the entity
    // itself are counted, not those of its squad or player.
    const PropertyBagGroup* upgrade = ScriptEntity::FindBlueprint(BGT_Upgrade, upgradeId);
    const UpgradeExt* upgrades = ExtOf<UpgradeExt>(*entity, EXTID_Upgrade);
    return upgrade != nullptr && upgrades != nullptr &&
           upgrades->GetUpgrades().CountUpgrade(upgrade) > 0;
}
// Null for an entity outside any squad; IsPartOfSquad and ChargePosition build on that.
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
    // Both the bag and the live extension are needed. A failure is logged and gives null, so the
    // script runs on and the calling function does nothing. SetPlayerOwner and
    // IsStrategicPointCapturedBy ask for the extension directly and log nothing.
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
// Keeps a player who is out of the match from being given points or entities. The function name is
// for the message alone.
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
    // The player is checked before the point, so a player out of the match is an error even where
    // the entity is no strategic point.
    if (StrategicPointExt* point = PointOf(*entity, "Entity_InstantCaptureStrategicPoint"))
    {
        point->InstantCapture(player);
    }
}
void SetStrategicPointNeutral(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_SetStrategicPointNeutral");
    // The point goes straight back to uncaptured, in contrast to the gradual way of
    // RevertStrategicPointToNeutral.
    if (StrategicPointExt* point = PointOf(*entity, "Entity_SetStrategicPointNeutral"))
    {
        point->ResetToUncaptured();
    }
}
// The owner is dropped and the point cools down from where it stood.
void RevertStrategicPointToNeutral(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_RevertStrategicPointToNeutral");
    if (StrategicPointExt* point = PointOf(*entity, "Entity_RevertStrategicPointToNeutral"))
    {
        point->ForceCooldown();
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
    // Teams are compared and not players, so a point taken by an ally also counts as captured by
    // this player.
    const int32_t team = player != nullptr
                             ? ScriptWorld().GetAlliance().GetGameTeamID(player->GetID())
                             : ModAlliance::TEAM_NEUTRAL;
    return point->GetOwnerTeam() == team;
}
void SetPlayerOwner(Entity* entity, Player* player)
{
    SimulationGuard::CheckChange("Entity_SetPlayerOwner");
    RequireInMatch(*player, "Entity_SetPlayerOwner");
    // A strategic point changes hands by capture, not by a bare change of owner, because its
    // extension keeps an owning team of its own, the one that IsStrategicPointCapturedBy reads.
    // The return keeps the owner change below from running as well.
    if (StrategicPointExt* point = ExtOf<StrategicPointExt>(*entity, EXTID_StrategicPoint))
    {
        point->InstantCapture(player);
        return;
    }
    // An entity that already belongs to the player is left alone, so no owner change is triggered
    // for nothing.
    if (entity->GetOwnerID() != player->GetID())
    {
        ScriptWorld().ChangeEntityOwner(*entity, player->GetID());
    }
}

// ---- holds ----

bool IsHoldingAny(const Entity* entity)
{
    const Hold* hold = ScriptEntity::HoldOf(*entity);
    return hold != nullptr && hold->HasSquadsHeld();
}
bool GetSquadsHeld(const Entity* entity, SGroupRef group)
{
    const Hold* hold = ScriptEntity::HoldOf(*entity);
    if (hold == nullptr)
    {
        return false;
    }
    // Held squads are added to what the group already contains; it is not cleared first. SGroupRef
    // is passed by value but points to the script's own group, so the additions stay after the
    // call.
    for (uint32_t held : hold->GetSquadsHeld())
    {
        group.group->Add(held);
    }
    // The answer concerns the hold and not the group: it is true when squads are held, even if the
    // group already had them.
    return hold->HasSquadsHeld();
}
bool CanLoadSquad(const Entity* entity, const Squad* squad)
{
    return CanSquadEnterHold(entity, squad, true, false, false);
}
unsigned GetNumCombatSlots(const Entity* entity)
{
    const Hold* hold = ScriptEntity::HoldOf(*entity);
    return hold != nullptr ? static_cast<unsigned>(hold->GetSlots().CountCombatSlotsInUse()) : 0;
}

// ---- animator (through the presentation hand-off; an entity without actor ignores it) ----

void SetAnimatorEvent(const Entity* entity, const char* event)
{
    // The animator functions receive a const entity, skip the simulation guard and pass on the
    // entity's id, so no pointer to the entity is left behind in the dispatcher.
    AnimatorDispatch::Instance().FireEvent(entity->GetID(), event);
}
void SetAnimatorAction(const Entity* entity, const char* action)
{
    // The action text is turned into a key here, and no check is made that the animator knows it,
    // so a misspelt name raises no error at this point. Events and variables are passed as text
    // instead.
    AnimatorDispatch::Instance().StartActionAt(entity->GetID(), dca::GetKey(action),
                                               Math::Matrix43f(), 0.0f, 1);
}
void SetAnimatorActionParameter(const Entity* entity, const char* name, const char* value)
{
    AnimatorDispatch::Instance().SetActionParameter(entity->GetID(), dca::GetKey(name),
                                                    dca::GetKey(value));
}
void SetAnimatorState(const Entity* entity, const char* machine, const char* state)
{
    AnimatorDispatch::Instance().SetState(entity->GetID(), dca::GetKey(machine), dca::GetKey(state),
                                          0.0f);
}
void SetAnimatorVariable(const Entity* entity, const char* name, float value)
{
    // NaN and infinity are stopped here, before the value is handed on.
    ScriptArgs::RequireFinite("Entity_SetAnimatorVariable", "the value", value);
    AnimatorDispatch::Instance().SetVariable(entity->GetID(), name, value, false);
}

// ---- crush (false without crush_ext) ----

template <typename Change>
bool ChangeCrush(Entity* entity, const char* function, const Change& change)
{
    // All crush setters run through here, so the order is kept in one place: guard, lookup,
    // change, refresh. The refresh has to come last to see the new settings.
    SimulationGuard::CheckChange(function);
    CrushExt* crush = CrushExt::Of(*entity);
    if (crush == nullptr)
    {
        return false;
    }
    change(*crush);
    crush->RefreshExecution();
    return true;
}
bool SetCrushMode(Entity* entity, int mode)
{
    // The range test relies on the modes being consecutive from Crush_Off to Crush_Heavy; a mode
    // added beyond Crush_Heavy is refused until this line is changed. It runs before the lookup,
    // so a bad mode is an error and not a false.
    if (mode < CrushExt::Crush_Off || mode > CrushExt::Crush_Heavy)
    {
        ThrowLuaBindingException("Invalid crushMode");
    }
    return ChangeCrush(entity, "Entity_SetCrushMode",
                       [mode](CrushExt& crush) { crush.SetCrushMode(mode); });
}
bool ResetCrushMode(Entity* entity)
{
    return ChangeCrush(entity, "Entity_ResetCrushMode",
                       [](CrushExt& crush) { crush.ResetCrushMode(); });
}
bool SetCrushInfantry(Entity* entity, bool crushInfantry)
{
    // The setter takes two flags at once, so the current setting for friendlies is read and passed
    // back unchanged.
    return ChangeCrush(entity, "Entity_SetCrushInfantry",
                       [crushInfantry](CrushExt& crush)
                       { crush.SetCrushInfantry(crushInfantry, crush.GetCrushFriendlies()); });
}
bool ResetCrushInfantry(Entity* entity)
{
    return ChangeCrush(entity, "Entity_ResetCrushInfantry",
                       [](CrushExt& crush) { crush.ResetCrushInfantry(); });
}

// ---- team colours ----

void SetTeamColourByIndex(const Entity* entity, int primary, int secondary, int tint, int extra,
                          int badge, int pattern)
{
    ScriptTeamColours::SetColoursByIndex("Entity_SetTeamColourByIndex", *entity, primary, secondary,
                                         tint, extra, badge, pattern);
}
void SetTeamColourByChapter(const Entity* entity, const char* chapter)
{
    ScriptTeamColours::SetColoursByChapter(*entity, chapter);
}

// ---- attribution and charge ----

void SetAttributee(Entity* entity, Entity* attributee)
{
    SimulationGuard::CheckChange("Entity_SetAttributee");
    // This calls the free function of the attribution extension, which takes the entity by
    // reference, and not the wrapper itself. The attributee is passed on as it came.
    Entity_SetAttributee(*entity, attributee);
}
void SetAttributeKills(Entity* entity, bool attributeKills)
{
    SimulationGuard::CheckChange("Entity_SetAttributeKills");
    Entity_SetAttributeKills(*entity, attributeKills);
}
// The entity's squad patrols a path of two points, from the entity to the target, both facing
// along the way; a target on the entity's own spot sends nothing. The squad's owner must be in
// the match.
void ChargePosition(Entity* entity, Math::Vector3f target)
{
    SimulationGuard::CheckChange("Entity_ChargePosition");
    Squad* squad = GetSquad(entity);
    if (squad == nullptr)
    {
        ThrowLuaBindingException("Invalid - Null entity in Entity_ChargePosition.");
    }
    // A NaN target has to be caught before the distance test, because NaN <= 1e-6f is false and
    // the path would be built from it.
    ScriptArgs::RequireFinite("Entity_ChargePosition", "the target", target);
    const Math::Vector3f& at = entity->GetPosition();
    const float dx = target.x - at.x;
    const float dz = target.z - at.z;
    const float lengthSq = dx * dx + dz * dz;
    // The limit is on the square, so it means a distance of 0.001. It keeps the division below
    // away from zero. Height is not counted, so a target straight above the entity also ends here,
    // before the owner is checked.
    if (lengthSq <= 1e-6f)
    {
        return;
    }
    const Player* owner = ScriptWorld().GetPlayerFromID(entity->GetOwnerID());
    if (owner == nullptr || owner->IsKilled())
    {
        ThrowLuaBindingException("Entity_ChargePosition: the owner is not in the match");
    }
    const float length = std::sqrt(lengthSq);
    // Dividing by the length gives a direction of length 1: a target 3 away in x and 4 in z gives
    // (0.6, 0.8).
    const Math::Vector2f direction{dx / length, dz / length};
    SimPathData path;
    // The order of the points is the order of travel: the entity's own position first, then the
    // target. Height is dropped from both, as path points hold only x and z.
    path.points.push_back(SimPathPoint{{at.x, at.z}, direction, 1, 0.0f, 0});
    path.points.push_back(SimPathPoint{{target.x, target.z}, direction, 3, 0.0f, 0});
    // The path is a local captured by reference, so it must be packed into the command before this
    // function returns. The command is given in the name of the entity's owner, checked above.
    LuaCommand::IssueScriptCommand(
        WorldDoCommandSquad(SCMD_Patrol, false, owner, *squad),
        [&path](WorldCommand& command) { return PackCustomData(command, path); },
        "Entity_ChargePosition: the squad takes no charge");
}

// ---- production and variables ----

bool HasProductionQueue(const Entity* entity)
{
    // Scripts should ask this before reading the size or the items, which raise an error when
    // there is no queue.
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
    // The index counts from 0. It is unsigned, so only the upper end needs a test, and an entry
    // without an item is refused like an index out of range.
    if (index >= queued.size() || queued[index].item == nullptr)
    {
        // The index is cut to INT32_MAX because %d takes an int. With 3 entries the message names
        // the range [0,2], and with an empty queue [0,-1].
        ThrowLuaBindingException("Invalid production queue index %d.  Index must have range [0,%d]",
                                 static_cast<int>(std::min<unsigned long>(index, INT32_MAX)),
                                 static_cast<int>(queued.size()) - 1);
    }
    return *queued[index].item;
}
int GetProductionQueueItemType(const Entity* entity, unsigned long index)
{
    // The kind is a plain number, meant to be compared with the PITEM constants below.
    return RequireQueueItem(*entity, index).GetKind();
}
// The item's name, held until the binder has copied it into Lua.
const char* GetProductionQueueItemName(const Entity* entity, unsigned long index)
{
    // The string is static so that the pointer stays valid after the return; a local one would be
    // destroyed first. The next call overwrites it, so the pointer must not be kept.
    static std::string name;
    name = RequireQueueItem(*entity, index).GetName();
    return name.c_str();
}
Math::Vector3f GetRallyPosition(const Entity* entity)
{
    const ProductionQueueExt* queue = ExtOf<ProductionQueueExt>(*entity, EXTID_ProductionQueue);
    // Without a queue the answer is the zero vector, which can't be told from a rally point at the
    // origin. Unlike the other queue readers it raises no error.
    return queue != nullptr ? queue->GetRallyTarget().GetPosition() : Math::Vector3f{};
}
float GetSimVariable(const Entity* entity, unsigned id)
{
    ModifierExt* modifiers = ExtOf<ModifierExt>(*entity, EXTID_Modifier);
    // An entity without modifiers reads as 0, whatever the id.
    return modifiers != nullptr ? modifiers->GetSimVars().GetSimVar(id) : 0.0f;
}
void SetSimVariable(Entity* entity, unsigned id, float value)
{
    SimulationGuard::CheckChange("Entity_SetSimVariable");
    ScriptArgs::RequireFinite("Entity_SetSimVariable", "the value", value);
    if (ModifierExt* modifiers = ExtOf<ModifierExt>(*entity, EXTID_Modifier))
    {
        // GetOrInsert creates the variable if the entity does not have it yet, so the first write
        // needs no setup. Without a modifier extension the value is dropped silently.
        modifiers->GetSimVars().GetOrInsert(id) = value;
    }
}

// The numbers are written out by hand and must stay equal to what the C++ side returns: item
// kinds, state ids and crush modes. An item type of 3, for example, is what a script tests against
// PITEM_SquadReinforce. A change to one of those enums has to be repeated here.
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
    // The second parameter is auto because the functions have many different signatures, and the
    // binder needs the exact type of each to convert arguments and results.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    // A function that is not listed here can't be reached from Lua through this library. A new one
    // needs its line, and its text has to match what scripts call and what its own error messages
    // say.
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
    bind("Entity_ResetUnconscious", &ResetUnconscious);
    bind("Entity_SetUnconsciousEnabled", &SetUnconsciousEnabled);
    bind("Entity_GetUnconsciousEnabled", &GetUnconsciousEnabled);
    bind("Entity_IsAlive", &IsAlive);
    bind("Entity_GetActiveCommand", &GetActiveCommand);
    bind("Entity_IsMoving", &IsMoving);
    bind("Entity_IsUnderAttack", &IsUnderAttack);
    bind("Entity_IsAttacking", &IsAttacking);
    bind("Entity_IsUnderAttackByPlayer", &IsUnderAttackByPlayer);
    bind("Entity_GetCoverValue", &GetCoverValue);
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
    bind("Entity_IsEBPObjCover", &IsEBPObjCover);
    bind("Entity_GetBuildingProgress", &GetBuildingProgress);
    bind("Entity_ForceConstruct", &ForceConstruct);
    bind("Entity_GetResourceRate", &GetResourceRate);
    bind("Entity_HasUpgrade", &HasUpgrade);
    bind("Entity_GetSquad", &GetSquad);
    bind("Entity_IsPartOfSquad", &IsPartOfSquad);
    bind("Entity_InstantCaptureStrategicPoint", &InstantCaptureStrategicPoint);
    bind("Entity_SetStrategicPointNeutral", &SetStrategicPointNeutral);
    bind("Entity_RevertStrategicPointToNeutral", &RevertStrategicPointToNeutral);
    bind("Entity_IsStrategicPointCapturedBy", &IsStrategicPointCapturedBy);
    bind("Entity_SetPlayerOwner", &SetPlayerOwner);
    bind("Entity_HasProductionQueue", &HasProductionQueue);
    bind("Entity_GetRallyPosition", &GetRallyPosition);
    bind("Entity_GetProductionQueueSize", &GetProductionQueueSize);
    bind("Entity_GetProductionQueueItemType", &GetProductionQueueItemType);
    bind("Entity_GetProductionQueueItemName", &GetProductionQueueItemName);
    bind("Entity_GetSimVariable", &GetSimVariable);
    bind("Entity_SetSimVariable", &SetSimVariable);
    bind("Entity_IsHoldingAny", &IsHoldingAny);
    bind("Entity_GetSquadsHeld", &GetSquadsHeld);
    bind("Entity_CanLoadSquad", &CanLoadSquad);
    bind("Entity_GetNumCombatSlots", &GetNumCombatSlots);
    bind("Entity_SetAnimatorEvent", &SetAnimatorEvent);
    bind("Entity_SetAnimatorAction", &SetAnimatorAction);
    bind("Entity_SetAnimatorActionParameter", &SetAnimatorActionParameter);
    bind("Entity_SetAnimatorState", &SetAnimatorState);
    bind("Entity_SetAnimatorVariable", &SetAnimatorVariable);
    bind("Entity_SetCrushMode", &SetCrushMode);
    bind("Entity_ResetCrushMode", &ResetCrushMode);
    bind("Entity_SetCrushInfantry", &SetCrushInfantry);
    bind("Entity_ResetCrushInfantry", &ResetCrushInfantry);
    bind("Entity_SetTeamColourByIndex", &SetTeamColourByIndex);
    bind("Entity_SetTeamColourByChapter", &SetTeamColourByChapter);
    bind("Entity_SetAttributee", &SetAttributee);
    bind("Entity_SetAttributeKills", &SetAttributeKills);
    bind("Entity_ChargePosition", &ChargePosition);
    return true;
}
