// The console's cheat functions: each sends the local player's cheat command through the
// interface's command path, and the simulation decides whether it runs.

#include "game/gamemodui/cheatcommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/worldcommand.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Runs the cheat functions as script text and looks at the commands they hand over. The fixture
// registers one CheatCommands with its script state, and Submitted stores each command, so nothing
// reaches the player until a test passes a stored command to AcceptCommand. Two tests cover what
// is sent and when nothing is; the last covers the simulation's own answer.
constexpr uint32_t kLocal = 1003;

class Submitted final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

class CheatCommandsTest : public ::testing::Test
{
protected:
    CheatCommandsTest()
    {
        auto player = std::make_unique<ModPlayer>(kLocal);
        me = player.get();
        sim.world.AddPlayer(std::move(player));
        cheats = std::make_unique<CheatCommands>(me, submitted);
        CheatCommands::Register(lua, *cheats);
    }
    // Unregistering here works because a destructor's body runs before the members go, so lua and
    // cheats both still exist.
    ~CheatCommandsTest() override { CheatCommands::Unregister(lua, *cheats); }

    // A script error is fatal for this helper alone: the assertion returns from Run, and the
    // calling test goes on.
    void Run(const std::string& text)
    {
        ASSERT_TRUE(lua.RunString(text.c_str(), false)) << text << ": " << lua.GetLastError();
    }

    simtest::SimWorld sim;
    ModPlayer* me = nullptr;
    Submitted submitted;
    std::unique_ptr<CheatCommands> cheats;
    Velloc lua{"CheatCommandsTest"};
};

TEST_F(CheatCommandsTest, EachFunctionSendsItsPlayerCommand)
{
    // The amount loses its fraction, so 99.9 arrives as 99. Zero is still sent, while a negative
    // number and 0/0, which is not a number, send nothing.
    struct Case
    {
        const char* call;
        uint32_t code;
        bool sent;
        uint32_t amount;
    } cases[] = {
        {"cheat_resources(99.9)", PCMD_CheatResources, true, 99},
        {"cheat_resources(0)", PCMD_CheatResources, true, 0},
        {"cheat_resources(-1)", PCMD_CheatResources, false, 0},
        {"cheat_resources(0/0)", PCMD_CheatResources, false, 0},
        {"cheat_killself()", PCMD_CheatKillSelf, true, 0},
        {"cheat_revealall()", PCMD_CheatRevealAll, true, 0},
        {"cheat_buildtime()", PCMD_CheatBuildTime, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        submitted.commands.clear();
        Run(c.call);
        ASSERT_EQ(submitted.commands.size(), c.sent ? 1u : 0u);
        if (!c.sent)
        {
            continue;
        }
        const WorldCommand& command = *submitted.commands[0];
        EXPECT_EQ(command.GetCommandID(), c.code);
        EXPECT_EQ(command.GetPlayerID(), kLocal);
        ASSERT_EQ(command.GetReceiverCount(), 1u);
        EXPECT_EQ(command.GetReceivers()[0].id, kLocal);
        uint32_t amount = 0;
        // Only the resource cheat carries flag data. For the others the read fails and amount
        // keeps its initial 0, which is what their rows expect.
        EXPECT_EQ(GetCommandFlagData(command, amount), c.code == PCMD_CheatResources);
        EXPECT_EQ(amount, c.amount);
    }
}

TEST_F(CheatCommandsTest, NothingIsSentOnceThePlayerIsOutOrWithoutOne)
{
    me->SetOutOfGame(true);
    Run("cheat_resources(10) cheat_killself() cheat_revealall() cheat_buildtime()");
    EXPECT_TRUE(submitted.commands.empty());

    Submitted other;
    // This object is not registered with the script state, so its methods are called directly.
    CheatCommands nobody(nullptr, other);
    nobody.CheatResources(10.0f);
    nobody.CheatKillSelf();
    nobody.CheatRevealAll();
    nobody.CheatBuildTime();
    EXPECT_TRUE(other.commands.empty());
}

TEST_F(CheatCommandsTest, TheSimulationRefusesCheatsTheMatchDoesNotAllow)
{
    ModSetup setup;
    ModSetup::SetInstance(&setup);
    me->SetResources({0.0f, 0.0f, 0.0f, 0.0f});
    Run("cheat_resources(50)");
    ASSERT_EQ(submitted.commands.size(), 1u);
    // Here 1 forbids cheats and 0 allows them. The same stored command is delivered under both
    // values, so the option alone makes the difference between 0 and 50 requisition.
    setup.SetOption(ModSetup::GetOptionID(Option_cheats), 1);
    me->AcceptCommand(*submitted.commands[0]);
    EXPECT_FLOAT_EQ(me->GetResources().requisition, 0.0f) << "the match forbids cheats";
    setup.SetOption(ModSetup::GetOptionID(Option_cheats), 0);
    me->AcceptCommand(*submitted.commands[0]);
    EXPECT_FLOAT_EQ(me->GetResources().requisition, 50.0f);
    // The global pointer refers to a local variable and must be cleared before that goes out of
    // scope.
    ModSetup::SetInstance(nullptr);
}
}  // namespace
