/*
 * Reads a squad's upgrade lists by resolving blueprint names to groups. Load runs the shared
 * LoadUpgradeList once per list, and that function appends, so the caller decides whether a list
 * starts empty.
 */
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadUpgradeExtInfo::kKey{"squad_upgrade_ext"};

namespace
{
constexpr size_t kMaxNameLength = 259;
}  // namespace

void LoadUpgradeList(std::string_view tableName, AttributesInterface& attributes,
                     std::vector<const PropertyBagGroup*>& list)
{
    attributes.EnterTable(tableName);
    const size_t count = attributes.GetChildCount();
    // Room for the present entries plus every name is an upper bound, as skipped names and
    // duplicates add nothing.
    list.reserve(list.size() + count);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        if (name.empty())
        {
            // Empty names are passed over without a warning, unlike names that resolve to no
            // upgrade.
            continue;
        }
        const PropertyBagGroup* group = manager != nullptr ? manager->GetGroup(name) : nullptr;
        if (group == nullptr || group->GetType() != BGT_Upgrade)
        {
            prop::Warning(attributes, "WARNING: Upgrade \"%s\" failed to load", name.c_str());
            continue;
        }
        // Compares resolved groups, not names, and also covers entries the caller had in the list
        // before.
        if (std::find(list.begin(), list.end(), group) == list.end())
        {
            list.push_back(group);
        }
    }
    attributes.LeaveTable();
}

void SquadUpgradeExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Duplicates are checked per list, so one upgrade may stand in both.
    upgrades.clear();
    defaults.clear();
    LoadUpgradeList("upgrades", attributes, upgrades);
    LoadUpgradeList("defaults", attributes, defaults);
}
