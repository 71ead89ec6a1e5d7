#pragma once

// A squad that can enter holds ("squad_holdable_ext", group type 1, not required): the hold
// type it counts as, and the modifiers it applies to the hold while it sits inside.
//
//   squad_holdable_ext = {
//       hold_type = "hold_infantry",        -- a name of the family "hold_type"
//       modifier_table = { <modifiers\entity_modifiers\...> { ... } },
//   }

#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class Modifier;

class SquadHoldableExtInfo final
    : public PropertyBagTemplate<SquadHoldableExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t holdType = -1;                       // index in "hold_type"; -1 for none or unknown
    std::vector<const Modifier*> modifierTable;  // records of the modifier manager
};
