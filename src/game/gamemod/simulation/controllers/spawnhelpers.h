#pragma once

// Creating squads from their blueprints' loadouts and putting them on the map: the members made
// on the ground, the squad's spawn point searched for room, the members placed in formation
// slots around it on free cells, facing the given point. Also the squad's loadout cost.
//
// The squad's formation places the members by its elements; a squad without a formation bag
// stands in rows of up to ceil(sqrt(n)) members (FormationSlots), the first row at the spawn
// point and the others behind it along the facing. Content problems of a squad blueprint (an empty
// or broken unit list, a unit without "moving_ext", negative counts) are traced once per blueprint
// and spawn nothing. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/squadloadout.h"

class AbilityExtInfo;
class ControlOverrideExtInfo;
class EngineerExtInfo;
class Entity;
class EntityExtInfo;
class Extension;
class HealthExtInfo;
class HoldExtInfo;
class Player;
class PropertyBagGroup;
class Squad;

// Members
// An entity's placement: its transform (Entity::GetTransform: the heading, +Z without one,
// turned into the entity's tilt).
Math::Matrix43f GetEntityPlacement(const Entity& entity);
// The ground's height at x, z (terrain and walkable surfaces); 0 without a world.
float GroundHeightAt(float x, float z);
// The blueprint's entity at the position's x and z with y on the terrain, unspawned; null when
// the world makes none.
Entity* CreateEntityOnGround(const PropertyBagGroup* blueprint, uint32_t player,
                             const Math::Vector3f& position);
// Up to each entry's "num" entities while the count limit (0: none) lasts, then one more per
// entry with spare room (max - num) per round until the limit is used; made on the ground at
// the position (the origin without one), unspawned. Entries without a type make nothing.
// None for an empty loadout, one whose first entry has no type, negative counts or limit
// (traced once per blueprint), or no entity made.
Squad* CreateSquadEntities(const Math::Vector2f* position, uint32_t player,
                           const PropertyBagGroup* squadBlueprint, int32_t countLimit,
                           const SquadLoadout& loadout);
// Without position and limit, from the blueprint's own loadout.
Squad* CreateSquadUnplaced(const PropertyBagGroup* squadBlueprint, uint32_t player);
// A squad made from its members is complete: its controller and extensions hear "creation
// finished" (event 10), as each entity did when it was made.
void FinishSquadCreation(Squad& squad);

// Search
// The squad's spawn point: the position at once for size class -1 or count <= 1; otherwise
// the nearest passable point for search sizes from `searchSize` (0: 3 for count <= 2, 5 below
// 5, else 7) down by 2.
bool FindSquadSpawnPoint(int32_t count, int32_t searchSize, const Math::Vector3f& position,
                         const Math::Vector3f& facingPoint, int32_t sizeClass, Math::Vector2f& out);
// The nearest point with room for the entity blueprint's footprint.
bool FindEntitySpawnPoint(const Math::Vector3f& facingPoint,
                          const PropertyBagGroup* entityBlueprint, const Math::Vector3f& position,
                          int32_t sizeClass, Math::Vector3f& out);
// From the loadout's first unit (its size class, with a direction also its footprint size).
bool CheckSquadSpawnSpace(const PropertyBagGroup* squadBlueprint, const Math::Vector3f& position,
                          const Math::Vector3f& facingPoint, bool withDirection,
                          Math::Vector2f& out);

// Placement
// The formation slots of `count` members around `centre`, facing the unit vector `facing`.
std::vector<Math::Vector2f> FormationSlots(int32_t count, const Math::Vector2f& centre,
                                           const Math::Vector2f& facing, float spacing);
// A spawned flying unit flies at its flight blueprint's initial height above the terrain.
void LiftFlyerToItsInitialHeight(Entity& entity);
// Each unspawned member (of the subset when given) to its slot on a free cell (near the
// world's centre, traced, when none is near its slot), turned to the facing point (along the
// squad with faceAlongSquad), spawned and, flying, lifted to its initial height.
void PlaceSquadInFormation(Squad& squad, const Math::Vector2f& at, const Math::Vector3f& position,
                           const Math::Vector3f& facingPoint, const std::vector<Entity*>* subset,
                           bool faceAlongSquad);
// The blueprint's squad at the position for the player: none when its spawn space fails or no
// member results. A facing direction replaces the facing point by position + 100 direction.
Squad* SpawnSquadAt(const PropertyBagGroup* squadBlueprint, uint32_t player, int32_t countLimit,
                    const Math::Vector3f& position, const Math::Vector3f& facingPoint,
                    const Math::Vector2f* facingDirection, const SquadLoadout& loadout,
                    bool faceAlongSquad);
// An existing squad's members in formation at the position; false for a squad without
// members or controller, or (with checkPosition) without room there.
bool SpawnSquadInFormation(Squad* squad, const Math::Vector3f& position,
                           const Math::Vector3f& facingPoint, bool checkPosition);

// The moving size class of the blueprint's "moving_ext" for FindEntitySpawnPoint; without the
// bag `out` is the position.
void FindMovingSpawnPoint(const PropertyBagGroup* entityBlueprint, const Math::Vector3f& position,
                          const Math::Vector3f& facingPoint, Math::Vector3f& out);
// The same, false when a blueprint with "moving_ext" finds no room (`out` is then the
// position).
bool FindSpawnablePosition(const Math::Vector3f& facingPoint,
                           const PropertyBagGroup* entityBlueprint, const Math::Vector3f& position,
                           Math::Vector3f& out);
// Squad extension 7; null for a null squad, one without controller or without it.
Extension* GetSquadFormationExt(const Squad* squad);

// Entity accessors: null for a null entity, one without controller or blueprint, or a missing
// extension or bag. GetEntityEntityExtInfo is the Require form: a blueprint without the bag
// stops with the required-bag fatal.
Extension* GetEntityConstructionExt(const Entity* entity);
Extension* GetEntityProductionQueueExt(const Entity* entity);
const AbilityExtInfo* GetEntityAbilityExtInfo(const Entity* entity);
const EngineerExtInfo* GetEntityEngineerExtInfo(const Entity* entity);
const HoldExtInfo* GetEntityHoldExtInfo(const Entity* entity);
const ControlOverrideExtInfo* GetEntityControlOverrideExtInfo(const Entity* entity);
const HealthExtInfo* GetEntityHealthExtInfo(const Entity* entity);
const EntityExtInfo* GetEntityEntityExtInfo(const Entity* entity);

// Costs (GetSquadLoadoutCost is costextinfo.h's)
// The entity blueprint that reinforces squads of the blueprint: the loadout's first entry that
// may reinforce (a leader only when its leader bag allows it); null for none.
const PropertyBagGroup* GetSquadReinforceEBP(const PropertyBagGroup* squadBlueprint);
// What one more member costs: the reinforcing blueprint's cost for the player times the squad
// blueprint's "cost_percentage"; with a squad, requisition and power then through its
// reinforce-cost modifiers. Zero without "squad_reinforce_ext" or a reinforcing blueprint.
ResourceAmount GetSquadReinforceCost(const PropertyBagGroup* squadBlueprint, const Player* player,
                                     const Squad* squad);
