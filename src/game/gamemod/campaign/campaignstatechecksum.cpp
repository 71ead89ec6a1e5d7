// The campaign state's section of a sync-check block: the fields both machines of a
// co-operative campaign must hold alike, one pass in a fixed order, with the sub-records adding
// their own entries where they stand. Lists are walked first to last; the race kills in
// ascending race id and the stratagem maxima in the order of their names, so the entries never
// depend on the order names were interned.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/localizer/localizer.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{

// Looks the text up in the dictionary that checksum entry names live in. AddToChecksum keeps each
// result in a static, so the lookup by text happens on the first pass only.
Dictionary::Key FixedKey(const char* text)
{
    return keyedCRCEntry::s_dictionary.GetKey(text);
}

// Gives a missing blueprint the text "NULL", so that it still yields a usable entry name or
// comment instead of a null dereference. The pointer is taken from the blueprint's own file name,
// so use it at once and don't store it.
const char* FileNameOf(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "NULL";
}

// A section holding `count` under `countKey`, then `add` of each element: "Count" is always
// the number of elements whose entries follow it.
template <class List, class Add>
void AddListSection(CRCBlock& block, Dictionary::Key section, Dictionary::Key countKey,
                    uint32_t count, const List& list, Add add)
{
    // The push here and the pop below must stay paired, with no early return between them. A
    // section left open would take in whatever the caller adds next.
    PushCRCSection(block, section);
    // The count goes in ahead of the elements, so two lists of different length already differ
    // here, even before their contents are compared. An empty list still writes its section with a
    // count of 0.
    AddCRCValue(block, countKey, count);
    for (const auto& element : list)
    {
        add(element);
    }
    PopCRCSection(block);
}

// For lists where each element is written, empty ones included, so the size itself is the count.
// The cast makes the count 32 bits whatever the width of size_t. `add` is passed on by value, so a
// callback that counts as it goes must capture its counter by reference.
template <class List, class Add>
void AddListSection(CRCBlock& block, Dictionary::Key section, Dictionary::Key countKey,
                    const List& list, Add add)
{
    AddListSection(block, section, countKey, static_cast<uint32_t>(list.size()), list, add);
}

// Records held by pointer add their own entries. A list of records holds no empty pointer,
// but one would be neither counted nor written.
template <class T, class Add>
void AddRecordSection(CRCBlock& block, Dictionary::Key section, Dictionary::Key countKey,
                      const std::vector<std::unique_ptr<T>>& list, Add add)
{
    // Counts by the same test the callback below applies, which keeps the count equal to the
    // number of records written. A list of record A, an empty pointer and record B gives a count
    // of 2, then A's entries and B's.
    const auto count =
        std::count_if(list.begin(), list.end(),
                      [](const std::unique_ptr<T>& record) { return record != nullptr; });
    AddListSection(block, section, countKey, static_cast<uint32_t>(count), list,
                   [&](const std::unique_ptr<T>& record)
                   {
                       // The walk still visits empty pointers, so this test has to match the one
                       // in the count above. Change one and the other must follow.
                       if (record != nullptr)
                       {
                           add(*record);
                       }
                   });
}

// Per blueprint: its id keyed by its file name ("NULL" and 0 for none).
void AddBlueprintSection(CRCBlock& block, Dictionary::Key section, Dictionary::Key countKey,
                         const std::vector<const PropertyBagGroup*>& blueprints)
{
    // Unlike the record lists, an empty pointer here is counted and written. Blueprints {a, none}
    // give a count of 2, a's file name with its id, then "NULL" with 0. Duplicates are written
    // once per occurrence, in list order.
    AddListSection(block, section, countKey, blueprints,
                   [&](const PropertyBagGroup* blueprint)
                   {
                       AddCRCValue(block, InternCRCName(FileNameOf(blueprint)),
                                   blueprint != nullptr ? blueprint->GetID() : 0u);
                   });
}

void AddNameSection(CRCBlock& block, Dictionary::Key section, Dictionary::Key countKey,
                    const std::vector<CampaignState::Text>& names)
{
    // Names go in as text rather than as dictionary keys, whose numbers depend on the order of
    // interning and could differ between the two machines.
    AddListSection(block, section, countKey, names,
                   [&](const CampaignState::Text& name) { AddStringCRCEntry(name.data(), block); });
}

// Per element i: the day keyed by i in decimal.
void AddDaySection(CRCBlock& block, Dictionary::Key section, Dictionary::Key countKey,
                   const std::vector<int32_t>& days)
{
    // Lives outside the callback and is captured by reference, so it keeps counting although the
    // callback itself is copied on its way to the loop. Days {3, 7} give a count of 2, then "0"
    // with 3 and "1" with 7.
    size_t index = 0;
    AddListSection(block, section, countKey, days,
                   [&](int32_t day)
                   { AddCRCValue(block, InternCRCName(std::to_string(index++)), day); });
}

// The file name of the blueprint the name names; the name itself when none does.
std::string_view StratagemKeyText(const char* name)
{
    // A string_view must not be built from a null pointer, so a null name becomes an empty text
    // before the lookup.
    const std::string_view text(name != nullptr ? name : "");
    const PropertyBagGroup* blueprint = FindCampaignBlueprint(text);
    // Returns a view, not a copy: it points into the blueprint's file name or into the caller's
    // text and is good only while that source lives. The caller interns it straight away.
    return blueprint != nullptr ? std::string_view(blueprint->GetFilename()) : text;
}

const char* RaceFileName(uint32_t raceId)
{
    // With no manager, or when the lookup returns no group, the result is "NULL". The kill count
    // is then still written, so the section's count stays true.
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return FileNameOf(manager != nullptr ? manager->GetGroup(BGT_Race, raceId) : nullptr);
}
}  // namespace

void CampaignState::AddToChecksum(CRCBlock& block) const
{
    // These statics are filled on the first call and kept for later ones. The texts are the entry
    // names themselves and are not tied to the members: renaming a member leaves its entry as it
    // was, while editing a text changes the block.
    static const Dictionary::Key s_section = FixedKey("CampaignState");
    static const Dictionary::Key s_seed = FixedKey("RandomSeed");
    static const Dictionary::Key s_index = FixedKey("RandomIndex");
    static const Dictionary::Key s_inventory = FixedKey("Inventory");
    static const Dictionary::Key s_count = FixedKey("Count");
    static const Dictionary::Key s_exists = FixedKey("exists");
    static const Dictionary::Key s_destroyed = FixedKey("DestroyedWargear");
    static const Dictionary::Key s_squads = FixedKey("squads");
    static const Dictionary::Key s_planets = FixedKey("planets");
    static const Dictionary::Key s_events = FixedKey("events");
    // Used for the events section alone; the other counted sections share the plain "Count" key.
    static const Dictionary::Key s_eventCount = FixedKey("Event Count");
    static const Dictionary::Key s_goals = FixedKey("goals");
    static const Dictionary::Key s_currentPlanet = FixedKey("m_CurrentPlanetIndex");
    static const Dictionary::Key s_completedMissions = FixedKey("m_CompletedMissions");
    static const Dictionary::Key s_completedGoals = FixedKey("m_CompletedGoals");
    static const Dictionary::Key s_expiredMissions = FixedKey("m_ExpiredMissions");
    static const Dictionary::Key s_expiredGoals = FixedKey("m_ExpiredGoals");
    static const Dictionary::Key s_dropped = FixedKey("m_DroppedWargearPGBVector");
    static const Dictionary::Key s_day = FixedKey("m_Day");
    static const Dictionary::Key s_raceId = FixedKey("PBG_ID");
    static const Dictionary::Key s_entityKills = FixedKey("m_EntityKillCount");
    static const Dictionary::Key s_raceKills = FixedKey("m_RaceKillCount");
    static const Dictionary::Key s_savior = FixedKey("m_SaviorPoints");
    static const Dictionary::Key s_warrior = FixedKey("m_WarriorPoints");
    static const Dictionary::Key s_saviorDays = FixedKey("m_SaviorDayLevelWasAttained");
    static const Dictionary::Key s_warriorDays = FixedKey("m_WarriorDayLevelWasAttained");
    static const Dictionary::Key s_dayState = FixedKey("m_DayState");
    static const Dictionary::Key s_deployTotal = FixedKey("m_DeployCountTotal");
    static const Dictionary::Key s_deployRemaining = FixedKey("m_DeployCountRemaining");
    static const Dictionary::Key s_deploymentsToday = FixedKey("m_DeploymentsToday");
    static const Dictionary::Key s_eventPlanet = FixedKey("m_CurrentEventPlanet");
    static const Dictionary::Key s_unconscious = FixedKey("m_UnconsciousSquadsLastDeployment");
    static const Dictionary::Key s_zeal = FixedKey("m_TotalZealStarsEarned");
    static const Dictionary::Key s_resilience = FixedKey("m_TotalResilienceStarsEarned");
    static const Dictionary::Key s_speed = FixedKey("m_TotalSpeedStarsEarned");
    static const Dictionary::Key s_pickups = FixedKey("m_TotalWargearPickupsCount");
    static const Dictionary::Key s_xp = FixedKey("m_TotalXPEarned");
    static const Dictionary::Key s_playTime = FixedKey("m_TotalGameplayTimeInSeconds");
    static const Dictionary::Key s_name = FixedKey("m_Name");
    static const Dictionary::Key s_difficulty = FixedKey("m_Difficulty");
    static const Dictionary::Key s_complete = FixedKey("m_bIsComplete");
    static const Dictionary::Key s_stratagems = FixedKey("m_MaxOwnedStratagems");
    static const Dictionary::Key s_xp1Days = FixedKey("m_XP1TotalDayLevelWasAttained");
    static const Dictionary::Key s_upgrades = FixedKey("PlayerUpgrades");
    // One section key per inventory type, in the same index order as m_Inventory.
    // kWargearKindNames must therefore hold a name for each type, in that order.
    static const std::array<Dictionary::Key, kInventoryTypeCount> s_typeKeys = []
    {
        std::array<Dictionary::Key, kInventoryTypeCount> keys{};
        for (size_t type = 0; type < keys.size(); ++type)
        {
            keys[type] = keyedCRCEntry::s_dictionary.GetKey(kWargearKindNames[type]);
        }
        return keys;
    }();

    PushCRCSection(block, s_section);
    // Without a generator both entries are still written, as 0, so the number of entries doesn't
    // depend on whether one exists.
    AddCRCValue(block, s_seed, m_Random != nullptr ? m_Random->GetSeed() : 0u);
    AddCRCValue(block, s_index, m_Random != nullptr ? m_Random->GetIndex() : 0u);

    PushCRCSection(block, s_inventory);
    // The loop runs over m_Inventory but also indexes s_typeKeys, so the inventory must not hold
    // more types than kInventoryTypeCount.
    for (size_t type = 0; type < m_Inventory.size(); ++type)
    {
        AddListSection(block, s_typeKeys[type], s_count, m_Inventory[type],
                       [&](const std::unique_ptr<WargearItemEntry>& slot)
                       {
                           // Empty slots count here, unlike in the record lists, because a slot's
                           // position is part of the state. Slots {item, empty} give a count of 2,
                           // "exists" true with the item's entries, then "exists" false. The same
                           // item in the second slot gives a different sequence.
                           AddCRCValue(block, s_exists, slot != nullptr);
                           if (slot != nullptr)
                           {
                               AddItemEntryToChecksum(*slot, block);
                           }
                       });
    }
    PopCRCSection(block);

    AddBlueprintSection(block, s_destroyed, s_count, m_DestroyedWargear);
    AddRecordSection(block, s_squads, s_count, m_Squads,
                     [&](const CampaignSquad& squad) { squad.AddToChecksum(block); });
    AddRecordSection(block, s_planets, s_count, m_Planets,
                     [&](const CampaignPlanet& planet)
                     { CampaignPlanet::AddToChecksum(planet, block); });
    AddRecordSection(block, s_events, s_eventCount, m_Events,
                     [&](const CampaignEvent& event) { event.AddToChecksum(block); });
    AddRecordSection(block, s_goals, s_count, m_Goals,
                     [&](const CampaignGoal& goal) { goal.AddToChecksum(block); });
    AddCRCValue(block, s_currentPlanet, m_CurrentPlanetIndex);
    AddRecordSection(block, s_completedMissions, s_count, m_CompletedMissions,
                     [&](const MissionHistoryEntry& entry) { entry.AddToChecksum(block); });
    AddNameSection(block, s_completedGoals, s_count, m_CompletedGoals);
    AddNameSection(block, s_expiredMissions, s_count, m_ExpiredMissions);
    AddNameSection(block, s_expiredGoals, s_count, m_ExpiredGoals);
    AddBlueprintSection(block, s_dropped, s_count, m_DroppedWargearPGBVector);
    AddCRCValue(block, s_day, m_Day);

    // The file name goes in as a comment beside the id, which is the keyed value. With no race
    // blueprint the pair is "NULL" and 0.
    AddCRCComment(block, FileNameOf(m_RaceBlueprint));
    AddCRCValue(block, s_raceId, m_RaceBlueprint != nullptr ? m_RaceBlueprint->GetID() : 0u);

    // Keyed by the stored blueprint name as it stands, with no lookup of the blueprint, so a name
    // that no longer resolves still gets its entry.
    AddListSection(
        block, s_entityKills, s_count, m_EntityKillCount,
        [&](const EntityKillCount& kills)
        { AddCRCValue(block, InternCRCName(CampaignTextView(kills.blueprintName)), kills.count); });
    // The map is ordered by race id.
    PushCRCSection(block, s_raceKills);
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_RaceKillCount.size()));
    for (const auto& [raceId, count] : m_RaceKillCount)
    {
        // The race id decides only the order; the entry is named by the race's file name. If race
        // 2 is "b" and race 5 is "a", "b" is written first.
        AddCRCValue(block, InternCRCName(RaceFileName(raceId)), count);
    }
    PopCRCSection(block);

    AddCRCValue(block, s_savior, m_SaviorPoints);
    AddCRCValue(block, s_warrior, m_WarriorPoints);
    AddDaySection(block, s_saviorDays, s_count, m_SaviorDayLevelWasAttained);
    AddDaySection(block, s_warriorDays, s_count, m_WarriorDayLevelWasAttained);
    AddCRCValue(block, s_dayState, m_DayState);

    // Tracks the position in the list, since the callback receives only the count. Captured by
    // reference, for the same reason as the index in AddDaySection.
    size_t kind = 0;
    AddListSection(block, s_deployTotal, s_count, m_DeployCountTotal,
                   [&](int32_t count)
                   {
                       // A position past the end of the name table falls back to the first name
                       // instead of reading outside the array. With 3 names and 4 counts, the
                       // fourth count goes in under name 0, after the other three, and the
                       // section's count of 4 still holds.
                       const char* name = kind < CampaignState::kMissionTypeNames.size()
                                              ? CampaignState::kMissionTypeNames[kind]
                                              : CampaignState::kMissionTypeNames[0];
                       ++kind;
                       AddCRCValue(block, InternCRCName(name), count);
                   });
    AddCRCValue(block, s_deployRemaining, m_DeployCountRemaining);
    AddCRCValue(block, s_deploymentsToday, m_DeploymentsToday);

    // The section is written in both cases, and the pointer is followed only once it is known to
    // be set. The planet goes in by its id, since an address would differ between machines.
    PushCRCSection(block, s_eventPlanet);
    if (m_CurrentEventPlanet == nullptr)
    {
        AddCRCComment(block, "No current planet.");
    }
    else
    {
        AddNameToChecksum(m_CurrentEventPlanet->id.data(), block);
    }
    PopCRCSection(block);

    AddNameSection(block, s_unconscious, s_count, m_UnconsciousSquadsLastDeployment);
    AddCRCValue(block, s_zeal, m_TotalZealStarsEarned);
    AddCRCValue(block, s_resilience, m_TotalResilienceStarsEarned);
    AddCRCValue(block, s_speed, m_TotalSpeedStarsEarned);
    AddCRCValue(block, s_pickups, m_TotalWargearPickupsCount);
    AddCRCValue(block, s_xp, m_TotalXPEarned);
    AddCRCValue(block, s_playTime, m_TotalGameplayTimeInSeconds);

    // AddCRCComment takes no key, so a section of its own is what labels the name.
    PushCRCSection(block, s_name);
    AddCRCComment(block, Localizer::LocString2String(m_Name).c_str());
    PopCRCSection(block);
    AddCRCValue(block, s_difficulty, m_Difficulty);
    AddCRCValue(block, s_complete, m_bIsComplete);

    // The map is ordered by the names' texts.
    const Dictionary& names = Dictionary::Instance();
    PushCRCSection(block, s_stratagems);
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_MaxOwnedStratagems.size()));
    for (const auto& [key, count] : m_MaxOwnedStratagems)
    {
        // The map's key is a dictionary key, so it is turned back into text first and the text is
        // then interned as an entry name. A text that names a blueprint is replaced by that
        // blueprint's file name; the order of the entries still follows the original names.
        AddCRCValue(block, InternCRCName(StratagemKeyText(names.GetString(key))), count);
    }
    PopCRCSection(block);

    AddDaySection(block, s_xp1Days, s_count, m_XP1TotalDayLevelWasAttained);
    AddBlueprintSection(block, s_upgrades, s_count, m_PlayerUpgrades);
    // Closes the outer section opened before the random seed. Any new field has to be added above
    // this line to belong to the campaign state.
    PopCRCSection(block);
}
