// Saved games: the container with the application's chunks, the failed save that leaves the
// previous one, and truncated or garbage files.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "apptestfolder.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/savedgames.h"

namespace
{
class SavedGamesTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_saves = m_root / "saves";
        std::filesystem::create_directories(m_saves);
        ASSERT_TRUE(fs::FilePath::AddAlias("SAVE", "hd", m_saves.string() + "/", 100));
        SavedGames::SetCurrentSaveName("mission");
    }
    void TearDown() override
    {
        SavedGames::SetCurrentSaveName("");
        fs::FilePath::RemoveAlias("SAVE");
        AppTestFolder::TearDown();
    }

    static GameInfo Description()
    {
        GameInfo info;
        info.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
        info.SetPlayerCount(2);
        info.ResetPlayer(0, GameInfo::LocalHuman);
        info.GetPlayer(0).playerId = 1000;
        info.GetPlayer(0).stationAddress = 77;
        ScenarioInfo scenario;
        scenario.SetPath("Data:Maps/Campaign/ashen_ridge");
        scenario.SetMaxPlayers(2);
        scenario.SetName(u"Ashen Ridge");
        info.SetScenario(scenario);
        return info;
    }

    bool Write(AppData& data, const ScenarioInfo& scenario)
    {
        return SavedGames::WriteSave(
            SavedGames::GetSavePath("mission"), scenario, 3,
            [&data](fs::Chunky& chunky) { data.SaveAppData(chunky); },
            [&data](fs::Chunky& chunky) { data.SaveAppState(chunky, false); });
    }

    std::filesystem::path m_saves;
};

TEST_F(SavedGamesTest, SaveReadsBackIntoAMatchDescription)
{
    GameInfo current = Description();
    AppData data(current);
    ScenarioInfo scenario = current.GetScenarioInfo();
    SavedGames::MarkAsSavedGame(scenario);
    ASSERT_TRUE(Write(data, scenario));
    EXPECT_TRUE(SavedGames::Exists("mission"));
    EXPECT_FALSE(SavedGames::Exists(""));
    EXPECT_FALSE(SavedGames::Exists("other"));

    uint32_t version = 0;
    int32_t level = 0;
    ASSERT_TRUE(SavedGames::ReadHeader(SavedGames::GetSavePath("mission"), version, level));
    EXPECT_EQ(version, SavedGames::kSaveVersion);
    EXPECT_EQ(level, 3);

    GameInfo target;
    ASSERT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("mission"), target),
              AppData::kHeaderRead);
    EXPECT_EQ(target.GetGameType(), GT_SINGLEPLAYER_CAMPAIGN);
    EXPECT_EQ(target.GetScenarioInfo().GetPath(), "Data:Maps/Campaign/ashen_ridge");
    EXPECT_EQ(target.GetScenarioInfo().GetFileType(), SavedGames::kFileTypeSavedGame);
    ASSERT_EQ(target.GetPlayerCount(), 2u);
    EXPECT_EQ(target.GetPlayer(0).playerId, 1000);
    EXPECT_TRUE(target.GetPlayer(0).ready);             // loaded slots are ready...
    EXPECT_EQ(target.GetPlayer(0).stationAddress, 0u);  // ...with no station address

    EXPECT_TRUE(SavedGames::RemoveMidMissionSave());
    EXPECT_FALSE(SavedGames::RemoveMidMissionSave());
}

// The new save replaces the previous one only once it is complete.
TEST_F(SavedGamesTest, FailedSaveLeavesThePreviousOne)
{
    GameInfo current = Description();
    AppData data(current);
    ASSERT_TRUE(Write(data, current.GetScenarioInfo()));
    const std::string before = ReadFile(m_saves / "mission.sv");
    ASSERT_FALSE(before.empty());

    const bool written = SavedGames::WriteSave(
        SavedGames::GetSavePath("mission"), current.GetScenarioInfo(), 4,
        [&data](fs::Chunky& chunky) { data.SaveAppData(chunky); },
        [](fs::Chunky&) { throw fs::Chunky::Exception("the scripting state is not writable"); });
    EXPECT_FALSE(written);
    EXPECT_TRUE(Traced("GAME -- Unable to write the saved game 'SAVE:mission.sv'"));
    EXPECT_EQ(ReadFile(m_saves / "mission.sv"), before);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_saves))
    {
        static_cast<void>(entry);
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary file left
}

TEST_F(SavedGamesTest, TruncatedOrGarbageSavesFailCleanly)
{
    GameInfo current = Description();
    AppData data(current);
    ASSERT_TRUE(Write(data, current.GetScenarioInfo()));
    const std::string whole = ReadFile(m_saves / "mission.sv");
    const std::string cases[] = {
        "",
        "garbage that is no chunk container at all",
        whole.substr(0, whole.size() / 2),
        whole.substr(0, whole.size() - 1),
    };
    for (const std::string& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        WriteFile(m_saves / "broken.sv", bytes);
        GameInfo target;
        target.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
        EXPECT_NE(data.ReadSavedGameHeader(SavedGames::GetSavePath("broken"), target),
                  AppData::kHeaderRead);
        // The scenario of a save that did not read is never handed on.
        EXPECT_FALSE(target.GetScenarioInfo().IsDifferentScenario(ScenarioInfo()));
    }
    GameInfo target;
    EXPECT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("absent"), target),
              AppData::kHeaderFailed);
}
}  // namespace
