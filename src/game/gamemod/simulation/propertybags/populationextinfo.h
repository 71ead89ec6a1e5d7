#pragma once

// How much population a unit takes ("population_ext", group type 0, not required).
//
//   population_ext = { personnel_pop = 1, vehicle_pop = 0 }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class PropertyBagGroup;

class PopulationExtInfo final : public PropertyBagTemplate<PopulationExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t personnelPop = 0;
    int32_t vehiclePop = 0;
};

// The population of `count` entities of the blueprint: its "population_ext" pair plus that of
// its on-construction squad without the blueprint itself, each value times count as a float,
// truncated toward zero.
PopulationPair GetEntityBlueprintPopulation(const PropertyBagGroup& blueprint, uint32_t count);
// The same of the blueprint's own "population_ext" only; (0, 0) without one.
PopulationPair GetEntityBlueprintOwnPopulation(const PropertyBagGroup& blueprint, uint32_t count);
// The loadout's members by their own "population_ext" times "num" (one fewer of the excluded
// blueprint).
PopulationPair GetSquadOwnPopulation(const PropertyBagGroup* squadBlueprint,
                                     const PropertyBagGroup* excluded);
