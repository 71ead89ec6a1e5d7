// The survival-mode tuning: its heroes' level and prestige lists, the compact wargear
// numbering, and the paperdoll settings it shares with the campaign tuning.
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
// Looks a group up in the database that folder.Load() filled, so it finds nothing before that
// call. Names are the file's path below the root in lower case with backslashes and no extension:
// "SBPs/one.attr" is asked for as "sbps\one".
const PropertyBagGroup* Group(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

TEST(BastionTuning, HeroListsAndWargearNumbering)
{
    testsupport::BlueprintFolder folder;
    for (const char* item : {"a", "b", "c", "d", "e", "f"})
    {
        folder.Write(std::string("wargear/wargear/") + item + ".attr", "wargear = {}");
    }
    for (const char* squad : {"one", "two"})
    {
        // Both squads carry the loadout, UI and formation tables, each empty, so the heroes below
        // have real blueprints to name.
        folder.Write(std::string("SBPs/") + squad + ".attr",
                     "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    }
    folder.Write("Tuning/tuning.attr", R"(bastion = {
	heroes = {
		{ blueprint = "sbps\one",
		  leveling = { { wargear = { "wargear\wargear\a" }, level_image = "1", level_image_bg = "1bg" },
		               { wargear = { "wargear\wargear\b" }, level_title = "Second" } },
		  prestige_levels = { { wargear = { "wargear\wargear\e" }, level_image = "p1" } },
		  ui_info = { name = "One", banner_image = "banner" } },
		{ leveling = { { wargear = { "wargear\wargear\f" } } } },
		{ blueprint = "sbps\two",
		  leveling = { { wargear = { "wargear\wargear\c" } }, { wargear = { "wargear\wargear\d" } } },
		  prestige_levels = { { wargear = { "wargear\wargear\f" } } } },
	},
	performance_ratings = { { score = -5, title = "Low" } },
	multi_kill_max_ticks = 2,
	paperdolls = {
		campaign_inventory = { default_position_marker = "inv" },
		main_menu = { shadow_depth_bias = 5 },
		race_selection = { squad_stage_settings = {
			{ squad = "one", chapter_key_name = "ember", camera_fov = 30 }, { camera_fov = 1 } } },
		squad_stage_settings = { { squad = "one", position_marker = "m" } },
		planet_background = { { planet_name = "cinder",
		                        background_screen = { background_model = "cinder" } } },
	},
})");
    folder.Load();  // the tuning file lacks its other tables; the bastion bag still reads
    const PropertyBagGroup* tuning = Group("tuning\\tuning");
    ASSERT_NE(tuning, nullptr);
    const ModTuning::BastionData* bastion = Query<ModTuning::BastionData>(*tuning);
    ASSERT_NE(bastion, nullptr);

    // The skipped entry also names wargear f. Its list must take no numbers, or f would get 2 and
    // push c and d up by one.
    ASSERT_EQ(bastion->heroes.size(), 2u);  // the entry without a blueprint is skipped
    const PropertyBagGroup* one = Group("sbps\\one");
    const PropertyBagGroup* two = Group("sbps\\two");
    // Level lists a, b (hero one), c, d (hero two), then prestige e (one), f (two).
    EXPECT_EQ(bastion->GetWargearIndex(Group("wargear\\wargear\\e")), 4);
    // The numbers run a 0, b 1, c 2, d 3, e 4, f 5: the level lists of both heroes come first, and
    // only then the prestige lists.
    EXPECT_EQ(bastion->GetWargearIndex(Group("wargear\\wargear\\f")), 5);
    EXPECT_EQ(bastion->GetWargearIndex(nullptr), ModTuning::BastionData::kNoWargear);
    EXPECT_EQ(bastion->GetWargearByIndex(2), Group("wargear\\wargear\\c"));
    EXPECT_EQ(bastion->GetWargearByIndex(0x8000), nullptr);
    // Six pieces hold the numbers 0 to 5, so 6 is the first index past the end and gives null, as
    // the far larger 0x8000 does.
    EXPECT_EQ(bastion->GetWargearByIndex(6), nullptr);
    // Levels count from 0 within the hero's own list. Hero two has c and d, so level 1 is d and
    // level 2 is past the end.
    EXPECT_EQ(bastion->GetLevelWargear(two, 1), Group("wargear\\wargear\\d"));
    EXPECT_EQ(bastion->GetLevelWargear(two, 2), nullptr);
    EXPECT_EQ(bastion->GetPrestigeWargear(one, 0), Group("wargear\\wargear\\e"));
    EXPECT_EQ(bastion->GetLevelTitle(one, 1, false).GetText(), u"Second");
    EXPECT_TRUE(bastion->GetLevelTitle(one, -1, false).IsEmpty());
    // The first flag asks for the background image, the second for the prestige list. The prestige
    // entry gives no level_image_bg, so the request for one is answered with its level_image,
    // "p1".
    EXPECT_EQ(bastion->GetLevelImage(one, 0, true, true), "p1");
    EXPECT_EQ(bastion->GetLevelImage(one, 0, true, false), "1bg");
    EXPECT_EQ(bastion->GetLevelImage(one, 0, false, false), "1");
    // The ui_info table gives a banner_image and no other picture, and the side panel shows that
    // one.
    EXPECT_EQ(bastion->heroes[0].info.sidePanelImage, "banner");
    EXPECT_EQ(bastion->performanceRatings[0].score, -5);
    // The value is scaled by ten on reading: 2 in the file becomes 20.
    EXPECT_EQ(bastion->multiKillWindow, 20);

    const PaperdollSettings& dolls = bastion->paperdolls;
    EXPECT_EQ(dolls.stages[PaperdollSettings::kMainMenu].scene.shadowDepthBias, 5.0f);
    // The army painter has no table here, so it keeps the defaults; the 5 given to the main menu
    // must not spread to it.
    EXPECT_EQ(dolls.stages[PaperdollSettings::kArmyPainter].scene.shadowDepthBias, 0.0012f);
    EXPECT_EQ(dolls.stages[PaperdollSettings::kArmyPainter].scene.defaultCameraFov, 60.0f);
    const Dictionary::Key squad = Dictionary::Instance().GetKey("one");
    const SquadStageSettings* race =
        dolls.GetSquadStageSettings(PaperdollSettings::kRaceSelection, squad);
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->chapterKeyName, "ember");
    EXPECT_EQ(race->cameraFov, 30.0f);
    const SquadStageSettings* painter =
        dolls.GetSquadStageSettings(PaperdollSettings::kArmyPainter, squad);
    ASSERT_NE(painter, nullptr);
    EXPECT_TRUE(painter->chapterKeyName.empty());  // only the race-selection stage keeps it
    EXPECT_EQ(painter->positionMarker, "m");
    // The second race-selection entry names no squad and is dropped, so one of the two remains.
    EXPECT_EQ(dolls.stages[PaperdollSettings::kRaceSelection].squads.size(), 1u);
    EXPECT_EQ(dolls
                  .GetPlanetScene(PaperdollSettings::kCampaignInventory,
                                  Dictionary::Instance().GetKey("cinder"))
                  .backgroundModel,
              "cinder");
    EXPECT_EQ(dolls
                  .GetPlanetScene(PaperdollSettings::kCampaignInventory,
                                  Dictionary::Instance().GetKey("frost"))
                  .defaultPositionMarker,
              "inv");  // no scene of its own: the stage's
    // The planet_background list sits directly under paperdolls, yet the campaign inventory
    // answers from it. With one planet listed, index 1 is already past the end.
    EXPECT_EQ(dolls.GetPlanetSceneCount(PaperdollSettings::kCampaignInventory), 1u);
    EXPECT_EQ(dolls.GetPlanetSceneAt(PaperdollSettings::kCampaignInventory, 1), nullptr);
    EXPECT_STREQ(dolls.GetMainMenuChapterName(), PaperdollSettings::kDefaultChapterName);
}
}  // namespace
