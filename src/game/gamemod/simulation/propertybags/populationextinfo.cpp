#include "game/gamemod/simulation/propertybags/populationextinfo.h"

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey PopulationExtInfo::kKey{"population_ext"};

void PopulationExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "personnel_pop", 0, personnelPop);
    prop::GetIntWithDefault(attributes, "vehicle_pop", 0, vehiclePop);
}

PopulationPair GetEntityBlueprintPopulation(const PropertyBagGroup& blueprint, uint32_t count)
{
    PopulationPair total;
    if (const PopulationExtInfo* bag = Query<PopulationExtInfo>(blueprint))
    {
        total = {bag->personnelPop, bag->vehiclePop};
    }
    const float times = static_cast<float>(count);
    return {base::SaturateToInt32(static_cast<double>(static_cast<float>(total.personnel) * times)),
            base::SaturateToInt32(static_cast<double>(static_cast<float>(total.vehicle) * times))};
}
