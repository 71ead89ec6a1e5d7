#pragma once

// The modifiers an entity applies to itself ("modifier_apply_ext", group type 0, not required):
// they hold from its spawn, or from the end of its construction, while they stay valid.
//
//   modifier_apply_ext = { modifiers = { <modifiers\entity_modifiers\...> { ... } } },

#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class Modifier;

class ModifierApplyExtInfo final
    : public PropertyBagTemplate<ModifierApplyExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    std::vector<const Modifier*> modifiers;  // records of the modifier manager, in table order
};
