#pragma once

// A starting marker ("starting_marker_ext", entity blueprints): an entity of the map that
// stands for a player's start. For each race it lists the entities and squads that arrive
// there when the match begins (records of another race are left alone); the primary flag makes
// the marker give its owner a start position.
//
//   starting_marker_ext = {
//       is_primary_start_point = true,
//       entities_to_spawn = {
//           { entity_to_spawn = "ebps\vendrake\drill_yard", race_to_spawn_entity_for =
//             "racebps\vendrake", heading = 90, player_owned = true },
//       },
//       squads_to_spawn = {
//           { squad_to_spawn = "sbps\vendrake\ember_line", race_to_spawn_squad_for =
//             "racebps\vendrake" },
//       },
//   }
//
// A name no group has reads as null; a race name no race blueprint has also gives a content
// error naming the file and the record, since that record's units could never arrive.

#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class StartingMarkerExtInfo final
    : public PropertyBagTemplate<StartingMarkerExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    struct StartingEntitySpawn
    {
        const PropertyBagGroup* race = nullptr;
        const PropertyBagGroup* entity = nullptr;
        float heading = 0.0f;  // radians, -pi..pi
        bool playerOwned = true;
    };
    struct StartingSquadSpawn
    {
        const PropertyBagGroup* race = nullptr;
        const PropertyBagGroup* squad = nullptr;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Every entity blueprint, then every squad blueprint.
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    std::vector<StartingEntitySpawn> entities;  // in file order
    std::vector<StartingSquadSpawn> squads;     // in file order
    // The marker gives its owner a start position.
    bool isPrimaryStartPoint = true;
};
