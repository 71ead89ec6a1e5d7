// The campaign state's profile reader: a campaign's read-only default profile ("campaign.lua",
// "inventory.lua", "squads.lua", "notifications.lua" in the profile folder) and the two static
// files of the campaign's data folder ("campaign_description.lua", "planets.lua"). Every file
// runs as data in a fresh state; a file that does not load leaves its part of the state as
// constructed. Tables keyed by name come out sorted by name, never in the order Lua keeps them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/accoladedata.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
// Rebuilds a campaign state from Lua tables. LoadProfileTables sets the order: the version and the
// campaign id come first because either can refuse the profile, then the campaign's description
// and planets, then the profile's inventory, squads, main table and notifications. The order
// matters, since squads load against m_Description, and the current planet and planet progress are
// looked up in m_Planets. Loaders open their own Velloc state, walk it with balanced pushes and
// pops, and write straight into the members. Once the id is accepted, a bad file or entry costs
// its own part, not the whole load.
constexpr const char* kDefaultCampaignId = "ordovars";
constexpr const char* kDataFolder = "data:campaign/";

// The position in this array is the value stored in m_DayState, so the order must not change.
constexpr std::array<const char*, 3> kDayStateNames = {"day_state_begin", "day_state_middle",
                                                       "day_state_end"};

// War Room elements that old profiles did not know and always showed.
constexpr int32_t kUIVisibleDebriefPerformance = 0x4;
// Together these are the mask 0x1C00, which LoadProfileRecords sets for profiles up to version 5.
constexpr int32_t kUIVisibleStarmapPlanets = 0x400 | 0x800 | 0x1000;
constexpr int32_t kUIVisiblePlanetViewAndTabs = 0x4000 | 0x8000 | 0x10000;

// The folder path ends with "/" (the doubled separator is harmless); an alias's root ("name:")
// takes the file name directly.
std::string ProfileFilePath(const char* folder, const char* file)
{
    // Emptiness is tested before back(), which is undefined on an empty view. "data:" gives
    // "data:campaign.lua", while "saves/one" gives "saves/one/campaign.lua".
    const std::string_view path(folder);
    return std::string(path) + (!path.empty() && path.back() == ':' ? "" : "/") + file;
}

// The id goes into the path unchecked, so both callers first test it with IsPlainCampaignName.
// "ordovars" and "planets.lua" give "data:campaign/ordovars/planets.lua".
std::string DataFilePath(const char* campaignId, const char* file)
{
    return std::string(kDataFolder) + campaignId + "/" + file;
}

// An unsigned 32-bit field of the current table; false for a missing or out-of-range value.
bool GetCampaignUInt(const Velloc& state, const char* key, uint32_t& out)
{
    // Converting a double that does not fit in the integer is undefined, so the range is tested
    // before the cast and NaN and infinities are refused. A fraction is cut off: 12.7 gives 12. On
    // false, out keeps its value.
    double value = 0.0;
    if (!state.GetNumber(key, value) || !std::isfinite(value) || value < 0.0 ||
        value > static_cast<double>(std::numeric_limits<uint32_t>::max()))
    {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

// The string values of the table `name` as names, sorted by their bytes.
void ReadSortedNames(Velloc& state, const char* name, std::vector<CampaignState::Text>& out)
{
    ReadStringValues(state, name, out);
    // The sort compares names byte by byte, so upper case comes before lower case. Repeated names
    // are kept.
    std::stable_sort(out.begin(), out.end(),
                     [](const CampaignState::Text& a, const CampaignState::Text& b)
                     { return CampaignTextView(a) < CampaignTextView(b); });
}

// Calls `read` with every table entry of the table `name`, in its fixed key order.
template <class Read>
void ForEachTableEntry(Velloc& state, const char* name, Read read)
{
    // A missing table means no calls at all, so optional tables need no test by the caller.
    if (!state.PushTable(name))
    {
        return;
    }
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // Entries that are not tables are skipped. While read runs, the entry is the current
        // table, and read must pop whatever it pushes or the PopTable below would close the wrong
        // one.
        if (entry.GetType() == LUA_TTABLE && state.PushTable(entry))
        {
            read();
            state.PopTable();
        }
    }
    state.PopTable();
}

// Entry i of the current table: the number under the key "i", else under the number key i.
int32_t GetListInteger(Velloc& state, int i)
{
    int32_t value = 0;
    if (GetCampaignInt(state, std::to_string(i).c_str(), value))
    {
        return value;
    }
    lua_State* lua = state.GetState();
    // The raw read leaves one value on the Lua stack whether or not the entry exists, so the
    // single pop below always balances it. An entry that is missing or not a number leaves value
    // as it was.
    lua_rawgeti(lua, state.GetCurrentTableIndex(), i);
    if (lua_type(lua, -1) == LUA_TNUMBER)
    {
        value = base::SaturateToInt32(lua_tonumber(lua, -1));
    }
    lua_pop(lua, 1);
    return value;
}

// Replaces out with as many numbers as the table has entries, placed by their key. The entries are
// counted first because the iteration need not follow the numbers. Keys 1, 2 and 3 holding 4, 9
// and 15 give out[0] = 4, out[1] = 9 and out[2] = 15. A missing table leaves out untouched, while
// an empty one clears it.
void ReadIntegerList(Velloc& state, const char* name, std::vector<int32_t>& out)
{
    if (!state.PushTable(name))
    {
        return;
    }
    int count = 0;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        ++count;
    }
    out.assign(static_cast<size_t>(count), 0);
    for (int i = 1; i <= count; ++i)
    {
        out[static_cast<size_t>(i - 1)] = GetListInteger(state, i);
    }
    state.PopTable();
}

// The index found is used as an enum-like value by the callers, and -1 means no match. Case does
// not matter, so "Day_State_End" finds index 2 in kDayStateNames.
int32_t FindNameIndex(std::string_view text, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (base::EqualsNoCase(text, names[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Reports the missing key and nothing more; loading carries on with the next value.
void ReportMissing(const char* key)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "campaign.lua", "Missing %s",
                          key);
}
}  // namespace

// ---- The profile ------------------------------------------------------------------------------

bool CampaignState::LoadProfileTables(const char* folder)
{
    if (folder == nullptr)
    {
        return false;
    }
    int32_t version = 0;
    // A profile without a readable version is refused, because later steps choose their table
    // layout and defaults by it.
    if (!LoadProfileVersion(folder, version))
    {
        return false;
    }
    // Older versions are accepted and handled by the version tests in the loaders. A newer one may
    // hold tables this build cannot read correctly, so it is refused before anything is loaded.
    if (version > kProfileVersion)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, folder,
                              "Invalid version specified: %d, must be a profile from the future "
                              "or a new profile with an out-of-date game build.",
                              version);
        return false;
    }
    LoadProfileCampaignId(folder);
    // LoadProfileCampaignId returns nothing and signals a refused id by leaving m_CampaignId
    // empty.
    if (m_CampaignId[0] == '\0')
    {
        return false;
    }
    // The static data must come before the profile's own files. Squads are given m_Description,
    // and LoadProfileCampaign finds planets by id in the list that LoadCampaignPlanets fills.
    LoadCampaignDescription(m_CampaignId.data());
    LoadCampaignPlanets(m_CampaignId.data());
    LoadProfileInventory(folder, version);
    LoadProfileSquads(folder);
    LoadProfileCampaign(folder, version);
    LoadProfileNotifications(folder);
    return true;
}

// Reads the version in a state of its own, which is thrown away on return, so the pushed table
// needs no pop. False covers a file that does not load, a missing "campaign" table and a missing
// version alike.
bool CampaignState::LoadProfileVersion(const char* folder, int32_t& version) const
{
    Velloc state("", false);
    return LoadCampaignDataFile(state, ProfileFilePath(folder, "campaign.lua").c_str()) &&
           state.PushTable("campaign") && GetCampaignInt(state, "version", version);
}

void CampaignState::LoadProfileCampaignId(const char* folder)
{
    // Starting from the default id covers a file that does not load or has no "campaign" table.
    // The default goes through the same name check as an id from the profile.
    std::string id = kDefaultCampaignId;
    Velloc state("", false);
    if (LoadCampaignDataFile(state, ProfileFilePath(folder, "campaign.lua").c_str()) &&
        state.PushTable("campaign"))
    {
        state.GetString("id", id);
    }
    // The id names a folder: a name that is not plain (or too long to keep whole) refuses the
    // profile instead of reaching another folder.
    if (!IsPlainCampaignName(id))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, folder,
                              "Invalid campaign id: %s", id.substr(0, 255).c_str());
        // Emptying the id makes LoadProfileTables refuse the profile, and no id set earlier can
        // remain in use.
        m_CampaignId.fill('\0');
        return;
    }
    SetCampaignId(id);
}

void CampaignState::LoadCampaignDescription(const char* campaignId)
{
    if (campaignId == nullptr || campaignId[0] == '\0')
    {
        return;
    }
    // Created before the file is tried, so a description object exists even when its file does not
    // load. Load then fills it in place.
    m_Description = std::make_unique<CampaignDescription>();
    if (!IsPlainCampaignName(campaignId))
    {
        return;
    }
    Velloc state("", false);
    if (LoadCampaignDataFile(state, DataFilePath(campaignId, "campaign_description.lua").c_str()))
    {
        m_Description->Load(state);
    }
}

void CampaignState::LoadCampaignPlanets(const char* campaignId)
{
    // Unlike LoadCampaignDescription, this has no test of its own for an empty id and relies on
    // the plain name check.
    if (campaignId == nullptr || !IsPlainCampaignName(campaignId))
    {
        return;
    }
    Velloc state("", false);
    if (LoadCampaignDataFile(state, DataFilePath(campaignId, "planets.lua").c_str()))
    {
        ForEachCampaignTable(state, "planets",
                             [&](int, int)
                             {
                                 auto planet = std::make_unique<CampaignPlanet>();
                                 CampaignPlanet::LoadDefinition(state, *planet);
                                 // Planets keep the order of the file, and their position here is
                                 // the index that m_CurrentPlanetIndex and FindPlanetIndex use.
                                 m_Planets.push_back(std::move(planet));
                             });
    }
    // The first planet is the starting choice. LoadProfileCampaign replaces it when the profile
    // names a planet that is found.
    if (!m_Planets.empty())
    {
        m_CurrentPlanetIndex = 0;
    }
}

// Reads two layouts. From version 3 on, items lie in one array per wargear type and keep their
// slots; before that they lie in one flat list, and AddInventory is given no slot. The destroyed
// wargear is read the same way for both.
void CampaignState::LoadProfileInventory(const char* folder, int32_t version)
{
    Velloc state("", false);
    if (!LoadCampaignDataFile(state, ProfileFilePath(folder, "inventory.lua").c_str()))
    {
        return;
    }
    if (state.PushTable("inventory"))
    {
        if (version >= 3)
        {
            // Each type's array keeps its positions: entry j fills slot j - 1. An array of n
            // entries has the positions 1..n: a position beyond them (a table with holes whose
            // length runs far ahead of its entries) is refused, so the list never grows past
            // what the file holds.
            for (int32_t type = 0; type < kInventoryTypeCount; ++type)
            {
                const char* typeName = kWargearKindNames[static_cast<size_t>(type)].data();
                ForEachCampaignTable(
                    state, typeName,
                    [&](int j, int entries)
                    {
                        if (j > entries)
                        {
                            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign,
                                                  "inventory.lua",
                                                  "Inventory entry %d of %s lies beyond its %d "
                                                  "entries",
                                                  j, typeName, entries);
                            return;
                        }
                        WargearItemEntry item;
                        // An item listed under another type's array is dropped, since its slot
                        // number would belong to the wrong list.
                        if (ReadItemEntryProfile(item, state) && GetWargearType(item.m_PBG) == type)
                        {
                            AddInventory(item, j - 1);
                        }
                    });
            }
        }
        else
        {
            // The flat list is read by position from 1 up to the number of entries. Entries that
            // are not tables are passed over, and nothing is popped for them because nothing was
            // pushed.
            const int count = state.CountEntry();
            for (int i = 1; i <= count; ++i)
            {
                if (state.PushTable(i))
                {
                    WargearItemEntry item;
                    if (ReadItemEntryProfile(item, state))
                    {
                        AddInventory(item);
                    }
                    state.PopTable();
                }
            }
        }
        state.PopTable();
    }
    // This table stands beside "inventory" in the file, not inside it, so it must be read after
    // the pop. It is read even when "inventory" is missing.
    std::vector<CampaignText> destroyed;
    ReadStringValues(state, "destroyed_inventory", destroyed);
    for (const CampaignText& name : destroyed)
    {
        // A name that matches no blueprint is left out, so the list holds no null pointers.
        if (const PropertyBagGroup* wargear = FindCampaignBlueprint(CampaignTextView(name)))
        {
            m_DestroyedWargear.push_back(wargear);
        }
    }
}

void CampaignState::LoadProfileSquads(const char* folder)
{
    Velloc state("", false);
    if (!LoadCampaignDataFile(state, ProfileFilePath(folder, "squads.lua").c_str()))
    {
        return;
    }
    ForEachCampaignTable(state, "squads",
                         [&](int, int)
                         {
                             // The squad is stored first and filled in place. It is given the
                             // description, which is why LoadCampaignDescription has to run
                             // earlier.
                             m_Squads.push_back(std::make_unique<CampaignSquad>());
                             m_Squads.back()->LoadProfile(state, m_Description.get());
                         });
}

void CampaignState::LoadProfileNotifications(const char* folder)
{
    Velloc state("", false);
    if (!LoadCampaignDataFile(state, ProfileFilePath(folder, "notifications.lua").c_str()))
    {
        return;
    }
    // Goes through ForEachTableEntry, which visits each entry that is a table, whatever its key.
    ForEachTableEntry(state, "notifications",
                      [&]()
                      {
                          auto notification = std::make_unique<CampaignNotification>();
                          notification->LoadProfile(state);
                          m_Notifications.push_back(std::move(notification));
                      });
}

// ---- "campaign.lua"
// ------------------------------------------------------------------------------

void CampaignState::LoadProfileCampaign(const char* folder, int32_t version)
{
    Velloc state("", false);
    if (!LoadCampaignDataFile(state, ProfileFilePath(folder, "campaign.lua").c_str()) ||
        !state.PushTable("campaign"))
    {
        return;
    }
    // One string serves several keys below, so it is used only right after a GetString that
    // succeeded. Otherwise it could still hold the previous key's text.
    std::string text;
    if (state.GetString("name", text))
    {
        m_Name = Localizer::String2LocString(text);
    }
    GetCampaignInt(state, "commander_level", m_CommanderLevel);
    if (state.GetString("race_blueprint", text))
    {
        m_RaceBlueprint = FindCampaignBlueprint(text);
    }
    GetCampaignInt(state, "difficulty", m_Difficulty);
    // Profiles older than version 5 are not asked for this flag, and m_bIsComplete keeps the value
    // it had.
    if (version >= 5)
    {
        state.GetBoolean("complete", m_bIsComplete);
    }
    GetCampaignUInt(state, "last_modified_time", m_LastModifiedTime);
    LoadProfileHistory(state);
    if (state.GetString("current_planet", text))
    {
        const int32_t index = FindPlanetIndex(text.c_str());
        // A planet id that the campaign does not know gives a negative index, and the choice made
        // by LoadCampaignPlanets stays.
        m_CurrentPlanetIndex = index >= 0 ? index : m_CurrentPlanetIndex;
    }
    // Called even without a stored guid; the null pointer tells InitGuid that the profile has
    // none.
    InitGuid(state.GetString("guid", text) ? text.c_str() : nullptr);
    LoadProfileCounters(state);
    LoadProfilePlanets(state);
    if (!GetCampaignInt(state, "recorded_time", m_RecordedTime))
    {
        ReportMissing("recorded_time");
    }
    LoadProfileScore(state);
    LoadProfileRecords(state, version);
}

void CampaignState::LoadProfileHistory(Velloc& state)
{
    ReadSortedNames(state, "completed_goals", m_CompletedGoals);
    ForEachCampaignTable(
        state, "completed_missions",
        [&](int, int)
        {
            // An entry that cannot be loaded comes back as null and is skipped, so the history
            // holds no empty slots. The goals below are treated the same way.
            if (auto entry = LoadMissionHistoryFromProfile(state, m_CampaignId.data()))
            {
                m_CompletedMissions.push_back(std::move(entry));
            }
        });
    ForEachCampaignTable(state, "current_goals",
                         [&](int, int)
                         {
                             if (auto goal = LoadGoalFromProfile(state, m_CampaignId.data()))
                             {
                                 m_Goals.push_back(std::move(goal));
                             }
                         });
}

void CampaignState::LoadProfileCounters(Velloc& state)
{
    GetCampaignInt(state, "day", m_Day);
    std::string text;
    if (state.GetString("day_state", text))
    {
        const int32_t dayState = FindNameIndex(text, kDayStateNames.data(), kDayStateNames.size());
        // An unknown name falls back to 0, "day_state_begin", so m_DayState is always a valid
        // index of kDayStateNames.
        m_DayState = dayState >= 0 ? dayState : 0;
    }
    GetCampaignInt(state, "deploy_count_remaining", m_DeployCountRemaining);
    GetCampaignInt(state, "deploy_count_today", m_DeploymentsToday);
    ForEachCampaignTable(state, "deploy_count",
                         [&](int, int)
                         {
                             std::string type;
                             int32_t count = 0;
                             if (!state.GetString("mission_type", type) || type.empty() ||
                                 !GetCampaignInt(state, "deploy_count_total", count))
                             {
                                 return;
                             }
                             const int32_t kind =
                                 FindNameIndex(type, CampaignState::kMissionTypeNames.data(),
                                               CampaignState::kMissionTypeNames.size());
                             // Tests the index against the counter array as well, since its size
                             // is set apart from the list of names. An unknown mission type gives
                             // -1 and is ignored.
                             if (kind >= 0 && static_cast<size_t>(kind) < m_DeployCountTotal.size())
                             {
                                 m_DeployCountTotal[static_cast<size_t>(kind)] = count;
                             }
                         });
    ForEachCampaignTable(
        state, "ebp_kill_count",
        [&](int, int)
        {
            std::string name;
            EntityKillCount entry;
            // Both the name and the count are needed; an entry with one of them missing is
            // dropped.
            if (state.GetString("blueprint", name) && GetCampaignInt(state, "count", entry.count))
            {
                SetCampaignText(entry.blueprintName, name);
                m_EntityKillCount.push_back(entry);
            }
        });
    // Gives the kill counts the same name order however Lua stored them. Entries with equal names
    // keep the order they were read in.
    std::stable_sort(
        m_EntityKillCount.begin(), m_EntityKillCount.end(),
        [](const EntityKillCount& a, const EntityKillCount& b)
        { return CampaignTextView(a.blueprintName) < CampaignTextView(b.blueprintName); });
    ForEachCampaignTable(
        state, "race_kill_count",
        [&](int, int)
        {
            std::string race;
            int32_t count = 0;
            if (!state.GetString("race", race) || !GetCampaignInt(state, "count", count))
            {
                return;
            }
            if (const PropertyBagGroup* blueprint = FindCampaignBlueprint(race))
            {
                // The file names the race, while the state counts by blueprint id, the same key
                // RecordKill uses. If a race is listed twice, the later count replaces the earlier
                // one.
                m_RaceKillCount[blueprint->GetID()] = count;
            }
            else
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "campaign.lua",
                                      "race_kill_count invalid race \"%s\"", race.c_str());
            }
        });
    ForEachCampaignTable(state, "events",
                         [&](int, int)
                         {
                             if (auto event = LoadEventFromProfile(state, m_CampaignId.data()))
                             {
                                 m_Events.push_back(std::move(event));
                             }
                         });
    ReadSortedNames(state, "expired_goals", m_ExpiredGoals);
    ReadSortedNames(state, "expired_missions", m_ExpiredMissions);
}

void CampaignState::LoadProfilePlanets(Velloc& state)
{
    ForEachCampaignTable(state, "planets",
                         [&](int, int)
                         {
                             std::string id;
                             if (!state.GetString("id", id))
                             {
                                 return;
                             }
                             // Only planets already defined by the campaign receive progress. An
                             // entry with an unknown id creates no planet and is passed over.
                             if (CampaignPlanet* planet = GetPlanet(FindPlanetIndex(id.c_str())))
                             {
                                 CampaignPlanet::LoadProfile(state, *planet, m_CampaignId.data());
                             }
                         });
}

void CampaignState::LoadProfileScore(Velloc& state)
{
    if (!state.PushTable("score"))
    {
        return;
    }
    // A missing points value is reported but does not stop the load, and the day lists below are
    // still read.
    if (!GetCampaignInt(state, "savior_points", m_SaviorPoints))
    {
        ReportMissing("savior_points");
    }
    if (!GetCampaignInt(state, "warrior_points", m_WarriorPoints))
    {
        ReportMissing("warrior_points");
    }
    // Each list is replaced if the profile holds one and left as it was otherwise, with no report.
    ReadIntegerList(state, "day_attained_savior_level", m_SaviorDayLevelWasAttained);
    ReadIntegerList(state, "day_attained_warrior_level", m_WarriorDayLevelWasAttained);
    ReadIntegerList(state, "day_attained_xp1_total_level", m_XP1TotalDayLevelWasAttained);
    state.PopTable();
}

void CampaignState::LoadProfileRecords(Velloc& state, int32_t version)
{
    GetCampaignInt(state, "total_zeal_stars_earned", m_TotalZealStarsEarned);
    GetCampaignInt(state, "total_resilience_stars_earned", m_TotalResilienceStarsEarned);
    GetCampaignInt(state, "total_speed_stars_earned", m_TotalSpeedStarsEarned);
    GetCampaignInt(state, "total_wargear_pickups_count", m_TotalWargearPickupsCount);
    GetCampaignInt(state, "total_xp_earned", m_TotalXPEarned);
    GetCampaignInt(state, "total_gameplay_time_in_seconds", m_TotalGameplayTimeInSeconds);
    GetCampaignInt(state, "ui_visibility", m_UIVisibility);
    // Elements newer than the profile were always shown to it.
    if (version <= 4)
    {
        m_UIVisibility |= kUIVisibleDebriefPerformance;
    }
    if (version <= 5)
    {
        m_UIVisibility |= kUIVisibleStarmapPlanets;
    }
    if (version <= 6)
    {
        m_UIVisibility |= kUIVisiblePlanetViewAndTabs;
    }
    ForEachTableEntry(state, "max_owned_stratagems",
                      [&]()
                      {
                          std::string ebp;
                          int32_t count = 0;
                          if (state.GetString("ebp", ebp) && !ebp.empty() &&
                              GetCampaignInt(state, "count", count))
                          {
                              // Stored under the Dictionary key of the blueprint name and not
                              // under the text itself. Entries with an empty name or no count are
                              // left out.
                              m_MaxOwnedStratagems.emplace(Dictionary::Instance().GetKey(ebp),
                                                           count);
                          }
                      });
    if (state.PushTable("strings"))
    {
        // Here the entry's own key is the name of the string, so the table is walked directly and
        // not with ForEachTableEntry, which accepts only entries that are tables.
        for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
        {
            std::string text;
            if (GetCampaignEntryText(state, entry, text))
            {
                SetProfileString(entry.GetName(), text);
            }
        }
        state.PopTable();
    }
    // Restores the fallen squads of the last deployment, so GetResilienceStars can still count
    // them when results are processed after a load.
    ReadSortedNames(state, "unconscious_squads_last_deployment", m_UnconsciousSquadsLastDeployment);
    ForEachTableEntry(state, "squad_comments",
                      [&]()
                      {
                          // The comment is added first and then filled in place, so each table
                          // entry yields one comment even if some of its fields are missing.
                          m_SquadComments.emplace_back();
                          m_SquadComments.back().LoadProfile(state);
                      });
    ForEachTableEntry(state, "npc_comments",
                      [&]()
                      {
                          m_NpcComments.emplace_back();
                          m_NpcComments.back().LoadProfile(state);
                      });
    // The version is tested first, so for an older profile the table is not pushed and there is
    // nothing to pop.
    if (version >= 15 && state.PushTable("campaign_complete"))
    {
        GetCampaignInt(state, "title_locid", m_CompleteTitleLocId);
        GetCampaignInt(state, "desc_locid", m_CompleteDescLocId);
        GetCampaignInt(state, "second_title_locid", m_CompleteSecondTitleLocId);
        state.PopTable();
    }
    // A profile that has this table replaces the upgrades already in the state, and an empty table
    // leaves none. Without the table the existing list stays, which is why its presence is tested
    // before clearing.
    if (state.TableExists("player_upgrades"))
    {
        m_PlayerUpgrades.clear();
        std::vector<CampaignText> upgrades;
        ReadStringValues(state, "player_upgrades", upgrades);
        for (const CampaignText& name : upgrades)
        {
            if (const PropertyBagGroup* upgrade = FindCampaignBlueprint(CampaignTextView(name)))
            {
                m_PlayerUpgrades.push_back(upgrade);
            }
        }
    }
    // Older profiles leave m_bOffline at the value it already had.
    if (version >= 20)
    {
        state.GetBoolean("offline", m_bOffline);
    }
}
