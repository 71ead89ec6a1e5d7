#pragma once

// The small judgements the computer player's combat, capture and tactics code make about targets
// and strategic points: how long a squad needs to destroy a target, whether a target is worth
// attacking, where a set-up weapon covering a target stands, and what state a strategic point is
// in. They keep no state and only read the simulation.

#include <cstdint>

#include "game/gamemod/ai/aiclassrating.h"

class AIPlayer;
class AISquad;
class Entity;
class PropertyBagGroup;
class Squad;
class Target;

// No squad destroys a target in this many seconds.
inline constexpr float kAIKillTimeNever = 100000.0f;
// A structure is worth attacking when it falls within this many seconds.
inline constexpr float kAIStructureKillSeconds = 60.0f;
// Set-up weapons are looked for within this distance of a target in a fire cone.
inline constexpr float kAIFireConeSearchRadius = 35.0f;

// The largest durability / damage over the armour types where the target has durability;
// kAIKillTimeNever when such a type meets no damage; 0 when the target has no durability.
float GetAIKillTime(const AIClassRating& squad, const AIClassRating& target);
// The kill time of a squad or entity target (its live rating); kAIKillTimeNever for another
// kind of target.
float GetAITargetKillTime(const Target& target, const AIClassRating& squad);
// True for squads, non-structures and other targets; a structure only when it falls within
// kAIStructureKillSeconds.
bool IsTargetWorthAttacking(const Target& target, const AIClassRating& squad);
// The same for an entity; false for none.
bool IsEntityWorthAttacking(const Entity* entity, const AIClassRating& squad);
// Some member's current combat target is worth attacking with the squad's statistics rating.
bool AreMembersTargetsWorthAttacking(const AISquad& squad);
// When the host's threat map shows an enemy fire cone over the target (neither none, invalid
// nor a direction), the first entity within kAIFireConeSearchRadius whose current weapon sets
// up becomes `out` (true); otherwise `out` is the target (false).
bool RedirectToFireConeSource(const AIPlayer& host, const Target& target, Target& out);

// Strategic points
// The game team of the point's owner; 10000 when the point, its controller, its point
// extension or its owner is missing.
uint32_t GetStrategicPointTeam(const Entity* point);
// Being captured or reverting.
bool IsStrategicPointContested(const Entity* point);
// The first squad capturing it; null when none.
const Squad* GetFirstCapturingSquad(const Entity* point);
bool StrategicPointHasConstructions(const Entity* point);
// The blueprint's point extension lists add-ons.
bool StrategicPointBlueprintListsAddOns(const PropertyBagGroup* blueprint);
// The host's capture-point registry holds a record of the point that a task holds.
bool IsStrategicPointHeldByTask(const AIPlayer& host, const Entity* point);
