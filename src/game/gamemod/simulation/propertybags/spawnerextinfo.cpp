/*
 * Fills the spawner bag from its blueprint table and reports the squad blueprints it refers to.
 * Load reads both squad tables through one file-local helper, turns the delay from seconds into
 * ticks and resolves the vehicle's name to a group pointer. CollectDependencies walks those same
 * three members, so a new squad reference read in Load has to be added there too.
 */
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"

#include <limits>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SpawnerExtInfo::kKey{"spawner_ext"};

namespace
{
constexpr size_t kMaxVehicleNameLength = 259;

// The list emptied, then every entry that names an existing squad blueprint, in order.
void LoadExistingGroupList(AttributesInterface& attributes, const char* table,
                           std::vector<const PropertyBagGroup*>& list)
{
    // Drops the entries of an earlier load, so a repeated Load does not depend on the reader
    // emptying the list.
    list.clear();
    prop::LoadPropertyBagGroupList(attributes, table, BGT_Squad, list);
}
}  // namespace

void SpawnerExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadExistingGroupList(attributes, "squad_table", squadTable);
    LoadExistingGroupList(attributes, "reinforce_table", reinforceTable);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "post_spawn_delay", 0.0f, 100.0f, 0.0f, seconds);
    // The member counts ticks, so the value in seconds stays in a local.
    postSpawnDelay = SecondsToTicks()(seconds);
    prop::GetFloatWithDefault(attributes, "reinforce_radius", 0.0f,
                              std::numeric_limits<float>::max(), 0.0f, reinforceRadius);
    prop::GetBoolWithDefault(attributes, "spawn_at_map_entry_point", false, spawnAtMapEntryPoint);
    std::string vehicle;
    // Read as plain text first, to tell an empty name, which means no vehicle and is accepted
    // silently, from a name that finds no blueprint and is warned about.
    prop::GetStringWithDefault(attributes, "transport_vehicle", "", kMaxVehicleNameLength, vehicle);
    // Reset before the lookup, or an empty name would keep the vehicle of an earlier load.
    transportVehicle = nullptr;
    if (!vehicle.empty())
    {
        transportVehicle = prop::GetPropertyBagGroup(attributes, "transport_vehicle", BGT_Squad);
        if (transportVehicle == nullptr)
        {
            prop::Warning(attributes, "Warning: Could not load transport vehicle pbg ref-sbp(%s)",
                          vehicle.c_str());
        }
    }
    prop::GetBoolWithDefault(attributes, "use_common_rally_point", false, useCommonRallyPoint);
}

void SpawnerExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(transportVehicle);
    for (const PropertyBagGroup* squad : squadTable)
    {
        collector.AddGroup(squad);
    }
    for (const PropertyBagGroup* squad : reinforceTable)
    {
        collector.AddGroup(squad);
    }
}
