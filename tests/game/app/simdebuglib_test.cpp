// The simulation debug library "SimDebugLib" over the sample match on ash_fields: the pass
// type, the listed cells, the overlays (the precise map's picture checked cell by cell), the
// files it writes to the log folder, and the functions that change the match: refused in a
// recorded or network match, kills through the command proxy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/logfile.h"
#include "engine/velloc/velloc.h"
#include "fakeluasession.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamelibgameobj.h"
#include "game/game/src/app/lua/simdebuglib.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisectorpath.h"
#include "game/gamemod/mod/debuggridpainters.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/terraindebugdraw.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemodui/commandproxy.h"
#include "game/scaleform/sfmoviemanager.h"
#include "support/aiskirmish.h"
#include "support/ashfieldsstart.h"

using ::testing::HasSubstr;

namespace
{
class RecordingCommands : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

class SimDebugLibTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        SetSwitches({"-dev"});
        LuaGame::SetSession(&m_session);
        LogFile::SetLogFolder(m_root.string());
        ASSERT_TRUE(m_state.RegisterLibrary(LuaDebugSimLib::kName));
    }
    void TearDown() override
    {
        m_state.DeRegisterLibrary(LuaDebugSimLib::kName);
        LuaGame::SetSession(nullptr);
        LLGameObj_Game::SetGameInfo(nullptr);
        LogFile::SetLogFolder("");
        AppTestFolder::TearDown();
    }
    // Runs the text, then what it queued for between two steps.
    std::string Run(const std::string& text)
    {
        const bool ran = m_state.RunString(text.c_str(), false);
        m_session.RunAll();
        return ran ? std::string() : m_state.GetLastError();
    }
    std::string LogText(const char* file) const { return ReadFile(m_root / file); }

    LuaDebugSimLib& m_library = LuaDebugSimLib::Instance();
    FakeSession m_session;
    Velloc m_state{"simdebug test", false};
};

TEST_F(SimDebugLibTest, TheLibraryIsBoundOnlyWithDev)
{
    SetSwitches({});
    Velloc plain("simdebug plain", false);
    ASSERT_TRUE(plain.RegisterLibrary(LuaDebugSimLib::kName));
    for (const char* name : {"Path_DrawPreciseMap", "Sim_LogEntities", "Path_Armageddon",
                             "Debug_ToggleDebugTest", "Dbg_DoBreak"})
    {
        EXPECT_FALSE(plain.RunString((std::string(name) + "()").c_str(), false)) << name;
        EXPECT_THAT(plain.GetLastError(), HasSubstr("nil")) << name;
    }
    EXPECT_TRUE(plain.DeRegisterLibrary(LuaDebugSimLib::kName));
}

TEST_F(SimDebugLibTest, SwitchesValuesAndCells)
{
    // Each toggle flips its own switch; the requirements check starts on.
    EXPECT_TRUE(m_library.IsSwitchOn("Sim_CheckRequirements"));
    const bool before = m_library.IsSwitchOn("Weapon_Firing");
    ASSERT_EQ(Run("Weapon_Firing() Sim_CheckRequirements() Dbg_DoBreak() Dbg_DoAlert()"), "");
    EXPECT_NE(m_library.IsSwitchOn("Weapon_Firing"), before);
    EXPECT_FALSE(m_library.IsSwitchOn("Sim_CheckRequirements"));
    ASSERT_EQ(Run("Weapon_Firing() Sim_CheckRequirements()"), "");

    // Stored flags read back.
    ASSERT_EQ(Run("AI_SetThreatMap(true) Speech_EnableDrawCodes(true) "
                  "assert(AI_GetThreatMap() and Speech_DrawCodesEnabled()) "
                  "AI_SetThreatMap(false) assert(not AI_GetThreatMap()) "
                  "assert(not AI_GetRenderClumps())"),
              "");

    // Listed cells: precise cells are halved toward zero.
    struct Case
    {
        const char* call;
        std::pair<int32_t, int32_t> cell;
    };
    const Case cases[] = {
        {"Path_ShowPreciseCell(-3, 5)", {-1, 2}},
        {"Path_ShowPreciseCell(7, -8)", {3, -4}},
        {"Path_ShowCell(-3, 5)", {-3, 5}},
    };
    ASSERT_EQ(Run("Path_ClearCells()"), "");
    for (const Case& c : cases)
    {
        ASSERT_EQ(Run(c.call), "");
        ASSERT_FALSE(m_library.GetShownCells().empty());
        EXPECT_EQ(m_library.GetShownCells().back(), c.cell) << c.call;
    }
    EXPECT_EQ(m_library.GetShownCells().size(), 3u);
    ASSERT_EQ(Run("Path_ClearCells() Path_ShowSector(4) Path_ShowSector(9)"), "");
    EXPECT_TRUE(m_library.GetShownCells().empty());
    EXPECT_EQ(m_library.GetShownSectors(), (std::vector<int32_t>{4, 9}));
    ASSERT_EQ(Run("Path_ClearSectors()"), "");
    EXPECT_TRUE(m_library.GetShownSectors().empty());
    // A wrong argument type is the binding's error.
    EXPECT_THAT(Run("Path_ShowCell('a', 1)"), HasSubstr("Invalid parameter 1"));
}

// The UI scale is the movie manager's; a scale that is not above 0 is refused.
TEST_F(SimDebugLibTest, TheUIScaleIsTheMovieManagers)
{
    ASSERT_EQ(Run("assert(UI_GetScale() == 1) UI_SetScale(2)"), "");  // no manager: nothing
    SFMovieManager::Create();
    ASSERT_EQ(Run("UI_SetScale(1.5) assert(UI_GetScale() == 1.5)"), "");
    for (const char* bad : {"UI_SetScale(0)", "UI_SetScale(-1)", "UI_SetScale(0/0)"})
    {
        EXPECT_THAT(Run(bad), HasSubstr("UI_SetScale: the scale must be a number above 0")) << bad;
    }
    EXPECT_FLOAT_EQ(SFMovieManager::Instance()->GetUIScale(), 1.5f);
    SFMovieManager::Destroy();
}

// On a world without entities the entity log is an empty file; nothing is written without a
// world.
TEST_F(SimDebugLibTest, TheEntityLogOfAnEmptyWorldIsEmpty)
{
    ASSERT_EQ(Run("Sim_LogEntities()"), "");
    EXPECT_FALSE(std::filesystem::exists(m_root / "EntitiesInWorld.csv"));
    GameEventSys::SimulationScope simulation;
    ModWorld world;
    ASSERT_EQ(Run("Sim_LogEntities()"), "");
    ASSERT_TRUE(std::filesystem::exists(m_root / "EntitiesInWorld.csv"));
    EXPECT_EQ(LogText("EntitiesInWorld.csv"), "");
    EXPECT_FALSE(std::filesystem::exists(m_root / "EntitiesInWorld.csv.tmp"));
}

// The world-changing functions in matches of each kind: refused, with a Lua error naming the
// function and nothing queued, unless the match is single-player and neither recorded nor a
// replay.
TEST_F(SimDebugLibTest, WorldChangingFunctionsAreRefusedInSynchronisedMatches)
{
    FakeSession session;
    LuaGame::SetSession(&session);
    struct Case
    {
        const char* match;
        uint32_t gameType;
        bool recorded;
        GameInfo::PlayerKind secondKind;
        bool runs;
    };
    const Case cases[] = {
        {"recorded skirmish", GT_SINGLEPLAYER_SKIRMISH, true, GameInfo::LocalComputer, false},
        {"network skirmish", GT_MULTIPLAYER_SKIRMISH, false, GameInfo::RemoteHuman, false},
        {"a remote slot", GT_SINGLEPLAYER_SKIRMISH, false, GameInfo::RemoteComputer, false},
        {"replay", GT_PLAYBACK, false, GameInfo::LocalComputer, false},
        {"unrecorded skirmish", GT_SINGLEPLAYER_SKIRMISH, false, GameInfo::LocalComputer, true},
    };
    for (const Case& c : cases)
    {
        GameInfo info;
        ASSERT_TRUE(info.SetPlayerCount(2));
        info.SetGameType(c.gameType);
        info.SetRecordGame(c.recorded);
        info.GetPlayer(0).kind = GameInfo::LocalHuman;
        info.GetPlayer(1).kind = c.secondKind;
        LLGameObj_Game::SetGameInfo(&info);
        session.channels.clear();
        for (const char* name : {"Path_Armageddon", "Sim_DoTestPlanOnTarget", "Sim_TestCanShootMap",
                                 "Sim_KnockBackMouseOverEntity"})
        {
            const std::string error = Run(std::string(name) + "()");
            if (c.runs)
            {
                EXPECT_EQ(error, "") << c.match << ": " << name;
            }
            else
            {
                EXPECT_THAT(error, HasSubstr(name)) << c.match;
                EXPECT_THAT(error, HasSubstr("refused")) << c.match;
            }
        }
        // What runs waits for the simulation channel, between two steps (the knock-back has no
        // entity under a cursor here).
        EXPECT_EQ(session.channels.size(), c.runs ? 3u : 0u) << c.match;
        session.tasks.clear();
    }
    LLGameObj_Game::SetGameInfo(nullptr);
}

// Paths named by a script stay file names in the log folder.
TEST_F(SimDebugLibTest, ScriptsNameNoFolder)
{
    for (const char* name : {"../impass", "sub/impass", "Data:impass", "..", "a\\\\b"})
    {
        EXPECT_THAT(Run(std::string("Path_DumpImpassImage('") + name + "', false)"),
                    HasSubstr("not a file name"))
            << name;
    }
    EXPECT_EQ(Run("Path_DumpImpassImage('', false)"), "");
}

// The sample match: pass types, overlays, statistics and the entity log, and kills through the
// command proxy.
class SimDebugLibMatchTest : public SimDebugLibTest
{
protected:
    void SetUp() override
    {
        SimDebugLibTest::SetUp();
        world = match.GetWorld();
        ASSERT_NE(world, nullptr);
        ASSERT_NE(world->GetPathfinder(), nullptr);
        world->SimulatePre(true);
        world->Simulate();
    }

    GameEventSys::SimulationScope simulation;
    // The game interface, which the match's terrain joins, outlives the match.
    struct GameInterfaceScope
    {
        GameInterfaceScope() { CreateModGameInterface(); }
        ~GameInterfaceScope() { DestroyModGameInterface(); }
    } gameInterface;
    testsupport::AshFieldsMatch match{AFL2_SAMPLE_DATA, 2};
    ModWorld* world = nullptr;
};

TEST_F(SimDebugLibMatchTest, ThePassTypeCyclesAndRefusesValuesOutOfRange)
{
    const auto count = static_cast<uint32_t>(world->GetPathfinder()->GetSetup().passable.size());
    ASSERT_GE(count, 2u);
    ASSERT_EQ(Run("Path_SetDebugPassType(0)"), "");
    for (uint32_t step = 1; step <= count; ++step)
    {
        ASSERT_EQ(Run("Path_IncDebugPassType()"), "");
        EXPECT_EQ(m_library.GetDebugPassType(), step % count);
    }
    EXPECT_EQ(CountTraced("Will show debug data for PassType \""), static_cast<int>(count));
    struct Case
    {
        uint32_t value;
        uint32_t expected;
    };
    const Case cases[] = {
        {count - 1, count - 1}, {count, count - 1}, {count + 5, count - 1}, {0, 0}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(Run("Path_SetDebugPassType(" + std::to_string(c.value) + ")"), "");
        EXPECT_EQ(m_library.GetDebugPassType(), c.expected) << c.value;
    }
}

// The precise map of the land pass type as the overlay's picture: every even cell in the colour
// of its clearance (black for blocked), every odd cell in the transparent alternate entries.
TEST_F(SimDebugLibMatchTest, ThePreciseMapPictureShowsBlockedAndPassableCells)
{
    TerrainDebugDraw::ResetDebugOverlay();
    ASSERT_EQ(Run("Path_SetDebugPassType(0) Terrain_DrawGrid(0) Path_DrawPreciseMap(false)"), "");
    ASSERT_EQ(Run("Path_DrawPreciseMap(true)"), "");
    const std::string file = (m_root / "precise.png").string();
    ASSERT_TRUE(LuaDebugSimLib::WriteDebugGridPNG(file));
    const std::string bytes = ReadFile(file);
    const std::optional<pm::PNGImage> image =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.has_value());
    const PreciseMap& precise = world->GetPathfinder()->GetPreciseMap();
    ASSERT_GT(precise.GetWidth(), 0);
    ASSERT_EQ(image->width % precise.GetWidth(), 0);
    const int32_t block = image->width / precise.GetWidth();
    ASSERT_GE(block, 1);
    const auto& palette = TerrainDebugDraw::GetDebugOverlayPalette();
    const uint32_t blocked = palette[0].Packed();
    EXPECT_EQ(blocked, 0x80000000u);  // black at half alpha
    size_t blockedCells = 0;
    size_t passableCells = 0;
    size_t wrong = 0;
    for (int32_t y = 0; y < precise.GetHeight(); ++y)
    {
        for (int32_t x = 0; x < precise.GetWidth(); ++x)
        {
            const uint32_t value = std::min<uint32_t>(precise.GetCell(0, x, y), 8);
            const bool odd = ((x ^ y) & 1) != 0;
            const uint32_t expected = palette[value + (odd ? 10 : 0)].Packed();
            const uint32_t pixel =
                image->pixels[static_cast<size_t>(y * block) * image->width + x * block];
            wrong += pixel != expected ? 1 : 0;
            if (!odd)
            {
                (value == 0 ? blockedCells : passableCells) += 1;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(blockedCells, 0u) << "the map has blocked cells";
    EXPECT_GT(passableCells, blockedCells);
    // Passable cells show in opaque-enough colours of their own, alternate cells transparently.
    EXPECT_NE(palette[7].Packed(), blocked);
    EXPECT_EQ(palette[17].alpha, 0);

    // A grid of size 0 (or below) draws nothing: the overlay stays as it was.
    const std::vector<uint8_t> before = TerrainDebugDraw::GetDebugOverlay();
    ASSERT_EQ(Run("Terrain_DrawGrid(0) Terrain_DrawGrid(-4) Terrain_DrawGridLines(0)"), "");
    EXPECT_TRUE(TerrainDebugDraw::GetDebugOverlay() == before);
    ASSERT_EQ(Run("Terrain_DrawGrid(8)"), "");
    EXPECT_FALSE(TerrainDebugDraw::GetDebugOverlay() == before);
}

// The impassability of the debug pass type: impassable cells a red checkerboard, passable ones
// clear and grey (solid: red and black); the dumped picture marks the impassable cells.
TEST_F(SimDebugLibMatchTest, ImpassDrawingsAndPicture)
{
    const PathfinderSetup& setup = world->GetPathfinder()->GetSetup();
    const pathmap::IsPassable& passable = *setup.passable[0];
    ASSERT_EQ(Run("Path_SetDebugPassType(0)"), "");
    struct Case
    {
        const char* call;
        bool solid;
    };
    for (const Case& c :
         {Case{"Path_DrawImpass(false)", false}, Case{"Path_DrawImpassSolid(false)", true}})
    {
        ASSERT_EQ(Run(c.call), "");
        // The first drawing sizes the overlay.
        const int32_t width = TerrainDebugDraw::GetDebugOverlayWidth();
        ASSERT_GT(width, 0);
        ASSERT_EQ(width % setup.width, 0);
        const int32_t block = width / setup.width;
        const auto& cells = TerrainDebugDraw::GetDebugOverlay();
        size_t wrong = 0;
        for (int32_t y = 0; y < setup.height; ++y)
        {
            for (int32_t x = 0; x < setup.width; ++x)
            {
                const bool open = passable.Passable(x, y);
                const uint32_t expected =
                    c.solid ? (open ? 1u : 0u) : (((x + y) & 1) != 0 ? 1u : 0u) + (open ? 2u : 0u);
                wrong += cells[static_cast<size_t>(y * block) * width + x * block] != expected;
            }
        }
        EXPECT_EQ(wrong, 0u) << c.call;
    }
    const auto& palette = TerrainDebugDraw::GetDebugOverlayPalette();
    EXPECT_EQ(palette[0].Packed(), 0xFFFF0000u);  // the solid drawing's impassable red
    EXPECT_EQ(palette[3].Packed(), 0x80808080u);  // passable grey of the checkerboard

    ASSERT_EQ(Run("Path_DumpImpassImage('impass', false)"), "");
    const std::string bytes = ReadFile(m_root / "impass.png");
    const std::optional<pm::PNGImage> image =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, setup.width);
    size_t wrong = 0;
    for (int32_t y = 0; y < setup.height; ++y)
    {
        for (int32_t x = 0; x < setup.width; ++x)
        {
            const uint32_t expected = passable.Passable(x, y) ? 0u : 0x80FF0000u;
            wrong += image->pixels[static_cast<size_t>(y) * setup.width + x] != expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// The path timing runs between two steps and traces its three times.
TEST_F(SimDebugLibMatchTest, PathTimingRunsBetweenSteps)
{
    FakeSession session;
    LuaGame::SetSession(&session);
    ASSERT_EQ(Run("Sim_TestPathfinding(20, 20)"), "");
    EXPECT_FALSE(Traced("Test precise path time: "));
    ASSERT_EQ(session.tasks.size(), 1u);
    session.RunAll();
    for (const char* line :
         {"Test precise path time: ", "Test high path time: ", "Calc Major Sector time: "})
    {
        EXPECT_TRUE(Traced(line)) << line;
    }
}

// In an unrecorded single-player match the stress orders and the can-shoot test run on the
// world between two steps: every squad is sent to the centre, then every entity is deleted.
TEST_F(SimDebugLibMatchTest, WorldChangingFunctionsRunBetweenStepsWhereAllowed)
{
    GameInfo info;
    ASSERT_TRUE(info.SetPlayerCount(2));
    info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    info.SetRecordGame(false);
    info.GetPlayer(0).kind = GameInfo::LocalHuman;
    info.GetPlayer(1).kind = GameInfo::LocalComputer;
    LLGameObj_Game::SetGameInfo(&info);
    FakeSession session;
    LuaGame::SetSession(&session);
    ASSERT_FALSE(world->GetEntitiesInIdOrder().empty());
    ASSERT_TRUE(world->GetCanShootMap().IsBuilt());
    ASSERT_EQ(Run("Path_Armageddon()"), "");
    session.RunAll();
    world->Simulate();
    ASSERT_EQ(Run("Sim_TestCanShootMap()"), "");
    EXPECT_FALSE(world->GetEntitiesInIdOrder().empty()) << "not before the task runs";
    session.RunAll();
    EXPECT_TRUE(world->GetEntitiesInIdOrder().empty());
}

TEST_F(SimDebugLibMatchTest, StatisticsAndTheEntityLog)
{
    ASSERT_EQ(Run("Path_CalcSectorStats() Sim_LogEntities()"), "");
    const std::string stats = LogText("SectorStats.txt");
    EXPECT_EQ(stats.rfind("SectorStats\n\nActive Sector Count: ", 0), 0u) << stats;
    EXPECT_THAT(stats, HasSubstr("Sectors with  0 adj: "));
    EXPECT_THAT(stats, HasSubstr("Sectors with more than 15 adj: "));
    EXPECT_THAT(stats, HasSubstr("\n}\n\nMCP: END OF LINE\n"));

    const std::string entities = LogText("EntitiesInWorld.csv");
    const auto lines = static_cast<size_t>(std::count(entities.begin(), entities.end(), '\n'));
    EXPECT_EQ(lines, world->GetEntitiesInIdOrder().size());
    const Entity* first = world->GetEntitiesInIdOrder().front();
    EXPECT_EQ(
        entities.rfind(
            std::to_string(first->GetID()) + "," + first->GetBlueprint()->GetFilename() + ",", 0),
        0u);
}

// One kill order per living, conscious entity, through the command proxy; dead ones and gaps
// get none.
TEST_F(SimDebugLibMatchTest, KillsGoThroughTheCommandProxyOnePerEntity)
{
    std::vector<const Entity*> entities;
    for (const Entity* entity : world->GetEntitiesInIdOrder())
    {
        if (entity->GetSquadID() != 0 && entities.size() < 3)
        {
            entities.push_back(entity);
        }
    }
    ASSERT_EQ(entities.size(), 3u);
    world->GetEntityFromID(entities[1]->GetID())->ClearEntityFlag(Entity::EF_Alive);
    entities.push_back(nullptr);
    RecordingCommands path;
    CommandProxy proxy(world->GetPlayerAt(0), path);
    EXPECT_EQ(LuaDebugSimLib::KillEntities(entities, proxy), 2);
    ASSERT_EQ(path.commands.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const WorldCommand& command = *path.commands[i];
        EXPECT_EQ(command.GetCommandID(), static_cast<uint32_t>(CMD_Destroy));
        ASSERT_EQ(command.GetReceivers().size(), 1u);
        EXPECT_EQ(command.GetReceivers()[0].id, entities[i == 0 ? 0 : 2]->GetID());
    }
}

// A skirmish of the sample match whose first player is a computer player on this station and
// whose second is not: the computer player under study is chosen, and its searches timed,
// between two steps.
class SimDebugLibAITest : public SimDebugLibTest
{
protected:
    void SetUp() override
    {
        SimDebugLibTest::SetUp();
        ASSERT_NE(skirmish.GetWorld(), nullptr);
        ASSERT_EQ(skirmish.GetHosts().size(), 1u);
        for (int frame = 0; frame < 8; ++frame)
        {
            skirmish.Step();
        }
        host = skirmish.GetHosts()[0].get();
        // The players as a script holds them: "computer" has a host here, "remote" has not.
        const char* names[] = {"computer", "remote"};
        for (size_t p = 0; p < 2; ++p)
        {
            auto* player = dynamic_cast<ModPlayer*>(skirmish.GetWorld()->GetPlayerAt(p));
            ASSERT_NE(player, nullptr);
            LuaBinding::ParmTraits<ModPlayer*>::Push(player, m_state.GetState());
            lua_setglobal(m_state.GetState(), names[p]);
        }
    }
    static testsupport::AISkirmish::Options OneHost()
    {
        testsupport::AISkirmish::Options options;
        options.hostCount = 1;
        return options;
    }

    GameEventSys::SimulationScope simulation;
    struct GameInterfaceScope
    {
        GameInterfaceScope() { CreateModGameInterface(); }
        ~GameInterfaceScope() { DestroyModGameInterface(); }
    } gameInterface;
    testsupport::AISkirmish skirmish{AFL2_SAMPLE_DATA, OneHost()};
    AIPlayer* host = nullptr;
};

TEST_F(SimDebugLibAITest, TheComputerPlayerUnderStudyIsTimedBetweenSteps)
{
    const std::vector<std::string> traced = {
        "Test AI Path time: ", "Test AI Major Sector Recalc time: ",
        "Test AI IsPathPossible result: "};
    struct Case
    {
        const char* what;
        const char* script;
        bool studied;  // the first player becomes the one under study
        bool timed;
    };
    const Case cases[] = {
        {"none chosen yet", "AI_TestPathfinding()", false, false},
        {"a player without a computer player here",
         "AI_SetDebugPlayer(remote) AI_TestPathfinding()", false, false},
        {"the computer player", "AI_SetDebugPlayer(computer) AI_TestPathfinding()", true, true},
        {"then one without", "AI_SetDebugPlayer(remote) AI_TestPathfinding()", false, false},
    };
    for (const Case& c : cases)
    {
        std::vector<int> before;
        for (const std::string& line : traced)
        {
            before.push_back(CountTraced(line));
        }
        FakeSession session;
        LuaGame::SetSession(&session);
        ASSERT_EQ(Run(c.script), "") << c.what;
        EXPECT_EQ(CountTraced(traced[0]), before[0]) << c.what << ": not before the steps' gap";
        EXPECT_FALSE(session.tasks.empty()) << c.what;
        session.RunAll();
        EXPECT_EQ(m_library.GetDebugAIPlayerId(),
                  c.studied ? host->GetPlayerID() : LuaDebugSimLib::kNoDebugAIPlayer)
            << c.what;
        for (size_t i = 0; i < traced.size(); ++i)
        {
            EXPECT_EQ(CountTraced(traced[i]), before[i] + (c.timed ? 1 : 0))
                << c.what << ": " << traced[i];
        }
    }
    // The timed recalculation found the base of the computer player.
    EXPECT_NE(host->GetPathPlanner()->GetSectorPath()->GetBaseSector(), 0);
    EXPECT_THAT(Run("AI_SetDebugPlayer(nil)"), HasSubstr("Invalid parameter 1"));
}

// A new match starts with none under study, and a computer player that ended since it was
// chosen is not reached.
TEST_F(SimDebugLibAITest, NoneIsStudiedInANewMatchOrAfterItsHostEnded)
{
    FakeSession session;
    LuaGame::SetSession(&session);
    ASSERT_EQ(Run("AI_SetDebugPlayer(computer)"), "");
    session.RunAll();
    ASSERT_EQ(m_library.GetDebugAIPlayerId(), host->GetPlayerID());
    m_state.DeRegisterLibrary(LuaDebugSimLib::kName);
    ASSERT_TRUE(m_state.RegisterLibrary(LuaDebugSimLib::kName));
    EXPECT_EQ(m_library.GetDebugAIPlayerId(), LuaDebugSimLib::kNoDebugAIPlayer);

    ASSERT_EQ(Run("AI_SetDebugPlayer(computer)"), "");
    session.RunAll();
    host->Shutdown();
    const int timed = CountTraced("Test AI Path time: ");
    ASSERT_EQ(Run("AI_TestPathfinding()"), "");
    session.RunAll();
    EXPECT_EQ(CountTraced("Test AI Path time: "), timed);
    EXPECT_TRUE(Traced("has no computer player"));
}
}  // namespace
