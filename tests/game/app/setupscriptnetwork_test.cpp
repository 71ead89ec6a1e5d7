// The network functions of the game-setup script interface outside a running network game:
// their phase and game rules, and joining refused for addresses that are not this machine's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "apptestfolder.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "networkstacktestsupport.h"

using ::testing::HasSubstr;

namespace
{
// Runs script text against a setup interface whose phase and game type a test sets directly, so
// each rule can be met without a running match. The interface is registered in the Lua state
// before the test body starts.
class SetupScriptNetworkTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_setup.Register(m_state);
    }
    // The match setup is reached through a global instance and would outlive the test that made
    // it. Removing it keeps a later test from finding it, such as the one that expects a null
    // instance after SetGameJoinIP alone.
    void TearDown() override
    {
        NetworkMatchSetup::Remove();
        AppTestFolder::TearDown();
    }

    // Gives "" on success, otherwise the Lua error, which includes a failed assert in the script.
    std::string Run(const char* text)
    {
        return m_state.RunString(text, false) ? std::string() : m_state.GetLastError();
    }

    GameInfo m_info;
    Velloc m_state{"setup network test", false};
    SetupScript m_setup{m_info, nullptr};
};

TEST_F(SetupScriptNetworkTest, RulesOutsideANetworkGame)
{
    struct Case
    {
        const char* call;
        SetupScript::Phase phase;
        uint32_t gameType;
        const char* error;  // "" none
    };
    // The rows change one condition at a time. StartMultiplayer fails first on the phase, then on
    // the game type, and with both right still on the host rule, since no match was set up here.
    const Case cases[] = {
        {"GetClientCount()", SetupScript::kPhaseConnect, GT_SINGLEPLAYER_SKIRMISH,
         "not a network game"},
        {"GetClientCount()", SetupScript::kPhaseBefore, GT_MULTIPLAYER_SKIRMISH,
         "function can't be called in 'SCRIPT_Before'"},
        {"assert(GetClientCount() == 0)", SetupScript::kPhaseConnect, GT_MULTIPLAYER_SKIRMISH, ""},
        {"StartMultiplayer()", SetupScript::kPhaseBefore, GT_MULTIPLAYER_SKIRMISH,
         "function can only be called in 'SCRIPT_Connect'"},
        {"StartMultiplayer()", SetupScript::kPhaseConnect, GT_SINGLEPLAYER_SKIRMISH,
         "can only be called in a network game"},
        {"StartMultiplayer()", SetupScript::kPhaseConnect, GT_MULTIPLAYER_SKIRMISH,
         "can only be called by the host"},
        {"assert(not IsHost() and IsRemote() and not AllPlayersReady())",
         SetupScript::kPhaseConnect, GT_MULTIPLAYER_SKIRMISH, ""},
        {"UpdateLocalPlayerAndReadyUp('', 'vael', 0)", SetupScript::kPhaseConnect,
         GT_MULTIPLAYER_SKIRMISH, "invalid player name"},
        {"UpdateLocalPlayerAndReadyUp('Iri', 'vael', 0)", SetupScript::kPhaseConnect,
         GT_SINGLEPLAYER_SKIRMISH, ""},
    };
    for (const Case& c : cases)
    {
        // The game info and the setup interface are shared by all rows, so both values are set
        // anew each time and nothing carries over from the row before.
        m_info.SetGameType(c.gameType);
        m_setup.SetPhase(c.phase);
        const std::string error = Run(c.call);
        // An empty expectation needs an exact comparison, because every string contains the empty
        // string and HasSubstr would accept any error.
        if (*c.error == '\0')
        {
            EXPECT_EQ(error, "") << c.call;
        }
        else
        {
            // The prefix shows that the message comes from the setup interface and not from Lua
            // itself, as in "scripted front-end - not a network game".
            EXPECT_THAT(error, HasSubstr(std::string("scripted front-end - ") + c.error)) << c.call;
        }
    }
}

TEST_F(SetupScriptNetworkTest, JoiningTakesOnlyAnAddressOfThisMachine)
{
    TestNetworkStack network;
    m_setup.SetPhase(SetupScript::kPhaseBefore);
    // Without SetGameJoin nothing connects.
    EXPECT_EQ(Run("SetGameJoinIP('127.0.0.1:40999')"), "");
    // The address was accepted without an error, yet no match setup was created: SetGameJoin has
    // to come first.
    EXPECT_EQ(NetworkMatchSetup::Instance(), nullptr);

    // SetGameJoin looks for the name; a bad address changes nothing, a good one joins it.
    ASSERT_EQ(Run("SetGameJoin('evening', 5)"), "");
    ASSERT_NE(NetworkMatchSetup::Instance(), nullptr);
    // One address of another machine, one of this machine without a port, and one whose port 99999
    // is above the 16-bit limit of 65535.
    for (const char* address : {"10.0.0.7:40999", "127.0.0.1", "127.0.0.1:99999"})
    {
        const std::string call = std::string("SetGameJoinIP('") + address + "')";
        EXPECT_THAT(Run(call.c_str()), HasSubstr("invalid ip parameter")) << address;
        EXPECT_FALSE(network.machine.ads.IsJoinRunning()) << address;
    }
    ASSERT_EQ(Run("SetGameJoinIP('127.0.0.1:40999')"), "");
    // Passes in either state, with the join still running or with no JoinAsync job left, so the
    // check does not depend on how far the join has come.
    EXPECT_TRUE(network.machine.ads.IsJoinRunning() ||
                !network.machine.jobs.IsJobRunning("JoinAsync", nullptr));
    EXPECT_FALSE(NetworkMatchSetup::Instance()->IsHost());
    // A second good address is refused once one was taken. The three bad ones before did not count
    // as such, or the good one would have met this error too.
    EXPECT_THAT(Run("SetGameJoinIP('127.0.0.1:40999')"), HasSubstr("set up already"));
    // The role functions are asked in the connect phase, where a machine that joined is remote and
    // not the host.
    m_setup.SetPhase(SetupScript::kPhaseConnect);
    EXPECT_EQ(Run("assert(IsRemote() and not IsHost() and not AllPlayersReady())"), "");
}
}  // namespace
