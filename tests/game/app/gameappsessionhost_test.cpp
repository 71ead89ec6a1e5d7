// The session host's world creation: the match's scenario file must open as a scenario
// container before a world is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/app/gameappsessionhost.h"
#include "game/gameengine/worldmanager.h"
#include "gameapptestsupport.h"

namespace
{
class SessionHostWorldTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::create_directories("Data/Maps/PvP");
        std::filesystem::copy_file(
            std::filesystem::path(source) / "data/GameAssets/Data/Maps/PvP/ember_crossing.scenario",
            "Data/Maps/PvP/ember_crossing.scenario");
        WriteFile("Data/Maps/PvP/not_a_container.scenario", "HeaderInfo = {}");
        ASSERT_TRUE(
            fs::FilePath::AddAlias("Data", "test", (m_root / "install" / "Data").string(), 0));
        WorldManager::Create();
    }
    void TearDown() override
    {
        WorldManager::Destroy();
        fs::FilePath::RemoveAllAliases();
        AppTestFolder::TearDown();
    }
};

TEST_F(SessionHostWorldTest, MakesAWorldOnlyFromAScenarioFileThatOpens)
{
    const struct
    {
        const char* path;
        int32_t fileType;
        bool world;
    } cases[] = {
        {"Data:Maps/PvP/ember_crossing", ScenarioInfo::kFileTypeScenario, true},
        {"Data:Maps/PvP/missing", ScenarioInfo::kFileTypeScenario, false},
        {"Data:Maps/PvP/not_a_container", ScenarioInfo::kFileTypeScenario, false},
        {"Data:Maps/PvP/ember_crossing", ScenarioInfo::kFileTypeUnknown, false},
        {"Data:Maps/PvP/ember_crossing", ScenarioInfo::kFileTypeWorldBuilder, false},
    };
    TestApp app;
    GameAppSessionHost host(app);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        GameInfo info;
        SetStartableMatch(info);
        ScenarioInfo scenario = info.GetScenarioInfo();
        scenario.SetPath(c.path);
        scenario.SetFileType(c.fileType);
        info.SetScenario(scenario);
        m_trace.clear();
        const std::unique_ptr<World> world = host.CreateWorld(info);
        ASSERT_EQ(world != nullptr, c.world);
        EXPECT_EQ(Traced("GEWorld loading failed!"), !c.world);
        if (world != nullptr)
        {
            EXPECT_EQ(world->GetPlayerCount(), 2u);
        }
        EXPECT_FALSE(WorldManager::Instance()->IsScenarioFileOpen());
    }
}
}  // namespace
