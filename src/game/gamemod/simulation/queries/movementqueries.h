#pragma once

// The movement questions that the moving and posture extensions, the turning rules and the
// speed classes share: an entity's squad, whether that squad retreats or can move, and an
// entity's current maximum speed; an entity's membership of the world's pathfinding maps; and
// whether a target lies within a ground distance of a position.

#include <cstdint>

#include "engine/math/vector.h"

class Entity;
class PropertyBagGroup;
class Squad;
class Target;

// The squad state a retreating squad runs.
constexpr int32_t kSquadStateRetreat = 10;

// The entity's squad in the current world, else null.
Squad* GetEntitySquad(const Entity& entity);
// The squad's running state is the retreat; false for null.
bool IsSquadRetreating(const Squad* squad);
bool IsEntitySquadRetreating(const Entity& entity);
// The pathfinder finds the squad's leader a complete sector route to the entity; false for null
// or a squad without a leader.
bool CanSquadLeaderReachEntity(const Squad* squad, const Entity* entity);
// The squad's leader has a complete sector route to the target (searched with a budget of 100,
// any length); a squad target stands for its first member. False for null or an empty squad
// and for a target of no position, a direction or a player.
bool CanSquadReachTarget(const Target& target, const Squad* squad);
// The squad's holdable extension names a hold entity and it is neither loading into it (1) nor
// unloading from it (3); false for null. The entity's form asks it of the entity's squad.
bool IsSquadInHold(const Squad* squad);
bool IsEntitySquadInHold(const Entity* entity);
// Every spawned member has movement dynamics other than building dynamics (true when none is
// spawned); false for null or a spawned member without controller or dynamics. With
// `checkHold` also false while the squad is in a hold (IsSquadInHold).
bool IsSquadMobile(const Squad* squad, bool checkHold = false);
// The blueprint's "moving_ext" speed_max through the entity's maximum-speed modifier (the
// retreat one while its squad retreats); 0 when speed_max is not above 0 or the result is
// negative.
float GetEntityMaxSpeed(const Entity& entity);
// The same from the blueprint's speed_max read beforehand (ReadBlueprintMaxSpeed).
float GetEntityMaxSpeed(const Entity& entity, float blueprintSpeedMax);
float ReadBlueprintMaxSpeed(const PropertyBagGroup* blueprint);
// The speed through speed_maximum_modifier of the entity (none: no holder applies), floored at
// 0; 0 when the speed is not above 0.
float ModifyEntitySpeed(const Entity* entity, float speed);
// The rotation rate (radians per second) through the entity's rotation_speed_maximum_modifier.
float ModifyEntityRotationRate(const Entity* entity, float rate);

// Out of the world's pathfinding maps and no obstacle until it comes back (a dead unit for good,
// a held one while inside its hold). The obstacle flag is saved with the entity, so a loaded
// game enters it into the maps only once it is back.
void TakeEntityOutOfPathfinding(Entity& entity);
// An obstacle again and entered into the world's maps (its dynamics placed anew); nothing for an
// entity that is an obstacle already.
void PutEntityBackIntoPathfinding(Entity& entity);

// The target's position is within `distance` (ground plane) of `entity` standing at
// `position`'s x and z. False for a target without a position.
bool IsWithinDistShifted(const Entity& entity, const Math::Vector3f& position, const Target& target,
                         float distance);
