#pragma once

// Who may cast an ability and who casts one ordered for a squad: ownership of the blueprint by
// an entity, a squad or a player, the owner-level use check that commands, the AI, scripts and
// the HUD ask (with its caster resolution over the members), and the caster selection by the
// ability's "squad_caster". Members are visited in member order; ties go to the earlier member.
// Simulation thread only; none of these change state, they only fill the caller's lists.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"

class AbilityBag;
class Entity;
class Player;
class PropertyBagGroup;
class Squad;

// Ownership: the extension's list holds the blueprint (for a squad, its own list or one of its
// members'), and the blueprint is not "is_global_mp". A player owns what its ability states
// list.
bool EntityOwnsAbility(const PropertyBagGroup& blueprint, const Entity& entity);
bool SquadOwnsAbility(const Squad& squad, const PropertyBagGroup& blueprint);
bool PlayerOwnsAbility(const PropertyBagGroup& blueprint, const Player* player);

// Every code is a cost code (0, 4 to 9); true for an empty list.
bool AreOnlyCostReasons(const UseReasonList& reasons);

// The squad as caster: 11 while it retreats (without "can_work_in_retreat") or a hunkering
// member is unconscious; then the squad container's check for a squad-cast blueprint, else 1.
bool CanSquadCastSelf(const Squad& squad, const PropertyBagGroup& blueprint, bool skipCost,
                      bool skipRequirements, UseReasonList& reasons);
// A member as caster of a member-cast blueprint: 11 while its squad retreats or it is dead or
// in a melee strike or downing; its own container's check; 1 for another caster kind, no
// AbilityExt or an entity under construction.
bool CanEntityCastSquadAbility(const Entity& entity, const PropertyBagGroup& blueprint,
                               bool skipCost, bool skipRequirements, const Player* player,
                               UseReasonList& reasons);

// The owner-level check. `targets` (null: none) are scanned up to five, to the first empty
// one: a position outside the world appends 15. A squad that is no caster itself resolves its
// members as casters; an "any_entities" blueprint accepts members short only of costs.
bool CanUseAbility(const OwnerWithPlayer& owner, const PropertyBagGroup* blueprint,
                   const Target* targets, bool checkOwnership, bool skipCost, bool skipRequirements,
                   UseReasonList& reasons);

// By "squad_caster": the squad itself (0; always-on blueprints or CanSquadCastSelf), every
// member that may cast (1 and 2), or the member with the smallest key (3): its squared
// distance to the target, doubled and plus 100 while it is knocked back; the earlier member
// wins equal keys. With `ownerCheck` the squad must own the blueprint and only owning members
// count. `squadCaster` is set for kind 0; `entityCasters` is emptied, then filled for the
// others. True when anything was found.
bool SelectAbilityCasters(const Squad*& squadCaster, const Squad& squad,
                          const PropertyBagGroup& ability, bool ownerCheck,
                          std::vector<uint32_t>& entityCasters, const Target& target, bool skipCost,
                          bool skipRequirements);
// The ability's use check for the squad as owner on the target, and some caster found.
bool CanSquadUseAbilityOnTarget(const Squad& squad, const PropertyBagGroup& ability,
                                const Target& target, bool skipCost, bool skipRequirements);
