/*
 * Reads an entity's upgrade slots and starting upgrades from its blueprint table and hands those
 * upgrades on as dependencies. Load fills the slot kinds from two key arrays matched by position;
 * that position is the index FindSlotKind later answers with, so both arrays must keep the order
 * of slotKinds.
 */
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"

#include <algorithm>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"

const PropertyBagKey UpgradeExtInfo::kKey{"upgrade_ext"};

void UpgradeExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    static constexpr const char* kCounts[kSlotKindCount] = {
        "number_of_transferrable_slots", "number_of_standard_slots", "number_of_addon_slots"};
    static constexpr const char* kLists[kSlotKindCount] = {"transferrable_upgrades",
                                                           "standard_upgrades", "addon_upgrades"};
    for (size_t i = 0; i < kSlotKindCount; ++i)
    {
        SlotKind& kind = slotKinds[i];
        kind.upgrades.clear();
        prop::GetIntWithDefault(attributes, kCounts[i], 0, kind.slots);
        // Anything below -1 is raised to -1, so a count of -5 reads as unlimited while 0 still
        // means no slots.
        kind.slots = std::max(kind.slots, kUnlimited);
        LoadUpgradeList(kLists[i], attributes, kind.upgrades);
    }
    defaultUpgrades.clear();
    LoadUpgradeList("default_upgrades", attributes, defaultUpgrades);
}

void UpgradeExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const PropertyBagGroup* upgrade : defaultUpgrades)
    {
        collector.AddGroup(upgrade);
    }
    for (const SlotKind& kind : slotKinds)
    {
        for (const PropertyBagGroup* upgrade : kind.upgrades)
        {
            collector.AddGroup(upgrade);
        }
    }
}

size_t UpgradeExtInfo::FindSlotKind(const PropertyBagGroup* upgrade) const
{
    for (size_t i = 0; i < kSlotKindCount; ++i)
    {
        const std::vector<const PropertyBagGroup*>& list = slotKinds[i].upgrades;
        if (std::find(list.begin(), list.end(), upgrade) != list.end())
        {
            return i;
        }
    }
    // One past the last valid index: a caller has to compare with kSlotKindCount before using the
    // result on slotKinds.
    return kSlotKindCount;
}
