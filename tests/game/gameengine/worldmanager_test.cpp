// Scenario records and the world manager's scenario lists.
#include <gtest/gtest.h>

#include <string>

#include "game/gameengine/worldmanager.h"

namespace
{
ScenarioInfo Scenario(const std::string& path, int32_t fileType = 1)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetFileType(fileType);
    return scenario;
}

TEST(ScenarioInfo, FileNameAndSameness)
{
    EXPECT_EQ(Scenario("Data:Maps/PvP/ashen_ridge").GetFileName(), "ashen_ridge");
    EXPECT_EQ(Scenario("data:maps\\pvp\\ashen_ridge.scn").GetFileName(), "ashen_ridge");
    EXPECT_EQ(Scenario("ashen_ridge").GetFileName(), "ashen_ridge");
    EXPECT_TRUE(Scenario("Data:Maps/PvP/Ashen").IsSameScenario(Scenario("data:maps/pvp/ashen")));
    EXPECT_TRUE(Scenario("a", 1).IsDifferentScenario(Scenario("a", 2)));
    // A fresh record is the empty scenario.
    EXPECT_TRUE(ScenarioInfo().IsSameScenario(ScenarioInfo()));
    EXPECT_FALSE(Scenario("a").IsSameScenario(ScenarioInfo()));
    EXPECT_EQ(Scenario(std::string(400, 'p')).GetPath().size(), ScenarioInfo::kMaxPathLength);
}

TEST(WorldManager, FindsScenariosByFileNameInTheirList)
{
    WorldManager::Create();
    WorldManager& world = *WorldManager::Instance();
    world.AddScenario(WorldManager::ScenarioList::Multiplayer, Scenario("Data:Maps/PvP/ashen"));
    world.AddScenario(WorldManager::ScenarioList::Campaign, Scenario("Data:Maps/Campaign/gate"));
    world.AddScenario(WorldManager::ScenarioList::Bastion, Scenario("Data:Maps/Bastion/wall"));

    EXPECT_EQ(world.FindScenarioByFileName("ASHEN", true).GetPath(), "Data:Maps/PvP/ashen");
    EXPECT_TRUE(world.FindScenarioByFileName("ashen", false).IsSameScenario(ScenarioInfo()));
    EXPECT_EQ(world.FindScenarioByFileName("gate", false).GetPath(), "Data:Maps/Campaign/gate");
    EXPECT_EQ(world.GetBastionScenarios().size(), 1u);
    EXPECT_TRUE(world.FindScenarioInList(WorldManager::ScenarioList::FreeForAll, "ashen")
                    .IsSameScenario(ScenarioInfo()));
    WorldManager::Destroy();
    EXPECT_EQ(WorldManager::Instance(), nullptr);
}
}  // namespace
