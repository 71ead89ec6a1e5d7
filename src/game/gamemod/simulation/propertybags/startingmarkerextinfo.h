#pragma once

// A starting marker ("starting_marker_ext", entity blueprints): an entity of the map that
// stands for a player's start. Of its table only the primary flag is read here; the units the
// marker places come with the starting-marker placement.
//
//   starting_marker_ext = { is_primary_start_point = true }

#include "engine/corvane/propertysystem/propertybag.h"

class StartingMarkerExtInfo final : public PropertyBagTemplate<StartingMarkerExtInfo, 0, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The marker gives its owner a start position.
    bool isPrimaryStartPoint = false;
};
