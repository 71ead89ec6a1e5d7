// The engine's data-condition-action interface: command function options, the world
// start-up switch and the animator blueprint queries.
#include <gtest/gtest.h>

#include "engine/util/dcakey.h"
#include "engine/util/resource/warehouse.h"
#include "game/gameengine/gameenginedcainterface.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/simvis.h"
#include "shared/dataconditionaction/dcadata.h"

namespace
{
// Checks how the interface writes options to registered command functions, how a data blueprint's
// states and variables become animator definitions, and what animator queries answer without a
// source, a name or a model. Functions are registered with SimVis first, the options go in through
// the interface, and this helper reads them back from SimVis. It returns 0xEE for a name without
// an option, a value no test sets. Registrations and the blueprint source are global, so each test
// removes its own.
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

    // The start-up switch writes its own value to both functions, over the 3 set by name before.
    dca.SetInWorldStartup(1);
    EXPECT_EQ(OptionOf("fx_attach"), 1);
    EXPECT_EQ(OptionOf("sound_orphan"), 1);
    dca.SetInWorldStartup(0);
    // Leaving start-up writes 0; the earlier 3 doesn't come back.
    EXPECT_EQ(OptionOf("fx_attach"), 0);
    EXPECT_EQ(OptionOf("sound_orphan"), 0);
    // Taken out again so that later tests don't find these names registered.
    SimVis::UnregisterCommandFunction("fx_attach");
    SimVis::UnregisterCommandFunction("sound_orphan");
}

TEST(GameEngineDCAInterface, DefinitionsFromADataBlueprint)
{
    dca::DataBP data;
    data.AddStateValue(dca::GetKey("damage"), dca::GetKey("none"));
    data.AddStateValue(dca::GetKey("damage"), dca::GetKey("light"));
    data.AddStateValue(dca::GetKey("damage"), dca::GetKey("heavy"));
    data.SetStateDefault(dca::GetKey("damage"), dca::GetKey("light"));
    // No default is set for this state, and its definition below comes out with its only value,
    // "idle".
    data.AddStateValue(dca::GetKey("stance"), dca::GetKey("idle"));
    dca::DataBP::Variable& speed =
        data.GetVariable(static_cast<size_t>(data.AddVariable(dca::GetKey("speed"))));
    // The minimum is left alone and arrives as 0 in the definition, whose numbers are default,
    // minimum, maximum.
    speed.defaultValue = 1.0f;
    speed.maximum = 4.0f;

    // The lists are appended to, in declaration order.
    std::vector<AnimatorStateDefinition> states = {{"kept", "", {}}};
    AppendStateDefinitions(data, states);
    // The entry "kept" stays in front: appending neither clears the list nor reorders it.
    EXPECT_EQ(states,
              (std::vector<AnimatorStateDefinition>{{"kept", "", {}},
                                                    {"damage", "light", {"none", "light", "heavy"}},
                                                    {"stance", "idle", {"idle"}}}));
    std::vector<AnimatorVariableDefinition> variables;
    AppendVariableDefinitions(data, variables);
    EXPECT_EQ(variables, (std::vector<AnimatorVariableDefinition>{{"speed", 1.0f, 0.0f, 4.0f}}));
}

TEST(GameEngineDCAInterface, AnimatorBlueprintQueries)
{
    GameEngineDCAInterface dca;
    std::vector<AnimatorStateDefinition> states;
    std::vector<AnimatorVariableDefinition> variables;
    // Without the blueprint source, or without a name: false.
    EXPECT_FALSE(dca.GetAnimatorStates("tank", states));
    // From here on a false answer comes from the name, no longer from the missing source.
    ASSERT_TRUE(AnimatorBlueprintSource::Create());
    EXPECT_FALSE(dca.GetAnimatorStates(nullptr, states));
    EXPECT_FALSE(dca.GetAnimatorVariables("", variables));
    // A blueprint whose model is the default one: true, nothing declared.
    EXPECT_TRUE(dca.GetAnimatorStates("art\\nowhere\\tank", states));
    EXPECT_TRUE(dca.GetAnimatorVariables("art\\nowhere\\tank", variables));
    // The true answers above therefore mean that the query was carried out, not that anything was
    // found.
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(variables.empty());
    // The flush comes before Destroy, so whatever the warehouse drops goes while the source still
    // exists.
    Inv::Warehouse::Instance().Flush();
    AnimatorBlueprintSource::Destroy();
}
}  // namespace
