/*
 * Reads four building placement settings from one flat table. Each read supplies a default equal
 * to the field's initial value, so an empty table leaves the same settings as a newly made object.
 */
#include "game/gamemod/simulation/propertybags/structureextinfo.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey StructureExtInfo::kKey{"structure_ext"};

void StructureExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "extra_build_test_footprint", 0.0f, 10.0f, 0.0f,
                              extraBuildTestFootprint);
    prop::GetBoolWithDefault(attributes, "snap_to_terrain", true, snapToTerrain);
    prop::GetBoolWithDefault(attributes, "orient_to_terrain", false, orientToTerrain);
    prop::GetBoolWithDefault(attributes, "require_all_cells_clear", true, requireAllCellsClear);
}
