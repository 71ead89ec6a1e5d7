#pragma once

// Marks an entity whose control can be taken over ("control_override_ext", group type 0, not
// required). The bag has no fields: its presence on a blueprint is the information.
//
//   control_override_ext = {}

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class ControlOverrideExtInfo final
    : public PropertyBagTemplate<ControlOverrideExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface&, const PropertyBagGroup&) override {}
};
