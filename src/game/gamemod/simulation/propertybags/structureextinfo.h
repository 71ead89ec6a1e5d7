#pragma once

// The placement rules of a building ("structure_ext", group type 0, not required).
//
//   structure_ext = {
//       extra_build_test_footprint = 0.5,   -- 0 to 10
//       snap_to_terrain = true,
//       orient_to_terrain = false,
//       require_all_cells_clear = true,
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class StructureExtInfo final : public PropertyBagTemplate<StructureExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float extraBuildTestFootprint = 0.0f;
    bool snapToTerrain = true;
    bool orientToTerrain = false;
    bool requireAllCellsClear = true;
};
