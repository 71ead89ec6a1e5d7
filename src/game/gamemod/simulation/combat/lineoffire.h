#pragma once

// The geometry of a shot's path: whether shot-blocking objects stand on the straight line from
// a shooter to its target, whether any weapon of an entity could fire from a place, and where
// a direct hit lands on the target's box.
//
// The line test walks the installed can-shoot grid (shotlinemap.h): with no map installed, or
// with an end outside the world, a line is clear. Shot blockers are the entities whose
// blueprint makes them block shots (SimEntity::BlocksLineOfSight). Simulation thread.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/obb.h"
#include "engine/math/vector.h"

class Entity;
class ShotLineMap;
class Target;
class Weapon;

// The grid walk: the line between the ground points is blocked on the map. The cells are
// visited from `to`'s cell back to `from`'s, every cell the segment crosses, in order; the walk
// stops at the first blocked cell, whose first shot blocker goes to `blocker` (0 for none).
// False for a null map or an end outside the world. `ignored` holds ascending ids.
bool TestShotLine(const ShotLineMap* map, const Math::Vector2f& from, const Math::Vector2f& to,
                  std::span<const uint32_t> ignored, uint32_t* blocker);

// The first shot blocker standing in the installed can-shoot grid's cell (column, row), the one
// the line test names for that cell; null for an open cell, a cell that blocks by itself, a
// cell outside the grid, no map or a blocker no longer in the world.
Entity* FindCellObjectFlagged(int32_t column, int32_t row);

// True when the line of fire from `from` to the target is blocked, and for a target that is the
// shooter or the shooter's own squad; false for a clear or untestable line, a null shooter, a
// null entity or an empty squad target and for target kinds other than position, entity and
// squad. The shooter, its hold, the target and the target's hold block nothing; nor does what
// stands within 1 unit of a position target. `blocker` (optional) receives the first blocker.
bool CheckLineOfFire(const Entity* shooter, const Math::Vector3f& from, const Target& target,
                     Entity** blocker);

// The entity a target aims at: an entity target's entity, a squad's first member; else null.
Entity* GetTargetAimEntity(const Target& target);
// True when some weapon of the entity could take the shot from `position` (its own primary
// target or the given target); true as well for a target with nothing to aim at and for an
// entity without controller or combat extension.
bool CheckLineOfFireFromPosition(const Target& target, const Entity* entity,
                                 const Math::Vector3f& position);
// From the entity's own position.
bool CheckLineOfFireFromEntity(const Entity* entity, const Target& target);

// The weapon's shot classification from a position (WeaponRecord::AttackTest): an invalid
// target, out of range (ground-plane distance from the position beyond the maximum range),
// no line of fire (never for a weapon whose blueprint sets "ignore_los"), outside the firing
// arc, or the shot can be taken. `skipValidation` leaves
// out the attack-target rules, `skipVisibility` is kept for the weapons' own classification
// (nothing here hides a target yet).
int32_t ClassifyShot(const Weapon& weapon, const Math::Vector3f& position, const Target& target,
                     bool skipValidation, bool skipVisibility);

// The entity's box: centred on its position, half extents its size, the third axis its heading.
Math::OBBf GetEntityBox(const Entity& entity);

// Where a direct hit from the shooter lands on the target's box: the point where the ray from
// the aim point (the box centre, spread inside the box by the combat tuning's
// "inaccuracy_factor") towards the shooter leaves the box. False, and the target's position,
// when the ray misses.
bool GetWeaponHitPosition(const Entity& target, const Entity& shooter, Math::Vector3f& position);

// The entity's "hit_object_ext": the chance that a shot crossing it hits it, and whether the
// shot goes on; false without the data.
bool GetHitObjectData(const Entity& entity, float& hitChance, bool& passThrough);
