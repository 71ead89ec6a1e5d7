#pragma once

// A squad leader ("leader_ext", group type 0, not required): whether it shares damage with its
// squad and whether it can be reinforced.
//
//   leader_ext = { share_damage = true, can_reinforce = false }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class LeaderExtInfo final : public PropertyBagTemplate<LeaderExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    bool shareDamage = true;
    bool canReinforce = false;
};
