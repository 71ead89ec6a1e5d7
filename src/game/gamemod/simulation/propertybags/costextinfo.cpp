#include "game/gamemod/simulation/propertybags/costextinfo.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey CostExtInfo::kKey{"cost_ext"};

namespace
{
// A "cost" table that leaves a resource out makes it cost the most; that is seldom meant, so
// each one left out is reported.
void WarnOfMissingCosts(AttributesInterface& attributes)
{
    if (!attributes.HasTable("cost"))
    {
        return;
    }
    attributes.EnterTable("cost");
    for (const char* kind : {"requisition", "power", "popcap", "grakka"})
    {
        if (!attributes.HasValue(kind))
        {
            prop::WarningText(attributes, kind, "absent, so it costs the most (50000)");
        }
    }
    attributes.LeaveTable();
}
}  // namespace

void CostExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("time_cost");
    const ResourceAmount most{kMaxCost, kMaxCost, kMaxCost, kMaxCost};
    ReadResourceAmountRanged(attributes, ResourceAmount{}, "cost", most, cost);
    WarnOfMissingCosts(attributes);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "time_seconds", 0.0f, 600.0f, 0.0f, seconds);
    time = SecondsToTicks()(seconds);
    prop::GetFloatWithDefault(attributes, "energy", 0.0f, 10000.0f, 0.0f, energy);
    attributes.LeaveTable();
    ReadResourceAmount(attributes, "upkeep", ResourceAmount{}, upkeep);
    prop::GetFloatWithDefault(attributes, "xp_points", 0.0f, 1000000.0f, 0.0f, xpPoints);
}

ResourceAmount GetEntityBlueprintTotalCost(const PropertyBagGroup& blueprint, uint32_t count)
{
    ResourceAmount total;
    if (const CostExtInfo* bag = Query<CostExtInfo>(blueprint))
    {
        total = bag->cost;
    }
    const float times = static_cast<float>(count);
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        total[kind] *= times;
    }
    return total;
}
