// The match's outcome from scripts (World_SetTeamWin, World_SetPlayerLose, World_SetGameOver)
// with the game events they send, and the player library's handles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/velloc/globallua.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luamodworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "support/wincondition.h"

namespace
{
// Scripts and expected strings below write these ids out as 1000 and 1001, so they match only
// while Base_PlayerID is 1000.
constexpr uint32_t kFirst = Player::Base_PlayerID;
constexpr uint32_t kSecond = Player::Base_PlayerID + 1;
using testsupport::WinCondition;

// Turns the outcome events into text in the order they arrive, so one vector comparison checks
// their content, order and number at once. An entry reads code, player id, win condition index:
// "106:1000:1" is a win (107 is a loss) of player 1000 by the condition at index 1.
struct OutcomeListener : GameEventSys::Listener
{
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // The cast gives null for an event of another type, which then adds nothing here and is
        // still tested for game over below.
        if (const auto* outcome = dynamic_cast<const PlayerOutcomeEvent*>(&event))
        {
            seen.push_back(std::to_string(outcome->code) + ":" +
                           std::to_string(outcome->player->GetID()) + ":" +
                           std::to_string(outcome->winConditionIndex));
        }
        if (event.code == GameEventSys::GE_GameOver)
        {
            seen.push_back("over");
        }
    }
    // Entries pile up over a whole test; a test that prepares state by direct calls clears the
    // list first, so that the comparison covers the script alone.
    std::vector<std::string> seen;
};

class ModWorldLibraryTest : public ::testing::Test
{
protected:
    // The setup, the game interface and the script libraries are in place before the world is
    // made, and TearDown takes them down in the opposite order. A failed ASSERT here ends SetUp
    // and skips the test body, but TearDown still runs.
    void SetUp() override
    {
        m_setup.Reset();
        // The order of adding sets the index that events carry: annihilation is 0 and ash_fields
        // is 1, whatever number the condition itself was made with.
        m_setup.AddWinCondition(WinCondition(1, "annihilation", u"Annihilation"));
        m_setup.AddWinCondition(WinCondition(2, "ash_fields", u"Ash fields"));
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        GameEventSys::Instance()->AddListener(&m_listener);
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        for (uint32_t id : {kFirst, kSecond})
        {
            ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(id)));
        }
        // Opposite teams, so that a win of one player has a loser. At() needs both players to be
        // in the world already.
        m_world->GetAlliance().SetPlayerTeam(&At(kFirst), 0);
        m_world->GetAlliance().SetPlayerTeam(&At(kSecond), 1);
        Velloc& state = m_world->GetVesk()->GetState();
        ASSERT_TRUE(state.RegisterLibrary("modworld"));
        ASSERT_TRUE(state.RegisterLibrary("modplayer"));
    }
    // The world goes first, while the libraries and the interface it was made with still exist.
    // The setup is a member of the fixture, so the global pointer to it is cleared before the
    // fixture dies.
    void TearDown() override
    {
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    // False means that the script raised an error, whose text is then in the state's
    // GetLastError() until it is read.
    bool Run(const char* text) { return m_world->GetVesk()->GetState().RunString(text, false); }
    // Dereferences the lookup without a check, so the id must belong to a player already added.
    Player& At(uint32_t id) { return *m_world->GetPlayerFromID(id); }

    // Declared first, so it is built before the other members and destroyed after them: SetUp, the
    // test body and TearDown all run as simulation code. The test of the global state depends on
    // this.
    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    OutcomeListener m_listener;
    // Held by pointer because the world is made only after the rest of SetUp is ready and must be
    // gone before TearDown removes it; a test may also reset it earlier.
    std::unique_ptr<ModWorld> m_world;
};

// Players 1000 and 1002 share team 0 and 1001 is alone on team 1. The script names 1000 as the
// winner, so exactly two events are due: its win and the loss of 1001.
TEST_F(ModWorldLibraryTest, TeamWinSendsWinAndLossAndKillsTheLoser)
{
    // A team mate that has won already gets no second win.
    ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(kSecond + 1)));
    m_world->GetAlliance().SetPlayerTeam(&At(kSecond + 1), 0);
    At(kSecond + 1).SetPlayerWon();
    // Drops whatever the preparation above may have recorded, as the next comparison is with the
    // full list.
    m_listener.seen.clear();
    ASSERT_TRUE(Run("World_SetTeamWin(World_GetPlayerAt(1), 'ASH_FIELDS')"));
    EXPECT_EQ(m_listener.seen, (std::vector<std::string>{"106:1000:1", "107:1001:1"}));
    EXPECT_FALSE(At(kSecond + 1).IsKilled());
    EXPECT_TRUE(At(kFirst).HasPlayerWon());
    EXPECT_TRUE(At(kSecond).IsKilled());
    // Reason 2 marks a death through another team's win; World_SetPlayerLose uses 1, as the next
    // test shows.
    EXPECT_EQ(At(kSecond).GetKillType(), 2);
    EXPECT_NE(m_world->GetMatchOutcome().find("player 1000"), std::string::npos);
}

TEST_F(ModWorldLibraryTest, PlayerLoseOfADeadPlayerSendsTheLossWithoutASecondKill)
{
    // A reason that the library does not use itself, so a second kill would show as a changed kill
    // type. The unknown condition name below is no script error either: the event carries index
    // -1.
    At(kSecond).KillPlayer(5);
    ASSERT_TRUE(Run("World_SetPlayerLose(Player_FromId(1001), 'no such condition')"));
    EXPECT_EQ(m_listener.seen, (std::vector<std::string>{"107:1001:-1"}));
    EXPECT_EQ(At(kSecond).GetKillType(), 5);
    // A live one is killed with reason 1.
    ASSERT_TRUE(Run("World_SetPlayerLose(Player_FromId(1000), 'annihilation')"));
    // The earlier loss is still in the list, so only the newest entry is looked at.
    EXPECT_EQ(m_listener.seen.back(), "107:1000:0");
    EXPECT_EQ(At(kFirst).GetKillType(), 1);
}

// The mission's player is the first human in slot order on every machine.
TEST_F(ModWorldLibraryTest, EndingAMissionNamesTheSameWinnerEverywhere)
{
    // No slot has been set up yet, so there is no human to find and the call fails. The lambda
    // runs the script and returns its error in one expression.
    EXPECT_NE(
        [&]
        {
            Run("World_EndSP(true)");
            return m_world->GetVesk()->GetState().GetLastError();
        }()
            .find("Could not find local player in World_EndSP"),
        std::string::npos);
    // The third condition added gets index 2, which is the last number in the events expected
    // below.
    m_setup.AddWinCondition(WinCondition(3, "sp_win", u"Mission"));
    m_setup.SetSlotCount(2);
    // The computer sits in slot 0 as player 1000 and the human in slot 1 as player 1001. Taking
    // the first player instead of the first human would turn the result round.
    m_setup.SetSlotComputer(0);
    m_setup.SetSlotHuman(1);
    m_setup.SetPlayerMap({{0, kFirst, 0}, {1, kSecond, 1}});
    // The human's enemy wins for it: the computer player's team.
    m_listener.seen.clear();
    ASSERT_TRUE(Run("World_EndSP(false)")) << m_world->GetVesk()->GetState().GetLastError();
    EXPECT_EQ(m_listener.seen, (std::vector<std::string>{"106:1000:2", "107:1001:2"}));
    // Won already or dead: refused.
    At(kSecond).SetPlayerWon();
    // The loss above has already killed player 1001, so the refusal speaks of a dead player
    // although SetPlayerWon was called on it too.
    EXPECT_FALSE(Run("World_EndSP(true)"));
    EXPECT_NE(m_world->GetVesk()->GetState().GetLastError().find(
                  "Cannot set player_id 1001 as the winner in World_EndSP(), because (s)he is "
                  "already dead!"),
              std::string::npos)
        << m_world->GetVesk()->GetState().GetLastError();
}

// Here the human is in slot 0, so player 1000 wins. Unlike the lost mission above, only the win is
// sent: player 1001 gets no loss event.
TEST_F(ModWorldLibraryTest, EndingAMissionWithAWinRevealsTheMap)
{
    m_setup.AddWinCondition(WinCondition(3, "sp_win", u"Mission"));
    m_setup.SetSlotCount(2);
    m_setup.SetSlotHuman(0);
    m_setup.SetSlotComputer(1);
    m_setup.SetPlayerMap({{0, kFirst, 0}, {1, kSecond, 1}});
    m_listener.seen.clear();
    ASSERT_TRUE(Run("World_EndSP(true)")) << m_world->GetVesk()->GetState().GetLastError();
    EXPECT_EQ(m_listener.seen, (std::vector<std::string>{"106:1000:2"}));
    EXPECT_TRUE(At(kFirst).HasPlayerWon());
    // The downcast holds because CreateModPlayer made the player. The size is asserted before the
    // first area is read, and its radius is the special value for the whole map.
    const auto& areas = static_cast<ModPlayer&>(At(kFirst)).GetFOW().GetRevealAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].radius, PlayerFOW::kWholeMap);
    // The first call marked the player as a winner, so a repeat is an error and not a second win.
    EXPECT_FALSE(Run("World_EndSP(true)"));
    EXPECT_NE(m_world->GetVesk()->GetState().GetLastError().find("because (s)he has already won!"),
              std::string::npos);
}

TEST_F(ModWorldLibraryTest, WinConditionIndexByNameWithoutCase)
{
    // The result is the position in the setup's list, not the number given to the condition: the
    // one made with 1 is found at 0. No match, the empty name included, gives -1.
    EXPECT_EQ(LuaModWorld::FindWinConditionIndex("Annihilation"), 0);
    EXPECT_EQ(LuaModWorld::FindWinConditionIndex("ash_fields"), 1);
    EXPECT_EQ(LuaModWorld::FindWinConditionIndex("unknown"), -1);
    EXPECT_EQ(LuaModWorld::FindWinConditionIndex(""), -1);
}

// The steps run in order on one world, so each expected value builds on the step before. Toggling
// goes on, then off; setting true twice stays on, which shows that the setter does not flip. The
// match rules must give the same answer as the world after each step.
TEST_F(ModWorldLibraryTest, TheBoringMeleeSwitchIsTheWorldsAndTheMatchRulesAnswerIt)
{
    EXPECT_FALSE(m_world->IsBoringMeleeMode()) << "off when the world is made";
    const struct
    {
        const char* text;
        bool on;
    } steps[] = {
        {"World_ToggleBoringMeleeMode()", true},    {"World_ToggleBoringMeleeMode()", false},
        {"World_SetBoringMeleeMode(true)", true},   {"World_SetBoringMeleeMode(true)", true},
        {"World_SetBoringMeleeMode(false)", false},
    };
    for (const auto& step : steps)
    {
        ASSERT_TRUE(Run(step.text)) << step.text;
        EXPECT_EQ(m_world->IsBoringMeleeMode(), step.on) << step.text;
        EXPECT_EQ(ModMatchRules::Instance().IsBoringMeleeMode(), step.on) << step.text;
    }
}

// Two requests fall before the first simulation step and one after it, yet one event is sent and
// the count is 1.
TEST_F(ModWorldLibraryTest, GameOverTwiceEndsTheGameOnce)
{
    ASSERT_TRUE(Run("World_SetGameOver() World_SetGameOver()"));
    m_world->Simulate();
    ASSERT_TRUE(Run("World_SetGameOver()"));
    m_world->Simulate();
    EXPECT_EQ(m_world->GetGameOverCount(), 1);
    EXPECT_EQ(m_listener.seen, std::vector<std::string>{"over"});
    // Searching backwards from position 0 is a test for a prefix. The description still names
    // frame 1 after two steps, so the later request did not replace it.
    EXPECT_EQ(m_world->DescribeGameOver().rfind("frame 1 (0.1 s of game time): ", 0), 0u)
        << m_world->DescribeGameOver();
}

TEST_F(ModWorldLibraryTest, PlayerLibraryReadsThePlayerByItsHandle)
{
    // Values that C++ reads afterwards are Lua globals; the handle and the intermediate results
    // stay local. pcall turns a raised error into false and a message, so the script goes on.
    // Player indices start at 1: with two players, 0 and 3 are errors and 2 is player 1001.
    ASSERT_TRUE(Run(R"(
        local p = Player_FromId(1001)
        id = Player_GetID(p)
        alive = Player_IsAlive(p)
        Player_Kill(p)
        dead = not Player_IsAlive(p)
        local pastOk, pastMessage = pcall(World_GetPlayerAt, 3)
        local zeroOk, zeroMessage = pcall(World_GetPlayerAt, 0)
        past = not pastOk and not zeroOk and string.find(pastMessage, "Invalid player index") ~= nil
            and string.find(zeroMessage, "Invalid player index") ~= nil
            and Player_GetID(World_GetPlayerAt(2)) == 1001
        ok, message = pcall(Player_FromId, 7)
    )"));
    Velloc& state = m_world->GetVesk()->GetState();
    double id = 0.0;
    bool alive = false;
    bool dead = false;
    bool past = false;
    std::string message;
    ASSERT_TRUE(state.GetNumber("id", id));
    ASSERT_TRUE(state.GetBoolean("alive", alive));
    ASSERT_TRUE(state.GetBoolean("dead", dead));
    ASSERT_TRUE(state.GetBoolean("past", past));
    ASSERT_TRUE(state.GetString("message", message));
    EXPECT_EQ(id, 1001.0);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(dead);
    EXPECT_TRUE(past);
    EXPECT_NE(message.find("player with id 7 not found"), std::string::npos);
    // A player handle is no ModPlayer handle of another type.
    EXPECT_FALSE(Run("Player_GetID(World_GetEntity(0))"));
}
}  // namespace

namespace
{
TEST_F(ModWorldLibraryTest, TheGlobalStateCannotChangeTheSimulationInAStep)
{
    // The global state is separate from the world's own script state and needs its own library
    // registration, but Player_FromId finds the same players from both.
    ASSERT_TRUE(GlobalLua::Initialize());
    Velloc& global = *GlobalLua::GetState();
    ASSERT_TRUE(global.RegisterLibrary("modplayer"));
    // In a step (this fixture runs as simulation code): refused, nothing changes.
    EXPECT_FALSE(global.RunString("Player_Kill(Player_FromId(1001))", false));
    EXPECT_NE(global.GetLastError().find("Player_Kill cannot change the simulation from the "
                                         "global state"),
              std::string::npos);
    EXPECT_FALSE(At(kSecond).IsKilled());
    // Reading is fine; the scenario state may change it.
    EXPECT_TRUE(global.RunString("assert(Player_IsAlive(Player_FromId(1001)))", false));
    EXPECT_TRUE(Run("Player_Kill(Player_FromId(1001))"));
    EXPECT_TRUE(At(kSecond).IsKilled());
    // The library is taken off and the state shut down here, before TearDown unregisters the
    // libraries as a whole.
    global.DeRegisterLibrary("modplayer");
    GlobalLua::Shutdown();
}
}  // namespace

namespace
{
TEST_F(ModWorldLibraryTest, ModifiersAreSharedAppliedAndRemovedById)
{
    ASSERT_TRUE(ModifierManager::Create());
    ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary("modmodifier"));
    // Backslashes are escaped twice: four in the C++ source are two in the script text and one in
    // the Lua string.
    const char* kName = "'modifiers\\\\player_modifiers\\\\personnel_cap_player_modifier'";
    const std::string make = std::string("m = Modifier_Create(MAT_Player, ") + kName +
                             ", MUT_Addition, false, 5, nil) "
                             "same = Modifier_Create(MAT_Player, " +
                             kName + ", MUT_Addition, false, 5, nil)";
    ASSERT_TRUE(Run(make.c_str())) << m_world->GetVesk()->GetState().GetLastError();
    // Two creations with equal arguments give the same first element, so the modifier is shared
    // rather than made twice.
    ASSERT_TRUE(Run("assert(m[1] == same[1]) id = Modifier_ApplyToPlayer(m, Player_FromId(1000))"));
    EXPECT_EQ(m_world->GetAppliedModifiers().GetCount(), 1u);
    ASSERT_TRUE(Run("Modifier_Destroy(m)"));
    // Destroying the script's modifier does not undo its application: the count stays 1 until
    // removal by the applied id.
    EXPECT_EQ(m_world->GetAppliedModifiers().GetCount(), 1u);
    // Removing the same id again, or one that was never given out, is accepted without an error.
    ASSERT_TRUE(
        Run("Modifier_RemoveInternal(id) Modifier_RemoveInternal(id) "
            "Modifier_RemoveInternal(123456)"));
    EXPECT_EQ(m_world->GetAppliedModifiers().GetCount(), 0u);
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The expected text need only occur somewhere in the error. In the last case the argument
    // fails before the call is made: this fixture creates no entities, so index 0 is already out
    // of range.
    const Case cases[] = {
        {"Modifier_Create(MAT_Player, 'modifiers\\\\nothing', MUT_Addition, false, 1, nil)",
         "Modifier modifiers\\nothing could not be created. Could not find modifier in code."},
        {"Modifier_Create(MAT_Player, 'modifiers\\\\player_modifiers\\\\personnel_cap_player_"
         "modifier', MUT_Addition, false, 1, 12)",
         "Modifier_Create: invalid blueprint ID: 12"},
        {"Modifier_ApplyToPlayer(nil, Player_FromId(1000))", "Modifier* cannot be nil!"},
        {"Modifier_ApplyToEntity(m, World_GetEntity(0))", "out of range"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Run(c.text)) << c.text;
        EXPECT_NE(m_world->GetVesk()->GetState().GetLastError().find(c.error), std::string::npos)
            << c.text << ": " << m_world->GetVesk()->GetState().GetLastError();
    }
    // The world holds the applied modifiers, so it goes before their manager. The reset in
    // TearDown then finds an empty pointer and does nothing.
    m_world.reset();
    ModifierManager::Destroy();
}
}  // namespace
