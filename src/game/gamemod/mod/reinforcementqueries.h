#pragma once

// Where a squad can be reinforced (spawner entities of the player and its game team), and the
// mean positions and radius test of entity and squad groups. Simulation thread.

#include <vector>

#include "engine/math/vector.h"

class Entity;
class Player;
class PropertyBagGroup;
class Squad;

// The entity serves reinforcements at the position: alive and spawned, a spawner (its
// reinforce radius, through reinforce_radius_modifier, above 0 and the squared distance within
// it), not moving when `excludeMovers`, not under construction, and its squad list empty or
// naming `squadBlueprint`. The squared distance is written on success when asked for.
bool CanEntityReinforceAt(const Entity* entity, const Math::Vector3f& position, bool excludeMovers,
                          const PropertyBagGroup* squadBlueprint, float* squaredDistance = nullptr);
// The first such entity of the players on the player's game team (itself included), in player
// then id order; none for a null player or one without a team (the neutral team included).
Entity* FindAlliedReinforcePoint(const Player* player, const Math::Vector3f& position,
                                 bool excludeMovers, const PropertyBagGroup* squadBlueprint);
// The nearest of the player's own such entities (movers included); the first found on a tie.
Entity* FindNearestOwnReinforcePoint(const Player* player, const Math::Vector3f& position,
                                     const PropertyBagGroup* squadBlueprint);
bool CanPlayerReinforceSquadHere(const Squad* squad, const Player* player);

// The mean of the positions; the zero vector for none.
Math::Vector3f GetMeanPosition(const std::vector<const Entity*>& entities);
// The mean of each squad's mean over all its members; the zero vector for none.
Math::Vector3f GetMeanSquadPosition(const std::vector<const Squad*>& squads);
// Some entity lies within the radius of the position in the ground plane.
bool IsAnyEntityWithinRadius(const std::vector<const Entity*>& entities, float radius,
                             const Math::Vector3f& position);
