// What the match loading screen reads besides the match description: races and heroes from
// the blueprint database, the relation colours, no mission without a campaign.

#include "game/game/src/app/gameloadsources.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "raceblueprintfolder.h"

namespace
{
using GameLoadSourcesTest = RaceBlueprintFolder;

TEST_F(GameLoadSourcesTest, RacesAndHeroesComeFromTheBlueprints)
{
    AddRace("vendrake",
            "race_bag = { race_id = 4, race_name = \"Vendrake\",\n"
            "  race_path = { loading_screen_icon_texture = \"vendrake_row\" },\n"
            "  hero_list = { { name = \"Warden\", loading_screen_icon_texture = \"warden_row\" },\n"
            "                { name = \"Ashcaller\" } } }\n");
    AddRace("ordovar", "race_bag = { race_id = 1, race_name = \"Ordovar\" }\n");
    LoadBlueprints();

    GameInfo info;
    info.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
    ScenarioInfo scenario;
    scenario.SetPath("data:maps\\pvp\\ash_fields");
    scenario.SetName(u"Ash Fields");
    info.SetScenario(scenario);
    const GameLoadSources sources = GatherGameLoadSources(info);

    EXPECT_EQ(sources.mapDisplayName, u"Ash Fields");
    EXPECT_EQ(sources.scenarioPath, "data:maps\\pvp\\ash_fields");
    ASSERT_EQ(sources.races.size(), 2u);
    const GameLoadSources::Race& vendrake = sources.races.at(4);
    EXPECT_EQ(vendrake.image, "vendrake_row");
    EXPECT_EQ(vendrake.name, u"Vendrake");
    ASSERT_EQ(vendrake.heroes.size(), 2u);
    EXPECT_EQ(vendrake.heroes[0].image, "warden_row");
    EXPECT_EQ(vendrake.heroes[0].name, u"Warden");
    EXPECT_EQ(vendrake.heroes[1].image, "");
    // A race without an icon of its own: "race_" and its name.
    EXPECT_EQ(sources.races.at(1).image, "race_ordovar");
    // Without a UI tuning the colour defaults: own team blue, enemy red, the teams white.
    EXPECT_EQ(sources.relationColours[0], 0xFF0000FFu);
    EXPECT_EQ(sources.relationColours[2], 0xFFFF0000u);
    EXPECT_EQ(sources.relationColours[4], 0xFFFFFFFFu);
    // No campaign runs: no mission.
    EXPECT_FALSE(sources.hasMission);
}
}  // namespace
