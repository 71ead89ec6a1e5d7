#pragma once

// An entity that can die in a synchronised kill ("syncdeath_ext", group type 0, not required):
// the sync-kill ids it has victim animations for, and whether its death is always a sync kill.
// A melee kill becomes a sync kill only with a description whose id is on this list.
//
//   syncdeath_ext = {
//       force_sync_kill_on_death = false,
//       syncdeath_infos = { { synckill_id = "sk_id_01" }, { synckill_id = "sk_id_02" } },
//   }
//
// An unknown name, or one longer than kMaxNameLength characters (refused, never cut), gives the
// content message "Invalid sync kill ID: %s" and is left out.

#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SyncDeathExtInfo final : public PropertyBagTemplate<SyncDeathExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxNameLength = 31;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The id (1..30) is on the list.
    bool HasSyncKillID(int32_t id) const;

    std::vector<int32_t> syncKillIDs;
    bool forceSyncKillOnDeath = false;
};
