// The scripted rules for game events: delivery order and arguments, removal and purge,
// duplicates, rules added during a delivery, script errors, coroutines, the rule dump, and the
// "GERS" save with its restore by name (damaged data refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/luagameeventrulesystem.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "support/tempfolder.h"

namespace
{
// Joins an event system, a world, a script state and the rule system. A test registers Lua
// functions through Run and sends an event; the rules it triggers call Note, which appends to the
// Lua table "calls", and Calls hands that table back as one string. Order and number of calls can
// thus be checked as plain text, while m_trace and the log of m_vesk hold what the rule system
// reported.
class RuleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Init is not handed m_events; the global instance is what links the two, so it is set
        // first.
        GameEventSys::SetInstance(&m_events);
        ASSERT_TRUE(m_world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID)));
        // The sink is set before Init because Init already traces lines, which the dump test looks
        // for.
        m_rules.SetTraceSink([this](const char* line) { m_trace.emplace_back(line); });
        m_rules.Init(nullptr, &m_vesk.GetState(), &m_vesk);
        ASSERT_TRUE(Run("calls = {}\nfunction Note(tag) calls[#calls + 1] = tag end"));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the rule system shuts down while the event system can still be
        // reached through the instance.
        m_rules.Shutdown();
        GameEventSys::SetInstance(nullptr);
    }
    bool Run(const char* text) { return m_vesk.GetState().RunString(text, false); }
    std::string Error(const char* text)
    {
        // An empty string means that the script ran without an error, so a test that searches it
        // for a message fails as it should.
        return Run(text) ? std::string() : m_vesk.GetState().GetLastError();
    }
    std::string Calls()
    {
        // Joining and clearing happen in one script, so each call returns only the notes made
        // since the last one. Two deliveries can be checked one by one, as "a,b" and then "b".
        EXPECT_TRUE(Run("joined = table.concat(calls, ',') calls = {}"));
        std::string joined;
        m_vesk.GetState().GetString("joined", joined);
        return joined;
    }
    void Send(int32_t code) { m_events.SendEvent(GameEventSys::Event(code, nullptr)); }
    bool Has(const std::string& line) const
    {
        for (const std::string& seen : m_trace)
        {
            // Whole lines are compared, so a trailing line break or the spacing of columns has to
            // be given exactly.
            if (seen == line)
            {
                return true;
            }
        }
        return false;
    }

    // The order of the members matters: m_vesk is built with a reference to m_world and so has to
    // come after it, which also makes it go first on destruction. The simulation scope comes
    // before everything else and so outlives it.
    GameEventSys::SimulationScope m_simulation;
    GameEventSys m_events;
    World m_world;
    Vesk m_vesk{m_world};
    LuaGameEventRuleSystem m_rules;
    std::vector<std::string> m_trace;
};

TEST_F(RuleSystemTest, RulesRunInOrderAndRemoveMeStopsAtOnce)
{
    // The third rule listens to another event and is never called here. It is there to show that
    // 'k' stays out of the notes and to be counted in the list.
    ASSERT_TRUE(Run(R"(
        function A() Note('a') Rule_EventRemoveMe() end
        function B() Note('b') end
        Rule_AddEvent(A, GE_GameOver)
        Rule_AddEvent(B, GE_GameOver)
        Rule_AddEvent(function() Note('k') end, GE_PlayerKilled)
    )"));
    Send(GameEventSys::GE_GameOver);
    EXPECT_EQ(Calls(), "a,b");
    ASSERT_TRUE(Run("existsA = Rule_EventExists(A) existsB = Rule_EventExists(B)"));
    // Each flag starts as the opposite of what is expected, so a GetBoolean that finds nothing and
    // writes nothing cannot pass the test.
    bool existsA = true;
    bool existsB = false;
    m_vesk.GetState().GetBoolean("existsA", existsA);
    m_vesk.GetState().GetBoolean("existsB", existsB);
    // A is still in the list at this point, only marked as killed. Rule_EventExists has to answer
    // for live rules alone.
    EXPECT_FALSE(existsA);
    EXPECT_TRUE(existsB);
    Send(GameEventSys::GE_GameOver);
    EXPECT_EQ(Calls(), "b");
    // Killed rules stay until the purge.
    EXPECT_EQ(m_rules.GetRules().size(), 3u);
    EXPECT_TRUE(m_rules.PurgeKilledRules());
    // A is gone, while B and the rule for the other event remain.
    EXPECT_EQ(m_rules.GetRules().size(), 2u);
    // Outside a delivery remove-me changes nothing; unknown event types are ignored.
    ASSERT_TRUE(Run("Rule_EventRemoveMe()"));
    Send(121);
    Send(4000);
    EXPECT_EQ(Calls(), "");
}

TEST_F(RuleSystemTest, ARuleAddedDuringADeliveryRunsInItAfterThoseThere)
{
    // Grow adds a new closure on every call. Each is a different function, so the refusal of
    // duplicates does not apply.
    ASSERT_TRUE(Run(R"(
        function Grow() Note('g') Rule_AddEvent(function() Note('n') end, GE_GameOver) end
        function Other() Note('o') end
        Rule_AddEvent(Grow, GE_GameOver)
        Rule_AddEvent(Other, GE_GameOver)
    )"));
    Send(GameEventSys::GE_GameOver);
    EXPECT_EQ(Calls(), "g,o,n");
    Send(GameEventSys::GE_GameOver);
    // Grow has now added a second closure. The pass runs Grow, Other, the closure left from the
    // first event and then the new one, which makes four rules in the list.
    EXPECT_EQ(Calls(), "g,o,n,n");
    EXPECT_EQ(m_rules.GetRules().size(), 4u);
}

TEST_F(RuleSystemTest, RulesThatKeepAddingRulesStopWithinOneDelivery)
{
    // Each call adds another rule for the same event: without the bound one delivery would
    // never end.
    ASSERT_TRUE(Run(R"(
        function Chain() Note('c') Rule_AddEvent(function() Chain() end, GE_PlayerKilled) end
        Rule_AddEvent(Chain, GE_PlayerKilled)
    )"));
    // The rule wraps Chain in a new function each time, because adding Chain itself again for the
    // same event would be refused as a duplicate and end the growth for the wrong reason.
    Send(GameEventSys::GE_PlayerKilled);
    const std::string calls = Calls();
    const size_t called = static_cast<size_t>(std::count(calls.begin(), calls.end(), 'c'));
    // The first rule is not counted as added, hence the 1. With a bound of 3, say, four calls
    // would run; each adds a rule, so five would be registered and the fifth would not be called
    // until the next event.
    EXPECT_EQ(called, 1 + LuaGameEventRuleSystem::kMaxRulesAddedPerDelivery);
    // The last rule added is registered and waits for the next event.
    EXPECT_EQ(m_rules.GetRules().size(), called + 1);
    bool logged = false;
    // The whole log is searched, and by part of a line, so neither the position of the message nor
    // any text around it matters.
    for (const std::string& line : m_vesk.GetLog())
    {
        logged = logged || line.find(
                               "rules were added while event 70 was delivered: the rest "
                               "wait for the next event") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(RuleSystemTest, DuplicatesAreRefusedByFunctionAndType)
{
    ASSERT_TRUE(Run("function F() end Rule_AddEvent(F, GE_GameOver)"));
    // Function and event type together make a duplicate. The refusal is raised as a script error,
    // so the rest of the script that adds the rule twice would not run.
    EXPECT_NE(Error("Rule_AddEvent(F, GE_GameOver)")
                  .find("Duplicate rule F added for type 88. This is not allowed."),
              std::string::npos);
    // Another type is no duplicate; RemoveEvent kills both; after removal F may come back.
    ASSERT_TRUE(Run("Rule_AddEvent(F, GE_PlayerKilled)"));
    EXPECT_EQ(m_rules.GetRules().size(), 2u);
    // No type is given, so the removal covers the function under both event types. Outside a
    // delivery too it only marks the rules, which therefore stay in the list.
    ASSERT_TRUE(Run("Rule_RemoveEvent(F)"));
    for (const auto& rule : m_rules.GetRules())
    {
        EXPECT_TRUE(rule.killed);
    }
    ASSERT_TRUE(Run("Rule_AddEvent(F, GE_GameOver)"));
    // Two killed rules still waiting for the purge, plus the new one. The check for duplicates has
    // to pass over killed rules, or F could not return before a purge.
    EXPECT_EQ(m_rules.GetRules().size(), 3u);
    // Argument checks of the binder.
    EXPECT_NE(Error("Rule_AddEvent(nil, GE_GameOver)").find("Velloc::RefFunction"),
              std::string::npos);
    // A Lua number can have a fraction. The binder refuses 1.5 as an event type instead of cutting
    // it down to 1.
    EXPECT_NE(Error("Rule_AddEvent(F, 1.5)").find("type expected=int"), std::string::npos);
}

TEST_F(RuleSystemTest, CoroutinesCannotChangeTheRules)
{
    // coroutine.resume catches an error and returns false with the message, so one script can try
    // all four functions and collect the results as "false:message" parts.
    ASSERT_TRUE(Run(R"(
        function F() end
        results = {}
        for _, f in ipairs({function() Rule_AddEvent(F, GE_GameOver) end,
                            function() Rule_RemoveAllEvents() end,
                            function() Rule_EventRemoveMe() end,
                            function() Rule_RemoveEvent(F) end}) do
            local ok, message = coroutine.resume(coroutine.create(f))
            results[#results + 1] = tostring(ok) .. ':' .. tostring(message)
        end
        joined = table.concat(results, '|')
    )"));
    std::string joined;
    ASSERT_TRUE(m_vesk.GetState().GetString("joined", joined));
    EXPECT_NE(joined.find("Can't add rules from Coroutine's."), std::string::npos);
    EXPECT_NE(joined.find("Can't remove rules from Coroutine's."), std::string::npos);
    EXPECT_NE(joined.find("Can't remove current rule from Coroutine's."), std::string::npos);
    // No "true" in the text means that each of the four coroutines failed. That includes
    // Rule_EventRemoveMe, which on the main thread does nothing outside a delivery but here has to
    // be an error.
    EXPECT_EQ(joined.find("true"), std::string::npos) << joined;
    EXPECT_TRUE(m_rules.GetRules().empty());
}

TEST_F(RuleSystemTest, EventsGiveTheirObjectsAndAMissingSquadIsNoCall)
{
    Entity* point = m_world.CreateEntity(nullptr, Player::Base_PlayerID, Math::Vector3f{});
    Squad* squad = m_world.CreateSquad(nullptr, Player::Base_PlayerID);
    // The notes name the ids of the arguments, so a swapped pair would show in the result. Built
    // leaves its first argument alone, because the event sent below names a producer that does not
    // exist.
    ASSERT_TRUE(Run(R"(
        function Changed(s, p) Note('point' .. p.id .. 'squad' .. s.id) end
        function Created(s) Note('created' .. s.id) end
        function Built(p, s) Note('built' .. s.id) end
        Rule_AddEvent(Changed, GE_StrategicPointChanged)
        Rule_AddEvent(Created, GE_SquadCreated)
        Rule_AddEvent(Built, GE_BuildSquadComplete)
    )"));
    m_events.SendEvent(ObjectsGameEvent(GameEventSys::GE_StrategicPointChanged, nullptr,
                                        squad->GetID(), point->GetID()));
    m_events.SendEvent(SquadGameEvent(GameEventSys::GE_SquadCreated, nullptr, squad->GetID(), 0));
    // A finished squad order names the producer first (an id no squad has), then the new squad.
    m_events.SendEvent(
        ObjectsGameEvent(GameEventSys::GE_BuildSquadComplete, nullptr, 999999u, squad->GetID()));
    // Built was called although its producer could not be found: a missing first object does not
    // stop that event, unlike the missing squad tried next.
    EXPECT_EQ(Calls(), "point" + std::to_string(point->GetID()) + "squad" +
                           std::to_string(squad->GetID()) + ",created" +
                           std::to_string(squad->GetID()) + ",built" +
                           std::to_string(squad->GetID()));
    // Without a squad the rule is not called and the delivery counts as failed.
    m_events.SendEvent(
        ObjectsGameEvent(GameEventSys::GE_StrategicPointChanged, nullptr, 0, point->GetID()));
    EXPECT_EQ(Calls(), "");
    // Changed was added first, so it is rule 0. Its count is 2 although the function ran once: the
    // delivery without a squad counts as a call too.
    EXPECT_EQ(m_rules.GetRules()[0].totalCalls, 2);
    EXPECT_EQ(m_vesk.GetLog().back(), "Could not execute rule: 'Changed'");
}

// Wargear events give the rule the wargear blueprint as the scripts' blueprint value (nil for an
// id no wargear blueprint has), then the owner of the dropped entity and that entity.
TEST_F(RuleSystemTest, WargearEventsGiveTheBlueprint)
{
    testsupport::TempFolder folder;
    folder.Write("wargear/cloak.attr", "attrib 1\n");
    fs::FilePath::AddAlias("RuleWargear", "folder", folder.Path(), 0);
    // The blueprint manager is a global, created and destroyed through static calls, so it has to
    // be taken down again within this test or later tests would find it.
    PropertyBagGroupManager& blueprints = PropertyBagGroupManager::Create();
    blueprints.SetBasePath("RuleWargear:");
    blueprints.AddTypeMapping("wargear\\", BGT_Wargear);
    const bool loaded = blueprints.LoadAll();
    const PropertyBagGroup* cloak = blueprints.GetGroup("wargear\\cloak");
    // The id is copied out while the blueprint exists, because the expected text is built after
    // the manager has been destroyed.
    const uint32_t cloakID = cloak != nullptr ? cloak->GetID() : 0;
    Entity* drop = m_world.CreateEntity(nullptr, Player::Base_PlayerID, Math::Vector3f{});
    // A failed ASSERT leaves the test at once, so the ones on loading wait until the manager and
    // the path alias are removed. Until then this condition keeps a missing blueprint from being
    // used.
    if (loaded && cloak != nullptr)
    {
        // Describe turns a blueprint into "type:id", or into "nil" when the rule got none, so both
        // outcomes can be read from the notes.
        ASSERT_TRUE(Run(R"(
            function Describe(bp) return bp == nil and 'nil' or (bp.type .. ':' .. bp.id) end
            Rule_AddEvent(function(bp) Note('dropped ' .. Describe(bp)) end, GE_WargearDropped)
            Rule_AddEvent(function(bp, owner, e)
                Note('acquired ' .. Describe(bp) .. ' by ' .. owner.id .. ' from ' .. e.id)
            end, GE_WargearAcquired)
        )"));
        m_events.SendEvent(
            ObjectsGameEvent(GameEventSys::GE_WargearDropped, nullptr, cloakID, drop->GetID()));
        // The folder holds a single blueprint, so this id belongs to none. The rule is called all
        // the same, with nil in its place.
        m_events.SendEvent(ObjectsGameEvent(GameEventSys::GE_WargearDropped, nullptr, cloakID + 100,
                                            drop->GetID()));
        // The event carries just the wargear id and the entity. The owner passed between them is
        // worked out from the entity, which is why the expected text uses its GetOwnerID.
        m_events.SendEvent(
            ObjectsGameEvent(GameEventSys::GE_WargearAcquired, nullptr, cloakID, drop->GetID()));
    }
    PropertyBagGroupManager::Destroy();
    fs::FilePath::RemoveAlias("RuleWargear");
    ASSERT_TRUE(loaded);
    ASSERT_NE(cloak, nullptr);
    const std::string blueprint = std::to_string(BGT_Wargear) + ":" + std::to_string(cloakID);
    EXPECT_EQ(Calls(), "dropped " + blueprint + ",dropped nil,acquired " + blueprint + " by " +
                           std::to_string(drop->GetOwnerID()) + " from " +
                           std::to_string(drop->GetID()));
}

TEST_F(RuleSystemTest, AFailingRuleIsLoggedWithItsNameAndStaysRegistered)
{
    // Good is registered last, so its note shows that the delivery went on after both failures.
    // Spin never returns by itself and is ended by the instruction limit of the script state.
    ASSERT_TRUE(Run(R"(
        function Bad() error('boom') end
        function Spin() while true do end end
        function Good() Note('good') end
        Rule_AddEvent(Bad, GE_GameOver)
        Rule_AddEvent(Spin, GE_GameOver)
        Rule_AddEvent(Good, GE_GameOver)
    )"));
    // The log is never cleared, so the counts grow with the rounds: after round 2 there are two
    // entries for Bad, two for Spin and four lines saying that a rule could not be executed.
    for (int round = 1; round <= 2; ++round)
    {
        Send(GameEventSys::GE_GameOver);
        EXPECT_EQ(Calls(), "good") << round;
        int badLogged = 0;
        int spinLogged = 0;
        int notExecuted = 0;
        for (const std::string& line : m_vesk.GetLog())
        {
            badLogged +=
                line.find("'Bad'") != std::string::npos && line.find("boom") != std::string::npos;
            spinLogged += line.find("'Spin'") != std::string::npos &&
                          line.find("instruction limit") != std::string::npos;
            notExecuted += line.find("Could not execute rule: '") != std::string::npos;
        }
        // Once more each round: the failing rules are called again.
        EXPECT_EQ(badLogged, round);
        EXPECT_EQ(spinLogged, round);
        EXPECT_EQ(notExecuted, 2 * round);
    }
    // Failing does not mark a rule as killed, so the purge removes nothing and all three stay.
    m_rules.PurgeKilledRules();
    const auto rules = m_rules.GetRules();
    ASSERT_EQ(rules.size(), 3u);
    for (const auto& rule : rules)
    {
        EXPECT_FALSE(rule.killed) << rule.name;
        EXPECT_EQ(rule.totalCalls, 2) << rule.name << ": failed calls count too";
    }
}

TEST_F(RuleSystemTest, RefreshFollowsTheGlobalNamesAndDropsRulesWhoseFunctionIsGone)
{
    // Both names change after the rules were added: F now stands for another function and G for
    // nothing. The rules themselves still hold the functions they were given.
    ASSERT_TRUE(Run(R"(
        function F() Note('old') end
        function G() Note('g') end
        Rule_AddEvent(F, GE_GameOver)
        Rule_AddEvent(G, GE_GameOver)
        function F() Note('new') end
        G = nil
    )"));
    Send(GameEventSys::GE_GameOver);
    EXPECT_EQ(Calls(), "old,g") << "a rule keeps its function until refreshed";
    ASSERT_TRUE(Run("Rule_RefreshEvents()"));
    // Outside a delivery the refresh drops G from the list straight away, with no purge in
    // between.
    ASSERT_EQ(m_rules.GetRules().size(), 1u);
    EXPECT_EQ(m_vesk.GetLog().back(),
              "EventRule_Refresh: removing rule 'G' because rule function is not found");
    Send(GameEventSys::GE_GameOver);
    EXPECT_EQ(Calls(), "new");

    // Refreshed by a rule while the list is walked: the rule that lost its function is not
    // called and leaves at the purge.
    ASSERT_TRUE(Run(R"(
        function R() Note('r') H = nil Rule_RefreshEvents() end
        function H() Note('h') end
        Rule_AddEvent(R, GE_PlayerKilled)
        Rule_AddEvent(H, GE_PlayerKilled)
    )"));
    Send(GameEventSys::GE_PlayerKilled);
    EXPECT_EQ(Calls(), "r");
    // The list holds F, R and H. During a delivery the refresh may only mark H, since taking it
    // out would change the list while it is being walked; the purge then brings the count down to
    // 2.
    EXPECT_EQ(m_rules.GetRules().size(), 3u);
    m_rules.PurgeKilledRules();
    EXPECT_EQ(m_rules.GetRules().size(), 2u);
}

TEST_F(RuleSystemTest, ADeliveryLeavesTheCallersStackAsItFoundIt)
{
    lua_State* state = m_vesk.GetState().GetState();
    ASSERT_TRUE(Run("function F() Note('f') end Rule_AddEvent(F, GE_GameOver)"));
    // Rules run whether the caller left nothing, a table or another value on the stack.
    for (int pushed : {0, 1, 2})
    {
        // The loop value picks a case and is not a count: 0 leaves the stack empty, 1 pushes a
        // table and 2 pushes a number. That is why the expected height is 1 for both of the last
        // two.
        lua_settop(state, 0);
        if (pushed == 1)
        {
            lua_newtable(state);
        }
        else if (pushed == 2)
        {
            lua_pushnumber(state, 7);
        }
        Send(GameEventSys::GE_GameOver);
        ASSERT_EQ(lua_gettop(state), pushed == 0 ? 0 : 1) << pushed;
        if (pushed != 0)
        {
            EXPECT_EQ(lua_type(state, -1), pushed == 1 ? LUA_TTABLE : LUA_TNUMBER) << pushed;
        }
        // The stack is emptied before Calls, which runs a script of its own on the same state.
        lua_settop(state, 0);
        EXPECT_EQ(Calls(), "f") << pushed;
    }
    lua_settop(state, 0);
}

TEST_F(RuleSystemTest, TheDumpListsTheRulesAndResetsTheCounters)
{
    // Both lines were traced during SetUp, before this test did anything.
    EXPECT_TRUE(Has(" -- No Rules"));
    EXPECT_TRUE(Has("Game event rule system initialized"));
    ASSERT_TRUE(Run("function F() end Rule_AddEvent(F, GE_GameOver)"));
    EXPECT_TRUE(Has("*Event Rule added: F (game event type: 88)\n"));
    Send(GameEventSys::GE_GameOver);
    Send(GameEventSys::GE_GameOver);
    ASSERT_TRUE(Run("Rule_RemoveAllEvents()"));
    m_rules.PurgeKilledRules();
    EXPECT_TRUE(Has("*Rule destroyed: F(totalCalls:2)\n"));
    // F was called twice before the dump, so both numbers are 2. Lines are compared whole, so the
    // column widths are checked as well.
    EXPECT_TRUE(Has("         2                   2    true  F"));
}

// The saved rules of a system, as bytes.
std::vector<uint8_t> Save(const LuaGameEventRuleSystem& rules)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        // The chunky lives in its own block and is gone before the buffer is read, so anything it
        // writes when it closes is part of the bytes returned.
        fs::Chunky chunky(stream);
        rules.SaveRules(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Errors from LoadRules pass through to the caller, where the tests on damaged data expect them.
void Load(LuaGameEventRuleSystem& rules, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    rules.LoadRules(chunky);
}

TEST_F(RuleSystemTest, OnlyNamedRulesAreSavedAndRestoredByName)
{
    // A function without a global name cannot be looked up again after a load, so the third rule
    // is left out of the save.
    ASSERT_TRUE(Run(R"(
        function Kept() Note('kept') end
        function Gone() end
        Rule_AddEvent(Kept, GE_GameOver)
        Rule_AddEvent(Gone, GE_PlayerKilled)
        Rule_AddEvent(function() end, GE_GameOver)
    )"));
    // One delivery before the save gives Kept a call count of 1, so the test can tell a restored
    // counter from a new one.
    Send(GameEventSys::GE_GameOver);
    const std::vector<uint8_t> bytes = Save(m_rules);

    World world;
    Vesk vesk(world);
    // The second script state has its own functions. Kept exists there with another body, and Gone
    // exists but is a number, so finding the name is not enough to restore a rule.
    ASSERT_TRUE(vesk.GetState().RunString(
        "calls = {} function Kept() calls[#calls + 1] = 'restored' end Gone = 5", false));
    LuaGameEventRuleSystem restored;
    restored.Init(nullptr, &vesk.GetState(), &vesk);
    Load(restored, bytes);
    // Loading alone brings back both named rules with their counters and does not yet ask whether
    // the functions exist.
    ASSERT_EQ(restored.GetRules().size(), 2u);
    EXPECT_EQ(restored.GetRules()[0].totalCalls, 1);
    // Functions are looked up by name in this second step, once the scripts have defined them.
    // Kept gets the new function, and Gone is dropped with a line in the log.
    restored.RestoreRulesAfterLoad();
    ASSERT_EQ(restored.GetRules().size(), 1u);
    EXPECT_EQ(restored.GetRules()[0].name, "Kept");
    EXPECT_EQ(vesk.GetLog().back(), "'Gone' - Could not restore rule on load!");
    // This test's system and the restored one both hear the event.
    Send(GameEventSys::GE_GameOver);
    ASSERT_TRUE(vesk.GetState().RunString("joined = table.concat(calls, ',')", false));
    std::string joined;
    vesk.GetState().GetString("joined", joined);
    EXPECT_EQ(joined, "restored");
    // The restored system is local and ends before the fixture's event system. TearDown shuts down
    // only m_rules, so this one has to be shut down here.
    restored.Shutdown();
}

TEST_F(RuleSystemTest, OnlyAnonymousRulesSaveAnEmptyFolder)
{
    ASSERT_TRUE(Run("Rule_AddEvent(function() end, GE_GameOver)"));
    LuaGameEventRuleSystem reader;
    // The reader was never given a script state: loading needs none, because functions are only
    // looked up when the rules are restored. An empty save has to load without an error.
    Load(reader, Save(m_rules));
    EXPECT_TRUE(reader.GetRules().empty());
}

TEST_F(RuleSystemTest, DamagedSavesAreRefused)
{
    ASSERT_TRUE(Run("function F() end Rule_AddEvent(F, GE_GameOver)"));
    const std::vector<uint8_t> bytes = Save(m_rules);
    // Every cut of the data is refused (never read past its end, nothing added).
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        // Each cut gets a new reader, so a rule that slipped in from one cut cannot be confused
        // with the next.
        LuaGameEventRuleSystem reader;
        const std::vector<uint8_t> cut(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_ANY_THROW(Load(reader, cut)) << size;
        EXPECT_TRUE(reader.GetRules().empty()) << size;
    }
    // A count larger than the rules that follow.
    LuaGameEventRuleSystem empty;
    // A system without rules writes a count of 0, and no rule data follows that could satisfy a
    // larger one.
    std::vector<uint8_t> lying = Save(empty);
    bool patched = false;
    // The sum is on the left because size() - 4 would wrap round to a huge number for fewer than
    // four bytes. The search only confirms that the chunk is there; the bytes to change are found
    // from the end.
    for (size_t i = 0; i + 4 <= lying.size(); ++i)
    {
        if (lying[i] == 'I' && lying[i + 1] == 'N' && lying[i + 2] == 'F' && lying[i + 3] == 'O')
        {
            // The payload, the count, is the last four bytes of the stream's INFO chunk.
            lying[lying.size() - 4] = 0xFF;
            // Together with the byte before it, this raises the count from 0 to 65535, read with
            // the low byte first.
            lying[lying.size() - 3] = 0xFF;
            patched = true;
            break;
        }
    }
    // Should the chunk no longer be found, the test stops here instead of loading unchanged bytes
    // and blaming the reader.
    ASSERT_TRUE(patched);
    LuaGameEventRuleSystem reader;
    EXPECT_ANY_THROW(Load(reader, lying));
    // Throwing is not enough: none of the promised rules may be left behind in the list.
    EXPECT_TRUE(reader.GetRules().empty());
}
}  // namespace
