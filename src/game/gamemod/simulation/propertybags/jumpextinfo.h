#pragma once

// What an entity does around its jumps ("jump_ext", group type 0, not required): the actions
// run when a jump starts, when it lands, and when it lands with the jump's special completion
// flag set (in place of the ordinary ones).
//
//   jump_ext = {
//       on_start_actions = { ... },
//       on_completion_actions = { ... },
//       special_on_completion_actions = { ... },
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class JumpExtInfo final : public PropertyBagTemplate<JumpExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    ActionList onStartActions;
    ActionList onCompletionActions;
    ActionList specialOnCompletionActions;
};
