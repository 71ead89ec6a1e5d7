#pragma once

// What the squad ability state, the AI and the HUD ask about an owner's abilities beyond the
// use check: ranges (3.4028235e38 stands for none), whether a target lies outside the caster's
// facing, the target an entity makes for an ability, a squad's default ability for a target,
// and whether any ability can be cast while retreating. Simulation thread only; nothing here
// changes state.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AbilityBag;
class Player;
class Entity;
class PropertyBagGroup;
class Squad;

// Ranges: the owner's "range", lowered to what its start-target actions report.
float GetSquadAbilityRange(const PropertyBagGroup& blueprint, const Squad& squad);
// The smallest over the entities; none without entities or bag.
float GetEntitiesAbilityRange(const PropertyBagGroup& blueprint,
                              const std::vector<Entity*>& entities);
// The smallest over the blueprints for one owner.
float GetSmallestAbilityRange(const ConstOwnerPointer& owner,
                              const std::vector<const PropertyBagGroup*>& blueprints);
// The smallest range the range providers (descriptions answering the range query, such as a
// jump or an artillery attack) report for the owner; none when none reports one.
float GetSmallestProviderRange(const ConstOwnerPointer& owner, const ActionList& providers);
// "min_range" when the group has an entity, else 0.
float GetAbilityMinRange(const std::vector<Entity*>& entities, const PropertyBagGroup& blueprint);
// True with "range_ignore"; else whether some entity (a spawned one from its position, another
// from its squad's) is strictly within the group's range of the target; false without bag or
// entities. A target kind without position counts at distance 0.
bool IsAbilityTargetInRange(const std::vector<Entity*>& entities, const PropertyBagGroup& blueprint,
                            const Target& target);
bool IsAbilityTargetInRange(const Squad& squad, const PropertyBagGroup& blueprint,
                            const Target& target);

// Reach of a squad caster: false for a null squad or a position that is not finite. True when
// no start-target action of the ability limits its reach (none answers the range query);
// otherwise the ground distance from the squad's position must be within the ability's range
// lowered to that answer, and the squad's first member must be alive and spawned to take it.
bool IsPositionInAbilityRange(const Squad* squad, const AbilityBag& bag,
                              const Math::Vector3f& position);

// Facing: false with "facing_ignore", for a held squad's entity, without AbilityExt, for an
// empty target or one within 0.001 of the entity; else whether the ground angle between the
// entity's heading and the target exceeds "facing_angle".
bool IsTargetOutsideFacing(const Entity& entity, const AbilityBag& bag, const Target& target);
// The angle in degrees between a vector of the entity's frame (x sideways, z forward) and the
// forward axis; 0 for a vector of length 1e-6 or less.
float AngleToForwardDegrees(const Math::Vector3f& local);

// The target the entity (alive and spawned only) makes for the ability by its "target" kinds:
// itself (or its position for a preferred position), its holder while its squad is held, its
// squad (or the squad's position), else the given position; empty otherwise. False when empty.
bool MakeAbilityTarget(const Entity* entity, const AbilityBag& bag, Target& out,
                       const Math::Vector3f* position);

// The source target's entity (a squad target's first living spawned member) and position made
// into the ability's target (MakeAbilityTarget); empty when no ability of that id exists. False
// when empty.
bool MakeTargetForAbility(const Target& source, Target& out, uint32_t abilityID);
// The squad's owner-level check on the targets, then some caster (the squad or a member) found
// without the ownership check.
bool CanSquadUseAbilityOnTargets(const Squad& squad, const PropertyBagGroup& ability,
                                 const AbilityTargets& targets, bool checkOwnership,
                                 bool skipChecks);

// The first "is_default_action" blueprint usable on the targets, in the squad's list order,
// else in its members' lists (members in order, the member as owner); null when none.
const PropertyBagGroup* FindDefaultAbilityForTarget(const Squad& squad,
                                                    const AbilityTargets& targets);

// Ownership by a teammate: another player of the world on the player's game team owns it.
bool TeammateOwnsAbility(const Player* player, const PropertyBagGroup& blueprint);
// An ability of the blueprint runs (status 0) in the owner's container. For a squad also when
// its current state is the squad ability state running that blueprint.
bool IsAbilityActive(const PropertyBagGroup& blueprint, const ConstOwnerPointer& owner);
bool IsSquadAbilityActive(const PropertyBagGroup& blueprint, const Squad& squad);

// Available uses, each -1 for no limit: an entity's container's for a member-cast blueprint
// (not while it is under construction), a squad's container's for a squad-cast one, the
// player's through the bag. The owner form combines the entity alone, or the squad with each
// member, then the player, with MinNonNegative; -1 without bag.
int32_t GetEntityAvailableUses(const PropertyBagGroup& blueprint, const Entity& entity);
int32_t GetSquadAvailableUses(const PropertyBagGroup& blueprint, const Squad& squad);
int32_t GetPlayerAvailableUses(const PropertyBagGroup& blueprint, const Player* player);
int32_t GetAbilityAvailableUses(const ConstOwnerPointer& owner, const PropertyBagGroup& blueprint);
// b when a < 0, a when b < 0, else the smaller.
int32_t MinNonNegative(int32_t a, int32_t b);

// Retreat: a blueprint of the list has "can_work_in_retreat" (an entity under construction has
// none). The squads form tests each squad's own list, then its members'.
bool SquadHasRetreatCastableAbility(const Squad& squad);
bool EntityHasRetreatCastableAbility(const Entity& entity);
bool AnyEntityHasRetreatCastableAbility(const std::vector<Entity*>& entities);
bool AnySquadHasRetreatCastableAbility(const std::vector<Squad*>& squads);
