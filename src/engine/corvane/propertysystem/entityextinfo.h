#pragma once

// The simulation core's own bag of entity blueprints ("entity_blueprint_ext", group type 0,
// required): what the core needs of every entity.
//
//   entity_blueprint_ext = {
//       art_name = "vendrake\infantry\rifleman",   -- the visual's art, up to 255 bytes
//       spatial_bucket = true,                      -- kept in the spatial bucket grid
//       sim_box = { x = 1.2, z = 0.8 },             -- extents of the simulation box, >= 0
//       always_revealed_in_fow = false,             -- every player sees it through the fog
//   }

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class EntityExtInfo final : public PropertyBagTemplate<EntityExtInfo, BGT_Entity, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxArtNameLength = 255;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    std::string artName;
    bool spatialBucket = true;
    float simBoxX = 1.0f;
    float simBoxZ = 1.0f;
    bool alwaysRevealedInFOW = false;
};
