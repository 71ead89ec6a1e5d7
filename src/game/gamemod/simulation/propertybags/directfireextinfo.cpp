#include "game/gamemod/simulation/propertybags/directfireextinfo.h"

#include <cstdio>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/fatal.h"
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
        std::snprintf(key, sizeof(key), "hardpoint_%02d", i);
        std::string name;
        prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, name);
        const PropertyBagGroup* group =
            !name.empty() && groups != nullptr ? groups->GetGroup(name) : nullptr;
        if (group != nullptr)
        {
            hardpointGroups.push_back(group);
        }
    }
    prop::GetBoolWithDefault(attributes, "disabled_by_default", true, disabledByDefault);
}

void DirectFireExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    for (const PropertyBagGroup* listed : hardpointGroups)
    {
        if (listed->GetType() != DirectFireBag::kGroupType)
        {
            dbFatalf("post load validate failed in DirectFireExtInfo: %s",
                     listed->GetFilename().c_str());
        }
    }
    if (hardpointGroups.empty())
    {
        dbFatalf(
            "post load validate failed in DirectFireExtInfo due to no weapon bag for the default "
            "hardpoint of 0: %s",
            group.GetFilename().c_str());
    }
}
