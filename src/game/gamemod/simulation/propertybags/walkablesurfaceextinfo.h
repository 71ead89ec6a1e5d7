#pragma once

// An entity others can walk on, a bridge or a platform ("walkable_surface_ext", group type 0,
// not required), with the cover it gives.
//
//   walkable_surface_ext = {
//       cover_type = "tp_open",               -- "type_cover"
//       impassable_edges = true,
//       impassable_short_edge_override = true,
//   }
//
// The bag reads the walkable surface file of the entity's art (walkablesurfacefile.h); the
// model counts as loaded only when the file read. The object-cover data reads its cover box
// with ReadCoverBox.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/walkablesurfacefile.h"

class AttributesInterface;

class WalkableSurfaceExtInfo final
    : public PropertyBagTemplate<WalkableSurfaceExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t coverType = 0;  // index in "type_cover"
    bool impassableEdges = true;
    bool impassableShortEdgeOverride = true;
    // Handed to the movement code as they stand.
    float fixedValues[4] = {200.0f, 2000.0f, -90.0f, 90.0f};
    // The parts of the walkable surface file, and whether it read.
    WalkableSurfaceModel model;
    bool modelLoaded = false;
};

// Reads the "coverbox" table of the current table: "offset" x and z (-1000..1000, default 0)
// and "scale" x and z (0.01..64, default 0.01). False, with nothing written, without the table.
bool ReadCoverBox(AttributesInterface& attributes, float scale[2], float offset[2]);
