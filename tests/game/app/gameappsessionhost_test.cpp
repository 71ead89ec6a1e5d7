// The session host's world creation: the game world of the match's scenario file, with a game
// player for each playing slot, whose checksum blocks carry the game world's sections; a saved
// game's world gives the match its slots' saved player ids; the match's end stops its
// statistics.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/logfile.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/appsettings.h"
#include "game/game/src/app/gameappsessionhost.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "gameapptestsupport.h"
#include "support/sampleblueprints.h"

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
        // The sample file with its world folder damaged: its size made larger than the file
        // (the preload finds it), its id changed (found once the game world was made).
        const std::string good = ReadFile("Data/Maps/PvP/ember_crossing.scenario");
        const size_t world = good.find("FOLDSCEN");
        ASSERT_NE(world, std::string::npos);
        std::string damaged = good;
        damaged.replace(world + 16, 4, "\xff\xff\xff\x7f");
        WriteFile("Data/Maps/PvP/oversized_world.scenario", damaged);
        damaged = good;
        damaged[world + 7] = 'O';
        WriteFile("Data/Maps/PvP/renamed_world.scenario", damaged);
        ASSERT_TRUE(
            fs::FilePath::AddAlias("Data", "test", (m_root / "install" / "Data").string(), 0));
        m_blueprints = std::make_unique<testsupport::SampleBlueprints>(
            (std::filesystem::path(source) / "data/GameAssets/Data").string());
        ASSERT_TRUE(m_blueprints->IsLoaded());
        std::filesystem::create_directories(m_root / "saves");
        ASSERT_TRUE(fs::FilePath::AddAlias("SAVE", "hd", (m_root / "saves").string() + "/", 100));
        WorldManager::Create();
    }
    void TearDown() override
    {
        WorldManager::Destroy();
        fs::FilePath::RemoveAlias("SAVE");
        m_blueprints.reset();
        fs::FilePath::RemoveAllAliases();
        AppTestFolder::TearDown();
    }

    // A startable match on the sample map.
    static GameInfo SampleMatch()
    {
        GameInfo info;
        SetStartableMatch(info);
        ScenarioInfo scenario = info.GetScenarioInfo();
        scenario.SetPath("Data:Maps/PvP/ember_crossing");
        scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
        info.SetScenario(scenario);
        return info;
    }

    // The map's entities name the sample blueprints.
    std::unique_ptr<testsupport::SampleBlueprints> m_blueprints;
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
        {"Data:Maps/PvP/oversized_world", ScenarioInfo::kFileTypeScenario, false},
        {"Data:Maps/PvP/renamed_world", ScenarioInfo::kFileTypeScenario, false},
        {"Data:Maps/PvP/ember_crossing", ScenarioInfo::kFileTypeUnknown, false},
        {"Data:Maps/PvP/ember_crossing", ScenarioInfo::kFileTypeWorldBuilder, false},
        // After every failure the next match loads.
        {"Data:Maps/PvP/ember_crossing", ScenarioInfo::kFileTypeScenario, true},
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
        const std::unique_ptr<EngineWorld> world = host.CreateWorld(info);
        ASSERT_EQ(world != nullptr, c.world);
        EXPECT_EQ(Traced("GEWorld loading failed!"), !c.world);
        if (world != nullptr)
        {
            EXPECT_EQ(world->GetWorld(), g_World);
            EXPECT_EQ(world->GetModWorld(), ModWorld::Instance());
            // The map's two players, each with its start position.
            EXPECT_EQ(world->GetWorld()->GetPlayerCount(), 2u);
            EXPECT_EQ(world->GetWorld()->GetEntityCount(), 2u);
        }
        else
        {
            // A failed load leaves nothing behind for the next match.
            EXPECT_EQ(g_World, nullptr);
            EXPECT_EQ(ModWorld::Instance(), nullptr);
        }
        EXPECT_FALSE(WorldManager::Instance()->IsScenarioFileOpen());
    }
}

TEST_F(SessionHostWorldTest, ADumpedChecksumBlockHoldsTheGameWorldSections)
{
    TestApp app;
    GameAppSessionHost host(app);
    const GameInfo info = SampleMatch();
    const std::unique_ptr<EngineWorld> world = host.CreateWorld(info);
    ASSERT_NE(world, nullptr);

    CRCBlock block;
    world->GetWorld()->GetSyncToken(block);
    const std::string previous = LogFile::GetLogFolder();
    const std::filesystem::path logs = m_root / "logs";
    std::filesystem::create_directories(logs);
    LogFile::SetLogFolder(logs.string());
    const bool printed = block.Print("SyncError_0");
    LogFile::SetLogFolder(previous);
    ASSERT_TRUE(printed);
    const std::filesystem::directory_iterator file(logs);
    ASSERT_NE(file, std::filesystem::directory_iterator());
    const std::string text = ReadFile(file->path());
    for (const char* section : {"World {", "Num Sectors", "ModAlliance", "ModTeamResources"})
    {
        EXPECT_NE(text.find(section), std::string::npos) << section;
    }
}
// Each world set up reads the machine's "EffectsDensity" into the weapons' hit-effect thinning:
// 0 and 1 give their levels, 2 and 3 give 2, any other value (or no settings store) leaves it.
TEST_F(SessionHostWorldTest, EachWorldSetUpTakesTheEffectDensityOfTheMachine)
{
    TestApp app;
    GameAppSessionHost host(app);
    const GameInfo info = SampleMatch();
    WeaponHit::SetEffectDetailLevel(1);
    ASSERT_NE(host.CreateWorld(info), nullptr);  // no settings store
    EXPECT_EQ(WeaponHit::GetEffectDetailLevel(), 1);
    SystemConfig::Initialize();
    const Dictionary::Key density =
        AppSettings::GetKeys()
            .quality[static_cast<size_t>(AppSettings::FindQualityIndex("EffectsDensity"))];
    const struct
    {
        int32_t setting;
        int32_t level;
    } cases[] = {{0, 0}, {3, 2}, {1, 1}, {7, 1}, {2, 2}};
    for (const auto& c : cases)
    {
        SystemConfig::Instance().SetSetting(density, c.setting);
        ASSERT_NE(host.CreateWorld(info), nullptr) << c.setting;
        EXPECT_EQ(WeaponHit::GetEffectDetailLevel(), c.level) << c.setting;
    }
    SystemConfig::Shutdown();
    WeaponHit::SetEffectDetailLevel(2);
}

// A replay played on over a saved game plays commands recorded for the world's player ids: the
// replay's description, recorded before any were assigned, takes them from the saved one (and
// stays a playback), as does a description of another game type, which takes the saved type.
TEST_F(SessionHostWorldTest, ASavedGamesWorldGivesTheSlotsTheirSavedPlayerIds)
{
    TestApp app;
    GameAppSessionHost host(app);
    GameInfo& info = app.GetGameInfo();
    SetStartableMatch(info);
    ScenarioInfo scenario = info.GetScenarioInfo();
    scenario.SetPath("Data:Maps/PvP/ember_crossing");
    scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
    info.SetScenario(scenario);
    std::vector<int32_t> savedIds;
    {
        const std::unique_ptr<EngineWorld> world = host.CreateWorld(info);
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(world->GetWorld()->GetPlayerCount(), info.GetPlayerCount());
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            info.GetPlayer(i).playerId =
                static_cast<int32_t>(world->GetWorld()->GetPlayerAt(i)->GetID());
            savedIds.push_back(info.GetPlayer(i).playerId);
        }
        ScenarioInfo record = info.GetScenarioInfo();
        WorldManager::MakeSaveGameInfo(record, 0);
        ASSERT_TRUE(SavedGames::WriteSave(
            "SAVE:match.sv", record, *world,
            [&app](fs::Chunky& chunky) { app.GetAppData().SaveAppData(chunky); },
            [&app](fs::Chunky& chunky) { app.GetAppData().SaveAppState(chunky, false); }));
    }
    ScenarioInfo saved;
    ASSERT_TRUE(SavedGames::ReadSavedGame(
        "SAVE:match.sv", [](fs::Chunky&, bool) {},
        [&saved](const ScenarioInfo& read) { saved.Assign(read); }));
    for (const uint32_t type : {GT_PLAYBACK, GT_SINGLEPLAYER_CAMPAIGN})
    {
        SCOPED_TRACE(type);
        info.SetGameType(type);
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            info.GetPlayer(i).playerId = 0;
        }
        info.SetScenario(saved);
        const std::unique_ptr<EngineWorld> world = host.CreateWorld(info);
        ASSERT_NE(world, nullptr);
        std::vector<int32_t> ids;
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            ids.push_back(info.GetPlayer(i).playerId);
        }
        EXPECT_EQ(ids, savedIds);
        EXPECT_EQ(info.GetGameType(), type == GT_PLAYBACK ? GT_PLAYBACK : GT_SINGLEPLAYER_SKIRMISH);
    }
}

// A saved game whose player map does not fit the match (a save editor's, its checksum made
// anew) is refused: no world, the cause traced, and the program goes on; a save changed without
// a new checksum is refused before any of it is read.
TEST_F(SessionHostWorldTest, ASavedGameWhosePlayerMapDoesNotFitIsRefused)
{
    TestApp app;
    GameAppSessionHost host(app);
    GameInfo& info = app.GetGameInfo();
    SetStartableMatch(info);
    ScenarioInfo map = info.GetScenarioInfo();
    map.SetPath("Data:Maps/PvP/ember_crossing");
    info.SetScenario(map);
    ModSetup setup;
    setup.SetSlotCount(info.GetPlayerCount());
    ModSetup::SetInstance(&setup);
    ScenarioInfo saved;
    {
        const std::unique_ptr<EngineWorld> world = host.CreateWorld(info);
        ASSERT_NE(world, nullptr);
        ScenarioInfo record = info.GetScenarioInfo();
        WorldManager::MakeSaveGameInfo(record, 0);
        ASSERT_TRUE(SavedGames::WriteSave(
            "SAVE:match.sv", record, *world,
            [&app](fs::Chunky& chunky) { app.GetAppData().SaveAppData(chunky); },
            [&app](fs::Chunky& chunky) { app.GetAppData().SaveAppState(chunky, false); }));
        ASSERT_TRUE(SavedGames::ReadSavedGame(
            "SAVE:match.sv", [](fs::Chunky&, bool) {},
            [&saved](const ScenarioInfo& read) { saved.Assign(read); }));
    }
    const std::string whole = ReadFile(m_root / "saves/match.sv");
    // The player id of the map's first entry (after the chunk header and the entry count).
    const size_t entry = whole.find("DATAPMAP") + 24 + 4;
    ASSERT_LT(entry, whole.size());
    std::string misfit = whole;
    misfit.replace(entry + 4, 4, std::string("\xE7\x03\0\0", 4));  // player 999
    const uint32_t crc = CRC32Update(0, misfit.data(), misfit.size() - 28);
    for (size_t i = 0; i < 4; ++i)
    {
        misfit[misfit.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
    }
    std::string changed = whole;
    changed[entry + 4] ^= 0x01;
    const struct
    {
        const char* name;
        std::string bytes;
        const char* traced;  // null: the save loads
    } cases[] = {
        {"whole", whole, nullptr},
        {"misfit", misfit, "its player map does not fit the match"},
        {"changed", changed, "is damaged: its checksum"},
    };
    for (const auto& save : cases)
    {
        SCOPED_TRACE(save.name);
        const std::string path = std::string("SAVE:") + save.name + ".sv";
        WriteFile(m_root / "saves" / (std::string(save.name) + ".sv"), save.bytes);
        ScenarioInfo scenario;
        scenario.Assign(saved);
        scenario.SetPathOverride(base::Utf8ToUtf16(path));
        info.SetScenario(scenario);
        m_trace.clear();
        const std::unique_ptr<EngineWorld> world = host.CreateWorld(info);
        EXPECT_EQ(world != nullptr, save.traced == nullptr);
        if (save.traced != nullptr)
        {
            EXPECT_TRUE(Traced(save.traced));
            EXPECT_TRUE(Traced(path));
        }
    }
    ModSetup::SetInstance(nullptr);
}
}  // namespace

namespace
{
// The match's end, its world still standing: the statistics stop counting and leave the
// game events, and the summary the program prints from carries them.
TEST_F(SessionHostWorldTest, TheMatchsEndStopsTheStatisticsAndHandsThemToTheSummary)
{
    TestApp app;
    GameAppSessionHost host(app);
    GameEventSys events;
    GameEventSys::SetInstance(&events);
    const std::unique_ptr<EngineWorld> world = host.CreateWorld(SampleMatch());
    ASSERT_NE(world, nullptr);
    StatLogging& logging = StatLogging::Instance();
    logging.StartMatchStatistics(*world->GetWorld(), true);
    StatLoggingInternal* log = logging.GetInternal();
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->players.size(), 2u);
    EXPECT_TRUE(events.HasListener(log));

    host.OnMatchEnding();
    EXPECT_EQ(log->state, StatLoggingInternal::SL_Stopped);
    EXPECT_FALSE(events.HasListener(log));
    host.OnMatchEnded(MatchSummary{});
    const MatchSummary& summary = app.GetLastMatchSummary();
    EXPECT_EQ(summary.statisticsPlayers, "squads produced 0/0, kills 0/0, total score 20/20");
    EXPECT_EQ(summary.statistics.rfind(summary.statisticsPlayers + ", 0 deaths", 0), 0u)
        << summary.statistics;
    logging.Reset();
    GameEventSys::SetInstance(nullptr);
}
}  // namespace
