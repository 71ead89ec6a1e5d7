/*
 * Works out how much population entities and squads take from their blueprints' population bags.
 * The full count of an entity adds the squad its construction brings, and that squad is summed
 * through the own-population functions, which don't look at construction again, so the walk ends
 * after one level.
 */
#include "game/gamemod/simulation/propertybags/populationextinfo.h"

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"

const PropertyBagKey PopulationExtInfo::kKey{"population_ext"};

void PopulationExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "personnel_pop", 0, personnelPop);
    prop::GetIntWithDefault(attributes, "vehicle_pop", 0, vehiclePop);
}

namespace
{
// Multiplies in float and widens to double just for the saturating conversion, so products too
// large for an int32 are clamped instead of wrapping. A pair of 3 and 1 times 4 gives 12 and 4;
// above 16777216 float can no longer hold every whole number.
PopulationPair Times(const PopulationPair& each, uint32_t count)
{
    const float times = static_cast<float>(count);
    return {base::SaturateToInt32(static_cast<double>(static_cast<float>(each.personnel) * times)),
            base::SaturateToInt32(static_cast<double>(static_cast<float>(each.vehicle) * times))};
}

PopulationPair OwnPopulation(const PropertyBagGroup& blueprint)
{
    const PopulationExtInfo* bag = Query<PopulationExtInfo>(blueprint);
    return bag != nullptr ? PopulationPair{bag->personnelPop, bag->vehiclePop} : PopulationPair{};
}
}  // namespace

PopulationPair GetEntityBlueprintPopulation(const PropertyBagGroup& blueprint, uint32_t count)
{
    PopulationPair total = OwnPopulation(blueprint);
    // The squad a finished structure brings takes its population too, the structure itself not
    // twice. Its members count their own "population_ext" only, so a structure in its own
    // squad's loadout cannot recurse without end.
    const ConstructionExtInfo* construction = Query<ConstructionExtInfo>(blueprint);
    if (construction != nullptr && construction->onConstructionSquad != nullptr)
    {
        total = AddPopulation(total,
                              GetSquadOwnPopulation(construction->onConstructionSquad, &blueprint));
    }
    // The count scales the sum, squad included: a structure taking 2 whose squad adds 3 gives 10
    // for a count of 2.
    return Times(total, count);
}

PopulationPair GetEntityBlueprintOwnPopulation(const PropertyBagGroup& blueprint, uint32_t count)
{
    return Times(OwnPopulation(blueprint), count);
}

PopulationPair GetSquadOwnPopulation(const PropertyBagGroup* squadBlueprint,
                                     const PropertyBagGroup* excluded)
{
    PopulationPair out;
    if (squadBlueprint == nullptr)
    {
        return out;
    }
    for (const SquadLoadoutEntry& entry :
         BlueprintAccess::Instance().GetSquadLoadout(squadBlueprint))
    {
        if (entry.num == 0 || entry.entityBlueprint == nullptr)
        {
            continue;
        }
        // Takes the structure itself out of its squad: an entry with num 3 counts 2 of it, and one
        // with num 1 drops to 0 and is skipped below. A null excluded blueprint matches nothing,
        // as null entries were passed over above.
        const int32_t count = entry.num - (entry.entityBlueprint == excluded ? 1 : 0);
        if (count > 0)
        {
            out = AddPopulation(out, GetEntityBlueprintOwnPopulation(*entry.entityBlueprint,
                                                                     static_cast<uint32_t>(count)));
        }
    }
    return out;
}
