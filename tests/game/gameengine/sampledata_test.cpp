// The sample data the program ships with: its map lists and loads, its races read.
#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

namespace
{
class SampleData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("Data", "sample", AFL2_SAMPLE_DATA, 0));
    }
    void TearDown() override { fs::FilePath::RemoveAllAliases(); }
};

TEST_F(SampleData, TheSampleMapIsListedAndItsFileLoads)
{
    WorldManager world;
    const ScenarioInfo map = world.FindScenarioByFileName("ember_crossing", true);
    ASSERT_TRUE(map.IsDifferentScenario(ScenarioInfo()));
    EXPECT_EQ(map.GetMaxPlayers(), 2);
    EXPECT_EQ(map.GetName(), u"Ember Crossing");
    EXPECT_EQ(map.GetFolderKind(), ScenarioInfo::kFolderPvP);
    EXPECT_EQ(world.GetScenarios(WorldManager::ScenarioList::TestAndMultiplayer).size(), 1u);
    ASSERT_TRUE(world.PreloadScenario(map));
    EXPECT_NE(world.LoadWorld(map), nullptr);
}

TEST_F(SampleData, TheSampleRacesRead)
{
    ASSERT_TRUE(fs::FilePath::AddAlias("Attrib", "sample", AFL2_SAMPLE_DATA, 0));
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    PropertyBagGroupManager& blueprints = PropertyBagGroupManager::Create();
    GameBlueprints::SetUpDatabase(blueprints);
    EXPECT_TRUE(blueprints.LoadAll());
    ModSetup setup;
    EXPECT_EQ(RaceBlueprintLoader::LoadRaces(setup, blueprints), 2u);
    PropertyBagGroupManager::Destroy();
    GameBlueprints::UnregisterGameBagKinds();
    EXPECT_NE(setup.GetRaceIDByName("vendrake"), ModSetup::kUnknownRace);
    EXPECT_NE(setup.GetRaceIDByName("ordovar"), ModSetup::kUnknownRace);
}
}  // namespace
