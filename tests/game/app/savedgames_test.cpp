// Saved games: the file's chunks with the application's inside the world folder, the
// description of a save made from a save, the failed save that leaves the previous one, the
// campaign save file's removal, files of the earlier layout, truncated or garbage, and the
// checksum that refuses a save changed anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "apptestfolder.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"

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

    // A saved game of the description's scenario, mission 3.
    bool Write(AppData& data, const ScenarioInfo& match)
    {
        ScenarioInfo scenario = match;
        WorldManager::MakeSaveGameInfo(scenario, 3);
        return SavedGames::WriteSave(
            SavedGames::GetSavePath("mission"), scenario, *m_world,
            [&data](fs::Chunky& chunky) { data.SaveAppData(chunky); },
            [&data](fs::Chunky& chunky) { data.SaveAppState(chunky, false); });
    }

    std::filesystem::path m_saves;
    std::unique_ptr<EngineWorld> m_world = WorldManager::CreateGameWorld();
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

    // The chunks in file order, the application's inside the world folder around its data.
    std::vector<std::string> chunks;
    {
        fs::ByteStreamProxy stream =
            fs::FilePath::OpenStream(SavedGames::GetSavePath("mission"), fs::ByteStream::ModeRead);
        ASSERT_TRUE(stream);
        fs::Chunky chunky(stream);
        fs::Chunky::ChunkHeader next;
        while (chunky.PeekNextChunk(next))
        {
            chunks.push_back(next.GetId().ToString());
            if (next.GetId() != fs::ChunkId("SCEN"))
            {
                chunky.SkipNextChunk();
                continue;
            }
            chunky.ReadFolderChunk("SCEN", SavedGames::kScenarioFolderVersion);
            while (chunky.PeekNextChunk(next))
            {
                chunks.push_back(next.GetId().ToString());
                chunky.SkipNextChunk();
            }
            chunky.PopChunk();
        }
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"SDSC", "PRCH", "SVGM", "SCEN", "APPD", "GEWD",
                                                "APST", "SVCK"}));

    GameInfo target;
    ASSERT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("mission"), target),
              AppData::kHeaderRead);
    EXPECT_EQ(target.GetGameType(), GT_SINGLEPLAYER_CAMPAIGN);
    EXPECT_EQ(target.GetScenarioInfo().GetPath(), "Data:Maps/Campaign/ashen_ridge");
    EXPECT_EQ(target.GetScenarioInfo().GetFileType(), SavedGames::kFileTypeSavedGame);
    EXPECT_EQ(target.GetScenarioInfo().GetPathOverride(), u"SAVE:mission.sv");
    ASSERT_EQ(target.GetPlayerCount(), 2u);
    EXPECT_EQ(target.GetPlayer(0).playerId, 1000);
    EXPECT_TRUE(target.GetPlayer(0).ready);             // loaded slots are ready...
    EXPECT_EQ(target.GetPlayer(0).stationAddress, 0u);  // ...with no station address

    EXPECT_TRUE(SavedGames::RemoveMidMissionSave());
    EXPECT_FALSE(SavedGames::RemoveMidMissionSave());
}

// A save made from a loaded save still names the scenario whose scripts run.
TEST_F(SavedGamesTest, SaveOfASaveKeepsTheFirstScriptPath)
{
    GameInfo current = Description();
    AppData data(current);
    ASSERT_TRUE(Write(data, current.GetScenarioInfo()));
    for (int generation = 0; generation < 2; ++generation)
    {
        GameInfo loaded;
        ASSERT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("mission"), loaded),
                  AppData::kHeaderRead);
        EXPECT_EQ(loaded.GetScenarioInfo().GetScriptPath(), "Data:Maps/Campaign/ashen_ridge");
        ASSERT_TRUE(Write(data, loaded.GetScenarioInfo()));
    }
}

// The campaign's save file: removing it answers whether there was one.
TEST_F(SavedGamesTest, DeletingTheCampaignSaveAnswersWhetherThereWasOne)
{
    const std::filesystem::path file = m_saves / "mission.sv";
    SavedGames::SetCurrentSaveName("");
    EXPECT_EQ(WorldManager::GetCampaignSavePath(), "");
    EXPECT_FALSE(WorldManager::DeleteCampaignSaveFile());
    EXPECT_FALSE(WorldManager::OpenCampaignSaveFile(fs::ByteStream::ModeRead));

    SavedGames::SetCurrentSaveName("mission");
    WriteFile(file, "x");
    EXPECT_TRUE(WorldManager::OpenCampaignSaveFile(fs::ByteStream::ModeRead));
    EXPECT_TRUE(WorldManager::DeleteCampaignSaveFile());
    EXPECT_FALSE(std::filesystem::exists(file));
    // No file to remove.
    EXPECT_FALSE(WorldManager::DeleteCampaignSaveFile());
    // A folder in its place is no save, and it is left.
    std::filesystem::create_directories(file / "inner");
    EXPECT_FALSE(WorldManager::DeleteCampaignSaveFile());
    EXPECT_TRUE(std::filesystem::exists(file / "inner"));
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
        SavedGames::GetSavePath("mission"), current.GetScenarioInfo(), *m_world,
        [&data](fs::Chunky& chunky) { data.SaveAppData(chunky); },
        [](fs::Chunky&) { throw fs::Chunky::Exception("the scripting state is not writable"); });
    EXPECT_FALSE(written);
    // The trace names the file written, not the description's empty path override.
    EXPECT_TRUE(
        Traced("GAME -- (worldmanager) Unable to create savegame file 'SAVE:mission.sv': "
               "'the scripting state is not writable'"));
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

    // A save of the earlier layout (the world folder first, with its header chunk) is refused
    // by name.
    {
        fs::ByteStreamProxy stream =
            fs::FilePath::OpenStream(SavedGames::GetSavePath("old"), fs::ByteStream::ModeWrite);
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk("SCEN", 2007);
        chunky.WriteDataChunk("SHDR", 1);
        chunky.GetAdapter().WriteUInt32(2001);
        chunky.GetAdapter().WriteInt32(0);
        chunky.PopChunk();
        chunky.PopChunk();
    }
    m_trace.clear();
    EXPECT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("old"), target),
              AppData::kHeaderFailed);
    EXPECT_TRUE(Traced("a saved game of an earlier layout"));
    uint32_t version = 0;
    int32_t level = 0;
    EXPECT_FALSE(SavedGames::ReadHeader(SavedGames::GetSavePath("old"), version, level));
}

// A save ends with the checksum of every byte before it: a save changed anywhere, without its
// checksum or with chunks after it is refused naming the file; a save of version 2001, which
// has none, still loads.
TEST_F(SavedGamesTest, ASaveWhoseChecksumFailsIsRefusedNamingTheFile)
{
    GameInfo current = Description();
    AppData data(current);
    ASSERT_TRUE(Write(data, current.GetScenarioInfo()));
    const std::string whole = ReadFile(m_saves / "mission.sv");
    const size_t checksum = whole.rfind("DATASVCK");
    ASSERT_EQ(checksum, whole.size() - 28);  // header, no name, the CRC-32
    std::string changed = whole;
    changed[whole.find("GEWD") + 30] ^= 0x01;
    const struct
    {
        const char* name;
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {"changed", changed, "does not match its content"},
        {"unchecked", whole.substr(0, checksum), "its checksum is missing"},
        {"followed", whole + whole.substr(checksum), "chunks follow the checksum"},
    };
    for (const auto& damaged : cases)
    {
        SCOPED_TRACE(damaged.name);
        WriteFile(m_saves / "damaged.sv", damaged.bytes);
        m_trace.clear();
        GameInfo target;
        EXPECT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("damaged"), target),
                  AppData::kHeaderFailed);
        EXPECT_TRUE(Traced("the saved game 'SAVE:damaged.sv' is damaged: "));
        EXPECT_TRUE(Traced(damaged.refusal));
        uint32_t version = 0;
        int32_t level = 0;
        EXPECT_FALSE(SavedGames::ReadHeader(SavedGames::GetSavePath("damaged"), version, level));
    }

    // The same save as version 2001 wrote it: no checksum, the saved-game folder's version.
    std::string older = whole.substr(0, checksum);
    const size_t folder = older.find("FOLDSVGM");
    ASSERT_NE(folder, std::string::npos);
    older.replace(folder + 8, 4, std::string("\xD1\x07\0\0", 4));
    WriteFile(m_saves / "older.sv", older);
    GameInfo target;
    EXPECT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("older"), target),
              AppData::kHeaderRead);
    uint32_t version = 0;
    int32_t level = 0;
    ASSERT_TRUE(SavedGames::ReadHeader(SavedGames::GetSavePath("older"), version, level));
    EXPECT_EQ(version, 2001u);
}
}  // namespace
