#pragma once

// What a squad does around worship ("squad_worship_ext", group type 1, not required): the
// actions run when its worship starts (against the worshipped target) and when it ends
// (against the target, or a position where the target was).
//
//   squad_worship_ext = { on_start_actions = { ... }, on_completion_actions = { ... } }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SquadWorshipExtInfo final : public PropertyBagTemplate<SquadWorshipExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    ActionList onStartActions;
    ActionList onCompletionActions;
};
