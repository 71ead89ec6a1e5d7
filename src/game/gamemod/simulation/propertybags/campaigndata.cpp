/*
 * Reads the campaign tuning into maps and lists of blueprint pointers, resolving names through the
 * group manager. The helpers share one cursor in the attributes: each table or child entered is
 * left again, so that the next read starts at the level its caller expects. Load reports bad
 * entries and leaves most of them out, but can't yet tell whether a named blueprint loads well.
 * PostLoadValidate settles that for the accessory slots and removes what fails.
 */
#include "game/gamemod/simulation/propertybags/campaigndata.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

const PropertyBagKey ModTuning::CampaignData::kKey{"campaign"};

namespace ModTuning
{
namespace
{
constexpr const char* kSource = "modtuningCampaign";
constexpr size_t kMaxNameLength = 1023;

// Gives null for an empty name and when there is no manager, so callers need only one test before
// they use the result.
const PropertyBagGroup* FindGroup(const std::string& name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return !name.empty() && manager != nullptr ? manager->GetGroup(name) : nullptr;
}

// Serves both kinds of slot table: with `modifiers` set the number is a change from -10 to 10,
// otherwise a slot count from 0 to 10. The table is looked up inside the one the caller has
// entered. The map is emptied first, so a reload starts afresh.
void ReadAccessorySlotTable(AttributesInterface& attributes, CampaignData::AccessorySlotMap& map,
                            bool modifiers, const char* table, const char* nameKey,
                            const char* countKey)
{
    map.clear();
    attributes.EnterTable(table);
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string name;
        prop::GetStringWithDefault(attributes, nameKey, "", kMaxNameLength, name);
        int32_t value = 0;
        if (modifiers)
        {
            // The default 0 makes an entry without a number fail the zero test below, since a
            // modifier has to change something. A squad without a count gets 1 slot instead, and
            // may also be given 0.
            prop::GetIntWithDefault(attributes, countKey, -10, 10, 0, value);
        }
        else
        {
            prop::GetIntWithDefault(attributes, countKey, 0, 10, 1, value);
        }
        const PropertyBagGroup* group = FindGroup(name);
        // Tested before the group, so an entry with both a zero modifier and an unknown name gets
        // only this message.
        if (modifiers && value == 0)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                                  "In accessory_slots table (%s) for PropertyBagGroup (%s) at "
                                  "slot: <%d> has 0 modifier!  Ignoring.",
                                  table, name.c_str(), static_cast<int>(i));
        }
        else if (group != nullptr)  // whether it loaded cleanly is known after loading
        {
            // emplace doesn't overwrite, so the first entry for a blueprint wins: a squad listed
            // with 2 slots and again with 3 keeps 2, and the second is reported.
            if (!map.emplace(group->GetID(), CampaignData::AccessorySlotEntry{group, value}).second)
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                                      "In accessory_slots table (%s) has duplicate or invalid "
                                      "PropertyBagGroup: (%s)!",
                                      table, group->GetFilename().c_str());
            }
        }
        else
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                                  "In accessory_slots table (%s) has invalid PropertyBagGroup (%s) "
                                  "at slot: <%d>!",
                                  table, name.c_str(), static_cast<int>(i));
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// The existing groups named by the string entries of the table `table`.
void ReadGroupList(AttributesInterface& attributes, const char* table,
                   std::vector<const PropertyBagGroup*>& out)
{
    // Appends to `out` without clearing it, in table order and with repeats kept. Entries that are
    // not strings and names that find no group are passed over without a message.
    attributes.EnterTable(table);
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        if (attributes.GetChildString(i, name, kMaxNameLength))
        {
            if (const PropertyBagGroup* group = FindGroup(name))
            {
                out.push_back(group);
            }
        }
    }
    attributes.LeaveTable();
}

// Walks two levels of labelled tables: the outer label becomes the interned map key and the inner
// one the category number. For warden = { infantry = { ... } } the key of "warden" gets one unlock
// with category 3.
void ReadArmyBuilderCategories(
    AttributesInterface& attributes,
    std::map<Dictionary::Key, std::vector<CampaignData::ArmyBuilderUnlock>>& out)
{
    out.clear();
    attributes.EnterTable("armybuilder_upgrade_categories");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string label;
        prop::GetFieldLabelAtIndexWithDefault(attributes, i, "", kMaxNameLength, label);
        attributes.EnterChild(i);
        // A child without a label has no key to be stored under, so its entries count as 0. The
        // child is still left below, which keeps the cursor balanced.
        const size_t entries = label.empty() ? 0 : attributes.GetChildCount();
        for (size_t j = 0; j < entries; ++j)
        {
            std::string categoryName;
            prop::GetFieldLabelAtIndexWithDefault(attributes, j, "", kMaxNameLength, categoryName);
            attributes.EnterChild(j);
            const int32_t category = CampaignData::ParseArmyBuilderCategory(categoryName);
            if (category < 0 && !categoryName.empty())
            {
                // Readers index tables by the category: an unknown one is not stored.
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                                      "armybuilder_upgrade_categories.%s: unknown category '%s' "
                                      "left out",
                                      label.c_str(), categoryName.c_str());
            }
            else if (category >= 0)
            {
                // The map entry is made only here, so a label with no known category gets no key
                // at all. The reference stays good while the list is read, because nothing else is
                // appended to this vector meanwhile.
                CampaignData::ArmyBuilderUnlock& unlock =
                    out[Dictionary::Instance().GetKey(label)].emplace_back();
                unlock.category = category;
                ReadGroupList(attributes, "unlock_list", unlock.unlockList);
            }
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// Collects the replacements under the hero's group id. An unknown hero is reported and its whole
// alternate list skipped, but the other heroes are still read.
void ReadHeroAlternates(AttributesInterface& attributes,
                        std::map<uint32_t, std::vector<CampaignData::CampaignHeroAlternate>>& out)
{
    out.clear();
    attributes.EnterTable("campaign_hero_alternate_list");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string heroName;
        prop::GetStringWithDefault(attributes, "campaign_hero_sbp", "", kMaxNameLength, heroName);
        const PropertyBagGroup* hero = FindGroup(heroName);
        if (hero == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  attributes.GetRelativeName().c_str(),
                                  "ModTuning::CampaignData references Campaign Alternate SBP %s "
                                  "which doesn't exist.",
                                  heroName.c_str());
        }
        else
        {
            // Made before the alternates are checked, so a hero whose alternates are all rejected
            // still has an entry with an empty list. A hero listed twice gets both lists joined in
            // order, which is why the reserve below adds to the current size.
            std::vector<CampaignData::CampaignHeroAlternate>& alternates = out[hero->GetID()];
            attributes.EnterTable("campaign_alternate_list");
            const size_t entries = attributes.GetChildCount();
            alternates.reserve(alternates.size() + entries);
            for (size_t j = 0; j < entries; ++j)
            {
                attributes.EnterChild(j);
                std::string name;
                prop::GetStringWithDefault(attributes, "alternate_sbp", "", kMaxNameLength, name);
                const PropertyBagGroup* alternate = FindGroup(name);
                // FindGroup gives null for an empty name too, so this test comes first to choose
                // the message that fits.
                if (name.empty())
                {
                    // An alternate that names no squad would replace the hero by nothing.
                    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                          attributes.GetRelativeName().c_str(),
                                          "ModTuningCampaign: a campaign alternate of %s has no "
                                          "alternate_sbp and is left out.",
                                          heroName.c_str());
                }
                else if (alternate == nullptr)
                {
                    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                          attributes.GetRelativeName().c_str(),
                                          "ModTuningCampaign references Campaign Alternate SBP %s "
                                          "which doesn't exist.",
                                          name.c_str());
                }
                else
                {
                    // Added only once the blueprint is found, so no stored alternate is null. The
                    // requirements are read while the alternate's own child table is still
                    // entered.
                    CampaignData::CampaignHeroAlternate& entry = alternates.emplace_back();
                    entry.alternate = alternate;
                    LoadPrerequisites(attributes, "requirements", entry.requirements);
                }
                attributes.LeaveTable();
            }
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}
}  // namespace

// The position in the table is the category number, so the order of the names is part of the
// data's meaning. "Heavy_Weapons" gives 2 and an empty name gives -1.
int32_t CampaignData::ParseArmyBuilderCategory(std::string_view name)
{
    static constexpr const char* kNames[] = {"tank",   "elite",  "heavy_weapons", "infantry",
                                             "medium", "walker", "global",        "specialist"};
    for (int32_t i = 0; i < 8; ++i)
    {
        if (base::EqualsNoCase(name, kNames[i]))
        {
            return i;
        }
    }
    return -1;
}

// The four slot tables lie inside "accessory_slots", which has to be entered around their reads.
// The later sections are read from the bag's own level, after that table is left.
void CampaignData::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("accessory_slots");
    ReadAccessorySlotTable(attributes, squadAccessorySlots, false, "squads", "squad",
                           "default_slots");
    ReadAccessorySlotTable(attributes, abilityAccessorySlotModifiers, true, "abilities", "ability",
                           "modify_slots_by");
    ReadAccessorySlotTable(attributes, upgradeAccessorySlotModifiers, true, "upgrades", "upgrade",
                           "modify_slots_by");
    ReadAccessorySlotTable(attributes, wargearAccessorySlotModifiers, true, "wargear", "wargear",
                           "modify_slots_by");
    attributes.LeaveTable();

    paperdolls.Read(attributes);

    // Cleared here because ReadGroupList only appends; without this a reload would list each
    // blueprint twice.
    precacheList.clear();
    ReadGroupList(attributes, "precache_list", precacheList);
    precacheAnimatorList.clear();
    attributes.EnterTable("precache_abp_list");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        // Skips entries that are not strings or are empty, so no key is made from an empty name.
        if (attributes.GetChildString(i, name, kMaxNameLength) && !name.empty())
        {
            precacheAnimatorList.push_back(dca::GetKey(name));
        }
    }
    attributes.LeaveTable();

    ReadArmyBuilderCategories(attributes, armyBuilderUpgradeCategories);
    ReadHeroAlternates(attributes, campaignHeroAlternates);
}

// Works in two passes: the first drops entries of all four maps whose blueprint had load problems,
// the second applies the rules for wargear. The order means the second pass queries only
// blueprints that loaded without problems.
void CampaignData::PostLoadValidate(const PropertyBagGroup&)
{
    // Groups of types that load after the tuning blueprint are checked here, not at Load.
    for (auto [map, table] : {std::pair{&squadAccessorySlots, "squads"},
                              std::pair{&abilityAccessorySlotModifiers, "abilities"},
                              std::pair{&upgradeAccessorySlotModifiers, "upgrades"},
                              std::pair{&wargearAccessorySlotModifiers, "wargear"}})
    {
        // The loop header doesn't advance, because erasing makes the current iterator invalid. A
        // kept entry steps on by itself, and a removed one continues from the iterator erase
        // returns.
        for (auto it = map->begin(); it != map->end();)
        {
            if (it->second.group->IsLoadedWithoutProblems())
            {
                ++it;
                continue;
            }
            dbContent::LogMessage(
                dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                "In accessory_slots table (%s) has invalid PropertyBagGroup (%s)!", table,
                it->second.group->GetFilename().c_str());
            it = map->erase(it);
        }
    }
    for (auto it = wargearAccessorySlotModifiers.begin();
         it != wargearAccessorySlotModifiers.end();)
    {
        const PropertyBagGroup* group = it->second.group;
        // The type is compared before the query, so a blueprint of another type gives null and is
        // removed by the same branch as accessory wargear.
        const Wargear* wargear = group != nullptr && group->GetType() == Wargear::kGroupType
                                     ? Query<Wargear>(*group)
                                     : nullptr;
        const char* name = group != nullptr ? group->GetFilename().c_str() : "";
        if (wargear == nullptr || wargear->kind == kWargearAccessory)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                                  "In wargear accessory_slots table: (%s) is either not wargear or "
                                  "is accessory wargear!  Item removed.",
                                  name);
            it = wargearAccessorySlotModifiers.erase(it);
        }
        else if (it->second.value == 0)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                                  "In wargear accessory_slots table: (%s) has 0 slot modifier!  "
                                  "Item removed.",
                                  name);
            it = wargearAccessorySlotModifiers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
}  // namespace ModTuning
