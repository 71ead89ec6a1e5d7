/*
 * Turns a table of sync-kill names into a list of numeric ids and answers whether an id is on it.
 * Load resolves each name once, so later queries compare integers and never touch the names.
 */
#include "game/gamemod/simulation/propertybags/syncdeathextinfo.h"

#include <algorithm>
#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"

const PropertyBagKey SyncDeathExtInfo::kKey{"syncdeath_ext"};

void SyncDeathExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    syncKillIDs.clear();
    prop::GetBoolWithDefault(attributes, "force_sync_kill_on_death", false, forceSyncKillOnDeath);
    attributes.EnterTable("syncdeath_infos");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        // One character more than allowed is read: a longer name matches no id and is refused.
        std::string name;
        prop::GetStringWithDefault(attributes, "synckill_id", "", kMaxNameLength + 1, name);
        const int32_t id = FindSyncKillId(&attributes, name);
        // Zero means that no id was found, so such a record adds nothing. Repeated names are
        // stored twice, which does not change the answer of HasSyncKillID.
        if (id != 0)
        {
            syncKillIDs.push_back(id);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

bool SyncDeathExtInfo::HasSyncKillID(int32_t id) const
{
    // Zero is refused before the search, so the value for no id never counts as a match.
    return id != 0 && std::find(syncKillIDs.begin(), syncKillIDs.end(), id) != syncKillIDs.end();
}
