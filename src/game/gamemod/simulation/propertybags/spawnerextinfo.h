#pragma once

// An entity that produces and reinforces squads ("spawner_ext", entity blueprints, not
// required):
//
//   spawner_ext = {
//       squad_table = { "sbps\vendrake\ember_line" },
//       reinforce_table = { "sbps\vendrake\ember_line" },
//       spawn_at_map_entry_point = false,
//       transport_vehicle = "",          -- a squad blueprint, or none
//       post_spawn_delay = 2,            -- seconds, 0..100
//       use_common_rally_point = false,
//       reinforce_radius = 20,
//   }
//
// Table entries naming no squad blueprint are left out; a transport vehicle that does not exist
// is warned about and left out.

#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SpawnerExtInfo final : public PropertyBagTemplate<SpawnerExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // The transport vehicle, then both tables' squads.
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    std::vector<const PropertyBagGroup*> squadTable;
    std::vector<const PropertyBagGroup*> reinforceTable;
    bool spawnAtMapEntryPoint = false;
    const PropertyBagGroup* transportVehicle = nullptr;
    int32_t postSpawnDelay = 0;  // ticks
    bool useCommonRallyPoint = false;
    float reinforceRadius = 0.0f;
};
