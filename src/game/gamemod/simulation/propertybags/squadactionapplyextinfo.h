#pragma once

// The actions a squad runs when it is spawned ("squad_action_apply_ext", group type 1, not
// required): "ability_actions", "critical_actions" and "upgrade_actions" of its "actions"
// table, read one after the other into one list.
//
//   squad_action_apply_ext = { actions = { ability_actions = { ... }, critical_actions = {} } },

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SquadActionApplyExtInfo final
    : public PropertyBagTemplate<SquadActionApplyExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    ActionList actions;
};
