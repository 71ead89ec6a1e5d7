#pragma once

// Whether a player sees an entity, a squad or a position, and whether an entity or squad is
// the player's own, allied or hostile: the player's control test, the alliance table,
// camouflage and the fog of war together. Null arguments answer false unless a helper says
// otherwise. Simulation thread, except the unlogged forms, which the user interface also
// calls: they suspend the control-flow log for the calling thread only
// (ScopedControlLogDisabler), so the simulation's log on its own thread stays as it is.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class Entity;
class ModPlayer;
class Squad;
class Target;

// Visibility
// Own or controllable entities are seen; a camouflaged one only by its owner and mutual
// allies; otherwise, with the fog of war, the player's fog of war decides (logged).
bool IsEntityVisibleToPlayer(const ModPlayer* player, const Entity* entity, bool useFogOfWar,
                             bool ignoreAlwaysRevealed);
// With the world's fog-of-war switch, not ignoring always-revealed blueprints.
bool IsEntityVisibleToPlayerUnlogged(const ModPlayer* player, const Entity* entity);
// Over the spawned members: any (all with `requireAll`); no spawned member answers
// `requireAll`.
bool IsSquadVisibleToPlayer(const ModPlayer* player, const Squad* squad, bool requireAll,
                            bool useFogOfWar);
bool IsAnySquadMemberVisibleUnlogged(const ModPlayer* player, const Squad* squad);
// False only when the player's fog of war says no (a player without grid sees everywhere).
bool IsPositionVisibleToPlayer(const ModPlayer* player, const Math::Vector3f& position);
bool IsPositionVisibleToPlayerUnlogged(const ModPlayer* player, const Math::Vector3f& position);

// Relationships (mutual: both directions give the value)
bool IsEntityOwnedOrAllied(const ModPlayer* player, const Entity* entity);
bool IsSquadOwnedOrAllied(const ModPlayer* player, const Squad* squad);
bool IsEntityHostileToPlayer(const Entity* entity, const ModPlayer* player);
bool IsSquadHostileToPlayer(const ModPlayer* player, const Squad* squad);

// Control
// False for a null player or one out of the game; an empty list gives true.
bool CanPlayerControlAllEntities(const ModPlayer* player,
                                 const std::vector<const Entity*>& entities);
// An empty list gives true without looking at the player.
bool CanPlayerControlAllSquads(const ModPlayer* player, const std::vector<const Squad*>& squads,
                               bool ignoreRetreat);

// Camouflage and sight
// Every spawned member camouflaged; no spawned member gives true.
bool IsSquadFullyCamouflaged(const Squad* squad);
// The largest sight radius of the members, despawned ones included; 0 without any.
float GetSquadMaxSightRadius(const Squad* squad);
// The sight radius (of the entity, or the largest of the squad's members measured from the
// squad's position) reaches past the target's closest point: an entity's box, the nearest box
// of a squad's spawned members, or a position. False for a target without a place.
bool IsTargetWithinSightRadius(const Entity* entity, const Target& target);
bool IsTargetWithinSquadSightRadius(const Squad* squad, const Target& target);
