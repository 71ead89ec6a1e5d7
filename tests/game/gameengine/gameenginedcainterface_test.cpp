// The engine's data-condition-action interface: command function options, the world
// start-up switch and the animator blueprint queries.
#include <gtest/gtest.h>

#include "game/gameengine/gameenginedcainterface.h"
#include "game/simvis/simvis.h"

namespace
{
uint8_t OptionOf(const char* name)
{
    uint8_t value = 0xEE;
    return SimVis::GetCommandFunctionOption(name, value) ? value : 0xEE;
}

TEST(GameEngineDCAInterface, CommandFunctionOptions)
{
    GameEngineDCAInterface dca;
    ASSERT_TRUE(SimVis::RegisterCommandFunction("fx_attach"));
    ASSERT_TRUE(SimVis::RegisterCommandFunction("sound_orphan"));
    dca.SetCommandFunctionOption("fx_attach", 3);
    EXPECT_EQ(OptionOf("fx_attach"), 3);
    // An unknown name is ignored.
    dca.SetCommandFunctionOption("no_such_function", 1);
    dca.SetCommandFunctionOption(nullptr, 1);
    EXPECT_EQ(OptionOf("no_such_function"), 0xEE);

    dca.SetInWorldStartup(1);
    EXPECT_EQ(OptionOf("fx_attach"), 1);
    EXPECT_EQ(OptionOf("sound_orphan"), 1);
    dca.SetInWorldStartup(0);
    EXPECT_EQ(OptionOf("fx_attach"), 0);
    EXPECT_EQ(OptionOf("sound_orphan"), 0);
    SimVis::UnregisterCommandFunction("fx_attach");
    SimVis::UnregisterCommandFunction("sound_orphan");
}

TEST(GameEngineDCAInterface, AnimatorBlueprintQueries)
{
    GameEngineDCAInterface dca;
    AnimatorDefinition tank;
    tank.states = {{"damage", "none", {"none", "light", "heavy"}}};
    tank.variables = {{"speed", 1.0f, 0.0f, 4.0f}};
    RegisterAnimatorBlueprint("tank", {tank, {}});
    RegisterAnimatorBlueprint("crate", {AnimatorDefinition{}, {}});
    RegisterAnimatorBlueprint("tree", {std::nullopt, {tank, tank}});
    RegisterAnimatorBlueprint("empty", {std::nullopt, {}});

    // The lists are appended to.
    std::vector<AnimatorStateDefinition> states = {{"kept", "", {}}};
    EXPECT_TRUE(dca.GetAnimatorStates("tank", states));
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1], tank.states[0]);
    std::vector<AnimatorVariableDefinition> variables;
    EXPECT_TRUE(dca.GetAnimatorVariables("tank", variables));
    EXPECT_EQ(variables, tank.variables);

    // No states: true, nothing added. A blueprint of variants only answers for one of them.
    EXPECT_TRUE(dca.GetAnimatorStates("crate", states));
    EXPECT_EQ(states.size(), 2u);
    EXPECT_TRUE(dca.GetAnimatorStates("tree", states));
    EXPECT_EQ(states.size(), 3u);
    // No definition at all, or no blueprint: false.
    EXPECT_FALSE(dca.GetAnimatorStates("empty", states));
    EXPECT_FALSE(dca.GetAnimatorVariables("missing", variables));
    EXPECT_EQ(states.size(), 3u);
    ForgetAnimatorBlueprints();
}
}  // namespace
