#pragma once

// The campaign tuning ("campaign", group type 7, required): how many accessory slots each
// campaign squad has and how abilities, upgrades and wargear change that number; the
// campaign's paperdoll settings; what the campaign precaches; which blueprints each
// army-builder upgrade category unlocks; and the squads that replace campaign heroes.
//
//   campaign = {
//       accessory_slots = {
//           squads = { { squad = "sbps\vendrake\ford_warden", default_slots = 2 } },  -- 0..10
//           abilities = { { ability = "...", modify_slots_by = 1 } },   -- -10..10, not 0
//           upgrades = { ... }, wargear = { { wargear = "...", modify_slots_by = -1 } },
//       },
//       paperdolls = { ... },
//       precache_list = { "ebps\vendrake\ashkeep" }, precache_abp_list = { "vendrake_hero" },
//       armybuilder_upgrade_categories = {
//           warden = { infantry = { unlock_list = { "sbps\vendrake\ember_line" } } } },
//       campaign_hero_alternate_list = { { campaign_hero_sbp = "sbps\...",
//           campaign_alternate_list = { { alternate_sbp = "sbps\...",
//                                         requirements = { ... } } } } },
//   }
//
// Maps are keyed by group id (blueprints) or interned key (names).

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/paperdollsettings.h"

namespace ModTuning
{
class CampaignData final : public PropertyBagTemplate<CampaignData, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    struct AccessorySlotEntry
    {
        const PropertyBagGroup* group = nullptr;
        int32_t value = 0;  // the slot count, or the change of it
    };
    using AccessorySlotMap = std::map<uint32_t, AccessorySlotEntry>;

    struct ArmyBuilderUnlock
    {
        int32_t category = 0;  // 0..7
        std::vector<const PropertyBagGroup*> unlockList;
    };
    // A squad blueprint that replaces the hero while its requirements are met.
    struct CampaignHeroAlternate
    {
        const PropertyBagGroup* alternate = nullptr;
        PrerequisiteList requirements;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Removes wargear entries that are no wargear, are accessories or change nothing.
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // "tank", "elite", "heavy_weapons", "infantry", "medium", "walker", "global",
    // "specialist" give 0..7, ignoring case; -1 for any other name.
    static int32_t ParseArmyBuilderCategory(std::string_view name);

    AccessorySlotMap squadAccessorySlots;
    AccessorySlotMap abilityAccessorySlotModifiers;
    AccessorySlotMap upgradeAccessorySlotModifiers;
    AccessorySlotMap wargearAccessorySlotModifiers;
    PaperdollSettings paperdolls;
    std::vector<const PropertyBagGroup*> precacheList;
    std::vector<dca::Key> precacheAnimatorList;
    std::map<Dictionary::Key, std::vector<ArmyBuilderUnlock>> armyBuilderUpgradeCategories;
    std::map<uint32_t, std::vector<CampaignHeroAlternate>> campaignHeroAlternates;  // by hero id
};
}  // namespace ModTuning
