/*
 * Reads one rate per second from the blueprint, 1 when the key is missing, and stores it per tick,
 * so code that uses `repairRate` must not convert it again.
 */
#include "game/gamemod/simulation/propertybags/repairengineerextinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey RepairEngineerExtInfo::kKey{"repair_engineer_ext"};

void RepairEngineerExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    float perSecond = 1.0f;
    prop::GetFloatWithDefault(attributes, "repair_rate", 0.0f, 10000.0f, 1.0f, perSecond);
    repairRate = PerSecondToPerTick()(perSecond);
}
