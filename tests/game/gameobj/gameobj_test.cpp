// The game session as the application drives it: idle between matches, a match from its start
// with a strategy to its end.
#include "game/game/src/gameobj/gameobj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
TEST(GameObjTest, WorldCommandNamesFollowTheOneCodeSpace)
{
    // The codes sit at the edges of the name ranges: 40 and 41 are the last CMD_ and the first
    // SCMD_ name, 76 and 78 lie on either side of the unnamed 77, and 104 is one past the last
    // name. A code without a name gives an empty string, not null, even for the largest 32-bit
    // value.
    const struct
    {
        uint32_t code;
        const char* name;
    } cases[] = {{0, "CMD_DefaultAction"},
                 {40, "CMD_Falling"},
                 {41, "SCMD_DefaultAction"},
                 {61, "SCMD_Retreat"},
                 {76, "SCMD_Worship"},
                 {77, ""},
                 {78, "PCMD_ConstructStructure"},
                 {99, "PCMD_CheatBastionSelfInvulnerability"},
                 {100, "PCMD_CheatAllWeaponsAttackGround"},
                 {101, "PCMD_MECommands"},
                 {102, "PCMD_ScriptCallback"},
                 {103, "PCMD_ObjectiveVisible"},
                 {104, ""},
                 {0xFFFFFFFFu, ""}};
    for (const auto& c : cases)
    {
        // The session names the codes of its traces by the world's table.
        EXPECT_STREQ(ModWorld::GetWorldCommandName(c.code), c.name) << c.code;
    }
}

TEST(GameObjTest, IdleUntilStartedAndIdleAgainAfterTheEnd)
{
    std::vector<std::string> trace;
    // Registered before the session is built, because the first trace line expected below comes
    // from its constructor.
    const int handler =
        dbTrace::AddHandler([&trace](const char* line) { trace.emplace_back(line); });
    GameObj session;
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.front().find("1 GameObj::m_loadState = LOAD_None"), std::string::npos);
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_None);
    EXPECT_FALSE(session.IsMatchRunning());
    // While idle, an update returns 0 and is not counted.
    EXPECT_EQ(session.Update(true, false, 0.1f), 0);
    EXPECT_EQ(session.GetUpdateCount(), 0);
    session.QuitGame(false);  // nothing to quit
    EXPECT_FALSE(session.IsQuitting());

    // The session takes ownership of the strategy. With the other arguments null it runs without
    // network helpers.
    session.StartGameObj(std::make_unique<EchoSynchronization>(), nullptr, nullptr, nullptr,
                         nullptr);
    EXPECT_TRUE(session.IsMatchRunning());
    ASSERT_NE(session.GetStrategy(), nullptr);
    EXPECT_FALSE(session.HasNetworkHelpers());
    // Both updates count although their flags are swapped, and their times add up: 0.25 + 0.5 =
    // 0.75.
    session.Update(true, false, 0.25f);
    session.Update(false, true, 0.5f);
    EXPECT_EQ(session.GetUpdateCount(), 2);
    EXPECT_FLOAT_EQ(session.GetGameTime(), 0.75f);
    // Unlike the idle QuitGame above, these requests are remembered now that a match is running,
    // until EndGameObj clears the quit.
    session.LeaveMatch(false);
    session.QuitGame(false);
    EXPECT_TRUE(session.IsLeaving());
    EXPECT_TRUE(session.IsQuitting());

    session.EndGameObj();
    EXPECT_FALSE(session.IsMatchRunning());
    EXPECT_EQ(session.GetStrategy(), nullptr);
    EXPECT_FALSE(session.IsQuitting());
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_None);
    // The handler writes to the local trace vector, so it must be gone before that vector is.
    dbTrace::RemoveHandler(handler);
}
}  // namespace
