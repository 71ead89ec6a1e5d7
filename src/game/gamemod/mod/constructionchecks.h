#pragma once

// Whether a structure can be built now, and why not: one check per kind of builder (a squad
// of engineers, a single entity, the player itself, a builder blueprint for planning), each
// collecting reason codes in the order the steps find them, and the builder tests they use.
//
// Each check clears the list first and answers whether it stays empty. A snapshot, when given,
// stands in for the player's resources and current population. A null player fails nothing
// that only a player could fail.

#include <cstdint>

#include "engine/base/smallvector.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;
class ModPlayer;
class Player;
class PropertyBagGroup;
class Squad;

// Reason codes
enum ConstructionReason : int32_t
{
    CR_NoConstruction = 0,       // no structure or no "construction_ext"; checking stops
    CR_Requirements = 1,         // its "requirement_ext" is not met for the builder
    CR_CannotPay = 2,            // before 8..11 and 12, or alone for a missing slot item
    CR_PopulationCap = 3,        // the population cap would be exceeded
    CR_SquadUnavailable = 4,     // the squad it spawns has no availability left
    CR_Locked = 5,               // production availability 0; checking stops
    CR_Unavailable = 6,          // production availability 2; checking stops
    CR_Recharging = 7,           // the player's recharge timer of the blueprint runs
    CR_ResourceShort = 8,        // 8 + the first resource kind short (8..11)
    CR_EnergyShort = 12,         // the builder squad lacks the energy
    CR_BuilderCannotBuild = 13,  // this builder cannot build this structure
};

using ConstructionReasons = ast::smallvector<int32_t, 8>;

// The player's state in place of the player: resources and current population.
struct ConstructionSnapshot
{
    ResourceAmount resources;
    PopulationPair population;
};

// Checks
bool ValidateStructureConstruction(const ModPlayer* player, const PropertyBagGroup* structure,
                                   uint32_t count, const ConstructionSnapshot* snapshot,
                                   ConstructionReasons& reasons);
bool ValidateSquadConstruction(const ModPlayer* player, const Squad* squad,
                               const PropertyBagGroup* structure, uint32_t count,
                               const ConstructionSnapshot* snapshot, ConstructionReasons& reasons);
bool ValidateEntityConstruction(const ModPlayer* player, const Entity* entity,
                                const PropertyBagGroup* structure, uint32_t count,
                                const ConstructionSnapshot* snapshot, ConstructionReasons& reasons);
bool ValidateSelfConstruction(const ModPlayer* player, const PropertyBagGroup* structure,
                              uint32_t count, const ConstructionSnapshot* snapshot,
                              ConstructionReasons& reasons);
// Planning: the common check with count 1, and whether the builder blueprint builds it.
bool ValidateBlueprintConstruction(const ModPlayer* player, const PropertyBagGroup* builder,
                                   const ConstructionSnapshot* snapshot,
                                   ConstructionReasons& reasons, const PropertyBagGroup* structure);

// Population: which part falls short when `need` is added to `current` against the player's
// cap, personnel first: 0 personnel, 1 vehicle, -1 none (and -1 without a player). A part
// whose need is 0 never falls short.
int32_t FindPopulationShortfall(const ModPlayer* player, const PopulationPair& current,
                                const PopulationPair& need);

// Builder tests
// An entity blueprint's engineer menus carry the menu; a squad blueprint answers for the
// entity blueprint that reinforces it; anything else false.
bool CanBlueprintBuildMenu(const PropertyBagGroup* builder, int32_t menuType);
bool CanBlueprintBuildStructure(const PropertyBagGroup* structure, const PropertyBagGroup* builder);
bool CanSquadBuildStructure(const PropertyBagGroup* structure, const Squad* squad);
bool CanEntityBuildStructure(const PropertyBagGroup* structure, const Entity* entity);
// The structure is among the entity's engineer structures, or a listening point or add-on, of
// any race, of its strategic point (the point its construction is tied to when it is none).
bool IsStructurePermittedForBuilder(const Entity* entity, const PropertyBagGroup* structure);
bool SquadHasPermittedBuilder(const Squad* squad, const PropertyBagGroup* structure);

// Helping a construction
// In the world, with construction left, and construction enabled.
bool IsUnfinishedConstruction(const Entity* entity);
// The site is unfinished and the player's or an ally's.
bool CanPlayerHelpConstruct(const Entity* site, const Player* player);
// The site is unfinished, its owner is the helper's owner or an ally, and the helper builds
// one of its menus.
bool CanEntityHelpConstruct(const Entity* site, const Entity* helper);
