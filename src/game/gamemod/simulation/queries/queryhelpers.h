#pragma once

// The small questions the game asks of entities and squads from everywhere: alive and
// spawned, moving, mobile, retreating, berserk, under construction, a structure or an HQ,
// invincible; health fractions and totals; whether an attack lies within a window of ticks;
// and the extension getters by fixed id.
//
// Rules shared by every helper here:
// - a null entity, squad or container member, an object without controller or a missing
//   extension gives false, 0 or null (IsEntityInvincible is the one exception: true);
// - a squad helper walks the spawned members unless it says "all members"; any-member helpers
//   stop at the first member that passes, every-member helpers at the first that fails and are
//   true for an empty list;
// - a recorded tick t lies within a window w when w >= now - t; a tick of -1 never does.
// Blueprints are read through BlueprintAccess. Simulation thread; nothing here writes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AttributesInterface;
class BaseState;
class Entity;
class MeleeExtInfo;
class Player;
class SpawnerExtInfo;
class SquadCombatBehaviourExtInfo;
class Extension;
class PostureExt;
class PropertyBagGroup;
class Squad;
class Target;

// Entity and squad state ids the helpers test.
constexpr int32_t kEntityStateMove = 3;
constexpr int32_t kEntityStateGarrison = 9;
constexpr int32_t kEntityStateOutOfControl = 12;
constexpr int32_t kEntityStateMelee = 13;
constexpr int32_t kEntityStateKnockback = 15;
constexpr int32_t kSquadStateIdle = 0;
constexpr int32_t kSquadStateCombat = 3;
constexpr int32_t kSquadStateWorship = 19;
// The phases of the entity Move state the helpers tell apart.
constexpr int32_t kMovePhaseMoveToTarget = 0;
constexpr int32_t kMovePhaseFaceTarget = 2;

// Members
// The squad's members in the world, all of them or only the spawned ones, in member order.
std::vector<Entity*> GetSquadMembers(const Squad* squad, bool spawnedOnly);
// The same list in a lent vector, for code that gathers members every step.
ScratchVector<Entity*> GetSquadMembersLent(const Squad* squad, bool spawnedOnly);
// The same walk in place, for helpers asked many times a step: the length of the squad's
// member list, and the member at `index` of it (null when the index is past the list's end,
// the member is not in the world or, with spawnedOnly, not spawned).
size_t GetSquadMemberListSize(const Squad* squad);
Entity* GetSquadMemberAt(const Squad* squad, size_t index, bool spawnedOnly);
// Whether `test` passes for any member of the walk, in member order; it stops at the first.
template <typename Test>
bool AnySquadMember(const Squad* squad, bool spawnedOnly, Test&& test)
{
    const size_t size = GetSquadMemberListSize(squad);
    for (size_t index = 0; index < size; ++index)
    {
        Entity* member = GetSquadMemberAt(squad, index, spawnedOnly);
        if (member != nullptr && test(member))
        {
            return true;
        }
    }
    return false;
}
// Visits every member of the walk, in member order.
template <typename Visit>
void ForEachSquadMember(const Squad* squad, bool spawnedOnly, Visit&& visit)
{
    AnySquadMember(squad, spawnedOnly,
                   [&visit](Entity* member)
                   {
                       visit(member);
                       return false;
                   });
}
// The recorded tick lies within the window at the world's current tick.
bool IsTickWithinWindow(int32_t tick, int32_t window);

// Alive and spawned
bool IsEntityAliveAndSpawned(const Entity* entity);
bool IsAnySquadMemberAliveAndSpawned(const Squad* squad);  // all members
bool IsAnySquadMemberAlive(const Squad* squad);            // all members
// Entity target: the entity; squad target: any member; other kinds false.
bool IsTargetAliveAndSpawned(const Target& target);
// The same, and a player target whose player is still in the game.
bool IsConstTargetAlive(const Target& target);

// Consciousness
// IsEntityUnconscious (healthrecord.h) answers for one entity.
// Any member that is null, without health or conscious; false for an empty list.
bool IsAnyEntityConscious(const std::vector<Entity*>& entities);
// The same over all the squad's members, without building their list.
bool IsAnySquadMemberConscious(const Squad* squad);
bool IsAnySquadMemberUnconscious(const Squad* squad);
// One of all members lies unconscious and its blueprint makes its squad hunker then.
bool SquadHasHunkeringUnconsciousMember(const Squad* squad);
bool IsEntityUnconsciousOnDeath(const Entity* entity);
bool IsEntityRagdollOnDeath(const Entity* entity);

// Holds
// The blueprint has a "hold_ext".
bool HasHoldExtInfo(const Entity* entity);
// Its "hold_ext" has shared_hold set.
bool IsSharedHold(const Entity* entity);

// States and movement
// The current state is that of the id (the running state of the processor).
bool IsEntityInState(const Entity* entity, int32_t stateID);
bool IsEntityOutOfControl(const Entity* entity);
// The Move state is active and the dynamics are still under way.
bool IsEntityMoving(const Entity* entity);
bool AreAnyEntitiesMoving(const std::vector<Entity*>& entities);
// Alive and spawned, and any of all members moving.
bool IsSquadMoving(const Squad* squad);
// Dynamics of a type other than building.
bool IsEntityMobile(const Entity* entity);
// IsSquadMobile and IsSquadRetreating are in movementqueries.h.
// Moving as above and the Move state is not turning to face its way.
bool IsEntityMovingNotTurning(const Entity* entity);
// A spawned member runs the Move state in the phase that heads for its target position.
bool IsAnySquadMemberInMovePhase(const Squad* squad);
// IsEntityInKnockback (weaponservices.h) answers for one entity; false for an empty squad.
bool IsAnySquadMemberInKnockback(const Squad* squad);
// A knock-back of the force (a knock-back kind) may take the entity: it has ground or flight
// dynamics without an installed override, its knock-back extension is not
// immune to the force, it is in no special attack, not unconscious, its squad is not held, it
// is in no melee strike or downing, its current state is not the garrison, and it has a
// knock-back state. Nothing is drawn.
bool CanEntityBeKnockedBack(const Entity* entity, int32_t force);
// The moving extension's default capability is 1.
bool IsEntityDefaultCapabilityOne(const Entity* entity);
bool SquadHasDefaultCapabilityOne(const Squad* squad);  // all members
// Every distinct squad of the members retreats; true when none has a squad.
bool AreAllEntitySquadsRetreating(const std::vector<Entity*>& entities);
bool IsSquadInWorshipState(const Squad* squad);
bool IsSquadInState(const Squad* squad, int32_t stateID);  // its current state has the id
bool IsSquadIdle(const Squad* squad);
bool IsSquadSuppressed(const Squad* squad);
bool IsSquadBerserk(const Squad* squad);
bool IsEntitySquadBerserk(const Entity* entity);

// Kinds of entity
bool IsEntityStructure(const Entity* entity);
bool IsEntityHQ(const Entity* entity);
// The first HQ of the list, else null.
Entity* FindHQEntity(const std::vector<Entity*>& entities);
// True for null; false when it has "posture_ext" or "structure_ext".
bool IsBlueprintWithoutPostureOrStructure(const PropertyBagGroup* blueprint);
// False without squad; true without blueprint; else as the blueprint.
bool IsEntityWithoutPostureOrStructure(const Entity* entity);
bool SquadHasMemberWithoutPostureOrStructure(const Squad* squad);  // all members
// In a squad, with "posture_ext" and "moving_ext" and without "structure_ext".
bool IsEntityPostureMover(const Entity* entity);
bool SquadHasPostureMover(const Squad* squad);  // all members
// The terrain attribute at its position is 2 and it has no walkable-surface extension.
bool IsEntityOnTerrainAttributeTwo(const Entity* entity);

// Invincibility
// True for null, no controller or no health; true when the blueprint is invincible, the
// health's invulnerability is set or a melee strike or downing is under way; otherwise whether
// it is out of control.
bool IsEntityInvincible(const Entity* entity);
bool IsEntityInvincibleToTeamWeapons(const Entity* entity);
// Unconscious on death, owned, and of the "hero" type.
bool IsEntityRevivableKind(const Entity* entity);
// A revivable kind lying unconscious, in no melee strike or downing and no knock-back; with
// `checkCost` its owner can pay GetEntityReviveCost in each resource.
bool CanReviveEntity(const Entity* entity, bool checkCost);
bool CanReviveAnySquadMember(const Squad* squad, bool checkCost);
// The health's resurrection cost of a revivable kind lying unconscious; zero otherwise.
ResourceAmount GetEntityReviveCost(const Entity* entity);
// Summed over the spawned members; zero for a null squad.
ResourceAmount GetSquadReviveCost(const Squad* squad);

// Health
// Hit points over the current maximum; 0 without health or without a positive maximum.
float GetEntityHealthFraction(const Entity* entity);
// The squad's hit points and their maximum from its loadout; false (both 0) without a
// loadout extension, an empty loadout or no maximum.
bool GetSquadHealthTotals(const Squad* squad, float& current, float& maximum);
float GetSquadHealthFraction(const Squad* squad);
// The members' hit points and their maximum beyond their blueprints' base (the boss display);
// false when that bonus is not above 0.
bool GetEntitiesHealthTotals(const std::vector<Entity*>& entities, float& current, float& bonus);
// All members over the loadout's total limit; 0 without a loadout extension or limit.
float GetSquadLoadoutFill(const Squad* squad);

// Combat-time windows
bool WasEntityAttackedWithin(const Entity* entity, int32_t window);
bool DidEntityAttackWithin(const Entity* entity, int32_t window);
bool WasSquadAttackedWithin(const Squad* squad, int32_t window);
bool DidSquadAttackWithin(const Squad* squad, int32_t window);
bool IsSquadInCombatWithin(const Squad* squad, int32_t window);
// Its squad's answer; without squad, the entity's own attacks.
bool IsEntityInCombatWithin(int32_t window, const Entity* entity);
// In combat within the window, or (radius above 0, in a squad) one of its squad's close enemies
// within `radius` in the ground plane can aim its current weapon at the entity.
bool IsEntityThreatenedWithin(int32_t window, const Entity* entity, float radius);
// The damage history holds a hit by the squad not older than 10 ticks.
bool WasEntityDamagedBySquadRecently(const Entity* entity, const Squad* squad);
// The damage history holds a hit by one of the player's entities or squads (as they are owned
// now) within the window.
bool WasEntityDamagedByPlayerWithin(const Entity* entity, const Player* player, int32_t window);
// The squad's attack memory holds a member of the other squad from the last 10 ticks.
bool SquadRemembersSquad(const Squad* squad, const Squad* other);
// The squad's Combat state (3) is active, or it fought less than 16 ticks ago, or an entity of
// detection class 0x80 stands within 45 units of its spawned members' centre.
bool IsSquadInCombatNearby(const Squad* squad);

// Blueprint lists
// Appends the groups named by the string entries of the table (up to 1023 characters each;
// empty and unknown names are skipped); the table's presence is the answer.
bool ReadBlueprintGroupList(const char* tableName, AttributesInterface& attributes,
                            std::vector<const PropertyBagGroup*>& list);

// Extension and state getters by fixed id
Extension* GetEntityMeleeExt(const Entity* entity);
Extension* GetEntityWargearExt(const Entity* entity);
Extension* GetEntityLevelingExt(const Entity* entity);
Extension* GetEntityProjectileExt(const Entity* entity);
Extension* GetEntityCoverExt(const Entity* entity);
Extension* GetEntityCamouflageExt(const Entity* entity);
PostureExt* GetEntityPostureExt(const Entity* entity);
// Every entity with a PostureExt drops its posture suggestion.
void ClearGroupPostureSuggestion(const std::vector<Entity*>& entities);
BaseState* GetEntityMeleeState(const Entity* entity);
BaseState* GetEntityKnockbackState(const Entity* entity);
Extension* GetSquadCombatStanceExt(const Squad* squad);
Extension* GetSquadLevelingExt(const Squad* squad);
// The blueprint bags of an entity's or squad's blueprint (Query form); null without one.
const SpawnerExtInfo* QueryEntitySpawnerExtInfo(const Entity* entity);
const MeleeExtInfo* QueryEntityMeleeExtInfo(const Entity* entity);
const SquadCombatBehaviourExtInfo* GetSquadCombatBehaviourExtInfo(const Squad* squad);
