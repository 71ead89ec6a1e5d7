#pragma once

// The direct-fire data of an entity blueprint ("directfire_ext", optional): up to five
// direct-fire blueprints, one per hardpoint key, and whether direct fire starts switched off.
//
//   directfire_ext = { hardpoint_01 = "direct_fire\\cannon", disabled_by_default = false }
//
// The keys "hardpoint_01" .. "hardpoint_05" that name an existing group are kept in key order
// (empty or unknown names are skipped), so the first kept one is the default (entry 0).

#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class PropertyBagGroup;

class DirectFireExtInfo final : public PropertyBagTemplate<DirectFireExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr int32_t kMaxHardpoints = 5;
    static constexpr size_t kMaxNameLength = 259;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Every listed group is a direct-fire blueprint (group type 28) and entry 0 exists; a
    // blueprint that breaks either stops with a fatal content message.
    void PostLoadValidate(const PropertyBagGroup& group) override;

    const PropertyBagGroup* GetDefaultGroup() const
    {
        return hardpointGroups.empty() ? nullptr : hardpointGroups.front();
    }

    std::vector<const PropertyBagGroup*> hardpointGroups;
    bool disabledByDefault = true;
};
