#pragma once

// An idle soldier's fidget during its weapon's cooldown: whether it may fidget at all, the
// chance draw that decides to step aside now, and the free spot beside it (to its right or
// left, the side drawn first) that leaves it in cover at least as strong as its current one.
// Draws come from the world's synchronised stream ('SFGT' for the chance, 'GFGT' for the side).
// Simulation thread.

#include <cstdint>

#include "engine/math/vector.h"

class Entity;
class WeaponRecord;

// A controller, a squad, a mobile moving extension, a posture extension, and "can_fidget" in
// the blueprint's "posture_ext".
bool CanEntityFidget(const Entity& entity);
// CanEntityFidget and the entity idle; the weapon needs no set-up or tear-down; the squad in
// combat; then one draw below the pathfinding tuning's "chance_to_fidget_on_cooldown".
bool ShouldFidgetNow(const Entity& entity, const WeaponRecord& weapon);
// The spot the posture's fidget distance to the side: first on the drawn side, then on the
// other, each when the straight line there is passable for the entity and the cover there is
// no weaker. `right` is true for the right-hand spot. False, without a draw, for an entity that
// may not fidget, has no posture or faces no direction; false after the draw when neither
// spot will do.
bool FindFidgetPosition(const Entity& entity, bool& right, Math::Vector2f& position);
// By the cover tuning's priorities of the two cover types (smaller is stronger; a type the tuning
// does not list has INT32_MAX): the candidate's is not above the current one, and an unlisted
// candidate does only when the current cover is unlisted too.
bool IsCoverAtLeastAsStrong(int32_t currentPriority, int32_t candidatePriority);
