/*
 * Feeds small campaign files, blueprints and match data to the campaign code and checks what is
 * kept, converted, dropped or reported. The tuning tests write a Lua file into a folder mounted
 * above the sample data, so the tuning comes from the test while blueprint names still resolve to
 * sample blueprints. The levelling tests load a blueprint folder of their own, and the co-op tests
 * answer for the network through a fake manager. Much of the state is process-wide (path aliases,
 * blueprints, the campaign manager, match rules, the network manager), so whatever a test installs
 * must be taken out again before the object behind it dies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "support/contentcapture.h"

namespace
{
// Also the prefix expected in the reported error lines, so those tests check that an error names
// the file by its "data:" path and not by its place on disk.
constexpr const char* kTuningPath = "data:campaign/tuning.lua";

// Tuning tests that can resolve sample blueprints. A test that writes nothing sees the sample's
// own tuning file; once it writes "campaign/tuning.lua", the folder's priority of 10 puts that
// file before the sample's, which is mounted at 0.
class CampaignTuningTest : public ::testing::Test
{
protected:
    // Writes the "tuning" table with the given fields and reads it.
    CampaignTuning Read(const std::string& fields)
    {
        // Replaces the file of the call before, which lets a loop of cases call this again and
        // again within one test.
        m_data.Write("campaign/tuning.lua", "tuning = {\n" + fields + "\n}\n");
        return CampaignTuning(kTuningPath);
    }
    // Records a failure for an unknown name but still returns the null, because the fatal ASSERT
    // macros can't be used in a function that returns a value.
    const PropertyBagGroup* Blueprint(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }

    // The order matters: members are built from top to bottom and destroyed in reverse. The
    // capture comes last, so it starts after the sample blueprints have loaded and what their
    // loading reports isn't counted by the tests.
    testsupport::SampleCampaignData m_sample;
    testsupport::CampaignDataFolder m_data;
    testsupport::ContentCapture m_content;
};

// Nothing is written to m_data here, so the empty folder on top hides nothing and the sample's own
// tuning file is read.
TEST_F(CampaignTuningTest, TheSampleTuningLoadsCleanly)
{
    ASSERT_TRUE(m_sample.IsLoaded());
    const CampaignTuning tuning;
    EXPECT_EQ(m_content.Count(), 0u);
    // The size alone doesn't prove that the file has the bounds, since three zeros stand in for
    // absent ones; the empty content log above does, as absent bounds are reported.
    EXPECT_EQ(tuning.GetVyrmidRatingBounds().size(), 3u);
    EXPECT_FALSE(tuning.GetDeploymentAwardBounds().empty());
    EXPECT_FALSE(tuning.GetCompletionMessages().empty());
    EXPECT_EQ(tuning.GetCompletionMessages().front().threshold, 0);
    EXPECT_FALSE(tuning.GetStratagems().empty());
    // The first entry naming a blueprint decides its owner, so this also fails if the sample lists
    // one squad twice with different owners.
    for (const CampaignTuning::SquadOwnership& entry : tuning.GetDefaultSquadOwnership())
    {
        const PropertyBagGroup* squad = Blueprint(entry.blueprint.data());
        EXPECT_EQ(tuning.GetDefaultOwner(squad), entry.default_owner);
    }
    // A state without a usable colour gives the "missing" colour instead of an error, so walking
    // all the states is what finds a gap in the sample.
    for (int32_t state = 0; state < CampaignTuning::CS_Count; ++state)
    {
        EXPECT_NE(tuning.GetControlStateColour(state), CampaignTuning::kMissingColour);
    }
}

// The rule for the list: it begins at 0 and rises strictly. A first threshold other than 0 is set
// to 0 and reported; a later one that isn't above the last kept is dropped and reported.
TEST_F(CampaignTuningTest, CompletionMessagesStartAtZeroAndRise)
{
    struct Case
    {
        const char* thresholds;
        std::vector<int32_t> kept;
        // Reports expected from this case alone, with those of earlier cases cut off first.
        size_t startErrors;
        size_t sortErrors;
    };
    // For "3, 0, 1" the 3 becomes 0 (one start error), the 0 isn't above it and goes (one sort
    // error), and the 1 stays, giving {0, 1}. In "0, 9, 4, 12, 12" the 4 and the second 12 go, so
    // two sort errors. An empty list is accepted without a start error.
    const Case cases[] = {
        {"0, 5, 5, 10", {0, 5, 10}, 0, 1},     {"3, 7", {0, 7}, 1, 0}, {"3, 0, 1", {0, 1}, 1, 1},
        {"0, 9, 4, 12, 12", {0, 9, 12}, 0, 2}, {"", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::string messages = "completion_messages = {";
        std::string list = c.thresholds;
        // Cuts the list at its commas and makes one table per number. An empty string never enters
        // the loop and gives an empty table.
        for (size_t start = 0; start < list.size();)
        {
            size_t end = list.find(',', start);
            // The last number has no comma after it: end becomes the list's size, start then lands
            // one past it, and the loop stops.
            end = end == std::string::npos ? list.size() : end;
            messages += "{ threshold = " + list.substr(start, end - start) +
                        ", title = 9001, description_short = 9002 },";
            start = end + 1;
        }
        messages += "},";
        // The capture keeps collecting through the whole test, so the lines already there are
        // counted before the read and erased from the copy below.
        const size_t before = m_content.Count();
        const CampaignTuning tuning = Read(messages);
        std::vector<int32_t> kept;
        for (const CampaignTuning::CompletionMessage& message : tuning.GetCompletionMessages())
        {
            kept.push_back(message.threshold);
            EXPECT_EQ(message.title.GetID(), 9001u);
            EXPECT_EQ(message.description_short.GetID(), 9002u);
            EXPECT_TRUE(message.description_long.IsEmpty());
        }
        EXPECT_EQ(kept, c.kept) << c.thresholds;
        std::vector<std::string> lines = m_content.Lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        // Lines are counted by their text and not by their number: these files have no
        // vyrmid_rating_bounds, so each read adds one more error that belongs to neither group.
        size_t start = 0;
        size_t sort = 0;
        for (const std::string& line : lines)
        {
            start += line.find("must start with 0 threshold") != std::string::npos ? 1 : 0;
            sort += line.find("must be sorted by threshold") != std::string::npos ? 1 : 0;
            EXPECT_NE(line.find(std::string("ERROR [4] ") + kTuningPath), std::string::npos)
                << line;
        }
        EXPECT_EQ(start, c.startErrors) << c.thresholds;
        EXPECT_EQ(sort, c.sortErrors) << c.thresholds;
    }
}

// Gives both bounds lists, colours, owners and titles a mix of usable and unusable values.
// Unusable ones are dropped or replaced by a default without a report, which the zero count at the
// end confirms; the vyrmid bounds are complete because their absence would be reported.
TEST_F(CampaignTuningTest, ValuesAndDefaults)
{
    // In a raw string both backslashes of a pair reach Lua, which reads them as one, so the names
    // come out as "SBPS\Ordovar\Quarry_Line" and the like.
    const CampaignTuning tuning = Read(R"(
vyrmid_rating_bounds = { lvl_01_bound = 10, lvl_02_bound = 20, lvl_03_bound = 35 },
deployment_award_bounds = { [3] = 30, [1] = 10, [2] = 20, extra = 40, half = 2.5, name = "x" },
default_squad_ownership = {
    { blueprint = "SBPS\\Ordovar\\Quarry_Line", default_owner = 2 },
    { blueprint = "sbps\\ordovar\\quarry_line", default_owner = 0 },
},
mission_loss_level_multiplier = 3,
control_state_colours = { secure = 0x00123456, contested = -1 },
mission_type_colours = { scripted = 0x80FF0000, defend = "red" },
corruption_titles = { [2] = 9102, [1] = 9101, late = 9103, skip = "x" },
)");
    EXPECT_EQ(tuning.GetVyrmidRatingBounds(), (std::vector<int32_t>{10, 20, 35}));
    // Indexed entries come in index order whatever their order in the file, then the named one:
    // [3], [1], [2] and extra give 10, 20, 30, 40. The fraction 2.5 and the text "x" are left out.
    EXPECT_EQ(tuning.GetDeploymentAwardBounds(), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_EQ(tuning.GetMissionLossLevelMultiplier(), 3);
    // Not in the file, so this is the built-in default.
    EXPECT_EQ(tuning.GetMissionUrgencyThreshold(), 1);

    // The alpha byte is forced to FF: 0x00123456 becomes 0xFF123456, and 0x80FF0000 below becomes
    // 0xFFFF0000. The -1 has all its bits set and stays 0xFFFFFFFF.
    EXPECT_EQ(tuning.GetControlStateColour(CampaignTuning::CS_Secure), 0xFF123456u);
    EXPECT_EQ(tuning.GetControlStateColour(CampaignTuning::CS_Contested), 0xFFFFFFFFu);
    EXPECT_EQ(tuning.GetControlStateColour(CampaignTuning::CS_Hostile), 0xFFFF00FFu);
    // A state outside the range gets the same replacement colour as one the file leaves out.
    EXPECT_EQ(tuning.GetControlStateColour(7), 0xFFFF00FFu);
    EXPECT_EQ(tuning.GetMissionTypeColour(CampaignTuning::MC_Scripted), 0xFFFF0000u);
    // A text such as "red" isn't read as a colour, so the type counts as having none.
    EXPECT_EQ(tuning.GetMissionTypeColour(CampaignTuning::MC_Defend), 0xFFFF00FFu);
    EXPECT_EQ(tuning.GetMissionTypeColour(CampaignTuning::MC_OptionalDefend), 0xFFFF00FFu);

    std::vector<uint32_t> titles;
    for (const LocString& title : tuning.GetCorruptionTitles())
    {
        titles.push_back(title.GetID());
    }
    EXPECT_EQ(titles, (std::vector<uint32_t>{9101, 9102, 9103}));

    // The first entry naming the blueprint wins, without regard to case.
    EXPECT_EQ(tuning.GetDefaultOwner(Blueprint("sbps\\ordovar\\quarry_line")), 2);
    // A squad without an entry, and a null one, belong to owner 1. That differs from both listed
    // values, 2 and 0, so a wrong match would show.
    EXPECT_EQ(tuning.GetDefaultOwner(Blueprint("sbps\\ordovar\\slate_breakers")), 1);
    EXPECT_EQ(tuning.GetDefaultOwner(nullptr), 1);
    EXPECT_EQ(m_content.Count(), 0u);
}

// Without the table there is one report for the whole of it; with the table, one for each bound
// that can't be used. The result has three numbers either way, with 0 in place of an unusable
// bound.
TEST_F(CampaignTuningTest, MissingVyrmidBoundsAreReported)
{
    struct Case
    {
        const char* fields;
        std::vector<int32_t> bounds;
        std::vector<std::string> messages;
    };
    // In the second case lvl_02_bound is absent and lvl_03_bound is 2.5, which isn't a whole
    // number. Both are reported in the same words and read as 0, while the 4 is kept.
    const Case cases[] = {
        {"", {0, 0, 0}, {"Missing vyrmid_rating_bounds table"}},
        {"vyrmid_rating_bounds = { lvl_01_bound = 4, lvl_03_bound = 2.5 }",
         {4, 0, 0},
         {"Missing tuning variable lvl_02_bound!", "Missing tuning variable lvl_03_bound!"}},
    };
    for (const Case& c : cases)
    {
        const size_t before = m_content.Count();
        const CampaignTuning tuning = Read(c.fields);
        EXPECT_EQ(tuning.GetVyrmidRatingBounds(), c.bounds) << c.fields;
        const std::vector<std::string> lines = m_content.Lines();
        // Fatal, because the loop below indexes the lines by this count and would run past their
        // end if fewer had been reported.
        ASSERT_EQ(lines.size() - before, c.messages.size()) << c.fields;
        for (size_t i = 0; i < c.messages.size(); ++i)
        {
            EXPECT_EQ(lines[before + i],
                      std::string("ERROR [4] ") + kTuningPath + ": " + c.messages[i]);
        }
    }
}

// Four entries leave one record. The first two name the same shrine, as case and the kind of slash
// don't matter; the third names an unknown blueprint and the fourth names none, so both are
// skipped.
TEST_F(CampaignTuningTest, StratagemsAreKeptByBlueprint)
{
    const CampaignTuning tuning = Read(R"(
vyrmid_rating_bounds = { lvl_01_bound = 1, lvl_02_bound = 2, lvl_03_bound = 3 },
stratagems = {
    { ebp = "ebps\\neutral\\ash_shrine", icon_secure = "icons/shrine_secure", minimap_blip_type = 4,
      name = "first" },
    { ebp = "EBPS/Neutral/Ash_Shrine", icon_enemy = "icons/shrine_enemy", name = "second",
      notification_lost = "lost" },
    { ebp = "ebps\\neutral\\no_such_shrine", name = "unknown" },
    { icon_secure = "no blueprint" },
}
)");
    ASSERT_EQ(tuning.GetStratagems().size(), 1u);
    const StratagemInfo* info = tuning.FindStratagemInfo(Blueprint("ebps\\neutral\\ash_shrine"));
    ASSERT_NE(info, nullptr);
    // The later entry replaces the earlier one as a whole and isn't merged into it: the first
    // entry's icon_secure is gone and its minimap_blip_type of 4 is back to 0. This is the reverse
    // of the squad owners, where the first entry wins.
    EXPECT_EQ(CampaignTextView(info->name), "second");
    EXPECT_EQ(CampaignTextView(info->icon_enemy), "icons/shrine_enemy");
    EXPECT_EQ(CampaignTextView(info->icon_secure), "");
    EXPECT_EQ(CampaignTextView(info->notification_lost), "lost");
    EXPECT_EQ(info->minimap_blip_type, 0);
    // A known blueprint without an entry gives null, just as a null blueprint does.
    EXPECT_EQ(tuning.FindStratagemInfo(Blueprint("ebps\\neutral\\ash_wall")), nullptr);
    EXPECT_EQ(tuning.FindStratagemInfo(nullptr), nullptr);
}

// A script that fails, or that leaves no "tuning" table, yields the built-in values and no content
// error.
TEST_F(CampaignTuningTest, AFileThatDoesNotLoadKeepsTheDefaults)
{
    // In order: a table never closed, so a syntax error; no "tuning" at all; a "tuning" that isn't
    // a table; and a call to os.exit, which must end as a failed load and not end the test
    // process.
    const char* files[] = {"tuning = { mission_loss_level_multiplier = 4 ", "other = {}",
                           "tuning = 3", "os.exit(1)"};
    for (const char* text : files)
    {
        m_data.Write("campaign/tuning.lua", text);
        const CampaignTuning tuning;
        EXPECT_EQ(tuning.GetMissionLossLevelMultiplier(), 1) << text;
        EXPECT_EQ(tuning.GetVyrmidRatingBounds(), (std::vector<int32_t>{0, 0, 0})) << text;
        EXPECT_EQ(tuning.GetControlStateColour(CampaignTuning::CS_Secure), 0xFFFF00FFu) << text;
        EXPECT_TRUE(tuning.GetCompletionMessages().empty()) << text;
    }
    // Even the absent vyrmid bounds go unreported here. That report needs a "tuning" table to look
    // in, as the empty one in the bounds test shows.
    EXPECT_EQ(m_content.Count(), 0u);
}

// The small lookups and text builders, mostly at their edges: null, empty, unknown and overlong
// names, and values of the wrong type.
TEST_F(CampaignTuningTest, BlueprintHelpers)
{
    EXPECT_NE(FindRaceBagByName("ordovar"), nullptr);
    EXPECT_EQ(FindRaceBagByName("no_such_race"), nullptr);
    EXPECT_EQ(FindRaceBagByName(""), nullptr);
    EXPECT_EQ(FindRaceBagByName(nullptr), nullptr);
    // A name too long for the buffer is cut and names nothing.
    EXPECT_EQ(FindRaceBagByName(std::string(300, 'r').c_str()), nullptr);

    CampaignText image{};
    BuildPlanetRaceImagePath(image, "ordovar");
    EXPECT_EQ(CampaignTextView(image), "data:ui/textures/generic/bridge/planet/race_ordovar");
    // The path before the race name has 44 characters, so with 400 more it would be 444 long. The
    // buffer takes 255 and the rest is cut.
    BuildPlanetRaceImagePath(image, std::string(400, 'o').c_str());
    EXPECT_EQ(CampaignTextView(image).size(), 255u);

    // The name matches whatever its case; an unknown one gives -1.
    EXPECT_EQ(ParseArmyCategory("Heavy_Weapons"), 2);
    EXPECT_EQ(ParseArmyCategory("specialist"), 7);
    EXPECT_EQ(ParseArmyCategory("tanks"), -1);

    LocString text;
    GetRewardTypeText(text, nullptr);
    // No blueprint means no text, and that isn't an error.
    EXPECT_TRUE(text.IsEmpty());
    GetLocString38074(text);
    EXPECT_EQ(text.GetID(), 38074u);

    Velloc state("", false);
    // Three Lua assignments on one line: a whole number, a fraction and a string. Only the whole
    // number can serve as a text id.
    ASSERT_TRUE(state.RunString("title = 9001 half = 1.5 word = 'x'"));
    for (const char* key : {"half", "word", "missing"})
    {
        // Begins with a text, so that a failed lookup which clears the output can be told from one
        // that leaves it alone.
        LocString out(u"old");
        EXPECT_FALSE(GetLocStringByKey(key, state, out)) << key;
        EXPECT_TRUE(out.IsEmpty()) << key;
    }
    LocString title;
    EXPECT_TRUE(GetLocStringByKey("title", state, title));
    EXPECT_EQ(title.GetID(), 9001u);
}

// Blueprints of the levelling queries: a hero whose levelling upgrades are "wide_belt" (no
// requirement, two accessory slots more), "veteran" (level 3, one slot more) and "trained"
// (needs veteran); a campaign table of two levels and an expansion table of three.
class CampaignLevelingTest : public ::testing::Test
{
protected:
    CampaignLevelingTest()
    {
        // The two level tables differ in length, 2 rows against 3, so a test can tell by the row
        // count which one it was given. The single backslashes are right here: unlike the Lua
        // files, this format doesn't treat them as escapes.
        m_folder.Write("Tuning/tuning.attr", R"(leveling = {
	campaign_tables = { level_xp_table = { { required_xp_points = 0 }, { required_xp_points = 100 } } },
	xp2_campaign_tables = { level_xp_table = { { required_xp_points = 0 },
		{ required_xp_points = 50 }, { required_xp_points = 70 } } },
}
campaign = { accessory_slots = { upgrades = {
	{ upgrade = "upgrade\wide_belt", modify_slots_by = 2 },
	{ upgrade = "upgrade\veteran", modify_slots_by = 1 },
} } }
)");
        m_folder.Write("Upgrade/wide_belt.attr",
                       "upgrade_bag = { ui_info = { help_text = loc(7001) } }\n");
        m_folder.Write("Upgrade/veteran.attr", R"(upgrade_bag = { requirements = {
	<requirements\required_leveling> { level_threshold = 3 } } }
)");
        m_folder.Write("Upgrade/trained.attr", R"(upgrade_bag = { requirements = {
	<requirements\required_player_upgrade> { upgrade_name = "upgrade\veteran" } } }
)");
        const std::string squad =
            "squad_formation_ext = {}\nsquad_ui_ext = { squad_type = loc(7002) }\n"
            "squad_loadout_ext = { unit_list = {} }\n";
        // The order of this list is the order in which the upgrades are collected, so trained
        // stands after the veteran it needs.
        m_folder.Write("SBPs/hero.attr",
                       squad + R"(squad_leveling_ext = { discretionary_upgrades = {
	"upgrade\wide_belt", "upgrade\veteran", "upgrade\trained" } }
)");
        // The same squad without squad_leveling_ext, for the case of a squad that has nothing to
        // level.
        m_folder.Write("SBPs/plain.attr", squad);
        m_folder.Write("wargear/wargear/charm.attr", "wargear = { type = \"accessory\" }\n");
        m_folder.Load();  // the tuning lacks its other tables; the two bags still read
    }

    static const PropertyBagGroup* Blueprint(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }
    // A null group becomes the word "null", so a bad result prints as a readable mismatch.
    static std::vector<std::string> Names(const std::vector<const PropertyBagGroup*>& groups)
    {
        std::vector<std::string> names;
        names.reserve(groups.size());
        for (const PropertyBagGroup* group : groups)
        {
            names.push_back(group != nullptr ? group->GetFilename() : "null");
        }
        return names;
    }

    testsupport::BlueprintFolder m_folder;
};

// Checks which upgrades a level brings, in what order, and how many accessory slots they add up
// to.
TEST_F(CampaignLevelingTest, LevelUpgradesFollowTheirRequirements)
{
    const PropertyBagGroup* hero = Blueprint("sbps\\hero");
    const PropertyBagGroup* plain = Blueprint("sbps\\plain");
    const AttributePoints points;
    struct Case
    {
        const PropertyBagGroup* effective;
        int32_t level;
        std::vector<std::string> upgrades;
        int32_t slots;
    };
    // Below level 3 only wide_belt qualifies, for 2 slots. At 3 veteran's threshold is met,
    // trained follows because veteran is now among the collected, and the slots are 2 + 1 = 3. A
    // squad without levelling upgrades, or none, collects nothing.
    const Case cases[] = {
        {hero, 0, {"upgrade\\wide_belt"}, 2},
        {hero, 2, {"upgrade\\wide_belt"}, 2},
        {hero, 3, {"upgrade\\wide_belt", "upgrade\\veteran", "upgrade\\trained"}, 3},
        {plain, 3, {}, 0},
        {nullptr, 3, {}, 0},
    };
    for (const Case& c : cases)
    {
        // The output already holds a squad to show that the upgrades are appended and what was
        // there stays.
        std::vector<const PropertyBagGroup*> out = {plain};
        int32_t slots = 0;
        CollectLevelUpgrades(c.effective, hero, c.level, points, &slots, out, {}, {});
        std::vector<std::string> expected = {"sbps\\plain"};
        expected.insert(expected.end(), c.upgrades.begin(), c.upgrades.end());
        EXPECT_EQ(Names(out), expected) << c.level;
        EXPECT_EQ(slots, c.slots) << c.level;
        out.clear();
        // The slot count is optional: null is accepted and the upgrades come out the same.
        CollectLevelUpgrades(c.effective, hero, c.level, points, nullptr, out, {}, {});
        EXPECT_EQ(Names(out), c.upgrades) << c.level;
    }
}

// The match rules of a test with its own game type.
class GameTypeRules : public ModMatchRules
{
public:
    uint32_t GetGameType() const override { return gameType; }
    // Open to the test, which changes the game type while these rules stay installed.
    uint32_t gameType = 0;
};

// Runs once with army_builder off and once with it on, with a new campaign manager for each pass.
// The expansion tables need both a loaded army-builder campaign and a fitting game type.
TEST_F(CampaignLevelingTest, TheLoadedCampaignChoosesTheExpansionTables)
{
    testsupport::CampaignDataFolder data;
    ASSERT_TRUE(data.IsMounted());
    GameTypeRules rules;
    // Installs a pointer to a local object, which is why the instance is reset to null at the end
    // of the test.
    ModMatchRules::SetInstance(&rules);
    for (const bool armyBuilder : {false, true})
    {
        SCOPED_TRACE(armyBuilder);
        data.Write("campaign/tx/campaign_description.lua",
                   std::string("campaign_description = { id = \"tx\", army_builder = ") +
                       (armyBuilder ? "true" : "false") + " }\n");
        CampaignManager::Create();
        EXPECT_FALSE(IsExpansionCampaignGame(8));  // no campaign loaded yet
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        state->LoadCampaignDescription("tx");
        ASSERT_NE(state->GetCampaignRecord(), nullptr);
        // The overload taking a campaign record must pick the same table as the one taking the
        // flag itself.
        EXPECT_EQ(GetCampaignLevelTable(state->GetCampaignRecord()),
                  GetCampaignLevelTable(armyBuilder));
        // The manager takes over the state here; the local pointer is null from now on, so the
        // record is checked before this.
        CampaignManager::Instance()->SetCurrentState(std::move(state));

        // Types 2 and 8 follow the campaign's flag; 4, 0x20 and 0 give false even with the army
        // builder on.
        const struct
        {
            uint32_t gameType;
            bool expansion;
        } cases[] = {{2, armyBuilder}, {8, armyBuilder}, {4, false}, {0x20, false}, {0, false}};
        for (const auto& c : cases)
        {
            EXPECT_EQ(IsExpansionCampaignGame(c.gameType), c.expansion) << c.gameType;
        }
        // The active tables are chosen without a parameter, so the type has to come through the
        // installed rules.
        rules.gameType = 8;
        const LevelXPTableSet* active = GetActiveLevelingTables();
        ASSERT_NE(active, nullptr);
        // Compares addresses: it must be the very same table, not one with equal rows.
        EXPECT_EQ(&active->rows, GetCampaignLevelTable(armyBuilder));

        CampaignManager::Destroy();
        EXPECT_FALSE(IsExpansionCampaignGame(8));
    }
    ModMatchRules::SetInstance(nullptr);
}

TEST_F(CampaignLevelingTest, LevelTablesAndRewardTexts)
{
    const LevelXPTable* campaign = GetCampaignLevelTable(false);
    const LevelXPTable* armyBuilder = GetCampaignLevelTable(true);
    ASSERT_NE(campaign, nullptr);
    ASSERT_NE(armyBuilder, nullptr);
    EXPECT_EQ(campaign->Rows().size(), 2u);
    EXPECT_EQ(armyBuilder->Rows().size(), 3u);
    // Without a description the ordinary campaign table is used. The cast makes this the pointer
    // overload and not the bool one.
    EXPECT_EQ(GetCampaignLevelTable(static_cast<const CampaignDescription*>(nullptr)), campaign);

    struct Case
    {
        const char* blueprint;
        uint32_t text;
    };
    // The upgrade's text is its help_text and the squad's its squad_type. The charm's blueprint
    // names no text, so its id has to come from elsewhere.
    const Case cases[] = {
        {"wargear\\wargear\\charm", 9041938},
        {"upgrade\\wide_belt", 7001},
        {"sbps\\plain", 7002},
    };
    for (const Case& c : cases)
    {
        LocString text;
        GetRewardTypeText(text, Blueprint(c.blueprint));
        EXPECT_EQ(text.GetID(), c.text) << c.blueprint;
    }

    AttributeTree tree;
    AttrReadError error;
    // Of the five entries, the empty name, the unknown upgrade and the nested table are skipped.
    // "SBPS/Plain" resolves in spite of its case and slash, leaving veteran and plain in list
    // order.
    ASSERT_TRUE(AttrText::Parse(R"(attrib 1
rewards = { "upgrade\veteran", "", "upgrade\missing", "SBPS/Plain", { "upgrade\trained" } }
)",
                                tree, error));
    AttributesInterface attributes(tree, "rewards");
    // Filled beforehand to show that reading replaces the list, unlike CollectLevelUpgrades, which
    // appends. An absent property empties it too.
    std::vector<const PropertyBagGroup*> rewards = {Blueprint("sbps\\hero")};
    ReadBlueprintListProperty(attributes, "rewards", rewards);
    EXPECT_EQ(Names(rewards), (std::vector<std::string>{"upgrade\\veteran", "sbps\\plain"}));
    // The reader must step out of the list it entered; otherwise the next property would be looked
    // up inside that list.
    EXPECT_EQ(attributes.GetDepth(), 0u);
    ReadBlueprintListProperty(attributes, "absent", rewards);
    EXPECT_TRUE(rewards.empty());
}

// A null and an empty name give the same checksum, and each name in use changes it.
TEST(CampaignUtil, NameChecksums)
{
    CRCBlock empty;
    CRCBlock none;
    CRCBlock named;
    CRCBlock other;
    AddNameToChecksum("", empty);
    AddNameToChecksum(nullptr, none);
    AddNameToChecksum("ash_fields", named);
    AddNameToChecksum("ember_crossing", other);
    EXPECT_EQ(empty.GetCRCValue(), none.GetCRCValue());
    // Even an empty name adds four bytes, so the call still leaves its mark on the block.
    EXPECT_EQ(empty.GetCRC().byteCount, 4u);
    EXPECT_NE(named.GetCRCValue(), empty.GetCRCValue());
    EXPECT_NE(named.GetCRCValue(), other.GetCRCValue());
    const auto* nullEntry = dynamic_cast<const keyedCRCEntry*>(none.GetEntryList().GetFirst());
    const auto* nameEntry = dynamic_cast<const keyedCRCEntry*>(named.GetEntryList().GetFirst());
    ASSERT_NE(nullEntry, nullptr);
    ASSERT_NE(nameEntry, nullptr);
    // The entry for a null name is labelled "NULL", so it has a printable label although the value
    // equals that of an empty name.
    EXPECT_STREQ(nullEntry->GetName(), "NULL");
    EXPECT_STREQ(nameEntry->GetName(), "ash_fields");
}

// A network manager with a match service the test describes.
class FakeMatch : public Net::NoMatch, public Net::UserService, public Net::NetworkManager
{
public:
    // Fills the output even outside a match; only the return value says whether there is one.
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = info;
        return inMatch;
    }
    bool IsHost() const override { return host; }
    // This and the two station queries below find nothing, so names and ids have to be worked out
    // from the slots and the member list.
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>& out) const override
    {
        out = members;
        return inMatch;
    }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}
    uint64_t GetLocalUserID() const override { return localUser; }
    // The object is manager, match and user service in one, so a test changes a single object to
    // alter all the answers.
    Net::MatchInterface* GetMatchInterface() override { return this; }
    Net::UserService* GetUserService() override { return this; }

    // The defaults describe a machine outside any match with no user signed in.
    bool inMatch = false;
    bool host = true;
    uint64_t localUser = 0;
    Net::MatchInfo info;
    std::vector<Net::MatchPlayerInfo> members;
};

class CoopIdentityTest : public ::testing::Test
{
protected:
    // The host's user, 100, sits in slot 0 and the client's, 200, in slot 1. The expected names
    // and ids rest on this order. The manager isn't installed here; each test does that itself.
    CoopIdentityTest()
    {
        m_match.info.slots.resize(2);
        m_match.info.slots[0].userID = 100;
        m_match.info.slots[1].userID = 200;
        m_match.members = {{100, 1, u"Host Player"}, {200, 2, u"Client Player"}};
    }
    // Runs before m_match is destroyed, so the global manager pointer never outlives the fake.
    ~CoopIdentityTest() override { Net::NetworkManager::InstallForTests(nullptr); }

    static std::u16string Name(int32_t role)
    {
        // Starts with a text, so a lookup that finds nobody must clear it to pass.
        LocString name(u"stale");
        GetCoopPlayerName(name, role);
        return name.GetText();
    }

    FakeMatch m_match;
};

// Having no manager and having one outside a match must give the same answers.
TEST_F(CoopIdentityTest, OfflineThereIsOnlyThisMachine)
{
    CampaignNetwork network;
    for (Net::NetworkManager* manager :
         {static_cast<Net::NetworkManager*>(nullptr), static_cast<Net::NetworkManager*>(&m_match)})
    {
        Net::NetworkManager::InstallForTests(manager);
        EXPECT_EQ(Name(0), u"");
        EXPECT_EQ(Name(1), u"");
        EXPECT_EQ(GetCoopPlayerId(0), 0u);
        // Offline, role 0 gives 1 and the other roles tried give 2. The network passed with role 5
        // has no id set, so it changes nothing.
        EXPECT_EQ(GetCoopOwnerValue(0, nullptr), 1);
        EXPECT_EQ(GetCoopOwnerValue(1, nullptr), 2);
        EXPECT_EQ(GetCoopOwnerValue(5, &network), 2);
    }
    // The fake is still installed from the loop's last pass. With no match, both roles fall back
    // to the local user.
    m_match.localUser = 42;
    EXPECT_EQ(GetCoopPlayerId(0), 42u);
    EXPECT_EQ(GetCoopPlayerId(1), 42u);
}

// Role 0 is the player at this machine and role 1 the other one, so names and ids swap when the
// machine stops being the host.
TEST_F(CoopIdentityTest, InAMatchRolesFollowTheHost)
{
    Net::NetworkManager::InstallForTests(&m_match);
    m_match.inMatch = true;
    CampaignNetwork network;
    // Gives the network a valid id; without one the offline owner values would be used.
    network.SetID(7);
    struct Case
    {
        bool host;
        int32_t role;
        const char16_t* name;
        uint64_t id;
        int32_t owner;
    };
    // The owner value follows the person and not the role: the host is 1 and the client 2 on both
    // machines. As a client, role 0 is therefore user 200 with owner 2. Role 3 names the other
    // player like role 1, yet has owner 1.
    const Case cases[] = {
        {true, 0, u"Host Player", 100, 1},    {true, 1, u"Client Player", 200, 2},
        {false, 0, u"Client Player", 200, 2}, {false, 1, u"Host Player", 100, 1},
        {true, 3, u"Client Player", 200, 1},
    };
    for (const Case& c : cases)
    {
        m_match.host = c.host;
        EXPECT_EQ(Name(c.role), c.name) << c.host << " " << c.role;
        EXPECT_EQ(GetCoopPlayerId(c.role), c.id) << c.host << " " << c.role;
        EXPECT_EQ(GetCoopOwnerValue(c.role, &network), c.owner) << c.host << " " << c.role;
    }
    // Without a valid campaign network id the owner values are the offline ones.
    m_match.host = false;
    // The third case above, the same role on the same client, gave 2 because it passed a network
    // with an id.
    EXPECT_EQ(GetCoopOwnerValue(0, nullptr), 1);
    // Only the host is left in the member list, so this machine's own user, 200, has no name to be
    // found.
    m_match.members.resize(1);
    EXPECT_EQ(Name(0), u"");
}
}  // namespace
