#pragma once

// The action lists of an entity's life ("action_apply_ext", group type 0, not required): the
// actions that run once when the entity first acts in the world, and those that keep running
// while it is there.
//
//   action_apply_ext = { init_actions = { ... }, spawn_actions = { ... } },

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ActionApplyExtInfo final : public PropertyBagTemplate<ActionApplyExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    ActionList initActions;
    ActionList spawnActions;
};
