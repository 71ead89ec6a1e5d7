#pragma once

// Who casts an ability ordered for a squad, and the squad-level questions asked about it: the
// caster selection by the ability's caster kind, whether the squad may use the ability on a
// target, and the casters' range. Members are taken in member order; ties of the one-entity
// kind go to the first member in that order.

#include <vector>

#include "engine/corvane/target/target.h"

class AbilityBag;
class Entity;
class PropertyBagGroup;
class Squad;

// By "squad_caster": the squad itself (0), every member that may cast (1 and 2), or the member
// closest to the target (3). With the owner check only the squad (0) or members that list the
// ability count. `squadCaster` is set for kind 0; `entityCasters` is filled (not cleared) for
// the others. True when anything was found.
bool SelectAbilityCasters(const Squad*& squadCaster, const Squad& squad,
                          const PropertyBagGroup& ability, bool ownerCheck,
                          std::vector<uint32_t>& entityCasters, const Target& target, bool skipCost,
                          bool skipRequirements);
// The ability's use check for the squad as owner on the target, and some caster found.
bool CanSquadUseAbilityOnTarget(const Squad& squad, const PropertyBagGroup& ability,
                                const Target& target, bool skipCost, bool skipRequirements);
// The smallest modified "range" of the casters; the largest float for none.
float GetAbilityCasterRange(const std::vector<Entity*>& casters, const PropertyBagGroup& ability);
// With "range_ignore" true; otherwise whether some caster is closer to the target than the
// casters' range (squared distances); false without casters or target.
bool IsAbilityTargetInRange(const std::vector<Entity*>& casters, const PropertyBagGroup& ability,
                            const Target& target);
