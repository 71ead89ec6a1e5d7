// The default-profile reader: the sample campaign's profile, and small profiles written into a
// temporary "DATA" folder above the sample data for the version rules, the campaign id, the
// inventory forms, the name-keyed tables and the fields that fall back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/contentcapture.h"

namespace
{
// Turns a list of campaign texts into plain strings, so that a whole list can be compared in one
// expectation. The order is kept, which means the comparisons below check the sorting as well as
// the contents.
std::vector<std::string> Names(const std::vector<CampaignState::Text>& texts)
{
    std::vector<std::string> names;
    for (const CampaignState::Text& text : texts)
    {
        names.emplace_back(CampaignTextView(text));
    }
    return names;
}

TEST(CampaignProfileSampleTest, TheSampleCampaignStartsFromItsDefaultProfile)
{
    // Declared before the state, so it outlives it: locals are destroyed in reverse order, and the
    // state is filled with blueprints that are looked up while this data is loaded.
    testsupport::SampleCampaignData data;
    ASSERT_TRUE(data.IsLoaded());
    testsupport::ContentCapture content;
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
    // GoogleTest evaluates the streamed part only when the comparison fails, that is when at least
    // one message was captured, so front() is not reached on an empty list.
    EXPECT_EQ(content.Count(), 0u) << content.Lines().front();

    EXPECT_STREQ(state.GetCampaignId(), "xp2_ordovar");
    // The ASSERT forms stop the test here, because the next lines call through the pointer.
    ASSERT_NE(state.GetCampaignRecord(), nullptr);
    ASSERT_NE(state.GetRaceBlueprint(), nullptr);
    EXPECT_EQ(state.GetRaceBlueprint()->GetFilename(), "racebps\\ordovar");
    EXPECT_EQ(state.GetDay(), 1);
    EXPECT_EQ(state.GetDeployCountRemaining(), 1);

    // Three squads, two planets with their locations and stratagems.
    ASSERT_EQ(state.GetSquadCount(), 3);
    EXPECT_EQ(state.GetSquad(1)->GetBlueprint()->GetFilename(), "sbps\\ordovar\\quarry_line");
    ASSERT_EQ(state.GetPlanetCount(), 2);
    EXPECT_EQ(state.GetCurrentPlanetIndex(), 0);
    const CampaignPlanet& orveth = *state.GetPlanet(0);
    ASSERT_EQ(orveth.locations.size(), 2u);
    EXPECT_EQ(orveth.locations[0]->GetStratagemCount(), 2);
    EXPECT_EQ(state.GetPlanet(1)->locations.size(), 2u);
    EXPECT_TRUE(state.IsLocationLocked("slate_quarry"));

    // The first day's missions on their locations.
    ASSERT_EQ(state.GetActiveMissionCount(), 2);
    EXPECT_STREQ(state.GetActiveMission(0)->GetId(), "ash_fields_vigil");
    // The mission points at the very location object the planet owns, so the addresses are
    // compared and not the ids.
    EXPECT_EQ(state.GetActiveMission(0)->GetLocation(), orveth.locations[0].get());
    EXPECT_STREQ(state.GetActiveMission(1)->GetId(), "cinder_hollow_raid");

    // Goals, events, history and records.
    EXPECT_EQ(Names(state.GetCompletedGoals()),
              (std::vector<std::string>{"ash_oath", "cinder_count", "slate_tithe"}));
    EXPECT_EQ(state.GetGoalCount(), 1);
    EXPECT_NE(state.FindEvent("Refugee_Column"), nullptr);
    EXPECT_EQ(state.GetNotificationCount(), 1);
    EXPECT_EQ(state.GetCommentCount(1), 1);
    EXPECT_EQ(state.GetPlayerUpgradeCount(), 1);
    EXPECT_EQ(state.GetMaxOwnedStratagemsByName("ebps\\neutral\\mending_post"), 1);
    EXPECT_EQ(state.GetDayLevelsAttained(0), (std::vector<int32_t>{1}));
    std::string mood;
    EXPECT_TRUE(state.GetProfileString("quartermaster_mood", mood));
    EXPECT_EQ(mood, "wary");
    EXPECT_EQ(state.GetUIVisibility(), 0x1DC07);

    // The inventory by type, slots in array order.
    EXPECT_EQ(state.GetInventoryCount(kWargearWeapon), 2);
    EXPECT_EQ(state.GetInventoryCount(kWargearCommanderAccessory), 1);
    EXPECT_EQ(state.GetInventoryCount(kWargearExpendable), 1);
    // Slot 0 is the first entry of the weapon array and slot 1 the second. Only the first is new,
    // so two entries read in the wrong order would fail here.
    EXPECT_TRUE(state.GetInventoryItem(kWargearWeapon, 0)->m_New);
    EXPECT_FALSE(state.GetInventoryItem(kWargearWeapon, 1)->m_New);
}

// Small profiles of a campaign "t1" over the sample blueprints.
class CampaignProfileTest : public ::testing::Test
{
protected:
    // The reader wants the "data:" prefix and the trailing slash. The Write calls below name the
    // same folder without the prefix, relative to the temporary folder.
    static constexpr const char* kFolder = "data:campaign/t1/default_profile/";

    // Runs before each test, and a failed ASSERT in it keeps the test body from running. The
    // planet file lies one folder above the profile. Its order gives the indices used below: alpha
    // is 0 and beta is 1.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ASSERT_TRUE(m_folder.IsMounted());
        m_folder.Write("campaign/t1/planets.lua",
                       "planets = { { id = \"alpha\" }, { id = \"beta\" } }\n");
    }
    // Writes campaign.lua with the given fields of the table "campaign".
    void WriteCampaign(const std::string& fields)
    {
        // Replaces the file on each call, so a loop can go through its cases with one folder. The
        // fields are pasted in as Lua source, so a backslash in a blueprint name passes two levels
        // of escaping: four in the C++ literal, two in the Lua file, one in the value.
        m_folder.Write("campaign/t1/default_profile/campaign.lua",
                       "campaign = {\n" + fields + "\n}\n");
    }
    void WriteInventory(const std::string& text)
    {
        // Takes the whole file and not just the fields of one table, because a test may put a
        // second global, destroyed_inventory, beside inventory.
        m_folder.Write("campaign/t1/default_profile/inventory.lua", text);
    }
    const PropertyBagGroup* Blueprint(const char* name) const
    {
        // Finds the group by its full name with single backslashes. Tests compare the pointer with
        // the one an inventory entry holds, so both sides must come from the same manager.
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }

    // Built before the folder and destroyed after it, by the order of the members.
    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
};

TEST_F(CampaignProfileTest, VersionsAboveTheNewestAreRefused)
{
    struct Case
    {
        const char* fields;
        bool accepted;
    };
    // 24 is the newest version accepted and 25 the first refused. There is no lower bound, so 0
    // and -5 load. A missing version is refused and not taken as 0.
    const Case cases[] = {
        {"version = 25, id = \"t1\"", false},
        {"version = 24, id = \"t1\"", true},
        {"version = 0, id = \"t1\"", true},
        {"version = -5, id = \"t1\"", true},
        {"id = \"t1\"", false},
    };
    for (const Case& c : cases)
    {
        WriteCampaign(c.fields);
        testsupport::ContentCapture content;
        CampaignState state(nullptr, nullptr, true);
        EXPECT_EQ(state.LoadProfileTables(kFolder), c.accepted) << c.fields;
        // Only version 25 may give this message. The profile without a version is refused too, but
        // with a count of 0 here, so the two refusals can be told apart.
        const size_t messages = content.Count(
            "Invalid version specified: 25, must be a profile from the future or a "
            "new profile with an out-of-date game build.");
        EXPECT_EQ(messages, std::string(c.fields).find("25") != std::string::npos ? 1u : 0u);
        if (c.accepted)
        {
            // Both planets come from the planet file, since the profile itself names none.
            EXPECT_EQ(state.GetPlanetCount(), 2);
        }
    }
    // Nothing was written into this folder, so there is no campaign file to read and the load
    // fails.
    CampaignState state(nullptr, nullptr, true);
    EXPECT_FALSE(state.LoadProfileTables("data:campaign/none/default_profile/"));
}

TEST_F(CampaignProfileTest, TheCampaignIdFallsBackAndMustBeAPlainName)
{
    struct Case
    {
        std::string fields;
        bool accepted;
        const char* id;
    };
    // Without an id the profile gets "ordovars" and still loads. A given id keeps its letter case.
    // A path separator, a colon or a length of 300 characters refuses the whole profile, because
    // the id must be a plain name.
    const Case cases[] = {
        {"version = 24", true, "ordovars"},
        {"version = 24, id = \"T1\"", true, "T1"},
        {"version = 24, id = \"../t1\"", false, ""},
        {"version = 24, id = \"data:t1\"", false, ""},
        {"version = 24, id = \"" + std::string(300, 'i') + "\"", false, ""},
    };
    for (const Case& c : cases)
    {
        WriteCampaign(c.fields);
        testsupport::ContentCapture content;
        CampaignState state(nullptr, nullptr, true);
        // The fields are cut to 40 characters for the failure text, which keeps the 300-letter id
        // out of it.
        EXPECT_EQ(state.LoadProfileTables(kFolder), c.accepted) << c.fields.substr(0, 40);
        // A refused id is not stored: the state still answers with an empty string.
        EXPECT_STREQ(state.GetCampaignId(), c.id);
        EXPECT_EQ(content.Count("Invalid campaign id"), c.accepted ? 0u : 1u);
    }
}

TEST_F(CampaignProfileTest, InventoryKeepsSlotsFromVersionThreeAndIsFlatBefore)
{
    // Before version 3 the entries stand in one list and each is placed by the type of its
    // blueprint. The blade and the flamer pack become weapons 0 and 1, the pauldron becomes armour
    // 0, and the unknown name is dropped without leaving a slot.
    const char* kFlat =
        "inventory = {\n"
        "  { blueprint = \"wargear\\\\wargear\\\\ember_blade\", new = true },\n"
        "  { blueprint = \"wargear\\\\wargear\\\\slate_pauldron\" },\n"
        "  { blueprint = \"wargear\\\\wargear\\\\unknown\" },\n"
        "  { blueprint = \"wargear\\\\wargear\\\\ember_flamer_pack\" },\n"
        "}\n"
        "destroyed_inventory = { \"wargear\\\\wargear\\\\ash_charm\", \"nothing\\\\here\" }\n";
    WriteCampaign("version = 2, id = \"t1\"");
    WriteInventory(kFlat);
    {
        // The inner block ends this state before the files are rewritten for version 3.
        CampaignState state(nullptr, nullptr, true);
        ASSERT_TRUE(state.LoadProfileTables(kFolder));
        ASSERT_EQ(state.GetInventoryCount(kWargearWeapon), 2);
        EXPECT_EQ(state.GetInventoryItem(kWargearWeapon, 1)->m_PBG,
                  Blueprint("wargear\\wargear\\ember_flamer_pack"));
        EXPECT_TRUE(state.GetInventoryItem(kWargearWeapon, 0)->m_New);
        EXPECT_EQ(state.GetInventoryCount(kWargearArmour), 1);
        EXPECT_EQ(state.GetDestroyedWargear(),
                  (std::vector<const PropertyBagGroup*>{Blueprint("wargear\\wargear\\ash_charm")}));
        // The charm stands only in the destroyed list, so this shows that HasWargear counts
        // destroyed pieces as well as those in the inventory.
        EXPECT_TRUE(state.HasWargear(Blueprint("wargear\\wargear\\ash_charm")));
    }

    // Version 3: one array per type; an entry of another type is skipped, positions stay.
    WriteCampaign("version = 3, id = \"t1\"");
    // From version 3 on, the key gives the type and the position gives the slot. The blade stands
    // second under armour but is a weapon, so its slot must stay empty and the pauldron behind it
    // must stay at index 2.
    WriteInventory(
        "inventory = {\n"
        "  weapon = {}, accessory = {}, commander_accessory = {}, consumable = {},\n"
        "  armour = {\n"
        "    { blueprint = \"wargear\\\\wargear\\\\slate_pauldron\" },\n"
        "    { blueprint = \"wargear\\\\wargear\\\\ember_blade\" },\n"
        "    { blueprint = \"wargear\\\\wargear\\\\slate_pauldron\", new = true },\n"
        "  },\n"
        "  expendable = { { blueprint = \"wargear\\\\wargear\\\\ember_field_manual\" } },\n"
        "}\n");
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables(kFolder));
    // The misplaced blade is skipped and not moved to the list it would fit.
    EXPECT_EQ(state.GetInventoryCount(kWargearWeapon), 0);
    // The count is the number of slots and includes the empty one, so a caller must expect a null
    // item at an index below it.
    ASSERT_EQ(state.GetInventoryCount(kWargearArmour), 3);
    EXPECT_NE(state.GetInventoryItem(kWargearArmour, 0), nullptr);
    EXPECT_EQ(state.GetInventoryItem(kWargearArmour, 1), nullptr);
    ASSERT_NE(state.GetInventoryItem(kWargearArmour, 2), nullptr);
    EXPECT_TRUE(state.GetInventoryItem(kWargearArmour, 2)->m_New);
    EXPECT_EQ(state.GetInventoryCount(kWargearExpendable), 1);
}

TEST_F(CampaignProfileTest, AnInventoryArrayWithHolesGrowsOnlyToItsEntries)
{
    // Four positions, two entries: the length runs ahead of the entries, and position 4 lies
    // beyond them (a crafted table can make the length many millions with a few entries).
    WriteCampaign("version = 24, id = \"t1\"");
    // Lua takes the length of this array as 4 because its last position is filled, although only
    // positions 1 and 4 hold an entry.
    WriteInventory(
        "inventory = { weapon = {}, accessory = {}, commander_accessory = {}, consumable = {},\n"
        "  expendable = {},\n"
        "  armour = { { blueprint = \"wargear\\\\wargear\\\\slate_pauldron\" }, nil, nil,\n"
        "             { blueprint = \"wargear\\\\wargear\\\\slate_pauldron\" } } }\n");
    testsupport::ContentCapture content;
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables(kFolder));
    // Position 1 becomes slot 0, positions 2 and 3 are nil, and position 4 is above the entry
    // count of 2, so it is reported and dropped. No slots are made for the gap, which leaves one
    // and not four.
    EXPECT_EQ(state.GetInventoryCount(kWargearArmour), 1);
    EXPECT_NE(state.GetInventoryItem(kWargearArmour, 0), nullptr);
    EXPECT_EQ(content.Count("Inventory entry 4 of armour lies beyond its 2 entries"), 1u);
}

TEST_F(CampaignProfileTest, NameKeyedTablesComeOutSortedWhateverTheFileOrder)
{
    // Each table holds its own edge case. The third kill entry has no count, the two string keys
    // share their first 63 characters and differ only in the 64th, and the last table names the
    // same blueprint twice.
    WriteCampaign(
        "version = 24, id = \"t1\",\n"
        "completed_goals = { \"zeta\", \"alpha\", \"Mid\" },\n"
        "expired_missions = { b = \"m2\", a = \"m9\", c = \"m1\" },\n"
        "ebp_kill_count = { { blueprint = \"ebps\\\\x\\\\zealot\", count = 2 },\n"
        "                   { blueprint = \"ebps\\\\x\\\\ash_hound\", count = 5 },\n"
        "                   { blueprint = \"ebps\\\\x\\\\no_count\" } },\n"
        "strings = { [\"" +
        std::string(63, 's') + "1\"] = \"first\", [\"" + std::string(63, 's') +
        "2\"] = \"second\" },\n"
        "max_owned_stratagems = { { ebp = \"ebps\\\\a\", count = 3 },\n"
        "                         { ebp = \"ebps\\\\a\", count = 7 } },\n"
        "recorded_time = 12");
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables(kFolder));
    // The order is by character code, so the capital in "Mid" sorts before the small letters.
    EXPECT_EQ(Names(state.GetCompletedGoals()), (std::vector<std::string>{"Mid", "alpha", "zeta"}));
    // The mission ids are sorted by value and their keys are dropped: a, b and c held m9, m2 and
    // m1.
    EXPECT_EQ(Names(state.GetExpiredMissions()), (std::vector<std::string>{"m1", "m2", "m9"}));
    ASSERT_EQ(state.GetEntityKillCounts().size(), 2u);
    EXPECT_EQ(CampaignTextView(state.GetEntityKillCounts()[0].blueprintName), "ebps\\x\\ash_hound");
    // Matches any part of the blueprint name, ignoring letter case, and adds up the counts: "ZEAL"
    // finds the zealot's 2, while "ebps" finds both entries, 2 + 5 = 7. A null name counts
    // nothing.
    EXPECT_EQ(state.CountEntityKills("ZEAL"), 2);
    EXPECT_EQ(state.CountEntityKills("ebps"), 7);
    EXPECT_EQ(state.CountEntityKills(nullptr), 0);
    std::string text;
    // Keys are kept to 63 characters, so both long keys end up as the same one and the text of the
    // later key in sorted order stays.
    ASSERT_TRUE(state.GetProfileString(std::string(63, 's'), text));
    EXPECT_EQ(text, "second");
    // For a blueprint named twice the first entry counts, 3 and not 7, unlike the strings above.
    EXPECT_EQ(state.GetMaxOwnedStratagemsByName("ebps\\a"), 3);
    EXPECT_EQ(state.GetRecordedTime(), 12);
}

TEST_F(CampaignProfileTest, OldVersionsShowTheWarRoomElementsTheyDidNotKnow)
{
    struct Case
    {
        int32_t version;
        int32_t visibility;
    };
    // Every profile stores 1, and the loader adds bits by version. Version 7 adds none, version 6
    // adds 0x1C000, version 5 adds 0x1C00 to that, and versions 3 and 4 add another 0x4, which
    // gives 0x1DC05.
    const Case cases[] = {{3, 0x1DC05}, {4, 0x1DC05}, {5, 0x1DC01}, {6, 0x1C001}, {7, 0x1}};
    for (const Case& c : cases)
    {
        WriteCampaign("version = " + std::to_string(c.version) +
                      ", id = \"t1\", ui_visibility = 1");
        CampaignState state(nullptr, nullptr, true);
        ASSERT_TRUE(state.LoadProfileTables(kFolder));
        EXPECT_EQ(state.GetUIVisibility(), c.visibility) << c.version;
    }
}

TEST_F(CampaignProfileTest, UnknownNamesFallBackAndGapsAreReported)
{
    // Every field here is either a name that cannot be resolved or an entry with a part left out.
    // None of them may stop the load.
    WriteCampaign(
        "version = 24, id = \"t1\", current_planet = \"nowhere\", guid = \"not-a-guid\",\n"
        "day_state = \"DAY_STATE_END\",\n"
        "deploy_count = { { mission_type = \"Mission_Defend\", deploy_count_total = 4 },\n"
        "                 { mission_type = \"mission_unknown\", deploy_count_total = 9 },\n"
        "                 { mission_type = \"mission_bonus\" } },\n"
        "race_kill_count = { { race = \"racebps\\\\ordovar\", count = 3 },\n"
        "                    { race = \"racebps\\\\nobody\", count = 1 } },\n"
        "race_blueprint = \"racebps\\\\nobody\",\n"
        "player_upgrades = { \"upgrade\\\\none\" },\n"
        "score = { day_attained_savior_level = { 4, 6 } }");
    testsupport::ContentCapture content;
    CampaignState first(nullptr, nullptr, true);
    ASSERT_TRUE(first.LoadProfileTables(kFolder));
    // An unknown planet name selects the first planet.
    EXPECT_EQ(first.GetCurrentPlanetIndex(), 0);
    EXPECT_EQ(first.GetDayState(), 2);
    // The mission type is matched without regard to letter case. The 9 of the unknown type is
    // dropped with its entry, and index 3 keeps 0.
    EXPECT_EQ(first.GetDeployCountTotal(2), 4);
    EXPECT_EQ(first.GetDeployCountTotal(3), 0);
    // Kills are kept by the blueprint's id, so a race without a blueprint has nowhere to go: its
    // entry is reported below and skipped.
    EXPECT_EQ(first.GetRaceKillCount(Blueprint("racebps\\ordovar")->GetID()), 3);
    EXPECT_EQ(first.GetRaceBlueprint(), nullptr);
    EXPECT_EQ(first.GetPlayerUpgradeCount(), 0);
    EXPECT_EQ(first.GetDayLevelsAttained(0), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(content.Count("race_kill_count invalid race \"racebps\\nobody\""), 1u);
    // These three fields are missing from the table above. Each is noted once and the load goes
    // on.
    for (const char* missing :
         {"Missing recorded_time", "Missing savior_points", "Missing warrior_points"})
    {
        EXPECT_EQ(content.Count(missing), 1u) << missing;
    }

    // A GUID that does not parse is made afresh on every load.
    CampaignState second(nullptr, nullptr, true);
    ASSERT_TRUE(second.LoadProfileTables(kFolder));
    // 32 hexadecimal digits and four dashes. Comparing with the second load shows that the
    // fallback is not a fixed value.
    EXPECT_EQ(std::string(first.GetGuid()).size(), 36u);
    EXPECT_STRNE(first.GetGuid(), second.GetGuid());

    WriteCampaign(
        "version = 24, id = \"t1\", current_planet = \"BETA\",\n"
        "guid = \"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\"");
    CampaignState third(nullptr, nullptr, true);
    ASSERT_TRUE(third.LoadProfileTables(kFolder));
    // The planet id matches without regard to letter case, and beta is the second planet of the
    // file written in SetUp.
    EXPECT_EQ(third.GetCurrentPlanetIndex(), 1);
    // A GUID that parses is kept but written in capitals, so the text need not equal the one in
    // the file.
    EXPECT_STREQ(third.GetGuid(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
}

TEST_F(CampaignProfileTest, TheDeployedMissionsScriptGivesThePrecacheFolders)
{
    // Replaces the planet file from SetUp, because this test needs locations and a map for the
    // mission to stand on.
    m_folder.Write("campaign/t1/planets.lua",
                   "planets = { { id = \"alpha\", locations = { { id = \"l1\", maps = { "
                   "\"data:maps/campaign/a\" } }, { id = \"l2\" } } } }\n");
    m_folder.Write("campaign/t1/missions/m1.lua",
                   "m1 = { quest_type = \"assassinate\" }\n"
                   "function m1.ComputePrecacheSBPFolders() return { \"SBPS\\\\Heroes\", "
                   "\"sbps\\\\troops\" } end\n");
    // The profile lists l2 before l1, the reverse of the planet file, so the mission reaches l1
    // only if locations are matched by id and not by position.
    WriteCampaign(
        "version = 24, id = \"t1\",\n"
        "planets = { { id = \"alpha\", locations = { { id = \"l2\" }, "
        "{ id = \"l1\", mission = \"m1\" } } } }");
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables(kFolder));
    ASSERT_EQ(state.GetActiveMissionCount(), 1);
    EXPECT_EQ(state.GetMissionIndexForLocation(0, "l1"), 0);

    // The entry "kept" tells apart the two outcomes: a list left alone still holds it, a filled
    // list does not.
    std::vector<std::string> squads = {"kept"};
    std::vector<std::string> entities = {"kept"};
    state.GetPrecacheSquadFolders(squads);  // nothing deployed
    EXPECT_EQ(squads, (std::vector<std::string>{"kept"}));
    state.SetCurrentMission(0);
    state.GetPrecacheSquadFolders(squads);
    // The script's folders replace the old contents and are not appended to them, and they come
    // out in small letters.
    EXPECT_EQ(squads, (std::vector<std::string>{"sbps\\heroes", "sbps\\troops"}));
    state.GetPrecacheEntityFolders(entities);  // the script has no such function
    EXPECT_EQ(entities, (std::vector<std::string>{"kept"}));
}

TEST_F(CampaignProfileTest, ClearingNewFlagsReachesTheSquadsSlots)
{
    WriteCampaign("version = 24, id = \"t1\"");
    WriteInventory(
        "inventory = { weapon = { { blueprint = \"wargear\\\\wargear\\\\ember_blade\", "
        "new = true } } }\n");
    // The slot key of a squad is spelled "armor" while the inventory's type key is "armour". The
    // two belong to different tables and cannot be swapped.
    m_folder.Write("campaign/t1/default_profile/squads.lua",
                   "squads = { { blueprint = \"sbps\\\\ordovar\\\\deepcut_captain\", inventory = { "
                   "armor = { blueprint = \"wargear\\\\wargear\\\\slate_pauldron\", new = true } } "
                   "} }\n");
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables(kFolder));
    // The pointer is held across ClearNewFlags, so the flag has to be cleared in the entry itself.
    // Replacing the entry would leave this pointer dangling.
    const WargearItemEntry* worn = state.GetSquad(0)->GetSlotItem(CampaignSquad::Slot_Armor);
    ASSERT_NE(worn, nullptr);
    EXPECT_TRUE(worn->m_New);
    EXPECT_TRUE(state.GetInventoryItem(kWargearWeapon, 0)->m_New);
    state.ClearNewFlags();
    EXPECT_FALSE(worn->m_New);
    EXPECT_FALSE(state.GetInventoryItem(kWargearWeapon, 0)->m_New);
    // Only the flag changes: the slot still holds the same piece.
    EXPECT_EQ(worn->m_PBG, Blueprint("wargear\\wargear\\slate_pauldron"));
}
}  // namespace
