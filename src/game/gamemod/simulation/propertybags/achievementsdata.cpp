/*
 * Fills one blueprint list for each patron from the tuning data and finds which patron a blueprint
 * counts for. Loading resolves names to group pointers through the blueprint manager and puts
 * squads and then upgrades into the same list, so a lookup does not tell the two apart.
 */
#include "game/gamemod/simulation/propertybags/achievementsdata.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"

namespace ModTuning
{
const PropertyBagKey AchievementsData::kKey{"achievements"};

namespace
{
constexpr size_t kMaxNameLength = 1023;

// Appends the blueprints the string entries of the table name, skipping names of none.
void AppendBlueprintList(AttributesInterface& attributes, const char* table,
                         std::vector<const PropertyBagGroup*>& list)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    attributes.EnterTable(table);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        // Without a manager, or when the entry gives no string, the group stays null and the entry
        // is passed over without a message.
        const PropertyBagGroup* group =
            manager != nullptr && attributes.GetChildString(i, name, kMaxNameLength)
                ? manager->GetGroup(name)
                : nullptr;
        if (group != nullptr)
        {
            list.push_back(group);
        }
    }
    attributes.LeaveTable();
}
}  // namespace

void AchievementsData::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // The row order is the index GetPatronIndex returns: mavrel 0, pellith 1, vaumir 2.
    static constexpr const char* kTables[kPatrons][2] = {
        {"mavrel_squads", "mavrel_upgrades"},
        {"pellith_squads", "pellith_upgrades"},
        {"vaumir_squads", "vaumir_upgrades"},
    };
    for (size_t patron = 0; patron < kPatrons; ++patron)
    {
        patronBlueprints[patron].clear();
        for (const char* table : kTables[patron])
        {
            AppendBlueprintList(attributes, table, patronBlueprints[patron]);
        }
    }
}

int32_t AchievementsData::GetPatronIndex(const PropertyBagGroup* blueprint) const
{
    // Compares pointers in index order, so a blueprint listed for both pellith and vaumir gives 1.
    for (size_t patron = 0; patron < kPatrons; ++patron)
    {
        const auto& list = patronBlueprints[patron];
        if (std::find(list.begin(), list.end(), blueprint) != list.end())
        {
            return static_cast<int32_t>(patron);
        }
    }
    return -1;
}
}  // namespace ModTuning
