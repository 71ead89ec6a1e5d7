/*
 * Loads a station's crew settings and turns the engineer's name into a blueprint pointer through
 * the group manager. Load settles that pointer, PostLoadValidate looks at the group's other bags,
 * and CollectDependencies reports the same pointer to the collector. Bad data is logged and does
 * not stop loading.
 */
#include "game/gamemod/simulation/propertybags/repairstationextinfo.h"

#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

const PropertyBagKey RepairStationExtInfo::kKey{"repair_station_ext"};

void RepairStationExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "number_of_engineers", 0, 4, 2, numberOfEngineers);
    prop::GetFloatWithDefault(attributes, "repair_radius", 0.0f, 80.0f, 20.0f, repairRadius);
    std::string name;
    prop::GetStringWithDefault(attributes, "engineer_to_spawn", "", kMaxNameLength, name);
    // Cleared before the name is looked at, so loading again with an empty name cannot keep the
    // engineer of an earlier load.
    engineerBlueprint = nullptr;
    if (name.empty())
    {
        return;
    }
    // A missing manager ends like an unknown name: null pointer and a warning. An empty name has
    // already returned without one.
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    engineerBlueprint = groups != nullptr ? groups->GetGroup(name) : nullptr;
    if (engineerBlueprint == nullptr)
    {
        prop::Warning(attributes,
                      "WARNING: Squad name \"%s\" failed to load in EngineerStationExtInfo",
                      name.c_str());
    }
}

void RepairStationExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    if (QueryConstructionExtInfo(group) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "WARNING: (%s) has repair_station_ext but no construction_ext. This "
                              "may produce odd results.",
                              group.GetFilename().c_str());
    }
}

void RepairStationExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    // The pointer is passed on unchecked and is null when no engineer was named or found.
    collector.AddGroup(engineerBlueprint);
}
