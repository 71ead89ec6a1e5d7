/*
 * Lets Lua scripts create, question and command squads, with a few calls for squad groups and the
 * squad HUD. LuaModSquad::Register stores the named constants and then binds the functions of the
 * unnamed namespace under their script names; no mutable state is kept between calls, since the
 * world is reached through ScriptWorld() each time. Functions that change the simulation begin
 * with SimulationGuard::CheckChange and check their arguments before they alter anything. The work
 * then goes through the squad's controller, which hands out extensions by id, or through the
 * member list that Members returns. Bad arguments mostly end in a script error, while a missing
 * extension mostly reads as 0, false or no effect.
 */
#include "game/gamemod/scripting/luamodsquad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitymemory.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/basis.h"
#include "engine/math/matrix.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/scriptslotitems.h"
#include "game/gamemod/scripting/scriptteamcolours.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/actions/teleportaction.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/cover/coversearch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/extensions/squadmodifierext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/extensions/upgradelookups.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Counted in bytes without the terminator. SetMoveType looks up a name of 255 bytes, while one of
// 256 is reported as unknown without being built into a group path.
constexpr size_t kMaxMoveTypeNameLength = 255;

// Shared by the two creation functions; `function` serves only the guard, the argument errors and
// the clamp notice. Blueprint, player, both points and the loadout bag are checked in that order
// before anything is spawned, so a refused call leaves the world as it was. Each failure throws,
// so the caller gets a squad that is not null.
Squad* CreateAndSpawn(const char* function, int blueprintId, Player* player, unsigned count,
                      Math::Vector3f position, Math::Vector3f toward)
{
    SimulationGuard::CheckChange(function);
    const PropertyBagGroup* blueprint = ScriptEntity::FindBlueprint(BGT_Squad, blueprintId);
    if (blueprint == nullptr)
    {
        ThrowLuaBindingException("Squad blueprint with id %d not found", blueprintId);
    }
    // A missing player and a killed one end in the same error. The test also has to come before
    // the spawn below, which reads the player's id.
    if (player == nullptr || player->IsKilled())
    {
        ThrowLuaBindingException("Squad_Create cannot be called on a dead player.");
    }
    // NaN or infinity has to be stopped before the world test and the clamp, because comparisons
    // with NaN are false and no usable place would come out of them.
    ScriptArgs::RequireFinite(function, "the position", position);
    ScriptArgs::RequireFinite(function, "the position", toward);
    const BlueprintAccess& access = BlueprintAccess::Instance();
    // The spawn below reads its loadout from this bag, so a blueprint without it is refused up
    // front, with the same message as a failed spawn.
    if (!access.HasBag(blueprint, "squad_loadout_ext"))
    {
        ThrowLuaBindingException("Creating squad failed! Squad blueprint(%s), pos<%.2f,%.2f,%.2f>",
                                 blueprint->GetFilename().c_str(), static_cast<double>(position.x),
                                 static_cast<double>(position.y), static_cast<double>(position.z));
    }
    // A point outside the world is brought inside; the spawn search then finds the nearest
    // passable cells around it.
    Math::Vector3f at = position;
    // Only x and z decide whether the point is inside; the height is not looked at. The clamp
    // works on the copy `at`, so the notice and the error below still show the position the script
    // passed.
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{at.x, at.z}))
    {
        GroundDynamicsUtils::ClampPositionInsideWorld(at);
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(1, "%s: the position <%.2f,%.2f> was outside the world and clamped",
                             function, static_cast<double>(position.x),
                             static_cast<double>(position.z));
        }
    }
    // Only the position was clamped, not `toward`. When Squad_CreateAndSpawn passes one point for
    // both, the two differ here only if the clamp moved the point.
    Squad* squad = SpawnSquadAt(blueprint, player->GetID(), static_cast<int32_t>(count), at, toward,
                                nullptr, access.GetSquadLoadout(blueprint), false);
    if (squad == nullptr)
    {
        ThrowLuaBindingException("Creating squad failed! Squad blueprint(%s), pos<%.2f,%.2f,%.2f>",
                                 blueprint->GetFilename().c_str(), static_cast<double>(position.x),
                                 static_cast<double>(position.y), static_cast<double>(position.z));
    }
    // A structure of the squad stands finished at once.
    for (Entity* member : ScriptEntity::SquadMembers(*squad, false))
    {
        // The list includes members that are not spawned. Those without a construction extension
        // are left as they are.
        if (ConstructionExt* construction = GetEntityConstructionExt(*member))
        {
            construction->CompleteNow();
        }
    }
    return squad;
}

// There is no facing point of its own, so the position is passed twice and the squad gets no
// separate direction to look in.
Squad* SquadCreateAndSpawn(int blueprintId, Player* player, unsigned count, Math::Vector3f position)
{
    return CreateAndSpawn("Squad_CreateAndSpawn", blueprintId, player, count, position, position);
}
Squad* SquadCreateAndSpawnToward(int blueprintId, Player* player, unsigned count,
                                 Math::Vector3f position, Math::Vector3f toward)
{
    return CreateAndSpawn("Squad_CreateAndSpawnToward", blueprintId, player, count, position,
                          toward);
}

// Adds up whatever `read` takes from each member's health. An id whose entity is gone from the
// world and an entity without health both add nothing, so members with 40 and 65 give 105 and an
// empty squad gives 0.
template <typename Read>
float SumHealth(const Squad* squad, const Read& read)
{
    float sum = 0.0f;
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = ScriptWorld().GetEntityFromID(id);
        // HealthOf takes a reference, so the null test on the member has to be made before the
        // call.
        if (const HealthExt* health = member != nullptr ? ScriptEntity::HealthOf(*member) : nullptr)
        {
            sum += read(*health);
        }
    }
    return sum;
}
float SquadGetHealth(const Squad* squad)
{
    return SumHealth(squad, [](const HealthExt& health) { return health.GetHealth(); });
}
float SquadGetHealthMax(const Squad* squad)
{
    return SumHealth(squad, ScriptEntity::MaxHealthOf);
}

// Answers the id of the state the squad's state processor is in now. No controller and no current
// state are treated alike and raise the script error; Squad_HasActiveCommand tests the same two
// things and answers false instead.
int SquadGetActiveCommand(const Squad* squad)
{
    const BaseState* state = squad->GetController() != nullptr
                                 ? squad->GetController()->GetStateProcessor().GetCurrentState()
                                 : nullptr;
    if (state == nullptr)
    {
        ThrowLuaBindingException(
            "No Squad state Active, all entities have been despawned or destroyed");
    }
    return state->GetStateID();
}

// ---- members, time and extensions ----

std::vector<Entity*> Members(const Squad& squad, bool spawnedOnly)
{
    // The vector is returned by value, so a loop over it keeps its list even when its body moves
    // members to another squad, as Merge and Split do. With `spawnedOnly` false, members outside
    // the world are listed too.
    return ScriptEntity::SquadMembers(squad, spawnedOnly);
}
using ScriptArgs::SecondsToTicks;
using ScriptEntity::HealthOf;
using ScriptEntity::IsWithinTicks;
using ScriptEntity::MaxHealthOf;
// The first tick of a window of `ticks` ending now, kept within 32 bits.
int32_t WindowStart(int32_t ticks)
{
    // The subtraction runs in 64 bits because a large or negative window could leave the 32-bit
    // range. At tick 500 a window of 80 ticks starts at 420; at tick 50 it starts at -30, which
    // simply reaches back before the first tick.
    const int64_t since = static_cast<int64_t>(ScriptWorld().GetTick()) - ticks;
    return static_cast<int32_t>(std::clamp<int64_t>(since, INT32_MIN, INT32_MAX));
}

// The result may be null, for a squad without a controller or without this extension, so CeaseFire
// and ResumeFire test it before use.
SquadCombatStanceExt* StanceOf(const Squad& squad)
{
    return squad.GetController() != nullptr ? ExtensionCast<SquadCombatStanceExt*>(
                                                  squad.GetController()->QI(SEXTID_CombatStance))
                                            : nullptr;
}
// Null means that no blueprint values can be had. ResetCallForHelpDistance and SetCourage then
// fall back on a default-constructed SquadCombatBehaviourExtInfo.
const SquadCombatBehaviourExtInfo* BehaviourInfo(const Squad& squad)
{
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    return blueprint != nullptr ? QuerySquadCombatBehaviourExtInfo(*blueprint) : nullptr;
}

// ---- spawning, composition and health ----

// A squad without members is warned about and not spawned.
bool IsSpawnable(const Squad& squad, const char* function)
{
    if (squad.GetMemberCount() != 0)
    {
        return true;
    }
    // The warning depends on a Vesk being there; the false answer does not.
    if (Vesk* vesk = ScriptWorld().GetVesk())
    {
        vesk->LogMessage(2, "Failed to run %s with invalid (empty) squad", function);
    }
    return false;
}
// A point outside the world is brought inside; the members then stand on free cells near it.
bool SpawnToward(Squad* squad, Math::Vector3f position, Math::Vector3f toward)
{
    // The guard and the finite checks come before the test for an empty squad, so a bad position
    // is a script error even when there is nobody to spawn.
    SimulationGuard::CheckChange("Squad_Spawn");
    ScriptArgs::RequireFinite("Squad_Spawn", "the position", position);
    ScriptArgs::RequireFinite("Squad_Spawn", "the facing point", toward);
    if (!IsSpawnable(*squad, "Squad_Spawn"))
    {
        return false;
    }
    // `position` is a by-value parameter, so the clamp changes this copy alone. `toward` keeps
    // what the script passed, also when Spawn hands in the same point for both.
    GroundDynamicsUtils::ClampPositionInsideWorld(position);
    return SpawnSquadInFormation(squad, position, toward, false);
}
// Passes the position as its own facing point, as SquadCreateAndSpawn does for a new squad.
bool Spawn(Squad* squad, Math::Vector3f position)
{
    return SpawnToward(squad, position, position);
}
// Every member not spawned stands exactly on the point (inside the world).
bool ForcedPositionSpawn(Squad* squad, Math::Vector3f position)
{
    SimulationGuard::CheckChange("Squad_ForcedPositionSpawn");
    ScriptArgs::RequireFinite("Squad_ForcedPositionSpawn", "the position", position);
    if (!IsSpawnable(*squad, "Squad_Spawn"))
    {
        return false;
    }
    GroundDynamicsUtils::ClampPositionInsideWorld(position);
    for (Entity* member : Members(*squad, false))
    {
        // Members already in the world keep their place, so a partly spawned squad is only
        // completed. The answer is true even if nobody was left to spawn. No formation is worked
        // out here, unlike in SpawnToward.
        if (!member->HasEntityFlag(Entity::EF_Spawned))
        {
            member->SetPosition(position);
            ScriptWorld().SpawnEntity(*member, position);
        }
    }
    return true;
}

// Every check comes before the first member moves.
void Merge(Squad* target, Squad* source)
{
    SimulationGuard::CheckChange("Squad_Merge");
    // Without this test the squad's own members would be added to it again and the squad would
    // then be deleted at the end.
    if (target == source)
    {
        ThrowLuaBindingException("Cannot merge a squad to itself");
    }
    // The owner ids are compared, not the players, so two squads of the same owner id pass even if
    // that id names no player.
    if (target->GetOwnerID() != source->GetOwnerID())
    {
        ThrowLuaBindingException("Cannot merge squads with different player owner");
    }
    // Blueprints are compared by pointer, so two squads that both lack one pass as equal. The
    // message puts an empty string in place of a missing blueprint.
    if (target->GetBlueprint() != source->GetBlueprint())
    {
        ThrowLuaBindingException(
            "Warning: Cannot merge squads because %s & %s are not of the same type",
            target->GetBlueprint() != nullptr ? target->GetBlueprint()->GetFilename().c_str() : "",
            source->GetBlueprint() != nullptr ? source->GetBlueprint()->GetFilename().c_str() : "");
    }
    // Members that are not spawned move along too. The list was copied before the first AddEntity,
    // so changes of membership during the loop do not disturb it.
    for (Entity* member : Members(*source, false))
    {
        target->AddEntity(*member);
    }
    // The source is deleted only after its members were handed over, and only if its owner id
    // names a player; otherwise it is left undeleted.
    if (ScriptWorld().GetPlayerFromID(source->GetOwnerID()) != nullptr)
    {
        ScriptWorld().DeleteSquad(source->GetID());
    }
}
// `count` spawned members, from the front, into a new squad of the same blueprint and owner.
Squad* Split(Squad* squad, unsigned count)
{
    SimulationGuard::CheckChange("Squad_Split");
    ModWorld& world = ScriptWorld();
    // A squad whose owner id names no player is refused before anything is counted or created.
    if (world.GetPlayerFromID(squad->GetOwnerID()) == nullptr)
    {
        ThrowLuaBindingException("Cannot split invalid or neutral squad");
    }
    const std::vector<Entity*> spawned = Members(*squad, true);
    // Only spawned members count, and at least one of them must stay behind: with 6 members of
    // whom 4 are spawned, `count` may be 3 at most. For a squad with nobody spawned even a count
    // of 0 raises this error, as 0 >= 0.
    if (count >= spawned.size())
    {
        ThrowLuaBindingException("Cannot split off equal to or more than the size of the squad");
    }
    // Reached only when at least one member is spawned. The script then gets no squad, and none is
    // created in the world.
    if (count == 0)
    {
        return nullptr;
    }
    Squad* made = world.CreateSquad(squad->GetBlueprint(), squad->GetOwnerID());
    if (made == nullptr)
    {
        ThrowLuaBindingException("Squad_Split: the world made no squad");
    }
    // Takes the first `count` entries of the list fetched before the new squad existed. `count` is
    // smaller than that list, so the index stays in range, and the list does not shrink while
    // members change squads.
    for (unsigned i = 0; i < count; ++i)
    {
        made->AddEntity(*spawned[i]);
    }
    // Called after the members were added, so that it works on the filled squad and not on an
    // empty one.
    FinishSquadCreation(*made);
    return made;
}

// Members alive and conscious lose their invulnerability and die, killed by nobody.
void Kill(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_Kill");
    for (Entity* member : Members(*squad, false))
    {
        // Members without health, members no longer alive and unconscious ones are passed over and
        // stay as they are.
        HealthExt* health = HealthOf(*member);
        if (health != nullptr && member->HasEntityFlag(Entity::EF_Alive) &&
            !health->IsUnconscious())
        {
            // The floor goes first: a minimum of 0 for 0 ticks replaces one set by
            // Squad_SetInvulnerableMinCap, so it is out of the way when the kill runs.
            health->SetInvulnerableBelow(0.0f, 0);
            health->Kill(0, nullptr, nullptr, false, false);
        }
    }
}
// Takes the fraction of each member's own maximum, not of the squad's total: 0.25 gives 25 health
// on a maximum of 100 and 50 on a maximum of 200. Members outside the world are set too;
// unconscious ones are skipped.
void SetHealth(Squad* squad, float fraction)
{
    SimulationGuard::CheckChange("Squad_SetHealth");
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well. A percentage such as 50 is out of range; half health is 0.5.
    if (!(fraction >= 0.0f && fraction <= 1.0f))
    {
        ThrowLuaBindingException(
            "Invalid healthPercent.  healthPercent must be in range [0.0, "
            "1.0]");
    }
    for (Entity* member : Members(*squad, false))
    {
        HealthExt* health = HealthOf(*member);
        if (health == nullptr || health->IsUnconscious())
        {
            continue;
        }
        // Only exactly 0 takes the damage branch. Any other fraction, however small, is written
        // straight through SetHealth.
        if (fraction != 0.0f)
        {
            health->SetHealth(MaxHealthOf(*health) * fraction);
        }
        else
        {
            // The normal damage rules apply: an invulnerable member keeps its floor.
            health->ApplyDamage(health->GetHealth(), 0, nullptr, nullptr);
        }
    }
}
// A squad without the extension reads as 0, which a script cannot tell from a squad whose energy
// is used up.
float GetEnergy(const Squad* squad)
{
    const SquadEnergyExt* energy = GetSquadEnergyExt(squad);
    return energy != nullptr ? energy->GetCurrentEnergy() : 0.0f;
}
// The change is added to the current energy, so a negative one drains it. No limit is applied
// here, and a squad without energy is left alone without a warning.
void ModifyEnergy(Squad* squad, float delta)
{
    SimulationGuard::CheckChange("Squad_ModifyEnergy");
    ScriptArgs::RequireFinite("Squad_ModifyEnergy", "the change", delta);
    if (SquadEnergyExt* energy = FindSquadEnergyExt(squad))
    {
        energy->AddEnergy(delta);
    }
}
// Puts the same floor and duration on each member that has health and is not a mine, spawned or
// not. The others are warned of one by one and skipped, so one unfit member does not keep the rest
// from getting the floor. The minimum is checked only for being finite, not for a range.
void SetInvulnerableMinCap(Squad* squad, float minimum, float seconds)
{
    SimulationGuard::CheckChange("Squad_SetInvulnerableMinCap");
    ScriptArgs::RequireFinite("Squad_SetInvulnerableMinCap", "the minimum", minimum);
    const int32_t ticks = SecondsToTicks("Squad_SetInvulnerableMinCap", seconds);
    for (Entity* member : Members(*squad, false))
    {
        HealthExt* health = HealthOf(*member);
        // Asking for the extension is only a presence test here; the extension itself is not used.
        const bool mine =
            member->GetController() != nullptr && member->GetController()->QI(EXTID_Mine);
        if (health == nullptr || mine)
        {
            if (Vesk* vesk = ScriptWorld().GetVesk())
            {
                // The number at the end speaks of the whole squad, not of this member: 1 while any
                // member is alive and spawned, 0 otherwise.
                vesk->LogMessage(2,
                                 "Squad_SetInvulnerable: Squad '%s' has no health_ext, has a "
                                 "mine_ext, or is dead (%d)!",
                                 squad->GetBlueprint() != nullptr
                                     ? squad->GetBlueprint()->GetFilename().c_str()
                                     : "",
                                 IsAnySquadMemberAliveAndSpawned(squad) ? 1 : 0);
            }
            continue;
        }
        health->SetInvulnerableBelow(minimum, ticks);
        // Only a duration other than 0 ticks switches on the execution of the health extension; a
        // floor given without a duration leaves that setting as it was.
        if (ticks != 0)
        {
            member->GetController()->EnableExtensionExecute(EXTID_Health);
        }
    }
}
// The squad has no floor of its own, so the highest one among its members is given: floors of 0,
// 0.2 and 0.5 answer 0.5. A squad without members or without health answers 0.
float GetInvulnerableMinCap(const Squad* squad)
{
    float largest = 0.0f;
    for (Entity* member : Members(*squad, false))
    {
        if (const HealthExt* health = HealthOf(*member))
        {
            largest = std::max(largest, health->GetInvulnerableMinCap());
        }
    }
    return largest;
}
bool IsUnconscious(const Squad* squad)
{
    return IsAnySquadMemberUnconscious(squad);
}
// Members outside the world are reset as well, not just those in play.
void ResetUnconscious(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_ResetUnconscious");
    for (Entity* member : Members(*squad, false))
    {
        if (HealthExt* health = HealthOf(*member))
        {
            health->ResetUnconscious();
        }
    }
}
// Applied to members outside the world too, so they already carry the setting when they are
// spawned later. Members without health are skipped.
void SetUnconsciousEnabled(Squad* squad, bool enabled)
{
    SimulationGuard::CheckChange("Squad_SetUnconsciousEnabled");
    for (Entity* member : Members(*squad, false))
    {
        if (HealthExt* health = HealthOf(*member))
        {
            health->SetUnconsciousEnabled(enabled);
        }
    }
}
// Differs from IsAnyConsciousIncDespawned only in the member list. A squad whose conscious members
// are all outside the world answers false here and true there.
bool IsAnyConscious(const Squad* squad)
{
    return IsAnyEntityConscious(Members(*squad, true));
}
bool IsAnyConsciousIncDespawned(const Squad* squad)
{
    return IsAnyEntityConscious(Members(*squad, false));
}

// ---- combat behaviour ----

void CeaseFire(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_CeaseFire");
    // A squad without a stance extension is left as it is, with no error and no warning.
    // ResumeFire is the counterpart and looks the extension up in the same way.
    if (SquadCombatStanceExt* stance = StanceOf(*squad))
    {
        stance->AddCeaseFire();
    }
}
void ResumeFire(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_ResumeFire");
    if (SquadCombatStanceExt* stance = StanceOf(*squad))
    {
        stance->RemoveCeaseFire();
    }
}
// Compares the last time the squad was attacked with a window of the given length that ends now.
// IsAttacking does the same with the last attack the squad made itself. Without the behaviour
// extension both answer false.
bool IsUnderAttack(const Squad* squad, float seconds)
{
    const int32_t ticks = SecondsToTicks("Squad_IsUnderAttack", seconds);
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    return behaviour != nullptr && IsWithinTicks(behaviour->GetLastBeAttackedTime(), ticks);
}
bool IsAttacking(const Squad* squad, float seconds)
{
    const int32_t ticks = SecondsToTicks("Squad_IsAttacking", seconds);
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    return behaviour != nullptr && IsWithinTicks(behaviour->GetLastDoAttackTime(), ticks);
}
// Attackers owned by the player remembered since the window's start.
bool IsUnderAttackByPlayer(const Squad* squad, const Player* player, float seconds)
{
    // The window is turned into its first tick once, and that tick still counts: at tick 500 with
    // 80 ticks a memory of tick 420 qualifies and one of 419 does not.
    const int32_t since = WindowStart(SecondsToTicks("Squad_IsUnderAttackByPlayer", seconds));
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    if (behaviour == nullptr)
    {
        return false;
    }
    for (const EntityMemory::Memory& memory : behaviour->GetAttackMemory().GetAll())
    {
        // The memory holds only an id, so the attacker is looked up now. One that has since left
        // the world does not count, and the owner compared is the present one, not the owner at
        // the time of the attack.
        const Entity* attacker = ScriptWorld().GetEntityFromID(memory.entityID);
        if (memory.tick >= since && attacker != nullptr &&
            attacker->GetOwnerID() == player->GetID())
        {
            return true;
        }
    }
    return false;
}
// Shared by the two attacker queries. An entity that is gone, or whose squad id names no squad in
// the world, is passed over in silence, so no dead id enters the group. The group is reached
// through a pointer, so the script's own group grows although the reference is const.
void AddSquadOf(uint32_t entityID, const SGroupRef& group)
{
    const Entity* entity = ScriptWorld().GetEntityFromID(entityID);
    if (entity != nullptr && ScriptWorld().GetSquadFromID(entity->GetSquadID()) != nullptr)
    {
        group.group->Add(entity->GetSquadID());
    }
}
// Adds one squad at most, that of the most recent attacker however long ago the attack was. If
// that attacker is gone or has no squad, no older one is tried. The group is not cleared, so
// squads already in it stay.
void GetLastAttacker(const Squad* squad, SGroupRef group)
{
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    EntityMemory::Memory last;
    if (behaviour != nullptr && behaviour->GetAttackMemory().GetMostRecent(last))
    {
        AddSquadOf(last.entityID, group);
    }
}
// Works like GetLastAttacker but takes all memories from the start of the window on, and likewise
// adds to the group without emptying it.
void GetLastAttackers(const Squad* squad, SGroupRef group, float seconds)
{
    ScriptArgs::RequireFinite("Squad_GetLastAttackers", "the duration", seconds);
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    // A negative duration adds nothing instead of raising an error, and it is sorted out before it
    // is turned into ticks. NaN cannot slip past this comparison, as it was refused above.
    if (behaviour == nullptr || seconds < 0.0f)
    {
        return;
    }
    const int32_t since = WindowStart(SecondsToTicks("Squad_GetLastAttackers", seconds));
    for (uint32_t id : behaviour->GetAttackMemory().GetMemories(since))
    {
        AddSquadOf(id, group);
    }
}

void EnableSurprise(Squad* squad, bool enabled)
{
    SimulationGuard::CheckChange("Squad_EnableSurprise");
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        behaviour->SetSurpriseEnabled(enabled);
    }
}
// The Set...Distance functions answer whether the squad has the extension.
template <void (SquadCombatBehaviourExt::*Set)(float)>
bool SetDistance(Squad* squad, float distance)
{
    // One template serves three script functions. The setter is chosen at compile time and its
    // name is not known here, so the guard and the argument error carry this general name.
    SimulationGuard::CheckChange("Squad_Set...Distance");
    ScriptArgs::RequireFinite("Squad_Set...Distance", "the distance", distance);
    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    if (behaviour == nullptr)
    {
        return false;
    }
    (behaviour->*Set)(distance);
    return true;
}
// Stores the marker kUseBlueprintDistance through the same setter that SetDistance uses. Bound
// only for the melee and idle leashes; the call-for-help distance has a reset of its own below.
template <void (SquadCombatBehaviourExt::*Set)(float)>
void ResetDistance(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_Reset...Distance");
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        (behaviour->*Set)(SquadCombatBehaviourExt::kUseBlueprintDistance);
    }
}
// The blueprint's call-for-help distance; a blueprint without the bag gives the bag's default.
void ResetCallForHelpDistance(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_ResetCallForHelpDistance");
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        // The distance is read from the blueprint now and stored as an ordinary number, unlike the
        // leash resets, which store a marker.
        const SquadCombatBehaviourExtInfo* info = BehaviourInfo(*squad);
        behaviour->SetCallForHelpDistance(info != nullptr
                                              ? info->callForHelpDistance
                                              : SquadCombatBehaviourExtInfo{}.callForHelpDistance);
    }
}
// Stores the script's choice in the extension; Squad_ResetRetreatToDefault is the way back.
void EnableRetreat(Squad* squad, bool enabled)
{
    SimulationGuard::CheckChange("Squad_EnableRetreat");
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        behaviour->SetCanRetreat(enabled);
    }
}
// Takes no value from the script: the extension is told to refresh the setting that EnableRetreat
// wrote.
void ResetRetreatToDefault(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_ResetRetreatToDefault");
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        behaviour->RefreshCanRetreat();
    }
}
// The fraction (clamped to 0..1) of the blueprint's full courage.
void SetCourage(Squad* squad, float fraction)
{
    SimulationGuard::CheckChange("Squad_SetCourage");
    ScriptArgs::RequireFinite("Squad_SetCourage", "the fraction", fraction);
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        const SquadCombatBehaviourExtInfo* info = BehaviourInfo(*squad);
        const float full =
            info != nullptr ? info->startingCourage : SquadCombatBehaviourExtInfo{}.startingCourage;
        // With a starting courage of 200, a fraction of 0.5 gives 100, 1.7 is cut to 1 and gives
        // 200, and -1 gives 0. The finite check above is needed because std::clamp lets NaN
        // through.
        behaviour->SetCourage(std::clamp(fraction, 0.0f, 1.0f) * full);
    }
}
// This is the extension's own courage figure, not the fraction from 0 to 1 that SetCourage takes.
// Handing it back to SetCourage would cut any value above 1 to full courage.
float GetCourage(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    return behaviour != nullptr ? behaviour->GetCourage() : 0.0f;
}
bool IsSuppressed(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    return behaviour != nullptr && behaviour->IsSuppressed();
}
void SetBerserk(Squad* squad, bool berserk)
{
    SimulationGuard::CheckChange("Squad_SetBeserk");
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        behaviour->SetBerserk(berserk);
    }
}
// Passes on only 0, 1 and 2, the values of the MM_ constants given to scripts. Any other number is
// ignored without an error.
void SetMoodMode(Squad* squad, int mode)
{
    SimulationGuard::CheckChange("Squad_SetMoodMode");
    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    if (behaviour != nullptr && mode >= 0 && mode <= 2)
    {
        behaviour->SetMoodMode(mode);
    }
}

// ---- state, destination and movement ----

bool HasActiveCommand(const Squad* squad)
{
    return squad->GetController() != nullptr &&
           squad->GetController()->GetStateProcessor().GetCurrentState() != nullptr;
}
bool IsMoving(const Squad* squad)
{
    return IsSquadMoving(squad);
}
// Null unless the move state is active; this is the one test behind both HasDestination and
// GetDestination. The dynamic_cast may be handed a null pointer when the state is not active, and
// it then yields null as well.
const SquadStateMove* ActiveMove(const Squad& squad)
{
    return squad.GetController() != nullptr ? dynamic_cast<const SquadStateMove*>(
                                                  squad.GetController()->IsStateActive(SSID_Move))
                                            : nullptr;
}
bool HasDestination(const Squad* squad)
{
    return ActiveMove(*squad) != nullptr;
}
// Without a move state the answer is the world origin and not a script error. As the origin can
// also be a real destination, only Squad_HasDestination tells the two cases apart.
Math::Vector3f GetDestination(const Squad* squad)
{
    const SquadStateMove* move = ActiveMove(*squad);
    if (move == nullptr)
    {
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(2,
                             "Squad_GetDestination: the squad doesn't have a destination. Use "
                             "Squad_HasDestination to check whether it has one before calling "
                             "this function. Returning world origin (0,0,0) which is NOT its "
                             "destination (because it doesn't have one)");
        }
        return Math::Vector3f{};
    }
    return move->GetDestination().GetPosition();
}
// A point outside the world is clamped without any notice to the script. True says only that the
// checks passed and the teleport was asked for, not that every member reached the point.
bool Teleport(Squad* squad, Math::Vector3f position)
{
    SimulationGuard::CheckChange("Squad_Teleport");
    ScriptArgs::RequireFinite("Squad_Teleport", "the position", position);
    GroundDynamicsUtils::ClampPositionInsideWorld(position);
    Target what;
    what.SetSquad(*squad);
    Target where;
    where.SetPosition(position);
    TeleportTarget(what, where);
    return true;
}

// ---- cover ----

// The scored cover search for the squad's spawned members (the leader first) around the
// position, against a threat standing there, reachable from it within the path limit; with
// `compareCurrent` a spot must beat the leader's current cover. The spot on the ground, or
// the position itself when none is found (no spawned member warned of, a position outside the
// world noticed).
Math::Vector3f FindCoverCompareCurrent(Squad* squad, Math::Vector3f position, float radius,
                                       float pathLimit, bool compareCurrent)
{
    // The path limit has to be finite too, so infinity cannot be used to ask for an unlimited
    // path.
    ScriptArgs::RequireFinite("Squad_FindCover", "the position", position);
    ScriptArgs::RequireFinite("Squad_FindCover", "the radius", radius);
    ScriptArgs::RequireFinite("Squad_FindCover", "the path limit", pathLimit);
    Vesk* vesk = ScriptWorld().GetVesk();
    // A spawned member is required, since the search is made for entities standing in the world.
    // Without one the script gets its own position back.
    Entity* leader = FindSpawnedLeaderOrFirst(*squad);
    if (leader == nullptr)
    {
        if (vesk != nullptr)
        {
            vesk->LogMessage(2, "Squad_FindCover: no spawned entities!");
        }
        return position;
    }
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{position.x, position.z}))
    {
        if (vesk != nullptr)
        {
            vesk->LogMessage(1, "Squad in Squad_FindCover* is outside world boundary! EBP: %s",
                             leader->GetBlueprint() != nullptr
                                 ? leader->GetBlueprint()->GetFilename().c_str()
                                 : "");
        }
        return position;
    }
    // A radius of 0 or less leaves nothing to search, so the position comes back at once and
    // without a warning.
    if (!(radius > 0.0f))
    {
        return position;
    }
    // The chosen leader takes the first place, and the loop skips it so that it is not listed
    // twice.
    std::vector<Entity*> entities{leader};
    for (Entity* member : Members(*squad, true))
    {
        if (member != leader)
        {
            entities.push_back(member);
        }
    }
    const CoverSearchRequest request =
        MakeSquadCoverRequest(radius, pathLimit, position, compareCurrent);
    CoverSearchCandidate found;
    // Any outcome other than a found spot falls back to the position passed in, so the result
    // alone does not tell the script whether there was cover.
    if (FindCover(request, entities, Math::Vector2f{position.x, position.z}, found) != CSR_Found)
    {
        return position;
    }
    // Only x and z come from the candidate; the height is asked of the terrain at that place, so
    // it can differ from the height the script passed.
    return Math::Vector3f{found.x,
                          ScriptWorld().GetCollisionSystem().QueryTerrainHeight(
                              found.x, found.z, CollisionSystem::QT_All),
                          found.z};
}
// The short form: the path may be three times as long as the radius, and the leader's current
// cover is not compared. A radius of 10 thus allows a path of 30.
Math::Vector3f FindCoverWithinRadius(Squad* squad, Math::Vector3f position, float radius)
{
    // Checked before it is tripled, so the error speaks of the radius. A finite but huge radius
    // such as 2e38 passes here; its tripled limit overflows to infinity and is refused by the path
    // limit check of the function called.
    ScriptArgs::RequireFinite("Squad_FindCover", "the radius", radius);
    return FindCoverCompareCurrent(squad, position, radius, 3.0f * radius, false);
}

// ---- facing ----

// Each spawned member gets its owner's CMD_Face toward the position, executed at once; the
// entity's state machine turns it.
void FaceSquadTowardsPosition(const Squad& squad, const Math::Vector3f& position)
{
    Target target;
    target.SetPosition(position);
    // The record is the same for every member, so it is made once and packed into each command.
    const MoveTarget record = InitMoveTarget(target);
    for (Entity* member : Members(squad, true))
    {
        // The player is looked up from the member's own owner id rather than the squad's, and may
        // be null when that id names nobody.
        std::unique_ptr<WorldCommand> command = WorldDoCommandEntity(
            CMD_Face, false, ScriptWorld().GetPlayerFromID(member->GetOwnerID()), *member);
        // A member whose command cannot be made, or cannot take the target, is skipped while the
        // others still turn. The command is destroyed at the end of each round, after DoCommand
        // has run.
        if (command != nullptr && PackMoveTarget(*command, record))
        {
            ScriptWorld().DoCommand(*command);
        }
    }
}
// Checks the script's input here and leaves the turning to the helper it shares with FaceSquad and
// GroupFacePosition, which makes no checks itself.
void FacePosition(Squad* squad, Math::Vector3f position)
{
    SimulationGuard::CheckChange("Squad_FacePosition");
    ScriptArgs::RequireFinite("Squad_FacePosition", "the position", position);
    FaceSquadTowardsPosition(*squad, position);
}
// Wraps the squad in a Target and takes the position that gives, so facing, leader choice and
// sight tests all mean the same point by a squad's place.
Math::Vector3f CentreOf(const Squad& squad)
{
    Target target;
    target.SetSquad(squad);
    return target.GetPosition();
}
void FaceSquad(Squad* a, Squad* b)
{
    SimulationGuard::CheckChange("Squad_FaceSquad");
    // A squad told to face itself would have to turn to its own centre, which gives no sensible
    // direction, so it is warned about and left alone.
    if (a == b)
    {
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(2, "Squad_FaceSquad has the same squad for both parameters!");
        }
        return;
    }
    // Both squads need somebody in the world, to have a place and to have someone to turn. If
    // either has nobody, neither one turns.
    if (Members(*a, true).empty() || Members(*b, true).empty())
    {
        return;
    }
    // Both places are read before either squad gets its order. The commands are executed at once,
    // so the second place should not be read after the first squad has been told to act.
    const Math::Vector3f atA = CentreOf(*a);
    const Math::Vector3f atB = CentreOf(*b);
    FaceSquadTowardsPosition(*a, atB);
    FaceSquadTowardsPosition(*b, atA);
}
// The group's spawned squads and the one closest to their centre (the leader); false, after the
// warning, when the point lies on the leader's own ground position.
bool GroupLeaderTest(const SGroupRef& group, const Math::Vector3f& point, const char* function,
                     std::vector<Squad*>& spawned, Math::Vector3f& leaderAt)
{
    // `spawned` is appended to, so callers pass it in empty, and they use it and `leaderAt` only
    // when the answer is true. Ids that name no squad, and squads with nobody in the world, are
    // left out.
    for (uint32_t id : group.group->GetMemberIDs())
    {
        Squad* squad = ScriptWorld().GetSquadFromID(id);
        if (squad != nullptr && !Members(*squad, true).empty())
        {
            spawned.push_back(squad);
        }
    }
    if (spawned.empty())
    {
        return false;
    }
    Math::Vector3f centre{};
    for (const Squad* squad : spawned)
    {
        centre = centre + CentreOf(*squad);
    }
    // The early return above keeps this from dividing by 0. With squads at x 0, 2 and 10 the
    // centre is at 4, so the squad at 2 becomes the leader.
    centre = centre * (1.0f / static_cast<float>(spawned.size()));
    // Starts at the largest finite float, so any ordinary distance is smaller. The strict
    // comparison lets the first squad in group order win a tie. The leader stays null only if no
    // distance compares smaller, as with NaN, and the error below covers that.
    float best = 3.4028235e38f;
    const Squad* leader = nullptr;
    for (const Squad* squad : spawned)
    {
        const float d = Math::LengthSq(CentreOf(*squad) - centre);
        if (d < best)
        {
            best = d;
            leader = squad;
        }
    }
    if (leader == nullptr)
    {
        ThrowLuaBindingException("Could not find leader for sgroup %s",
                                 group.group->GetName().c_str());
    }
    leaderAt = CentreOf(*leader);
    const float dx = point.x - leaderAt.x;
    const float dz = point.z - leaderAt.z;
    // The height is left out, because a point straight above or below the leader gives no
    // direction on the ground. A sum of squares cannot be negative, so this is a test for 0, and
    // it ensures a usable heading for GroupSnapFacePosition.
    if (dx * dx + dz * dz <= 0.0f)
    {
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(2, "Squad told to face itself in %s.", function);
        }
        return false;
    }
    return true;
}
// The leader serves only as a test here. Each squad is sent to face the point itself, so members
// at different places end up with different headings, unlike in GroupSnapFacePosition.
void GroupFacePosition(SGroupRef group, Math::Vector3f point)
{
    SimulationGuard::CheckChange("SGroup_FacePosition");
    ScriptArgs::RequireFinite("SGroup_FacePosition", "the position", point);
    std::vector<Squad*> spawned;
    Math::Vector3f leaderAt;
    if (GroupLeaderTest(group, point, "SGroup_FacePosition", spawned, leaderAt))
    {
        for (const Squad* squad : spawned)
        {
            FaceSquadTowardsPosition(*squad, point);
        }
    }
}
// Every spawned member turns at once along the leader's direction to the point.
void GroupSnapFacePosition(SGroupRef group, Math::Vector3f point)
{
    SimulationGuard::CheckChange("SGroup_SnapFacePosition");
    ScriptArgs::RequireFinite("SGroup_SnapFacePosition", "the position", point);
    std::vector<Squad*> spawned;
    Math::Vector3f leaderAt;
    if (!GroupLeaderTest(group, point, "SGroup_SnapFacePosition", spawned, leaderAt))
    {
        return;
    }
    // One heading for everybody, taken from the leader's place: leader at x 10, z 10 and point at
    // x 10, z 30 give (0, 20). It is not scaled to length 1 here, and GroupLeaderTest has ruled
    // out (0, 0).
    const Math::Vector2f heading{point.x - leaderAt.x, point.z - leaderAt.z};
    for (const Squad* squad : spawned)
    {
        for (Entity* member : Members(*squad, true))
        {
            ScriptEntity::SetHeadingOnTerrain(*member, heading);
        }
    }
}

// ---- blueprint, holds and variables ----

const PropertyBagGroup* SquadBlueprint(int blueprintId)
{
    return ScriptEntity::FindBlueprint(BGT_Squad, blueprintId);
}
// The summed maximum of the loadout entries that name a unit; 0 for no blueprint.
int GetMaxLoadout(int blueprintId)
{
    const PropertyBagGroup* blueprint = SquadBlueprint(blueprintId);
    int64_t sum = 0;
    if (blueprint != nullptr)
    {
        for (const SquadLoadoutEntry& entry :
             BlueprintAccess::Instance().GetSquadLoadout(blueprint))
        {
            // Entries with maxima 4 and 2 and a third of 5 without a unit give 6. The sum is kept
            // in 64 bits and clamped at the end, so large values cannot wrap around.
            sum += entry.entityBlueprint != nullptr ? entry.max : 0;
        }
    }
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
// Adds up `num` instead of the maximum and, unlike GetMaxLoadout, also counts entries that name no
// unit. A blueprint id that is not found gives 0 and no error.
int GetDefaultSizeFromSBP(int blueprintId)
{
    const PropertyBagGroup* blueprint = SquadBlueprint(blueprintId);
    int64_t sum = 0;
    if (blueprint != nullptr)
    {
        for (const SquadLoadoutEntry& entry :
             BlueprintAccess::Instance().GetSquadLoadout(blueprint))
        {
            sum += entry.num;
        }
    }
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
bool IsVehicle(const Squad* squad)
{
    return SquadHasMemberWithoutPostureOrStructure(squad);
}
// One matching member is enough, and members outside the world count as well. A member whose
// blueprint has no type information is passed over.
bool HasEntityOfType(const Squad* squad, const char* type)
{
    for (const Entity* member : Members(*squad, false))
    {
        const TypeExtInfo* info = GetTypeExtInfoOrNull(member->GetBlueprint());
        if (info != nullptr && info->HasUnitType(type))
        {
            return true;
        }
    }
    return false;
}

// The entity holding the squad while it is held (its holdable state neither 1 nor 3).
Entity* Holder(const Squad& squad)
{
    // The state decides before the entity is asked for: in states 1 and 3 the answer is null
    // whatever the extension names as its holder. The four hold queries below all build on this.
    const SquadHoldableExt* holdable = GetSquadHoldableExt(&squad);
    if (holdable == nullptr || holdable->GetHoldableState() == 1 ||
        holdable->GetHoldableState() == 3)
    {
        return nullptr;
    }
    return holdable->GetHoldEntity();
}
// Gives the holder only if it belongs to no squad. A holder with a squad is reported by
// GetHoldSquad instead, so at most one of the two answers for the same hold.
Entity* GetHoldEntity(const Squad* squad)
{
    Entity* holder = Holder(*squad);
    return holder != nullptr && ScriptWorld().GetSquadFromID(holder->GetSquadID()) == nullptr
               ? holder
               : nullptr;
}
Squad* GetHoldSquad(const Squad* squad)
{
    const Entity* holder = Holder(*squad);
    return holder != nullptr ? ScriptWorld().GetSquadFromID(holder->GetSquadID()) : nullptr;
}
// True for either kind of holder. For one that belongs to a squad this is true while
// Squad_GetHoldEntity gives nothing.
bool IsInHoldEntity(const Squad* squad)
{
    return Holder(*squad) != nullptr;
}
bool IsInHoldSquad(const Squad* squad)
{
    return GetHoldSquad(squad) != nullptr;
}
using ScriptEntity::HoldOf;
// Asks spawned members only, while GetSquadsHeld also looks at those outside the world, so the two
// can disagree for a partly spawned squad.
bool IsHoldingAny(const Squad* squad)
{
    for (const Entity* member : Members(*squad, true))
    {
        const Hold* hold = HoldOf(*member);
        if (hold != nullptr && hold->HasSquadsHeld())
        {
            return true;
        }
    }
    return false;
}
// Adds to the group without clearing it. The result says whether a held squad was found, not
// whether it was new to the group.
bool GetSquadsHeld(const Squad* squad, SGroupRef group)
{
    bool any = false;
    for (const Entity* member : Members(*squad, false))
    {
        if (const Hold* hold = HoldOf(*member))
        {
            for (uint32_t held : hold->GetSquadsHeld())
            {
                group.group->Add(held);
                any = true;
            }
        }
    }
    return any;
}

// Null without a controller or without the extension. The pointer is not const although the squad
// is, because SetSimVariable writes through it.
SquadModifierExt* ModifiersOf(const Squad& squad)
{
    return squad.GetController() != nullptr
               ? ExtensionCast<SquadModifierExt*>(squad.GetController()->QI(SEXTID_Modifier))
               : nullptr;
}
// Reads through GetSimVar and not through the inserting access that SetSimVariable uses. Without
// the extension the answer is 0, the same as for a variable that holds 0.
float GetSimVariable(const Squad* squad, unsigned key)
{
    SquadModifierExt* modifiers = ModifiersOf(*squad);
    return modifiers != nullptr ? modifiers->GetSimVars().GetSimVar(key) : 0.0f;
}
void SetSimVariable(Squad* squad, unsigned key, float value)
{
    SimulationGuard::CheckChange("Squad_SetSimVariable");
    ScriptArgs::RequireFinite("Squad_SetSimVariable", "the value", value);
    if (SquadModifierExt* modifiers = ModifiersOf(*squad))
    {
        // GetOrInsert returns a reference to the stored value, making the entry for a key that is
        // not there yet, so the assignment writes straight into the store.
        modifiers->GetSimVars().GetOrInsert(key) = value;
    }
}

// ---- slot items ----

SquadItemSlotExt* SlotsOf(const Squad& squad)
{
    // All slot functions start from this lookup. Null stands for a squad that has no item slots.
    return squad.GetController() != nullptr
               ? ExtensionCast<SquadItemSlotExt*>(squad.GetController()->QI(SEXTID_ItemSlot))
               : nullptr;
}
unsigned GetSlotItemCount(const Squad* squad)
{
    const SquadItemSlotExt* slots = SlotsOf(*squad);
    return slots != nullptr ? static_cast<unsigned>(slots->GetSlotItems().GetItems().size()) : 0;
}
// An item id that names nothing counts as 0, just like a squad without slots or without that item,
// so a mistyped id goes unnoticed.
unsigned GetNumSlotItem(const Squad* squad, unsigned long itemId)
{
    const SquadItemSlotExt* slots = SlotsOf(*squad);
    const PropertyBagGroup* item = ScriptSlotItems::Blueprint(itemId);
    return slots != nullptr && item != nullptr
               ? static_cast<unsigned>(slots->GetSlotItems().CountItems(item))
               : 0;
}
// May be null. The functions that read, give and replenish items hand the result on without a test
// of their own, so the case of a missing container is left to ScriptSlotItems.
SlotItemContainer* SlotItemsOf(const Squad& squad)
{
    SquadItemSlotExt* slots = SlotsOf(squad);
    return slots != nullptr ? &slots->GetSlotItems() : nullptr;
}
// Slots count from 1; 4294967295 without the extension.
unsigned long GetSlotItemAt(const Squad* squad, unsigned long index)
{
    // Names the squad by its blueprint file for ItemAt; a squad without a blueprint shows up as a
    // pair of empty quotes.
    const std::string owner =
        std::string("Squad '") +
        (squad->GetBlueprint() != nullptr ? squad->GetBlueprint()->GetFilename() : "") + "'";
    return ScriptSlotItems::ItemAt(SlotItemsOf(*squad), index, "Squad_GetSlotItemAt", owner);
}
void GiveSlotItem(Squad* squad, unsigned long itemId)
{
    SimulationGuard::CheckChange("Squad_GiveSlotItem");
    ScriptSlotItems::Give(SlotItemsOf(*squad), itemId, "Squad_GiveSlotItem");
}
void ReplenishSlotItem(Squad* squad, unsigned long itemId)
{
    SimulationGuard::CheckChange("Squad_ReplenishSlotItem");
    ScriptSlotItems::Replenish(SlotItemsOf(*squad), itemId, "Squad_ReplenishSlotItem");
}

// ---- name, loadout, abilities, revival and reinforcement ----

LocString GetName(const Squad* squad)
{
    const SquadUIExt* ui = SquadUIExt::OfSquad(squad);
    // Many getters here answer a neutral value when an extension is missing, but an absent name is
    // a script error.
    if (ui == nullptr)
    {
        ThrowLuaBindingException("Squad_GetName called on a squad without a UI extension.");
    }
    return ui->GetSquadName();
}
// Two different errors are possible: one here for an entity outside any squad, and the one of
// GetName for a squad without the UI extension.
LocString GetSquadNameOfEntity(const Entity* entity)
{
    const Squad* squad = ScriptWorld().GetSquadFromID(entity->GetSquadID());
    if (squad == nullptr)
    {
        ThrowLuaBindingException("Squad_GetName called on an entity without a squad.");
    }
    return GetName(squad);
}
// The file name of the loadout's reinforcing unit; "" without one.
const char* GetBaseUnitName(const Squad* squad)
{
    // Read from the blueprint and not from the members, so the answer does not depend on who is
    // alive or spawned.
    const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(squad->GetBlueprint());
    const PropertyBagGroup* unit = loadout != nullptr ? loadout->GetReinforceEBP() : nullptr;
    return unit != nullptr ? unit->GetFilename().c_str() : "";
}
// 0 without a loadout extension.
int GetMax(const Squad* squad)
{
    // Asks the squad's own extension, whereas Squad_GetMaxLoadout adds up the blueprint's entries,
    // so the two need not agree.
    const auto* loadout =
        squad->GetController() != nullptr
            ? ExtensionCast<const SquadLoadoutExt*>(squad->GetController()->QI(SEXTID_Loadout))
            : nullptr;
    return loadout != nullptr ? loadout->GetTotalLoadoutLimit() : 0;
}
// The id is 64 bits wide so that IsDoingAbility can pass an unsigned id above the int range, such
// as 3000000000, without it turning negative.
const PropertyBagGroup* AbilityBlueprint(int64_t id)
{
    return ScriptEntity::FindBlueprint(BGT_Ability, id);
}
// Remaining uses of the squad with its members and its player; -1 for no limit.
int GetAvailableAbilityUses(const Squad* squad, int abilityId)
{
    const PropertyBagGroup* ability = AbilityBlueprint(abilityId);
    if (ability == nullptr)
    {
        ThrowLuaBindingException("Squad_GetAbilityAvailableUses: invalid abilityID (%d)",
                                 abilityId);
    }
    return GetAbilityAvailableUses(ConstOwnerPointer(squad), *ability);
}
// Both a bad id and an unknown ability raise a script error, so false always means that the
// ability exists and is not active on this squad.
bool IsDoingAbility(const Squad* squad, unsigned long abilityId)
{
    if (abilityId == 0xFFFFFFFFul)
    {
        ThrowLuaBindingException("Invalid ability PBG ID specified.");
    }
    // The limit matters where unsigned long has 64 bits: a value beyond 32 bits is not looked up
    // and ends in the error below.
    const PropertyBagGroup* ability =
        abilityId <= UINT32_MAX ? AbilityBlueprint(static_cast<int64_t>(abilityId)) : nullptr;
    if (ability == nullptr)
    {
        ThrowLuaBindingException("Given ability PBG does not exist.");
    }
    return IsSquadAbilityActive(*ability, *squad);
}
// One of the four amounts (0 requisition, 1 power, 2 population, 3 grakka) of the revive cost
// of the squad's unconscious members.
float GetResurrectionCost(const Squad* squad, int index)
{
    // Both ends are tested while the index is still signed; cast to size_t, -1 would become a huge
    // index into the amounts.
    if (index < 0 || index >= static_cast<int>(ResourceAmount::kKinds))
    {
        ThrowLuaBindingException("Squad_GetResurrectionCost: index %d out of range [0,3]", index);
    }
    return GetSquadReviveCost(squad)[static_cast<size_t>(index)];
}
// Shares its query with IsPopCapPreventingInstantReinforce. Each compares the one result with a
// different value, so both answer false when something other than the population cap stands in the
// way.
bool CanInstantReinforceNow(const Squad* squad)
{
    return GetSquadReinforceBeginResult(squad) == PR_Allowed;
}
bool IsPopCapPreventingInstantReinforce(const Squad* squad)
{
    return GetSquadReinforceBeginResult(squad) == PR_PopulationCap;
}
bool CanCaptureStrategicPoint(const Squad* squad, const Entity* point)
{
    return CanSquadCapturePoint(squad, point, false);
}

// The group "move_type_bag\<name>" becomes the squad's own move type.
void SetMoveType(Squad* squad, const char* name)
{
    SimulationGuard::CheckChange("Squad_SetMoveType");
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // A missing group manager, a name that is too long and a name without a group all come out as
    // null and lead to the same error.
    const PropertyBagGroup* moveType =
        groups != nullptr && std::strlen(name) <= kMaxMoveTypeNameLength
            ? groups->GetGroup(std::string("move_type_bag\\") + name)
            : nullptr;
    if (moveType == nullptr)
    {
        // At most the first 64 characters of the name go into the message, so an overlong name
        // cannot blow it up.
        ThrowLuaBindingException("Squad_SetMoveType: no move type '%.64s'", name);
    }
    // The name was resolved before the extension is asked for, so a wrong name is an error for any
    // squad. For a squad without this extension a right name has no effect.
    if (SquadMoveTypeExt* moveTypes = SquadMoveTypeExt::OfSquad(squad))
    {
        moveTypes->SetBaseMoveType(moveType->GetID());
    }
}

// ---- team colours (each spawned member) ----

template <typename Paint>
void PaintMembers(const Squad& squad, const Paint& paint)
{
    // Paints only who is in the world now; members spawned later do not get their colours from
    // this call.
    for (const Entity* member : Members(squad, true))
    {
        paint(*member);
    }
}
// The colour's components come in the order red, blue, green.
void SetTeamColour(const Squad* squad, int slot, float c1, float c2, float c3)
{
    // All three components are checked before the first member is painted, so a bad one does not
    // leave the squad half painted.
    for (float c : {c1, c2, c3})
    {
        ScriptArgs::RequireFinite("Squad_SetTeamColour", "a colour", c);
    }
    // The last two components are swapped to fit MakeColour: a script call with 1, 0, 0.5 becomes
    // MakeColour(1, 0.5, 0).
    const uint32_t colour = ScriptTeamColours::MakeColour(c1, c3, c2);
    // The slot number is left for SetColourSlot to judge, member by member. With nobody spawned it
    // is not looked at.
    PaintMembers(
        *squad, [&](const Entity& member)
        { ScriptTeamColours::SetColourSlot("Squad_SetTeamColour", member, slot, colour); });
}
void SetTeamColourByIndex(const Squad* squad, int primary, int secondary, int tint, int extra,
                          int badge, int pattern)
{
    PaintMembers(*squad,
                 [&](const Entity& member)
                 {
                     ScriptTeamColours::SetColoursByIndex("Squad_SetTeamColourByIndex", member,
                                                          primary, secondary, tint, extra, badge,
                                                          pattern);
                 });
}
void SetTeamColourByName(const Squad* squad, const char* primary, const char* secondary,
                         const char* tint, const char* extra, const char* badge,
                         const char* pattern)
{
    PaintMembers(*squad,
                 [&](const Entity& member)
                 {
                     ScriptTeamColours::SetColoursByName("Squad_SetTeamColourByName", member,
                                                         primary, secondary, tint, extra, badge,
                                                         pattern);
                 });
}
void SetTeamColourByChapter(const Squad* squad, const char* chapter)
{
    PaintMembers(*squad, [&](const Entity& member)
                 { ScriptTeamColours::SetColoursByChapter(member, chapter); });
}

// ---- infiltration: a concealed camouflage (state 3) is infiltrated ----

// Each spawned member has a camouflage extension in the state; true without spawned members.
bool AllMembersInCamouflageState(const Squad& squad, int32_t state)
{
    for (const Entity* member : Members(squad, true))
    {
        const CamouflageExt* camouflage = CamouflageExt::Of(*member);
        if (camouflage == nullptr || camouflage->GetCamouflageState() != state)
        {
            return false;
        }
    }
    return true;
}
// One concealed member is enough, while IsAllInfiltrated needs all of them. With nobody spawned
// the two are reversed: this one answers false and that one true.
bool IsInfiltrated(const Squad* squad)
{
    for (const Entity* member : Members(*squad, true))
    {
        const CamouflageExt* camouflage = CamouflageExt::Of(*member);
        if (camouflage != nullptr &&
            camouflage->GetCamouflageState() == CamouflageExt::CS_Concealed)
        {
            return true;
        }
    }
    return false;
}
// Gives the same answer as IsFullyInfiltrated; scripts can call it by either name.
bool IsAllInfiltrated(const Squad* squad)
{
    return AllMembersInCamouflageState(*squad, CamouflageExt::CS_Concealed);
}
// Every spawned member must be in the partially revealed state. A squad with one concealed and one
// partially revealed member answers false here and in IsAllInfiltrated, but true in IsInfiltrated.
bool IsPartiallyInfiltrated(const Squad* squad)
{
    return AllMembersInCamouflageState(*squad, CamouflageExt::CS_PartiallyRevealed);
}
bool IsFullyInfiltrated(const Squad* squad)
{
    return AllMembersInCamouflageState(*squad, CamouflageExt::CS_Concealed);
}

// The squad or any member holds the completed upgrade (group type 5); false for no upgrade.
bool HasUpgrade(const Squad* squad, int upgradeId)
{
    // An id that names no upgrade simply answers false, without the warning that UpgradeOfID
    // gives.
    const PropertyBagGroup* upgrade = ScriptEntity::FindBlueprint(BGT_Upgrade, upgradeId);
    return upgrade != nullptr && HasSquadUpgrade(upgrade, squad);
}

// ---- production ----

// The queue holds an item of the kind, of the blueprint unless that is null (any).
bool Queues(const ProductionQueue* queue, int32_t kind, const PropertyBagGroup* blueprint)
{
    // Null is allowed, so callers can pass the result of their lookup on without testing it; no
    // queue means nothing is queued.
    if (queue == nullptr)
    {
        return false;
    }
    for (const ProductionQueueEntry& entry : queue->GetQueued())
    {
        // An entry may have no item and is then skipped. The kind has to match as well as the
        // blueprint, so an item of the same blueprint queued under another kind does not count.
        if (entry.item != nullptr && entry.item->GetKind() == kind &&
            (blueprint == nullptr || entry.item->GetBlueprint() == blueprint))
        {
            return true;
        }
    }
    return false;
}
// Hands the squad's extension out as a plain ProductionQueue, so Queues can serve the queues of
// squads and of single members alike.
const ProductionQueue* SquadQueue(const Squad& squad)
{
    return squad.GetController() != nullptr ? ExtensionCast<const SquadProductionQueueExt*>(
                                                  squad.GetController()->QI(SEXTID_ProductionQueue))
                                            : nullptr;
}
bool IsReinforcing(const Squad* squad)
{
    return Queues(SquadQueue(*squad), ProductionItem::PITEM_SquadReinforce, nullptr);
}
// Id -1 asks for any upgrade; another id naming no upgrade is warned of and answers false.
bool UpgradeOfID(const Squad& squad, int upgradeId, const char* function,
                 const PropertyBagGroup*& upgrade)
{
    // Cleared first, so that -1 leaves it null, which Queues reads as any upgrade. An unknown id
    // leaves it null too, so callers must go by the returned bool and not by the pointer.
    upgrade = nullptr;
    if (upgradeId == -1)
    {
        return true;
    }
    upgrade = ScriptEntity::FindBlueprint(BGT_Upgrade, upgradeId);
    if (upgrade == nullptr)
    {
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(
                2, "%s: squad '%s', upgrade ID '%d' is invalid!", function,
                squad.GetBlueprint() != nullptr ? squad.GetBlueprint()->GetFilename().c_str() : "",
                upgradeId);
        }
        return false;
    }
    return true;
}
// Looks at the squad's own queue; upgrades queued on its members are found by IsEntityUpgrading.
// The && matters, since Queues may read `upgrade` only after UpgradeOfID has accepted the id.
bool IsUpgrading(const Squad* squad, int upgradeId)
{
    const PropertyBagGroup* upgrade = nullptr;
    return UpgradeOfID(*squad, upgradeId, "Squad_IsUpgrading", upgrade) &&
           Queues(SquadQueue(*squad), ProductionItem::PITEM_SquadUpgrade, upgrade);
}
// Searches the queue of each spawned member for an item of the entity kind of upgrade and stops at
// the first hit. The id is resolved once before the loop, so an unknown one is warned of once and
// not per member.
bool IsEntityUpgrading(const Squad* squad, int upgradeId)
{
    const PropertyBagGroup* upgrade = nullptr;
    if (!UpgradeOfID(*squad, upgradeId, "Squad_IsEntityUpgrading", upgrade))
    {
        return false;
    }
    for (const Entity* member : Members(*squad, true))
    {
        const ProductionQueue* queue = member->GetController() != nullptr
                                           ? ExtensionCast<const ProductionQueueExt*>(
                                                 member->GetController()->QI(EXTID_ProductionQueue))
                                           : nullptr;
        if (Queues(queue, ProductionItem::PITEM_Upgrade, upgrade))
        {
            return true;
        }
    }
    return false;
}

// ---- sight and targets ----

// The largest sight radius of the spawned members against the nearest point of the target's
// spawned entities; a squad of the world is a script error.
float SquadSight(const Squad& squad)
{
    // Tested before any sight is read, so both sight queries raise this error for such a squad,
    // wherever the target stands.
    if (ScriptWorld().GetPlayerFromID(squad.GetOwnerID()) == nullptr)
    {
        ThrowLuaBindingException(
            "squad %s must have a player owner, it cannot be owned by the world",
            squad.GetBlueprint() != nullptr ? squad.GetBlueprint()->GetFilename().c_str() : "");
    }
    // Stays 0 when no spawned member has sight. The callers compare with a strict less-than, and a
    // squared distance is never below 0, so such a squad sees nothing.
    float radius = 0.0f;
    for (const Entity* member : Members(squad, true))
    {
        const SightExt* sight =
            member->GetController() != nullptr
                ? ExtensionCast<const SightExt*>(member->GetController()->QI(EXTID_Sight))
                : nullptr;
        if (sight != nullptr)
        {
            radius = std::max(radius, sight->GetSightRadius());
        }
    }
    return radius;
}
// Measures from the squad's centre to the target's box, not from the member with the best sight.
// Squares are compared to avoid a root: a radius of 30 gives 900, and a target exactly 30 away is
// not seen. Nothing but distance is tested here.
bool CanSeeEntity(const Squad* squad, const Entity* target)
{
    const float radius = SquadSight(*squad);
    return ScriptEntity::DistanceSqToBox(CentreOf(*squad), *target) < radius * radius;
}
// The radius and the centre are worked out once for all target members. One of them within range
// is enough, and a target with nobody spawned is not seen.
bool CanSeeSquad(const Squad* squad, const Squad* target)
{
    const float radius = SquadSight(*squad);
    const Math::Vector3f at = CentreOf(*squad);
    for (const Entity* member : Members(*target, true))
    {
        if (ScriptEntity::DistanceSqToBox(at, *member) < radius * radius)
        {
            return true;
        }
    }
    return false;
}
// Collects whole squads, even when a member aims at a single entity. Members without a combat
// extension are skipped, and the group is added to without being cleared.
void GetAttackTargets(const Squad* squad, SGroupRef group)
{
    for (const Entity* member : Members(*squad, true))
    {
        const CombatExt* combat =
            member->GetController() != nullptr
                ? ExtensionCast<const CombatExt*>(member->GetController()->QI(EXTID_Combat))
                : nullptr;
        if (combat == nullptr)
        {
            continue;
        }
        const Target target = combat->GetTarget();
        // A squad target is taken as it is. An entity target is traced to its squad, and one that
        // belongs to no squad in the world adds nothing.
        if (const Squad* attacked = target.GetSquad())
        {
            group.group->Add(attacked->GetID());
        }
        else if (const Entity* entity = target.GetEntity())
        {
            if (ScriptWorld().GetSquadFromID(entity->GetSquadID()) != nullptr)
            {
                group.group->Add(entity->GetSquadID());
            }
        }
    }
}

// The HUD overrides of a squad's decorator and minimap indicator.
SquadUIExt& RequireSquadUI(const Squad* squad, const char* function)
{
    SquadUIExt* ui = SquadUIExt::OfSquad(squad);
    // Throwing here is what lets the callers use the returned reference straight away, without a
    // null test.
    if (ui == nullptr)
    {
        ThrowLuaBindingException("%s: the squad has no squad_ui_ext", function);
    }
    return *ui;
}

// False stores an explicit hidden override and does not return to the blueprint's setting;
// ResetSquadDecorator does that.
void EnableSquadDecorator(const Squad* squad, bool shown)
{
    RequireSquadUI(squad, "UI_EnableSquadDecorator")
        .SetDecoratorOverride(shown ? SquadUIExt::kDecoratorShown : SquadUIExt::kDecoratorHidden);
}

// Takes back what EnableSquadDecorator stored, whether that was shown or hidden.
void ResetSquadDecorator(const Squad* squad)
{
    RequireSquadUI(squad, "UI_ResetSquadDecorator")
        .SetDecoratorOverride(SquadUIExt::kDecoratorByBlueprint);
}

// A plain on or off, with no third value for the blueprint's own setting as the decorator has.
void EnableSquadMinimapIndicator(const Squad* squad, bool shown)
{
    RequireSquadUI(squad, "UI_EnableSquadMinimapIndicator").SetMinimapIndicator(shown);
}

// Scripts compare the first set with the result of Squad_GetActiveCommand and pass the MM_ values
// to Squad_SetMoodMode. The numbers are written out as literals, so a change of the state ids in
// the engine has to be repeated here by hand.
const LuaConstant kConstants[] = {
    {"SQUADSTATEID_Idle", 0},
    {"SQUADSTATEID_Move", 1},
    {"SQUADSTATEID_Stop", 2},
    {"SQUADSTATEID_Combat", 3},
    {"SQUADSTATEID_Capture", 4},
    {"SQUADSTATEID_Ability", 5},
    {"SQUADSTATEID_Construction", 6},
    {"SQUADSTATEID_Load", 7},
    {"SQUADSTATEID_Unload", 8},
    {"SQUADSTATEID_HoldUnload", 9},
    {"SQUADSTATEID_Retreat", 10},
    {"SQUADSTATEID_WeaponTransition", 11},
    {"SQUADSTATEID_AttackMove", 12},
    {"SQUADSTATEID_Patrol", 13},
    {"SQUADSTATEID_Melee", 14},
    {"SQUADSTATEID_Jump", 15},
    {"SQUADSTATEID_HunkerDown", 16},
    {"SQUADSTATEID_Pickup", 17},
    {"SQUADSTATEID_Plan", 18},
    {"MM_Auto", 0},
    {"MM_ForceTense", 1},
    {"MM_ForceCalm", 2},
};
}  // namespace

// Stores the constants and then the bindings in the given Lua state. It reports success in every
// case; no result of a single binding is looked at.
bool LuaModSquad::Register(Velloc& state)
{
    SetLuaConstants(state, kConstants);
    // A generic lambda, because nearly every function has a signature of its own. The binding is
    // made from the function's type, so changing the parameters of a function above also changes
    // what scripts have to pass.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    // The string is the name scripts use, and it need not match the C++ name:
    // Squad_GetAbilityAvailableUses, for one, runs GetAvailableAbilityUses. Changing a string
    // breaks the scripts that call it, while renaming the function does not.
    bind("Squad_CreateAndSpawn", &SquadCreateAndSpawn);
    bind("Squad_CreateAndSpawnToward", &SquadCreateAndSpawnToward);
    bind("Squad_GetHealth", &SquadGetHealth);
    bind("Squad_GetHealthMax", &SquadGetHealthMax);
    bind("Squad_GetActiveCommand", &SquadGetActiveCommand);
    bind("Squad_Spawn", &Spawn);
    bind("Squad_SpawnToward", &SpawnToward);
    bind("Squad_ForcedPositionSpawn", &ForcedPositionSpawn);
    bind("Squad_Merge", &Merge);
    bind("Squad_Split", &Split);
    bind("Squad_Kill", &Kill);
    bind("Squad_SetHealth", &SetHealth);
    bind("Squad_GetEnergy", &GetEnergy);
    bind("Squad_ModifyEnergy", &ModifyEnergy);
    bind("Squad_SetInvulnerableMinCap", &SetInvulnerableMinCap);
    bind("Squad_GetInvulnerableMinCap", &GetInvulnerableMinCap);
    bind("Squad_IsUnconcious", &IsUnconscious);
    bind("Squad_ResetUnconscious", &ResetUnconscious);
    bind("Squad_SetUnconsciousEnabled", &SetUnconsciousEnabled);
    bind("Squad_IsAnyConscious", &IsAnyConscious);
    bind("Squad_IsAnyConsciousIncDespawned", &IsAnyConsciousIncDespawned);
    bind("Squad_CeaseFire", &CeaseFire);
    bind("Squad_ResumeFire", &ResumeFire);
    bind("Squad_IsUnderAttack", &IsUnderAttack);
    bind("Squad_IsAttacking", &IsAttacking);
    bind("Squad_IsUnderAttackByPlayer", &IsUnderAttackByPlayer);
    bind("Squad_GetLastAttacker", &GetLastAttacker);
    bind("Squad_GetLastAttackers", &GetLastAttackers);
    bind("Squad_EnableSurprise", &EnableSurprise);
    // Each instantiation has its setter built in, so three script names share the one template and
    // its checks.
    bind("Squad_SetMeleeLeashDistance",
         &SetDistance<&SquadCombatBehaviourExt::SetMeleeLeashDistance>);
    bind("Squad_SetIdleLeashDistance",
         &SetDistance<&SquadCombatBehaviourExt::SetIdleLeashDistance>);
    bind("Squad_SetCallForHelpDistance",
         &SetDistance<&SquadCombatBehaviourExt::SetCallForHelpDistance>);
    // The two leash resets are built from the same setters as above, so each pair acts on the same
    // distance.
    bind("Squad_ResetMeleeLeashDistance",
         &ResetDistance<&SquadCombatBehaviourExt::SetMeleeLeashDistance>);
    bind("Squad_ResetIdleLeashDistance",
         &ResetDistance<&SquadCombatBehaviourExt::SetIdleLeashDistance>);
    bind("Squad_ResetCallForHelpDistance", &ResetCallForHelpDistance);
    bind("Squad_EnableRetreat", &EnableRetreat);
    bind("Squad_ResetRetreatToDefault", &ResetRetreatToDefault);
    bind("Squad_SetCourage", &SetCourage);
    bind("Squad_GetCourage", &GetCourage);
    bind("Squad_IsSuppressed", &IsSuppressed);
    bind("Squad_SetBeserk", &SetBerserk);
    bind("Squad_SetMoodMode", &SetMoodMode);
    bind("Squad_HasActiveCommand", &HasActiveCommand);
    bind("Squad_IsMoving", &IsMoving);
    bind("Squad_HasDestination", &HasDestination);
    bind("Squad_GetDestination", &GetDestination);
    bind("Squad_Teleport", &Teleport);
    bind("Squad_FacePosition", &FacePosition);
    bind("Squad_FaceSquad", &FaceSquad);
    bind("SGroup_FacePosition", &GroupFacePosition);
    bind("SGroup_SnapFacePosition", &GroupSnapFacePosition);
    bind("Squad_GetMaxLoadout", &GetMaxLoadout);
    bind("Squad_GetDefaultSizeFromSBP", &GetDefaultSizeFromSBP);
    bind("Squad_IsVehicle", &IsVehicle);
    bind("Squad_HasEntityOfType", &HasEntityOfType);
    bind("Squad_GetHoldEntity", &GetHoldEntity);
    bind("Squad_GetHoldSquad", &GetHoldSquad);
    bind("Squad_IsInHoldEntity", &IsInHoldEntity);
    bind("Squad_IsInHoldSquad", &IsInHoldSquad);
    bind("Squad_IsHoldingAny", &IsHoldingAny);
    bind("Squad_GetSquadsHeld", &GetSquadsHeld);
    bind("Squad_GetSimVariable", &GetSimVariable);
    bind("Squad_GetSlotItemCount", &GetSlotItemCount);
    bind("Squad_GetNumSlotItem", &GetNumSlotItem);
    bind("Squad_GetSlotItemAt", &GetSlotItemAt);
    bind("Squad_GiveSlotItem", &GiveSlotItem);
    bind("Squad_ReplenishSlotItem", &ReplenishSlotItem);
    bind("Squad_GetName", &GetName);
    bind("Entity_GetSquadName", &GetSquadNameOfEntity);
    bind("Squad_GetBaseUnitName", &GetBaseUnitName);
    bind("Squad_GetMax", &GetMax);
    bind("Squad_GetAbilityAvailableUses", &GetAvailableAbilityUses);
    bind("Squad_IsDoingAbility", &IsDoingAbility);
    bind("Squad_GetResurrectionCost", &GetResurrectionCost);
    bind("Squad_CanInstantReinforceNow", &CanInstantReinforceNow);
    bind("Squad_IsPopCapPreventingInstantReinforce", &IsPopCapPreventingInstantReinforce);
    bind("Squad_CanCaptureStrategicPoint", &CanCaptureStrategicPoint);
    bind("Squad_IsInfiltrated", &IsInfiltrated);
    bind("Squad_SetMoveType", &SetMoveType);
    bind("Squad_SetTeamColour", &SetTeamColour);
    bind("Squad_SetTeamColourByIndex", &SetTeamColourByIndex);
    bind("Squad_SetTeamColourByName", &SetTeamColourByName);
    bind("Squad_SetTeamColourByChapter", &SetTeamColourByChapter);
    bind("Squad_IsAllInfiltrated", &IsAllInfiltrated);
    bind("Squad_IsPartiallyInfiltrated", &IsPartiallyInfiltrated);
    bind("Squad_IsFullyInfiltrated", &IsFullyInfiltrated);
    bind("Squad_CanSeeEntity", &CanSeeEntity);
    bind("Squad_CanSeeSquad", &CanSeeSquad);
    bind("Squad_GetAttackTargets", &GetAttackTargets);
    bind("Squad_HasUpgrade", &HasUpgrade);
    bind("Squad_IsReinforcing", &IsReinforcing);
    bind("Squad_IsUpgrading", &IsUpgrading);
    bind("Squad_IsEntityUpgrading", &IsEntityUpgrading);
    bind("Squad_FindCoverCompareCurrent", &FindCoverCompareCurrent);
    // The short form takes squad, position and radius only and runs through FindCoverWithinRadius,
    // which fills in the path limit and the comparison flag.
    bind("Squad_FindCover", &FindCoverWithinRadius);
    bind("Squad_SetSimVariable", &SetSimVariable);
    bind("UI_EnableSquadDecorator", &EnableSquadDecorator);
    bind("UI_ResetSquadDecorator", &ResetSquadDecorator);
    bind("UI_EnableSquadMinimapIndicator", &EnableSquadMinimapIndicator);
    return true;
}
