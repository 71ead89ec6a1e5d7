// The developer's order functions: a script gives the local player's card orders through the
// interface's command path, or nothing leaves and the trace says why.

#include "game/gamemodui/scriptorders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modplayer.h"
#include "support/recordingcommands.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"

namespace
{
// Orders are given for the first id; the second owns the squad whose orders must be refused.
constexpr uint32_t kLocal = 1003;
constexpr uint32_t kOther = 1004;

// Builds two squads with different owners, then binds the order functions to a Lua state, so a
// test runs script text and reads the resulting commands from sent. Members are destroyed in
// reverse order: the Lua state goes first, then the orders, then the proxy, and only after them
// the recorder and the world they were built on.
class ScriptOrdersTest : public ::testing::Test
{
protected:
    ScriptOrdersTest()
    {
        auto player = std::make_unique<ModPlayer>(kLocal);
        // Taken before the move, which leaves the unique_ptr empty; from then on this is a plain
        // pointer that owns nothing.
        me = player.get();
        sim.world.AddPlayer(std::move(player));
        sim.world.AddPlayer(std::make_unique<ModPlayer>(kOther));
        const PropertyBagGroup* rifle = sim.blueprints.Make("ebps/rifle", {});
        mine = sim.SpawnSquad(sim.SquadBlueprint("sbps/line"), rifle, kLocal, 2, 0.0f, 0.0f);
        theirs = sim.SpawnSquad(sim.SquadBlueprint("sbps/line"), rifle, kOther, 2, 9.0f, 0.0f);
        ability = sim.blueprints.Make("ability/smoke", {}, BGT_Ability);
        yard = sim.blueprints.Make("ebps/yard", {}, BGT_Entity);
        proxy = std::make_unique<EventGeneratorCommandProxy>(me, sent);
        orders = std::make_unique<ScriptOrders>(
            me, *proxy,
            [this](const char* name) -> const PropertyBagGroup*
            {
                // Copied into a string so that the comparisons below are by text and not by
                // pointer. A name other than the two known ones gives null.
                const std::string text = name;
                return text == "ability/smoke" ? ability : text == "ebps/yard" ? yard : nullptr;
            });
        ScriptOrders::Register(lua, *orders);
    }
    // Runs before any member is destroyed, so both the Lua state and the orders still exist here.
    ~ScriptOrdersTest() override { ScriptOrders::Unregister(lua, *orders); }

    // Stores the script function's return value in the Lua global named result and reads it back
    // as a boolean. A script error or a value that is not a boolean fails the test by itself, so a
    // false answer cannot pass for a refusal when the call never ran.
    bool Call(const std::string& call)
    {
        const std::string text = "result = " + call;
        EXPECT_TRUE(lua.RunString(text.c_str(), false)) << call << ": " << lua.GetLastError();
        bool result = false;
        EXPECT_TRUE(lua.GetBoolean("result", result)) << call;
        return result;
    }

    simtest::SimWorld sim;
    ModPlayer* me = nullptr;
    Squad* mine = nullptr;
    Squad* theirs = nullptr;
    const PropertyBagGroup* ability = nullptr;
    const PropertyBagGroup* yard = nullptr;
    RecordingCommands sent;
    std::unique_ptr<EventGeneratorCommandProxy> proxy;
    std::unique_ptr<ScriptOrders> orders;
    Velloc lua{"ScriptOrdersTest"};
};

TEST_F(ScriptOrdersTest, OrdersLeaveThroughTheCommandPath)
{
    const std::string squad = std::to_string(mine->GetID());
    EXPECT_TRUE(Call("order_squad_ability(" + squad + ", 'ability/smoke', 4.5, 0.25, -2)"));
    EXPECT_TRUE(Call("order_construct(" + squad + ", 'ebps/yard', 3, 0, 7, 3, 0, 12)"));
    // An assertion that stops the test, because the lines below index two commands.
    ASSERT_EQ(sent.Codes(), (std::vector<uint32_t>{SCMD_Ability, PCMD_ConstructStructure}));
    EXPECT_EQ(sent.commands[0]->GetPlayerID(), kLocal);
    EXPECT_EQ(sent.commands[1]->GetPlayerID(), kLocal);
}

TEST_F(ScriptOrdersTest, RefusedOrdersSendNothing)
{
    const std::string other = std::to_string(theirs->GetID());
    const std::string squad = std::to_string(mine->GetID());
    const char* const calls[] = {
        "order_squad_ability(OTHER, 'ability/smoke', 0, 0, 0)",  // not the local player's
        "order_squad_ability(99999, 'ability/smoke', 0, 0, 0)",  // no such squad
        "order_squad_ability(SQUAD, 'ebps/yard', 0, 0, 0)",      // a structure is no ability
        "order_squad_ability(SQUAD, 'nothing', 0, 0, 0)",
        "order_construct(SQUAD, 'ability/smoke', 0, 0, 0, 0, 0, 1)",
        "order_construct(OTHER, 'ebps/yard', 0, 0, 0, 0, 0, 1)",
    };
    // Each text is copied into a string, so filling in the squad ids leaves the array as it was.
    for (std::string call : calls)
    {
        // The first pair spells out its string type so that the braces of the second can convert
        // to it. Only the first match of a key is replaced, which is enough as each call names one
        // squad.
        for (auto [key, value] : {std::pair{std::string("OTHER"), other}, {"SQUAD", squad}})
        {
            if (const size_t at = call.find(key); at != std::string::npos)
            {
                call.replace(at, key.size(), value);
            }
        }
        EXPECT_FALSE(Call(call)) << call;
    }
    // One check after the loop covers all the calls, since the recorder is not emptied between
    // them.
    EXPECT_TRUE(sent.commands.empty());
}

// Calls the C++ methods directly, without a Lua state, with a null player in both the proxy and
// the orders.
TEST(ScriptOrdersNoPlayer, SendsNothing)
{
    simtest::SimWorld sim;
    RecordingCommands sent;
    EventGeneratorCommandProxy proxy(nullptr, sent);
    ScriptOrders orders(nullptr, proxy, [](const char*) { return nullptr; });
    EXPECT_FALSE(orders.OrderSquadAbility(1, "ability/smoke", 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(orders.OrderConstruct(1, "ebps/yard", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(sent.commands.empty());
}
}  // namespace
