/*
 * Collects the direct-fire blueprints an entity names for its hardpoints and checks them in a
 * second step. Load looks the names up in the group manager and keeps pointers to the groups
 * found, without copying or owning them. PostLoadValidate then drops groups of another type and
 * reports an entity left with none.
 */
#include "game/gamemod/simulation/propertybags/directfireextinfo.h"

#include <cstdio>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/directfirebag.h"

const PropertyBagKey DirectFireExtInfo::kKey{"directfire_ext", false};

void DirectFireExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    hardpointGroups.clear();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (int32_t i = 1; i <= kMaxHardpoints; ++i)
    {
        char key[16];
        // Keys count from 1 with two digits; "hardpoint_01" takes 12 characters and a terminator,
        // which fits the 16 bytes.
        std::snprintf(key, sizeof(key), "hardpoint_%02d", i);
        std::string name;
        prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, name);
        // An entry's index is not its hardpoint number: if only 02 and 04 resolve, they become
        // entries 0 and 1.
        const PropertyBagGroup* group =
            !name.empty() && groups != nullptr ? groups->GetGroup(name) : nullptr;
        if (group != nullptr)
        {
            hardpointGroups.push_back(group);
        }
    }
    prop::GetBoolWithDefault(attributes, "disabled_by_default", true, disabledByDefault);
}

namespace
{
// Content message kinds of the blueprint checks.
}  // namespace

void DirectFireExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // Damaged data never stops the program: the entry is refused and the mod's load fails
    // with the reason, as for the other blueprint checks.
    const auto refuse = [&group](const std::string& reason)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "%s", reason.c_str());
        // The message is logged either way; the load error needs a manager to record it.
        if (PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance())
        {
            manager->AddLoadError(group.GetFilename(),
                                  "post load validate failed in DirectFireExtInfo: " + reason);
        }
    };
    // Erasing returns the iterator to the next entry, so the loop advances by itself only when it
    // keeps one. The order of the remaining entries is unchanged.
    for (auto it = hardpointGroups.begin(); it != hardpointGroups.end();)
    {
        if ((*it)->GetType() != DirectFireBag::kGroupType)
        {
            refuse("not a direct-fire bag: " + (*it)->GetFilename());
            it = hardpointGroups.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // Tested after the loop, so an entity whose single entry was of the wrong type gets both
    // errors.
    if (hardpointGroups.empty())
    {
        refuse("no weapon bag for the default hardpoint of 0");
    }
}
