/*
 * Runs campaign description tables, written as Lua text, through CampaignDescription::Load and
 * checks what the getters return. Load in the fixture builds a Lua state for each text, fills the
 * description from it and drops the state again, so the checks work on what the description holds
 * by itself. Blueprint names resolve against the sample campaign data, which has to be loaded
 * first. A content capture opened before loading counts the messages, which separates missing
 * values that are reported from those passed over in silence.
 */
#include "game/gamemod/campaign/campaigndescription.h"

#include <gtest/gtest.h>

#include <string>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "support/contentcapture.h"

namespace
{
// The compiler turns each double backslash into one here. In the raw text below both stay and Lua
// does the same, so the two spellings name the same blueprint.
constexpr const char* kCaptain = "sbps\\ordovar\\deepcut_captain";
constexpr const char* kQuarryLine = "sbps\\ordovar\\quarry_line";
constexpr const char* kStoneSkin = "ability\\ordovar\\stone_skin";

// Mixes good entries with ones to be passed over: numbers among texts, a text among numbers, and
// blueprint names that don't resolve. One tuning key, mission_expiry, is left out, and so is the
// hero icon. ReadsEveryKey depends on these gaps, so changing an entry here changes its counts.
constexpr const char* kDescription = R"(
campaign_description = {
  campaign_title = 9100001, campaign_long_description = 9100002,
  campaign_race_icon = "icons/ordovar", id = "xp2_ordovar",
  corruption_enabled = true, expendables_enabled = true, multiple_deployments_enabled = false,
  can_be_saved = true, army_builder = false, army_hq = "ebps\\neutral\\ash_shrine",
  save_game_postfix = "xp2", can_import_campaign = "ordovars",
  bonus_missions = { "m03", 4, "m05" },
  intro_video_path = "movies/intro", campaign_choice_button = "buttons/xp2",
  squad_import_mapping = {
    ["sbps\\ordovar\\deepcut_captain"] = "sbps\\ordovar\\quarry_line",
    ["sbps\\ordovar\\no_such"] = "sbps\\ordovar\\quarry_line",
    ["sbps\\ordovar\\slate_breakers"] = "sbps\\ordovar\\no_such",
  },
  first_mission = "m01", last_mission = "m03",
  squad_combo_coop_bonus_abilities = {
    { squads = { "sbps\\ordovar\\deepcut_captain", "sbps\\ordovar\\quarry_line" },
      abilities = { "ability\\ordovar\\stone_skin", "ability\\ordovar\\nothing" } },
    { squads = { "sbps\\ordovar\\deepcut_captain" }, abilities = { "ability\\ordovar\\nothing" } },
  },
  savior_bonus = { secured_stratagem = 2, wargear_items_acquired = 3, defense_mission_expiry = 4,
                   resilience_stars = 5, secured_territory = 0.25, vyrmid_rating = 1.5 },
  warrior_bonus = { enemies_killed = 6, assassinate_mission_expiry = 7, speed_stars = 8,
                    zeal_stars = 9 },
  player_chapter_names = { "Ashen Guard", 12, "Slate Host" },
  leader_squad_sbp = "sbps\\ordovar\\deepcut_captain",
  hero_description_text_list = { 9100010, "text", 9100011 },
  inventory_trash_text = 9100020,
  coop_guest_rewards = { { threshold = 1, pbg_dir = "wargear\\a" }, { threshold = 5, pbg_dir = "wargear\\b" } },
  alternate_squad_deployment_screen_title = 9100030,
}
)";

class CampaignDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_sample.IsLoaded()); }

    // Returns nothing so that ASSERT_TRUE can be used inside. A failure there leaves only this
    // function, and the calling test goes on with an unfilled description.
    static void Load(CampaignDescription& description, const char* text)
    {
        Velloc state("", false);
        ASSERT_TRUE(VellocSave::LoadLuaText(state, text, "campaign_description.lua"));
        description.Load(state);
        // Load must close each table it opens; one left open would make later reads start from the
        // wrong table.
        EXPECT_EQ(state.GetTableDepth(), 0u);
    }

    testsupport::SampleCampaignData m_sample;
};

TEST_F(CampaignDescriptionTest, ReadsEveryKey)
{
    // Opened before loading, since the messages come while the table is read.
    testsupport::ContentCapture content;
    CampaignDescription description;
    Load(description, kDescription);

    EXPECT_EQ(description.GetTitle().GetID(), 9100001u);
    EXPECT_EQ(description.GetLongDescription().GetID(), 9100002u);
    EXPECT_STREQ(description.GetRaceIcon(), "icons/ordovar");
    // This key isn't in the table, and a missing icon is null, whereas a missing id is an empty
    // text, as the next test shows.
    EXPECT_EQ(description.GetRaceHeroIcon(), nullptr);
    EXPECT_STREQ(description.GetId(), "xp2_ordovar");
    EXPECT_TRUE(description.IsCorruptionEnabled());
    EXPECT_TRUE(description.AreExpendablesEnabled());
    EXPECT_FALSE(description.AreMultipleDeploymentsEnabled());
    EXPECT_TRUE(description.CanBeSaved());
    EXPECT_FALSE(description.IsArmyBuilder());
    EXPECT_STREQ(description.GetArmyHQ(), "ebps\\neutral\\ash_shrine");
    EXPECT_STREQ(description.GetSaveGamePostfix(), "xp2");
    EXPECT_STREQ(description.GetCanImportCampaign(), "ordovars");
    // The number between the two names is skipped and leaves no gap, so "m05" moves up to index 1.
    ASSERT_EQ(description.GetBonusMissions().size(), 2u);
    EXPECT_EQ(CampaignTextView(description.GetBonusMissions()[1]), "m05");
    EXPECT_STREQ(description.GetIntroVideoPath(), "movies/intro");
    EXPECT_STREQ(description.GetCampaignChoiceButton(), "buttons/xp2");
    EXPECT_STREQ(description.GetFirstMission(), "m01");
    EXPECT_STREQ(description.GetLastMission(), "m03");

    // Only the mapping whose both names resolve is kept.
    ASSERT_EQ(description.GetSquadImportMappings().size(), 1u);
    // Each mapping is a pair with the imported squad first and its replacement second. The table
    // has three: one fails on its first name and one on its second.
    const PropertyBagGroup* captain = description.GetSquadImportMappings()[0].first;
    ASSERT_NE(captain, nullptr);
    EXPECT_EQ(captain->GetFilename(), kCaptain);
    ASSERT_NE(description.GetSquadImportMapping(captain), nullptr);
    EXPECT_EQ(description.GetSquadImportMapping(captain)->GetFilename(), kQuarryLine);
    EXPECT_EQ(description.GetSquadImportMapping(nullptr), nullptr);

    // The second combo bonus has no ability that resolves and is dropped.
    ASSERT_EQ(description.GetCoopComboBonuses().size(), 1u);
    // Within a bonus that is kept, an ability that doesn't resolve is left out by itself: two are
    // listed, one remains.
    const CoopComboBonus& bonus = description.GetCoopComboBonuses()[0];
    ASSERT_EQ(bonus.squads.size(), 2u);
    EXPECT_EQ(bonus.squads[1]->GetFilename(), kQuarryLine);
    ASSERT_EQ(bonus.abilities.size(), 1u);
    EXPECT_EQ(bonus.abilities[0]->GetFilename(), kStoneSkin);

    const SaviorBonusTuning& savior = description.GetSaviorBonus();
    EXPECT_EQ(savior.securedStratagem, 2);
    EXPECT_EQ(savior.resilienceStars, 5);
    // 0.25 and 1.5 have exact binary forms, so comparing floats for equality is sound here.
    EXPECT_EQ(savior.securedTerritory, 0.25f);
    EXPECT_EQ(savior.vyrmidRating, 1.5f);
    EXPECT_EQ(savior.missionExpiry, 0);  // missing: reported
    EXPECT_EQ(description.GetWarriorBonus().zealStars, 9);
    EXPECT_EQ(content.Count("Missing tuning variable mission_expiry!"), 1u);
    // The missing tuning value is the only message. The unresolved blueprint names and the entries
    // of the wrong type are passed over without one.
    EXPECT_EQ(content.Count(), 1u);

    // A chapter name that is a number is an empty name in its place.
    ASSERT_EQ(description.GetPlayerChapterNameCount(), 3);
    EXPECT_STREQ(description.GetPlayerChapterName(0), "Ashen Guard");
    EXPECT_STREQ(description.GetPlayerChapterName(1), "");
    EXPECT_STREQ(description.GetPlayerChapterName(2), "Slate Host");
    // Null means there is no such index, on either side of the range, which tells it apart from
    // the empty name at index 1.
    EXPECT_EQ(description.GetPlayerChapterName(3), nullptr);
    EXPECT_EQ(description.GetPlayerChapterName(-1), nullptr);

    ASSERT_NE(description.GetLeaderSquadBlueprint(), nullptr);
    EXPECT_EQ(description.GetLeaderSquadBlueprint()->GetFilename(), kCaptain);
    // The text between the two numbers is skipped, so the second number is at index 1.
    ASSERT_EQ(description.GetHeroDescriptionTexts().size(), 2u);
    EXPECT_EQ(description.GetHeroDescriptionTexts()[1].GetID(), 9100011u);
    EXPECT_EQ(description.GetInventoryTrashText().GetID(), 9100020u);
    EXPECT_TRUE(description.GetInventoryCommanderItemCategoryText().IsEmpty());
    EXPECT_EQ(description.GetAlternateSquadDeploymentScreenTitle().GetID(), 9100030u);

    // Each guest reward once.
    ASSERT_EQ(description.GetCoopGuestRewards().size(), 2u);
    EXPECT_EQ(description.GetCoopGuestRewards()[1].threshold, 5);
    EXPECT_EQ(CampaignTextView(description.GetCoopGuestRewards()[1].pbgDir), "wargear\\b");
}

TEST_F(CampaignDescriptionTest, MissingTablesLeaveTheDefaults)
{
    // A bonus table that isn't there reports nothing, but one that is there reports each key it
    // lacks: all 7 for the empty savior table, and 3 of 4 for the warrior table with only
    // speed_stars. The first row sets army_builder in a table of another name, so the flag must
    // stay false.
    const struct
    {
        const char* text;
        size_t messages;
    } cases[] = {
        {"description = { army_builder = true }", 0},  // no "campaign_description"
        {"campaign_description = { }", 0},
        {"campaign_description = { savior_bonus = { } }", 7},
        {"campaign_description = { warrior_bonus = { speed_stars = 1 } }", 3},
        {"campaign_description = { leader_squad_sbp = 'sbps\\\\ordovar\\\\no_such' }", 0},
    };
    for (const auto& c : cases)
    {
        testsupport::ContentCapture content;
        CampaignDescription description;
        Load(description, c.text);
        EXPECT_FALSE(description.IsArmyBuilder()) << c.text;
        EXPECT_STREQ(description.GetId(), "") << c.text;
        EXPECT_EQ(description.GetLeaderSquadBlueprint(), nullptr) << c.text;
        EXPECT_EQ(description.GetSaviorBonus().missionExpiry, 0) << c.text;
        EXPECT_TRUE(description.GetCoopGuestRewards().empty()) << c.text;
        EXPECT_EQ(content.Count("Missing tuning variable"), c.messages) << c.text;
    }
}

TEST_F(CampaignDescriptionTest, BlueprintNameListSkipsWhatDoesNotResolve)
{
    // One good name, a number, an unknown name and a good name in capitals: two of the four
    // resolve, and the case of the letters doesn't matter.
    Velloc state("", false);
    ASSERT_TRUE(VellocSave::LoadLuaText(state,
                                        "list = { 'sbps\\\\ordovar\\\\quarry_line', 3, 'nothing', "
                                        "'SBPS\\\\ORDOVAR\\\\DEEPCUT_CAPTAIN' }",
                                        "list.lua"));
    std::vector<const PropertyBagGroup*> out;
    // A list that doesn't exist adds nothing, so the same vector can be used for the next call and
    // its size counts that call alone.
    ReadBlueprintNameList("missing", state, out);
    EXPECT_TRUE(out.empty());
    ReadBlueprintNameList("list", state, out);
    ASSERT_EQ(out.size(), 2u);
    // The order of the list is kept, and the name in capitals leads to the group whose file name
    // is in small letters.
    EXPECT_EQ(out[0]->GetFilename(), kQuarryLine);
    EXPECT_EQ(out[1]->GetFilename(), kCaptain);
}
}  // namespace
