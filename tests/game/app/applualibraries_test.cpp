// The application's Lua libraries "app", "game", "gameobj_game" (with its squad orders through
// the command path), "SimDebugLib", "game_setup" and "game_vesk", and the exec scripts of mission
// start and game end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "fakeluasession.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/applualibrary.h"
#include "game/game/src/app/lua/execscripts.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/gamelibgameobj.h"
#include "game/game/src/app/lua/gamelibsetup.h"
#include "game/game/src/app/lua/simdebuglib.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/lualocalizer.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/modcommandids.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
// Runs short Lua texts in a Velloc state and checks what the application's library functions do
// with them. The libraries reach the match through static pointers to a session and a GameInfo,
// which a test sets to its own local objects. Work meant for the simulation is queued on a
// numbered channel of the FakeSession and happens when the test calls RunAll; commands then end up
// in RecordingCommands. Switches are set before a library is registered, because they decide which
// functions the state gets. The exec script tests use the global Lua state instead and read back a
// variable that the scripts extend.
class AppLuaLibrariesTest : public AppTestFolder
{
protected:
    // The library objects are created before a test asks a state to register them by name. They
    // are shared by the whole program, so values they keep can outlive a single test.
    void SetUp() override
    {
        AppTestFolder::SetUp();
        AppLuaLibrary::CreateOnce();
        LuaGame::Instance();
        LLGameObj_Game::Instance();
        LuaGameSetupLibrary::Instance();
        LuaGameVesk::Instance();
    }
    // The sessions and GameInfo objects are locals of the test bodies and are already destroyed
    // here. Clearing the static pointers keeps the next test from reaching a dead object.
    void TearDown() override
    {
        LuaGame::SetSession(nullptr);
        LuaGameSetupLibrary::SetGameInfo(nullptr);
        LLGameObj_Game::SetGameInfo(nullptr);
        AppTestFolder::TearDown();
    }

    // Gives an empty string on success and the Lua error otherwise. Comparing with "" therefore
    // prints the script's own error when a test fails, which a plain bool would hide.
    static std::string Run(Velloc& state, const char* text)
    {
        return state.RunString(text, false) ? std::string() : state.GetLastError();
    }
};

TEST_F(AppLuaLibrariesTest, DeveloperFunctionsExistOnlyWithDev)
{
    // The same state name and checks serve both passes; the "-dev" switch alone differs, so a
    // difference in the functions comes from it.
    for (bool developer : {false, true})
    {
        SetSwitches(developer ? std::initializer_list<const char*>{"-dev", "-flag", "-name", "v"}
                              : std::initializer_list<const char*>{"-flag", "-name", "v"});
        Velloc state("app test", false);
        ASSERT_TRUE(state.RegisterLibrary("app"));
        ASSERT_TRUE(state.RegisterLibrary("gameobj_game"));
        EXPECT_EQ(Run(state, "assert(getbuildnumber() == '6123' and getbuildtype() == 'RTM')"), "");
        // "-flag" is followed by another switch, not by a value: it exists, but its string is
        // empty. "-name" takes the "v" after it.
        EXPECT_EQ(Run(state, "assert(cmdline_exist('flag') and cmdline_string('flag') == '')"), "");
        EXPECT_EQ(Run(state, "assert(cmdline_string('name') == 'v' and not cmdline_exist('x'))"),
                  "");
        EXPECT_EQ(Run(state, "assert(network_sessionname() == 'nosession')"), "");
        for (const char* name : {"app_fixedframerate", "render", "norenderwithupdate_toggle",
                                 "app_startprofileseries", "setsimpause", "switchplayer"})
        {
            // Without "-dev" the global was never set, so calling it raises Lua's error about a
            // nil value. With "-dev" the type is checked and the function is not called, which
            // would change the program's state.
            const std::string call = std::string(name) + "(1)";
            if (developer)
            {
                EXPECT_EQ(state.GetType(name), LUA_TFUNCTION) << name;
            }
            else
            {
                EXPECT_THAT(Run(state, call.c_str()), HasSubstr("nil")) << name;
            }
        }
        // Deregistering has to take the functions out of the state again, the developer ones such
        // as "render" as well as those present in both passes.
        EXPECT_TRUE(state.DeRegisterLibrary("app"));
        EXPECT_EQ(state.GetType("render"), LUA_TNIL);
        EXPECT_EQ(state.GetType("getbuildnumber"), LUA_TNIL);
    }
}

TEST_F(AppLuaLibrariesTest, TolvikVisibilityComesFromTheLocalLocale)
{
    Velloc state("app test", false);
    ASSERT_TRUE(state.RegisterLibrary("app"));
    const AppConfig* config = AppConfig::Instance();
    // The expected value comes from the same rule and the same locale as the Lua function, with an
    // empty locale when there is no configuration. The test thus holds whatever language is set,
    // and checks that the function passes the right locale on.
    const bool expected =
        LuaLocalizer::TolvikShouldBeVisible(config != nullptr ? config->GetLocaleName() : "");
    EXPECT_EQ(Run(state, expected ? "assert(Loc_TolvikShouldBeVisible() == true)"
                                  : "assert(Loc_TolvikShouldBeVisible() == false)"),
              "");
    EXPECT_TRUE(state.DeRegisterLibrary("app"));
}

TEST_F(AppLuaLibrariesTest, ProfileSeriesRecordsStartAndStop)
{
    SetSwitches({"-dev"});
    Velloc state("app test", false);
    ASSERT_TRUE(state.RegisterLibrary("app"));
    // An empty name is accepted without a Lua error but starts no series: the state stays 0. A
    // named series that was started and stopped ends in state 2 and keeps its name.
    ASSERT_EQ(Run(state, "app_startprofileseries('')"), "");
    EXPECT_EQ(AppLuaLibrary::Instance()->GetProfileSeries().state, 0);
    ASSERT_EQ(Run(state, "app_startprofileseries('load'); app_stopprofileseries()"), "");
    EXPECT_EQ(AppLuaLibrary::Instance()->GetProfileSeries().state, 2);
    EXPECT_EQ(AppLuaLibrary::Instance()->GetProfileSeries().name, "load");
}

TEST_F(AppLuaLibrariesTest, QuitAndPerformanceStopQueueOnChannelOne)
{
    FakeSession session;
    LuaGame::SetSession(&session);
    Velloc state("game test", false);
    ASSERT_TRUE(state.RegisterLibrary("game"));
    ASSERT_EQ(Run(state,
                  "Game_QuitApp(); Game_StopGameToPerformanceTest(); Game_LeaveMatch(); "
                  "Game_SetTutorialMode(); Game_ShowSystemMessage('hello')"),
              "");
    // One entry for each queued call, in script order: quit, performance stop and leave go to
    // channel 1, tutorial mode and system message to channel 0. RunAll is not called, so the
    // cleared performance test and the traces below come from the calls themselves and not from
    // the queued work.
    EXPECT_THAT(session.channels, ElementsAre(1, 1, 1, 0, 0));
    EXPECT_EQ(session.performanceTestCleared, 1);
    EXPECT_TRUE(Traced("GAME - Quiting App..."));
    EXPECT_TRUE(Traced("GAME - Ending Performance test..."));
    EXPECT_TRUE(Traced("GAME - Leaving the match for the front end..."));
    // Outside a playback there is no replay's frame count.
    ASSERT_EQ(Run(state, "assert(Game_GetReplayFrameCount() == 0)"), "");
    ASSERT_EQ(Run(state, "assert(Misc_IsCommandLineOptionSet('dev') == false)"), "");
    ASSERT_EQ(Run(state, "Game_SetSimRate(4); assert(Game_GetSimRate() == 4)"), "");
}

TEST_F(AppLuaLibrariesTest, InputBlockCountAndFadeTimes)
{
    FakeSession session;
    LuaGame::SetSession(&session);
    Velloc state("game test", false);
    ASSERT_TRUE(state.RegisterLibrary("game"));
    // Blocking is counted, not switched: the count goes 1, 2, 1, so input is still blocked after
    // the third call. The session hears of it once, with true, and hears false when the fourth
    // call brings the count to 0.
    ASSERT_EQ(
        Run(state, "Game_EnableInput(false); Game_EnableInput(false); Game_EnableInput(true)"), "");
    session.RunAll();
    EXPECT_THAT(session.blocks, ElementsAre(true));  // still blocked
    ASSERT_EQ(Run(state, "Game_EnableInput(true)"), "");
    session.RunAll();
    EXPECT_THAT(session.blocks, ElementsAre(true, false));
    EXPECT_EQ(LuaGame::Instance().GetInputBlockCount(), 0);

    // The last argument 0.5 reaches the session as 2, its reciprocal. Zero arrives as 0, so it
    // must be handled apart from a division.
    ASSERT_EQ(Run(state, "Game_ScreenFade(0, 0, 0, 1, 0.5); Game_ScreenFade(0, 0, 0, 1, 0)"), "");
    EXPECT_THAT(session.fadeTimes, ElementsAre(2.0f, 0.0f));
    // The first and fourth components are 1.0 and fill the two upper bytes; the zeros between them
    // fill the two lower ones. The fourth component thus does not land in the lowest byte, as it
    // would in an RGBA layout.
    EXPECT_EQ(PackFadeColour(1.0f, 0.0f, 0.0f, 1.0f), 0xFFFF0000u);
}

TEST_F(AppLuaLibrariesTest, MatchQueriesOfGameObjGame)
{
    GameInfo info;
    info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    info.SetPlayerCount(2);
    // A computer player run by this machine counts as its local player, so getlocalplayer answers
    // slot 0 although no human plays here.
    info.ResetPlayer(0, GameInfo::LocalComputer);
    info.ResetPlayer(1, GameInfo::RemoteHuman);
    LLGameObj_Game::SetGameInfo(&info);
    SetSwitches({"-dev"});
    Velloc state("gameobj test", false);
    std::vector<std::string> printed;
    state.SetOnPrint([&printed](const char* text) { printed.emplace_back(text); }, false);
    ASSERT_TRUE(state.RegisterLibrary("gameobj_game"));
    EXPECT_EQ(Run(state, "assert(getlocalplayer() == 0 and isMultiPlayerGametype())"), "");
    EXPECT_EQ(Run(state, "assert(getgametype() == GT_MULTIPLAYER_SKIRMISH)"), "");
    // Drops whatever was printed so far, so that the comparison below sees the output of
    // switchplayer alone. A wrong number of arguments is printed and raises no Lua error, hence
    // the empty result of Run.
    printed.clear();
    ASSERT_EQ(Run(state, "switchplayer('one')"), "");
    EXPECT_THAT(printed, ElementsAre("incorrect number of parm"));
    EXPECT_EQ(std::string(LLGameObj_Game::KindText(GameInfo::RemoteComputer)), "ai remote");
}

// Keeps the commands handed to the match's command path.
class RecordingCommands : public CommandInterface
{
public:
    // Takes ownership and keeps the command instead of carrying it out. The world stays unchanged,
    // and a test can look at the commands in the order they were sent.
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

// A slot's squads are selected between two steps; later orders go to those of them that still
// stand, through the command path with a position for a move, each at the frame boundary
// before its frame; squads spawned after the selection, other players' squads and slots of
// other machines get nothing.
TEST_F(AppLuaLibrariesTest, SquadOrdersGoToTheSelectionThroughTheCommandPath)
{
    GameEventSys::SimulationScope simulation;
    ModSetup setup;
    ModSetup::SetInstance(&setup);
    CreateModGameInterface();
    {
        // The world, the Lua state and the session live in this inner block, so they are gone
        // before the game interface is destroyed and the ModSetup pointer is cleared below.
        ModWorld world;
        constexpr uint32_t kLocal = Player::Base_PlayerID;
        constexpr uint32_t kRemote = Player::Base_PlayerID + 1;
        for (uint32_t id : {kLocal, kRemote})
        {
            ASSERT_TRUE(world.AddPlayer(world.CreateModPlayer(id)));
        }
        // Builds a squad with one living member and returns its ID. The alive flag matters: the
        // end of this test clears it to make the same squads count as gone.
        auto spawnSquad = [&world](uint32_t owner, float x)
        {
            const Math::Vector3f at{x, 0.0f, 0.0f};
            Entity* member = world.CreateEntity(nullptr, owner, at);
            EXPECT_TRUE(world.SpawnEntity(*member, at));
            member->SetEntityFlag(Entity::EF_Alive);  // no controller here to make it alive
            Squad* squad = world.CreateSquad(nullptr, owner);
            squad->AddEntity(*member);
            return squad->GetID();
        };
        const uint32_t first = spawnSquad(kLocal, 0.0f);
        const uint32_t second = spawnSquad(kLocal, 4.0f);
        spawnSquad(kRemote, 8.0f);
        // A squad without members. It belongs to the local player but must not turn up among the
        // receivers, which are counted as two further down.
        Squad* unspawned = world.CreateSquad(nullptr, kLocal);

        GameInfo info;
        ASSERT_TRUE(info.SetPlayerCount(2));
        info.GetPlayer(0).kind = GameInfo::LocalComputer;
        // Scripts name a slot, commands carry a player ID. Slot 0 is tied to kLocal here, so
        // selectsquads(0, ...) has to find the squads owned by that ID.
        info.GetPlayer(0).playerId = static_cast<int32_t>(kLocal);
        info.GetPlayer(1).kind = GameInfo::RemoteHuman;
        info.GetPlayer(1).playerId = static_cast<int32_t>(kRemote);
        LLGameObj_Game::SetGameInfo(&info);
        RecordingCommands path;
        FakeSession session;
        session.commands = &path;
        LuaGame::SetSession(&session);
        SetSwitches({"-dev"});
        Velloc state("gameobj test", false);
        std::vector<std::string> printed;
        state.SetOnPrint([&printed](const char* text) { printed.emplace_back(text); }, false);
        ASSERT_TRUE(state.RegisterLibrary("gameobj_game"));
        ASSERT_NE(unspawned, nullptr);

        // Scheduled for frames 1 and 2; the world stands at tick 0, so a pump hands over the
        // selection and the first order only (due before frame 1), the next pump the rest.
        ASSERT_EQ(Run(state,
                      "selectsquads(0, 1) ordersquads(0, 44, 10, 20, 1) "
                      "ordersquads(0, 52, -3, 7, 2) ordersquads(0, 43, 0, 0, 2)"),
                  "");
        ASSERT_EQ(Run(state, "pumpsquadorders() pumpsquadorders()"), "");
        EXPECT_THAT(session.channels, ElementsAre(1)) << "one pump pending at a time";
        session.RunAll();
        EXPECT_EQ(path.commands.size(), 1u);
        spawnSquad(kLocal, 12.0f);  // after the selection
        // An entry is handed over once its frame is no later than the tick plus one. At tick 0
        // that let through frame 1; at tick 1 it lets through the two orders of frame 2, which
        // makes three commands in all.
        world.SetTick(1);
        ASSERT_EQ(Run(state, "pumpsquadorders()"), "");
        session.RunAll();
        ASSERT_EQ(path.commands.size(), 3u);
        const uint32_t codes[] = {44, 52, 43};
        const Math::Vector3f targets[] = {{10.0f, 0.0f, 20.0f}, {-3.0f, 0.0f, 7.0f}, {}};
        for (size_t i = 0; i < path.commands.size(); ++i)
        {
            const WorldCommand& command = *path.commands[i];
            EXPECT_EQ(command.GetCommandID(), codes[i]);
            EXPECT_EQ(command.GetPlayerID(), kLocal);
            // The two receivers are the squads that stood at the selection, in the order they were
            // made. The remote player's squad, the empty one and the one spawned later are left
            // out.
            ASSERT_EQ(command.GetReceiverCount(), 2u);
            EXPECT_EQ(command.GetReceivers()[0].id, first);
            EXPECT_EQ(command.GetReceivers()[1].id, second);
            Target target;
            // Code 43 is the stop order and carries no target, so unpacking one must fail. For the
            // other two the script's pair of numbers becomes x and z: 10, 20 gives x = 10 and z =
            // 20.
            EXPECT_EQ(UnpackCommandSingleTarget(command, target), codes[i] != 43) << codes[i];
            if (codes[i] != 43)
            {
                EXPECT_EQ(target.GetPosition().x, targets[i].x);
                EXPECT_EQ(target.GetPosition().z, targets[i].z);
            }
        }

        // Refused, with nothing scheduled: a slot of another machine or outside the match, an
        // order that is not a stop, move or attack-move, a position that is not a number, a
        // frame before the first.
        printed.clear();
        session.channels.clear();
        // Six refused calls give six printed lines in the same order: slot 1 is remote, slot 2
        // lies beyond the two players, slot -1 is negative, 48 is no allowed order, 0/0 is not a
        // number, and frame 0 comes before the first. The final pump finds nothing waiting and
        // queues no work.
        ASSERT_EQ(Run(state,
                      "ordersquads(1, 44, 0, 0, 5) ordersquads(2, 44, 0, 0, 5) "
                      "selectsquads(-1, 5) ordersquads(0, 48, 0, 0, 5) "
                      "ordersquads(0, 44, 0/0, 0, 5) ordersquads(0, 44, 0, 0, 0) "
                      "pumpsquadorders()"),
                  "");
        EXPECT_TRUE(session.channels.empty()) << "nothing to pump";
        ASSERT_EQ(printed.size(), 6u);
        EXPECT_THAT(printed[0], HasSubstr("no player of this machine"));
        EXPECT_THAT(printed[3], HasSubstr("SCMD_Stop, SCMD_Move or SCMD_AttackMove"));
        EXPECT_THAT(printed[4], HasSubstr("not a finite number"));
        EXPECT_THAT(printed[5], HasSubstr("1 or later"));

        // A selection whose squads are all gone orders nothing.
        for (uint32_t id : {first, second})
        {
            for (uint32_t member : world.GetSquadFromID(id)->GetMemberIDs())
            {
                // A squad stands as long as it has living members. The squads and their IDs remain
                // in the world, so the order must look at the members and not just find the ID.
                world.GetEntityFromID(member)->ClearEntityFlag(Entity::EF_Alive);
            }
        }
        // Frame 1 is already due at tick 1, so the order is not held back for a later frame. The
        // count stays at 3 because no receiver is left.
        ASSERT_EQ(Run(state, "ordersquads(0, 43, 0, 0, 1) pumpsquadorders()"), "");
        session.RunAll();
        EXPECT_EQ(path.commands.size(), 3u);
        EXPECT_TRUE(state.DeRegisterLibrary("gameobj_game"));
    }
    DestroyModGameInterface();
    ModSetup::SetInstance(nullptr);
}

// "Weapon_AllWeaponAttackGround" exists only with dev; each call flips the library's switch
// and, between two steps, sends the cheat command with the new value from the first player of
// this machine; a match without a player here sends nothing.
TEST_F(AppLuaLibrariesTest, TheAttackGroundDebugSwitchGoesThroughTheCommandPath)
{
    LuaDebugSimLib& library = LuaDebugSimLib::Instance();
    {
        SetSwitches({});
        Velloc state("simdebug test", false);
        ASSERT_TRUE(state.RegisterLibrary(LuaDebugSimLib::kName));
        EXPECT_THAT(Run(state, "Weapon_AllWeaponAttackGround()"), HasSubstr("nil"));
    }
    GameEventSys::SimulationScope simulation;
    ModWorld world;
    // The remote player gets the lower ID and the first slot. Code that simply took the first
    // player would send kRemote, and the check of the player ID would fail.
    constexpr uint32_t kRemote = Player::Base_PlayerID;
    constexpr uint32_t kLocal = Player::Base_PlayerID + 1;
    for (uint32_t id : {kRemote, kLocal})
    {
        ASSERT_TRUE(world.AddPlayer(world.CreateModPlayer(id)));
    }
    GameInfo info;
    ASSERT_TRUE(info.SetPlayerCount(2));
    info.GetPlayer(0).kind = GameInfo::RemoteHuman;
    info.GetPlayer(0).playerId = static_cast<int32_t>(kRemote);
    info.GetPlayer(1).kind = GameInfo::LocalComputer;
    info.GetPlayer(1).playerId = static_cast<int32_t>(kLocal);
    LLGameObj_Game::SetGameInfo(&info);
    RecordingCommands path;
    FakeSession session;
    session.commands = &path;
    LuaGame::SetSession(&session);
    SetSwitches({"-dev"});
    Velloc state("simdebug test", false);
    ASSERT_TRUE(state.RegisterLibrary(LuaDebugSimLib::kName));
    EXPECT_FALSE(library.IsAllWeaponAttackGroundOn());
    // Two flips bring the switch back to off at once, before the queued work has run. The commands
    // must still carry 1 and then 0, so each value has to be fixed when its call is made; reading
    // the switch later would send 0 twice.
    ASSERT_EQ(Run(state, "Weapon_AllWeaponAttackGround() Weapon_AllWeaponAttackGround()"), "");
    EXPECT_FALSE(library.IsAllWeaponAttackGroundOn());
    EXPECT_THAT(session.channels, ElementsAre(1, 1));  // the simulation's channel
    session.RunAll();
    ASSERT_EQ(path.commands.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const WorldCommand& command = *path.commands[i];
        EXPECT_EQ(command.GetCommandID(), static_cast<uint32_t>(PCMD_CheatAllWeaponsAttackGround));
        EXPECT_EQ(command.GetPlayerID(), kLocal);
        // Starts as neither 0 nor 1, so a value that was never written cannot pass for a right
        // one.
        uint32_t value = 7;
        EXPECT_TRUE(GetCommandFlagData(command, value));
        EXPECT_EQ(value, i == 0 ? 1u : 0u);
    }
    // Turns this machine's one player into a remote one. With nobody here to send the command, the
    // call succeeds in Lua but queues nothing.
    info.GetPlayer(1).kind = GameInfo::RemoteComputer;
    session.channels.clear();
    ASSERT_EQ(Run(state, "Weapon_AllWeaponAttackGround()"), "");
    EXPECT_TRUE(session.channels.empty());
    EXPECT_TRUE(state.DeRegisterLibrary(LuaDebugSimLib::kName));
}

TEST_F(AppLuaLibrariesTest, SetPlayerTeamRefusesPlayersOutsideTheSlots)
{
    GameInfo info;
    info.SetPlayerCount(2);
    LuaGameSetupLibrary::SetGameInfo(&info);
    Velloc state("scenario test", false);
    ASSERT_TRUE(state.RegisterLibrary("game_setup"));
    // Lua counts players from 1 and GameInfo from 0: player 2 is slot 1. With two players the
    // valid numbers are 1 and 2, so 0, 3 and -7 are refused below.
    ASSERT_EQ(Run(state, "Game_SetPlayerTeam(2, 1)"), "");
    EXPECT_EQ(info.GetPlayer(1).team, 1u);
    for (const char* call :
         {"Game_SetPlayerTeam(0, 1)", "Game_SetPlayerTeam(3, 1)", "Game_SetPlayerTeam(-7, 1)"})
    {
        // A bad player raises a Lua error here, unlike the squad orders, which print a message and
        // go on.
        EXPECT_THAT(Run(state, call), HasSubstr("invalid player")) << call;
    }
    // The refused numbers were not clamped to a valid slot: the first player's team is still 0.
    EXPECT_EQ(info.GetPlayer(0).team, 0u);
}

// The scenario's "mod_setup" (the mod's scripting libraries) and the application's
// "game_setup" live in one program: each state gets its own library's functions.
TEST_F(AppLuaLibrariesTest, GameSetupAndModSetupKeepTheirOwnFunctions)
{
    ScriptingLibraries::Register();
    Velloc state("scenario test", false);
    // Both libraries go into the same state, one after the other, so registering the second must
    // neither replace nor remove the functions of the first.
    ASSERT_TRUE(state.RegisterLibrary("mod_setup"));
    ASSERT_TRUE(state.RegisterLibrary("game_setup"));
    EXPECT_EQ(Run(state, "assert(type(Setup_SetPlayerTeam) == 'function')"), "");
    EXPECT_EQ(Run(state, "assert(type(Setup_SetPlayerRace) == 'function')"), "");
    EXPECT_EQ(Run(state, "assert(type(Game_SetPlayerTeam) == 'function')"), "");
    ScriptingLibraries::Unregister();
}

// Adds the global Lua state, in which the exec scripts run. It is started after the libraries
// exist and shut down before the base class clears its pointers.
class ExecScriptsTest : public AppLuaLibrariesTest
{
protected:
    void SetUp() override
    {
        AppLuaLibrariesTest::SetUp();
        ASSERT_TRUE(GlobalLua::Initialize());
    }
    void TearDown() override
    {
        GlobalLua::Shutdown();
        AppLuaLibrariesTest::TearDown();
    }

    // The global `ran` after the runner: which files ran, in order.
    static std::string Ran()
    {
        // Reads through the scoped access to the global state. When no script has run, the
        // variable is unset and the result is the empty string.
        MTGlobalLua::ScopedState state;
        std::string out;
        state->GetString("ran", out);
        return out;
    }
    static void Mark(const std::filesystem::path& path, const char* name)
    {
        // Writes a script that appends its name to `ran`. The "or ''" covers the first script,
        // which finds the variable nil. The text grows over several runs within one test, so later
        // expectations include the earlier names.
        WriteFile(path, std::string("ran = (ran or '') .. '") + name + ";'");
    }
};

TEST_F(ExecScriptsTest, MissionStartRunsExecOrAutoexecOnlyWithDev)
{
    Mark("autoexec.lua", "auto");
    Mark("mine.lua", "exec");
    Mark("localexec.lua", "cwd-local");  // never taken from the working folder

    SetSwitches({});
    RunMissionStartExecScripts();
    EXPECT_EQ(Ran(), "");

    SetSwitches({"-dev"});
    RunMissionStartExecScripts();
    EXPECT_EQ(Ran(), "auto;");

    // "-exec" takes the place of autoexec.lua: the "auto;" is left from the run before, and
    // running both would have given "auto;auto;exec;".
    SetSwitches({"-dev", "-exec", "mine.lua"});
    RunMissionStartExecScripts();
    EXPECT_EQ(Ran(), "auto;exec;");

    // No "-dev" here, yet the file is looked for: "-exec" works without the developer switch. A
    // missing file is traced and does not stop the mission start.
    SetSwitches({"-exec", "missing.lua"});
    RunMissionStartExecScripts();
    EXPECT_TRUE(Traced("GAME -- Failed to open auto-exec file 'missing.lua'"));

    // This file opens but does not compile, which gives a different trace from a missing one.
    WriteFile("bad.lua", "this is not lua");
    SetSwitches({"-exec", "bad.lua"});
    RunMissionStartExecScripts();
    EXPECT_TRUE(Traced("GAME -- Failed to run auto-exec file"));
    // A localexec.lua lies in the working folder, yet nothing is found, since that folder is not
    // searched for it.
    EXPECT_EQ(FindLocalExecScript(), "");
}

TEST_F(ExecScriptsTest, GameEndRunsItsOwnScript)
{
    Mark("autoexec_end.lua", "end");
    Mark("over.lua", "over");
    SetSwitches({});
    RunGameEndExecScripts();
    EXPECT_EQ(Ran(), "");
    SetSwitches({"-dev"});
    RunGameEndExecScripts();
    EXPECT_EQ(Ran(), "end;");
    // As with "-exec", naming a script works without "-dev" and replaces the default one, so
    // "over;" is added and "end;" is not repeated.
    SetSwitches({"-gameendexec", "over.lua"});
    RunGameEndExecScripts();
    EXPECT_EQ(Ran(), "end;over;");
    SetSwitches({"-gameendexec", "gone.lua"});
    RunGameEndExecScripts();
    EXPECT_TRUE(Traced("GAME -- Failed to open auto-exec-end file 'gone.lua'"));
}

TEST_F(ExecScriptsTest, LocalExecComesFromTheSettingsFolder)
{
    const std::filesystem::path settings = m_root / "settings-alias";
    std::filesystem::create_directories(settings);
    ASSERT_TRUE(fs::FilePath::AddAlias("SETTINGS", "hd", settings.string() + "/", 100));
    Mark(settings / "localexec.lua", "local");
    // The local script runs although "-dev" is absent and the file named by "-exec" does not
    // exist, so it depends on neither.
    SetSwitches({"-exec", "missing.lua"});
    RunMissionStartExecScripts();
    // Aliases belong to the program, not to the test. Left in place, this one would let later
    // tests find the local script.
    fs::FilePath::RemoveAlias("SETTINGS");
    EXPECT_EQ(Ran(), "local;");
}
}  // namespace

namespace
{
TEST_F(AppLuaLibrariesTest, MatchLibrariesJoinAndLeaveTheGlobalState)
{
    ASSERT_TRUE(GlobalLua::Initialize());
    FakeSession session;
    InstallMatchLuaLibraries(&session);
    // Uses one function from each of two libraries. getgametype is tested for presence without
    // being called, while Game_QuitApp queues its work on channel 1 of the installed session.
    EXPECT_TRUE(MTGlobalLua::RunString("Game_QuitApp(); assert(getgametype)", false));
    EXPECT_THAT(session.channels, ElementsAre(1));
    UninstallMatchLuaLibraries();
    EXPECT_EQ(LuaGame::GetSession(), nullptr);
    // The same call that worked above must now fail: uninstalling removes the functions from the
    // global state as well as clearing the session pointer.
    EXPECT_FALSE(MTGlobalLua::RunString("Game_QuitApp()", false));
    GlobalLua::Shutdown();
}
}  // namespace
