#pragma once

// How the match statistics classify a unit, from blueprint data alone. Each predicate takes an
// object or a blueprint that may be null, and answers false when there is no blueprint or it
// lacks the bag the test needs.

#include <cstdint>

class Entity;
class PropertyBagGroup;
class Squad;

// The loadout's first unit entry names an entity blueprint without posture and without
// structure data; only the first entry counts.
bool IsVehicleSquad(const Squad* squad);
// The entity's type data lists the unit type index ("type_unit_class").
bool EntityHasUnitTypeIndex(const Entity* entity, int32_t unitTypeIndex);
bool IsHeroEntity(const Entity* entity);
// Resource data whose total holds power above 0, unless the entity is a strategic point or a
// headquarters.
bool IsPowerProducer(const Entity* entity);
// Structure data and construction data of placement type 0 (a structure, not a fence or field).
bool IsPlacedStructureBlueprint(const PropertyBagGroup* entityBlueprint);
