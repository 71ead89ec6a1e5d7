/*
 * Drives states, command queues and squads through scripted steps and compares the outcome with
 * exact expected results. The state tests share one Log per run: a LoggingState writes a line for
 * an event before its handler answers, so the order of lines shows the order of calls, across
 * nested and successive states too. Commands come in through a World or straight through a
 * StateProcessor, and a prioritizer written for the test picks the state that runs them. The squad
 * tests give a processor sub-states with fixed claims and then read back which sub-state got which
 * members.
 */
#include "engine/corvane/state/basestate.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/commandprioritizer.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/state/squadparallelstateprocessor.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"

namespace
{
using corvanetest::MakeEntity;
using Log = std::vector<std::string>;

// A state whose internal states log every event as "<internal>:<event>".
class LoggingState : public BaseState
{
public:
    LoggingState(int32_t id, Log& log) : BaseState(id, "LoggingState"), m_log(log) {}

    // Wraps `answer` in a handler that logs first and decides second. The meaning of `value`
    // follows `kind`: the ticks to wait for IK_Timed, the id of the state to run for IK_Nested;
    // the plain states here pass 0. Enter starts with the internal state that was added first,
    // whatever its id.
    void Add(int32_t internal, int32_t value, InternalKind kind,
             const std::function<int32_t(const Event&)>& answer)
    {
        // The handler outlives this call, so `answer` and `internal` are captured by value. `this`
        // is needed for the log and the state's own id.
        AddInternalState(
            internal, value, kind,
            [this, internal, answer](const Event& event)
            {
                // Event types appear as numbers. In the traces below 0 is entering, 1 an update, 2
                // leaving, 3 an exit request, 4 comes just before a nested state is updated, and 5
                // is news. So "2.0:1" reads: state 2, internal state 0, updated.
                m_log.push_back(std::to_string(GetStateID()) + "." + std::to_string(internal) +
                                ":" + std::to_string(event.type));
                // A nullptr argument becomes an empty function, and such an internal state logs
                // its events and stays where it is. Calling the empty function unchecked would
                // throw std::bad_function_call.
                return answer ? answer(event) : NO_TRANSITION;
            },
            "logged");
    }

private:
    // A reference, so that an outer state and its nested one can write into the same list and
    // their events interleave in call order.
    Log& m_log;
};

// Plain -> timed (2 ticks) -> nested (a state that ends on its second update) -> end.
TEST(BaseStateTest, PlainTimedAndNestedInternalStatesRunInOrder)
{
    World world;
    EntityController& controller = *MakeEntity(world)->GetController();
    Log log;
    auto* outer = new LoggingState(1, log);
    auto* inner = new LoggingState(2, log);
    controller.AddState(outer, true);
    // The nested state is looked up on the controller by its id, here 2, so it has to be there
    // before the outer state reaches its nested step.
    controller.AddState(inner, true);
    // Answers 1 as soon as it is entered, so the single Enter call below passes through internal
    // state 0 and comes to rest in 1.
    outer->Add(0, 0, BaseState::IK_Plain,
               [](const BaseState::Event& e) { return e.type == BaseState::SEV_Enter ? 1 : -1; });
    outer->Add(1, 2, BaseState::IK_Timed,
               [](const BaseState::Event& e) { return e.type == BaseState::SEV_News ? 2 : -1; });
    // News also arrives with `done` false after a nested update that did not finish. Without the
    // test for `done` the outer state would end one update too early.
    outer->Add(2, 2, BaseState::IK_Nested,
               [](const BaseState::Event& e)
               { return e.type == BaseState::SEV_News && e.done ? BaseState::END_STATE : -1; });
    // Counts update events alone: the type is tested before the increment, so the enter event
    // leaves it at 0 and the second update brings it to 2.
    int updates = 0;
    inner->Add(
        0, 0, BaseState::IK_Plain,
        [&updates](const BaseState::Event& e)
        { return e.type == BaseState::SEV_Update && ++updates == 2 ? BaseState::END_STATE : -1; });

    outer->Enter(nullptr);
    EXPECT_EQ(outer->GetCurrentState(), 1);
    EXPECT_FALSE(outer->Update());  // timer 2 -> 1
    EXPECT_FALSE(outer->Update());  // timer runs out: news, nested state entered
    EXPECT_EQ(outer->GetActiveSubstate(), inner);
    EXPECT_FALSE(outer->Update());  // inner's first update
    EXPECT_TRUE(outer->Update());   // inner ends: news, outer ends
    EXPECT_FALSE(outer->IsActive());
    EXPECT_TRUE(outer->IsEnding());
    // Enter gives the first three lines. The first update takes the timer to 1 and closes with
    // "1.1:1". The second brings news and leaves timed state 1; the nested state is entered before
    // its host ("2.0:0", then "1.2:0"), and the same update still closes with "1.2:1". The third
    // is "1.2:4", "2.0:1", "1.2:5", "1.2:1". In the fourth the news reports done and ends the
    // state, so the last line is the leaving event, with no further update event.
    EXPECT_EQ(log, (Log{"1.0:0", "1.0:2", "1.1:0", "1.1:1", "1.1:5", "1.1:2", "2.0:0", "1.2:0",
                        "1.2:1", "1.2:4", "2.0:1", "1.2:5", "1.2:1", "1.2:4", "2.0:1", "2.0:2",
                        "1.2:5", "1.2:2"}));
}

// The request does not end the state by itself: it reaches the handler as event 3, and the answer
// decides. Here the answer is END_STATE, so Update returns true and goes straight on to leaving.
// There is no "1.0:1" in the log, because a state that has ended gets no update event.
TEST(BaseStateTest, AnExitRequestIsHeardOnceAtTheNextUpdate)
{
    World world;
    EntityController& controller = *MakeEntity(world)->GetController();
    Log log;
    auto* state = new LoggingState(1, log);
    controller.AddState(state, true);
    state->Add(0, 0, BaseState::IK_Plain,
               [](const BaseState::Event& e)
               { return e.type == BaseState::SEV_ExitRequested ? BaseState::END_STATE : -1; });
    state->Enter(nullptr);
    state->RequestExit();
    EXPECT_TRUE(state->Update());
    EXPECT_EQ(log, (Log{"1.0:0", "1.0:3", "1.0:2"}));
}

// A state keeps its own copy of its names: texts built at run time may change or go once the
// state is made, and a null name reads as "".
TEST(BaseStateTest, NamesOutliveTheTextsTheyWereGivenIn)
{
    World world;
    EntityController& controller = *MakeEntity(world)->GetController();
    std::string stateName = "StateNamedAtRunTime";
    std::string internalName = "INTERNAL_STATE_NAMED_AT_RUN_TIME";
    auto* state = new BaseState(7, stateName.c_str());
    auto* unnamed = new BaseState(8, nullptr);
    controller.AddState(state, true);
    controller.AddState(unnamed, true);
    state->AddInternalState(
        0, 0, BaseState::IK_Plain, [](const BaseState::Event&) { return BaseState::NO_TRANSITION; },
        internalName.c_str());
    unnamed->AddInternalState(
        0, 0, BaseState::IK_Plain, [](const BaseState::Event&) { return BaseState::NO_TRANSITION; },
        nullptr);
    // Overwriting with the same length reuses the buffer, so a state that had kept the pointer
    // would now show a row of x or y. Clearing and shrinking afterwards lets the string give the
    // buffer up as well.
    stateName.assign(stateName.size(), 'x');
    internalName.assign(internalName.size(), 'y');
    stateName.clear();
    internalName.clear();
    stateName.shrink_to_fit();
    internalName.shrink_to_fit();

    state->Enter(nullptr);
    unnamed->Enter(nullptr);
    std::string text;
    state->AppendDebugString(text);
    EXPECT_EQ(text, "StateNamedAtRunTime (INTERNAL_STATE_NAMED_AT_RUN_TIME)");
    EXPECT_STREQ(state->GetName(), "StateNamedAtRunTime");
    // AppendDebugString adds to the text it is given, so the first state's output has to be
    // cleared before the second one is read.
    text.clear();
    unnamed->AppendDebugString(text);
    // Both names were null. The blank and the brackets of the "name (internal)" form stay, with
    // nothing in the two places.
    EXPECT_EQ(text, " ()");
    // Equal names made by two states read alike.
    const BaseState again(9, "StateNamedAtRunTime");
    // Compares the characters, not the pointers, so the check holds whether or not equal names
    // share storage.
    EXPECT_STREQ(again.GetName(), state->GetName());
}

// The prioritiser starts a state with a command; a queued command waits while it is in
// flight and starts when the state ends; an immediate one replaces both.
TEST(StateProcessorTest, QueuedCommandsWaitForTheCommandInFlight)
{
    struct Prioritizer : CommandPrioritizer
    {
        BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override
        {
            // Ids below 50 all run in the one state 1. Null for a higher id means that no state
            // takes the command.
            return command.GetCommandID() < 50 ? controller.QIState(1) : nullptr;
        }
    };
    World world;
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    SquadController& controller = *squad->GetController();
    Prioritizer prioritizer;
    // Has to be set before the first command is sent, since the prioritizer is what turns a
    // command into a state.
    controller.GetStateProcessor().SetPrioritizer(&prioritizer);
    Log log;
    auto* state = new LoggingState(1, log);
    controller.AddState(state, true);
    // One counter serves all commands, so the state ends at every second update. A command that
    // starts on an even count therefore runs for two updates. The handler's -2 ends the state, as
    // END_STATE does elsewhere in these tests.
    int ticks = 0;
    state->Add(0, 0, BaseState::IK_Plain,
               [&ticks](const BaseState::Event& e)
               { return e.type == BaseState::SEV_Update && ++ticks % 2 == 0 ? -2 : -1; });

    // The second argument tells whether the order queues. 10 starts at once because nothing is
    // running; 11 and 12 line up behind it in the order sent.
    world.DoCommand(*WorldDoCommandSquad(10, false, nullptr, *squad));
    world.DoCommand(*WorldDoCommandSquad(11, true, nullptr, *squad));
    world.DoCommand(*WorldDoCommandSquad(12, true, nullptr, *squad));
    WorldCommandQueue& queue = controller.GetCommandQueue();
    ASSERT_NE(queue.GetCurrentCommand(), nullptr);
    EXPECT_EQ(queue.GetCurrentCommand()->GetCommandID(), 10u);
    ASSERT_NE(queue.GetInflightCommand(), nullptr);  // the next order waiting
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 11u);
    EXPECT_TRUE(queue.IsQueued(11));
    EXPECT_EQ(queue.GetQueuedCount(), 2u);
    // Two steps bring ticks to 2. The end of command 10 lets the next order start within the same
    // step, so 11 is already current afterwards and 12 has moved up to be the next one waiting.
    world.Simulate();
    world.Simulate();  // 10 ends, 11 starts
    EXPECT_EQ(queue.GetCurrentCommand()->GetCommandID(), 11u);
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 12u);
    EXPECT_FALSE(queue.IsQueued(11));
    // An immediate order takes over from 11 and also discards 12, which was still waiting; hence
    // the queued count of 0 below.
    world.DoCommand(*WorldDoCommandSquad(13, false, nullptr, *squad));
    EXPECT_EQ(queue.GetCurrentCommand()->GetCommandID(), 13u);
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    EXPECT_EQ(queue.GetInflightCommand(), nullptr);
    world.DoCommand(*WorldDoCommandSquad(70, false, nullptr, *squad));  // nobody takes it
    // An order that finds no state leaves the command in progress as it was, so 13 is still
    // current.
    EXPECT_EQ(queue.GetCurrentCommand()->GetCommandID(), 13u);
}

// Members in ascending id go to the first enabled sub-state with work for them.
TEST(SquadParallelStateProcessorTest, MembersGoToTheFirstEnabledSubStateWithWork)
{
    struct SubState : SquadParallelState
    {
        // Takes the rule as a function, so one type can stand for several sub-states with
        // overlapping claims.
        SubState(int32_t id, std::function<bool(const Entity&)> wants)
            : SquadParallelState(id), wants(std::move(wants))
        {
        }
        bool HasWorkFor(const Entity& member) const override { return wants(member); }
        std::function<bool(const Entity&)> wants;
    };
    World world;
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    std::vector<Entity*> members;
    members.reserve(6);
    for (int i = 0; i < 6; ++i)
    {
        members.push_back(MakeEntity(world));
    }
    for (int i = 5; i >= 0; --i)  // added out of order: kept in id order
    {
        // Adding from the highest id down exposes any reliance on insertion order: a processor
        // that kept it would list the even members as 4, 2, 0.
        squad->AddEntity(*members[static_cast<size_t>(i)]);
    }
    // Members are compared by their distance from the first id, so the start of the world's
    // numbering does not matter. The six ids do have to be consecutive for the offsets 0 to 5 to
    // come out.
    const uint32_t first = members[0]->GetID();
    SubState even(1, [first](const Entity& e) { return (e.GetID() - first) % 2 == 0; });
    SubState low(2, [first](const Entity& e) { return e.GetID() - first < 3; });
    SubState all(3, [](const Entity&) { return true; });
    // No chain is added here, so indices 0, 1 and 2 of GetAssigned stand for the three constructor
    // arguments in that order.
    SquadParallelStateProcessor processor(*squad->GetController(), &even, &low, &all, false, false);
    const auto ids = [first](const std::vector<Entity*>& list)
    {
        std::vector<uint32_t> offsets;
        offsets.reserve(list.size());
        for (const Entity* e : list)
        {
            offsets.push_back(e->GetID() - first);
        }
        return offsets;
    };
    // The claims overlap on purpose. With both flags on, member 0 fits all three rules and goes to
    // `even`, member 1 goes to `low`, and 3 and 5 are left for `all`. With `even` off, `low` gets
    // 0, 1 and 2. With `low` off, 1 falls through to `all`.
    const struct
    {
        bool evenEnabled;
        bool lowEnabled;
        std::vector<uint32_t> expected[3];
    } cases[] = {
        {true, true, {{0, 2, 4}, {1}, {3, 5}}},
        {false, true, {{}, {0, 1, 2}, {3, 4, 5}}},
        {true, false, {{0, 2, 4}, {}, {1, 3, 5}}},
    };
    for (const auto& c : cases)
    {
        even.SetEnabled(c.evenEnabled);
        low.SetEnabled(c.lowEnabled);
        // The same processor serves all the cases, so Update has to rebuild the assignment from
        // nothing and use the flags as they stand now.
        processor.Update();
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(ids(processor.GetAssigned(i)), c.expected[i]) << i;
        }
    }
}
}  // namespace

namespace
{
// A squad of `count` new entities; `first` gets the lowest member id.
Squad* MakeSquadOf(World& world, int count, uint32_t& first)
{
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    for (int i = 0; i < count; ++i)
    {
        Entity* member = MakeEntity(world);
        // Set by the first pass alone, which relies on new entities getting rising ids; callers
        // treat `first` + n as the id of member n. With a count of 0 the caller's value stays
        // untouched.
        first = i == 0 ? member->GetID() : first;
        squad->AddEntity(*member);
    }
    return squad;
}

// Counts the events of one internal-state machine and answers from a table of rules.
struct EdgeCase
{
    const char* name;
    // Fills state 1, which is already on the controller, and may add more states there. It returns
    // before a handler is called, so a handler must not refer to locals of this function.
    std::function<void(BaseState&, ControllerBase&, Log&)> build;
    // The number of Update calls. The last must return true and those before it false; with 0,
    // Enter alone has to end the state.
    int updates;
    Log expected;
};

TEST(BaseStateTest, InternalStateEdgeCases)
{
    // Ends the state on the news that the timer ran out or the nested state finished, and stays
    // put on any other event, including news that the nested state is still running.
    const auto endOnNews = [](const BaseState::Event& e)
    { return e.type == BaseState::SEV_News && e.done ? BaseState::END_STATE : -1; };
    const EdgeCase cases[] = {
        {"timed for 1 tick: news at the first update",
         [&](BaseState& s, ControllerBase&, Log&)
         { static_cast<LoggingState&>(s).Add(0, 1, BaseState::IK_Timed, endOnNews); },
         1,
         {"1.0:0", "1.0:5", "1.0:2"}},
        {"timed for 0 ticks: news at the first update too",
         [&](BaseState& s, ControllerBase&, Log&)
         { static_cast<LoggingState&>(s).Add(0, 0, BaseState::IK_Timed, endOnNews); },
         1,
         {"1.0:0", "1.0:5", "1.0:2"}},
        {"timed for 2 ticks: the first update only updates",
         [&](BaseState& s, ControllerBase&, Log&)
         { static_cast<LoggingState&>(s).Add(0, 2, BaseState::IK_Timed, endOnNews); },
         2,
         {"1.0:0", "1.0:1", "1.0:5", "1.0:2"}},
        {"nested: news false after each update of the nested state, true once",
         [&](BaseState& s, ControllerBase& c, Log& log)
         {
             auto* inner = new LoggingState(2, log);
             c.AddState(inner, true);
             // Shared ownership keeps the counter alive in the handler after `build` has returned;
             // a plain local captured by reference would be gone by the first update.
             auto ticks = std::make_shared<int>(0);
             inner->Add(0, 0, BaseState::IK_Plain,
                        [ticks](const BaseState::Event& e) {
                            return e.type == BaseState::SEV_Update && ++*ticks == 2
                                       ? BaseState::END_STATE
                                       : -1;
                        });
             // The log is captured as a pointer and endOnNews as a copy, since the handler runs
             // after this function's own parameters have gone.
             static_cast<LoggingState&>(s).Add(0, 2, BaseState::IK_Nested,
                                               [log = &log, endOnNews](const BaseState::Event& e)
                                               {
                                                   if (e.type == BaseState::SEV_News)
                                                   {
                                                       // LoggingState has already written "1.0:5" when this
                                                       // runs, so the word lands right after that line in
                                                       // the expected log.
                                                       log->push_back(e.done ? "done" : "running");
                                                   }
                                                   return endOnNews(e);
                                               });
         },
         2,
         {"2.0:0", "1.0:0", "1.0:4", "2.0:1", "1.0:5", "running", "1.0:1", "1.0:4", "2.0:1",
          "2.0:2", "1.0:5", "done", "1.0:2"}},
        {"nested state with no first internal state: done at the next update",
         [&](BaseState& s, ControllerBase& c, Log& log)
         {
             // The nested state is found but has nothing to enter, so no line starting with "2."
             // appears. Its host still gets event 4 and then news with `done` true, the same trace
             // as for a state that is missing altogether.
             c.AddState(new LoggingState(2, log), true);  // no internal states
             static_cast<LoggingState&>(s).Add(0, 2, BaseState::IK_Nested, endOnNews);
         },
         1,
         {"1.0:0", "1.0:4", "1.0:5", "1.0:2"}},
        {"nested state the controller lacks: done at the next update",
         [&](BaseState& s, ControllerBase&, Log&)
         { static_cast<LoggingState&>(s).Add(0, 9, BaseState::IK_Nested, endOnNews); },
         1,
         {"1.0:0", "1.0:4", "1.0:5", "1.0:2"}},
        {"re-adding an id replaces it in place; ids need not ascend",
         [&](BaseState& s, ControllerBase&, Log& log)
         {
             // 7 is added first and keeps that first place when it is replaced, so Enter starts
             // there and not in 3. Both replacements must take effect: the original handlers
             // answer nothing, and the state would stay in 7.
             auto& state = static_cast<LoggingState&>(s);
             state.Add(7, 0, BaseState::IK_Plain, nullptr);
             state.Add(3, 0, BaseState::IK_Plain, nullptr);
             state.Add(7, 0, BaseState::IK_Plain,
                       [log = &log](const BaseState::Event& e)
                       {
                           // Runs for whatever event arrives, so "replaced" shows up twice: after
                           // entering 7 and again after leaving it for 3.
                           log->push_back("replaced");
                           return e.type == BaseState::SEV_Enter ? 3 : -1;
                       });
             state.Add(3, 0, BaseState::IK_Plain,
                       [](const BaseState::Event& e)
                       { return e.type == BaseState::SEV_Update ? BaseState::END_STATE : -1; });
         },
         1,
         {"1.7:0", "replaced", "1.7:2", "replaced", "1.3:0", "1.3:1", "1.3:2"}},
        {"END_STATE from the enter handler ends the state at once",
         [&](BaseState& s, ControllerBase&, Log&)
         {
             // The leaving event is delivered even when the enter handler itself asks for the end,
             // so "1.0:2" still follows "1.0:0".
             static_cast<LoggingState&>(s).Add(
                 0, 0, BaseState::IK_Plain,
                 [](const BaseState::Event& e)
                 { return e.type == BaseState::SEV_Enter ? BaseState::END_STATE : -1; });
         },
         0,
         {"1.0:0", "1.0:2"}},
    };
    for (const EdgeCase& c : cases)
    {
        // A new world, controller and log for each row keep the reused state ids 1 and 2 from
        // clashing and the traces separate.
        World world;
        EntityController& controller = *MakeEntity(world)->GetController();
        Log log;
        auto* state = new LoggingState(1, log);
        controller.AddState(state, true);
        // Must come after AddState and before Enter: the builders may add nested states to the
        // controller, and Enter needs the first internal state in place.
        c.build(*state, controller, log);
        state->Enter(nullptr);
        for (int i = 0; i < c.updates; ++i)
        {
            EXPECT_EQ(state->Update(), i + 1 == c.updates) << c.name << " update " << i;
        }
        EXPECT_FALSE(state->IsActive()) << c.name;
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// A controller of its own with a default (idle) state 0, for the processor's routing.
class RoutingController : public ControllerBase
{
public:
    Type GetType() const override { return RT_Entity; }
    uint32_t GetID() const override { return 1; }
    // The state a stop falls back to. The tests that need it add it under id 0.
    BaseState* GetDefaultState() override { return QIState(0); }
};

struct RoutingPrioritizer : CommandPrioritizer
{
    static constexpr uint32_t kStop = 1;
    static constexpr uint32_t kFlush = 42;
    static constexpr uint32_t kPlayerOnly = 78;
    CommandRoute RouteCommand(const WorldCommand& command) const override
    {
        switch (command.GetCommandID())
        {
            case kStop:
                return CR_Stop;
            case kFlush:
                return CR_FlushQueue;
            case kPlayerOnly:
                return CR_NotForStates;
            default:
                return CR_States;
        }
    }
    // Stands for a moment when the controller may not change state. Tests flip mayStart to see
    // that neither a stop nor the processor's own idle start gets past it.
    bool CanTakeNewState(const ControllerBase&) const override { return mayStart; }
    BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override
    {
        // The last digit of the command id names the state: command 3 starts state 3 and command 5
        // starts state 5.
        return controller.QIState(static_cast<int32_t>(command.GetCommandID() % 10));
    }
    bool mayStart = true;
};

// A state that consumes the commands of one id while it runs.
class AbsorbingState : public LoggingState
{
public:
    AbsorbingState(int32_t id, Log& log, uint32_t absorbs)
        : LoggingState(id, log), m_absorbs(absorbs)
    {
    }
    bool ProcessCommand(const WorldCommand& command) override
    {
        // True tells the processor that the running state has dealt with the command itself. A
        // stop is then neither a reason to leave the state nor to drop the queue.
        return command.GetCommandID() == m_absorbs;
    }

private:
    uint32_t m_absorbs;
};

TEST(StateProcessorTest, StopFlushAndCommandsThatNeverReachAState)
{
    const auto command = [](uint32_t id)
    { return WorldCommand(id, WorldCommand::PT_Immediate, Player::InvalidID); };
    struct Case
    {
        const char* name;
        int32_t running;  // state started with command `running` (0: idle, -1: nothing)
        uint32_t queued;  // queued commands
        bool mayStart;
        uint32_t sent;
        // What ProcessCommand returns. A stop counts as taken even when no new state may start and
        // nothing changes; the command routed away from states gives false.
        bool taken;
        int32_t afterwards;  // running state id, -1 none
        size_t queuedAfter;
    };
    // Rows four and five both keep their state and two queued orders, for different reasons: in
    // the one the state absorbs the stop, in the other the prioritizer forbids a new state. The
    // flush row shows that emptying the queue does not touch the running state.
    const Case cases[] = {
        {"stop with nothing running starts idle", -1, 0, true, 1, true, 0, 0},
        {"stop during a timed state falls back to idle", 3, 0, true, 1, true, 0, 0},
        {"stop drops the queued orders", 3, 2, true, 1, true, 0, 0},
        {"a state that records the stop keeps running", 5, 2, true, 1, true, 5, 2},
        {"no new state allowed: stop changes nothing", 3, 2, false, 1, true, 3, 2},
        {"flush drops the queue only", 3, 2, true, 42, true, 3, 0},
        {"player commands never reach a state", 3, 2, true, 78, false, 3, 2},
    };
    for (const Case& c : cases)
    {
        RoutingController controller;
        RoutingPrioritizer prioritizer;
        StateProcessor& processor = controller.GetStateProcessor();
        processor.SetPrioritizer(&prioritizer);
        Log log;
        auto* idle = new LoggingState(0, log);
        auto* timed = new LoggingState(3, log);
        // Absorbs id 1, which is the stop command.
        auto* absorbing = new AbsorbingState(5, log, 1);
        idle->Add(0, 0, BaseState::IK_Plain, nullptr);
        timed->Add(0, 50, BaseState::IK_Timed, nullptr);
        absorbing->Add(0, 0, BaseState::IK_Plain, nullptr);
        controller.AddState(idle, true);
        controller.AddState(timed, true);
        controller.AddState(absorbing, true);
        if (c.running >= 0)
        {
            // Command 3 or 5 starts the state of the same number. The rows with -1 skip this and
            // leave the processor without a state.
            ASSERT_TRUE(processor.ProcessCommand(command(static_cast<uint32_t>(c.running))));
        }
        for (uint32_t i = 0; i < c.queued; ++i)
        {
            // Pushed straight into the queue: sent through the processor, an immediate command
            // would replace the running state and not wait.
            controller.GetCommandQueue().Push(command(3));
        }
        // Set after the start above, because that start itself needs permission for a new state.
        prioritizer.mayStart = c.mayStart;
        // Drops the enter events of the setup, so the log holds just what the tested command
        // caused.
        log.clear();
        EXPECT_EQ(processor.ProcessCommand(command(c.sent)), c.taken) << c.name;
        const BaseState* running = processor.GetCurrentState();
        EXPECT_EQ(running != nullptr ? running->GetStateID() : -1, c.afterwards) << c.name;
        EXPECT_EQ(controller.GetCommandQueue().GetQueuedCount(), c.queuedAfter) << c.name;
        if (c.running == 3 && c.afterwards == 0)
        {
            EXPECT_EQ(log, (Log{"3.0:2", "0.0:0"})) << c.name;  // the timed state heard its exit
            // The idle state is entered without a command behind it, so the stopped order must not
            // linger as the current one.
            EXPECT_EQ(controller.GetCommandQueue().GetCurrentCommand(), nullptr) << c.name;
        }
    }
    // No new state allowed: the processor starts no idle state of its own either.
    RoutingController controller;
    RoutingPrioritizer prioritizer;
    prioritizer.mayStart = false;
    controller.GetStateProcessor().SetPrioritizer(&prioritizer);
    Log log;
    auto* idle = new LoggingState(0, log);
    idle->Add(0, 0, BaseState::IK_Plain, nullptr);
    controller.AddState(idle, true);
    controller.RefreshStateProcessingRequired();
    controller.GetStateProcessor().Update();
    // Update is free to start the default state here and would do so if it did not ask
    // CanTakeNewState first.
    EXPECT_FALSE(idle->IsActive());
}

TEST(StateProcessorTest, ANestedStateIsActiveButNotTheTopLevelState)
{
    RoutingController controller;
    RoutingPrioritizer prioritizer;
    controller.GetStateProcessor().SetPrioritizer(&prioritizer);
    Log log;
    auto* outer = new LoggingState(4, log);
    auto* inner = new LoggingState(2, log);
    // Nested state 2 is entered together with state 4, so both are running once the command has
    // been processed; no Update is needed.
    outer->Add(0, 2, BaseState::IK_Nested, nullptr);
    inner->Add(0, 0, BaseState::IK_Plain, nullptr);
    controller.AddState(outer, true);
    controller.AddState(inner, true);
    ASSERT_TRUE(controller.GetStateProcessor().ProcessCommand(
        WorldCommand(4, WorldCommand::PT_Immediate, Player::InvalidID)));
    EXPECT_EQ(controller.IsStateActive(2), inner);
    // State 2 runs inside state 4, so a question about the top level has to say no although
    // IsStateActive finds it.
    EXPECT_EQ(controller.IsTopStateActive(2), nullptr);
    EXPECT_EQ(controller.IsStateActive(4), outer);
    EXPECT_EQ(controller.IsTopStateActive(4), outer);
    // An id that no state has gives null, not an error.
    EXPECT_EQ(controller.IsTopStateActive(7), nullptr);
}

// A state made on first use: the questions that cannot reach a state that never ran (is it
// there, does it run, switching it off) make none; the first question for the state itself
// makes it once, with the controller set, and every state is made for the walk over them.
TEST(ControllerStatesTest, AStateMadeOnUseIsMadeOnceAtTheFirstQuestionForIt)
{
    RoutingController controller;
    struct Made
    {
        Log log;
        int count = 0;
    } made;
    // Captures nothing and gets its data through `context`. The cast takes away a const that the
    // parameter type adds; the object behind it, `made`, is not const.
    const ControllerBase::StateMaker make = [](ControllerBase&, const void* context)
    {
        auto& counted = *static_cast<Made*>(const_cast<void*>(context));
        ++counted.count;
        // The id comes from the order of making: the first state made is 4 and the second 5. They
        // match the ids registered below because 4 is asked for first.
        return static_cast<BaseState*>(new LoggingState(3 + counted.count, counted.log));
    };
    controller.AddStateMadeOnUse(4, make, &made);
    controller.AddStateMadeOnUse(5, make, &made);
    EXPECT_TRUE(controller.HasState(4));
    EXPECT_FALSE(controller.HasState(6));
    EXPECT_EQ(controller.IsStateActive(4), nullptr);
    // Switching off is accepted and remembered before the state exists. QIState then answers null
    // for the disabled id without making it, so the count is still 0.
    EXPECT_TRUE(controller.SetStateEnabled(4, false));
    EXPECT_EQ(controller.QIState(4), nullptr);
    EXPECT_EQ(made.count, 0);

    // QIStateAny disregards the disabled flag, so this is the first question that needs the state
    // itself and runs the maker.
    BaseState* four = controller.QIStateAny(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetStateID(), 4);
    EXPECT_EQ(four->GetController(), &controller);
    // The second question returns the stored state; the count of 1 shows that the maker did not
    // run again.
    EXPECT_EQ(controller.QIStateAny(4), four);
    EXPECT_EQ(made.count, 1);
    // The walk has to hand out real states, so it makes 5 now and raises the count to 2. The list
    // follows the order of registration.
    const std::vector<BaseState*> states = controller.GetStates();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], four);
    EXPECT_EQ(states[1]->GetStateID(), 5);
    EXPECT_EQ(made.count, 2);
}

// Orders handed to the world's step list run after the controllers' pass of the same step, in
// append order, and count as queued for their receiver until then.
TEST(StateProcessorTest, OrdersMadeInTheStepRunAfterTheControllersPass)
{
    struct Prioritizer : CommandPrioritizer
    {
        BaseState* SelectState(ControllerBase& controller, const WorldCommand&) override
        {
            return controller.QIState(1);
        }
    };
    World world;
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    SquadController& controller = *squad->GetController();
    Prioritizer prioritizer;
    controller.GetStateProcessor().SetPrioritizer(&prioritizer);
    Log log;
    auto* state = new LoggingState(1, log);
    state->Add(0, 0, BaseState::IK_Plain, nullptr);
    controller.AddState(state, true);

    // Neither order has reached the squad yet, not even the immediate one: both sit in the world's
    // list until the step runs. That is why there is no current command below although IsQueued
    // already says yes.
    world.QueueStepCommand(*WorldDoCommandSquad(10, false, nullptr, *squad));
    world.QueueStepCommand(*WorldDoCommandSquad(11, true, nullptr, *squad));
    WorldCommandQueue& queue = controller.GetCommandQueue();
    EXPECT_TRUE(queue.IsQueued(10));
    EXPECT_TRUE(queue.IsQueued(11));
    EXPECT_FALSE(queue.IsQueued(12));
    EXPECT_EQ(queue.GetCurrentCommand(), nullptr);
    // In flight from the step list: the first order naming this squad.
    ASSERT_NE(queue.GetInflightCommand(), nullptr);
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 10u);
    Squad* other = world.CreateSquad(nullptr, Player::Base_PlayerID);
    // The step list is shared by the whole world, so the lookup has to filter by receiver: the two
    // waiting orders name the first squad.
    EXPECT_EQ(other->GetController()->GetCommandQueue().GetInflightCommand(), nullptr);
    // Runs the step list dry. 10 is immediate and becomes current; 11 is queued and moves into the
    // squad's own queue behind it.
    world.Simulate();
    EXPECT_EQ(world.GetStepCommandCount(), 0u);
    ASSERT_NE(queue.GetCurrentCommand(), nullptr);
    EXPECT_EQ(queue.GetCurrentCommand()->GetCommandID(), 10u);
    EXPECT_TRUE(queue.IsQueued(11));  // now in the receiver's own queue
    ASSERT_NE(queue.GetInflightCommand(), nullptr);
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 11u);
    EXPECT_EQ(queue.GetQueuedCount(), 1u);
    // The receiver's own queue answers before the step list.
    world.QueueStepCommand(*WorldDoCommandSquad(12, true, nullptr, *squad));
    // 12 waits in the step list while 11 waits in the squad's queue, so 11 is still the next
    // order.
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 11u);
    // The state had not yet run in that step: it was entered, not updated.
    EXPECT_EQ(log, (Log{"1.0:0"}));
}

// Members go to the constructor's first sub-state, then the chain, then its second and third.
TEST(SquadParallelStateProcessorTest, TheChainRunsBetweenTheFirstAndTheClosingSubStates)
{
    struct SubState : SquadParallelState
    {
        SubState(int32_t id, std::function<bool(uint32_t)> wants)
            : SquadParallelState(id), wants(std::move(wants))
        {
        }
        bool HasWorkFor(const Entity& member) const override
        {
            // Works on the offset from `first`, which has to be filled in before the processor is
            // updated.
            return wants(member.GetID() - first);
        }
        std::function<bool(uint32_t)> wants;
        uint32_t first = 0;
    };
    World world;
    uint32_t first = 0;
    Squad* squad = MakeSquadOf(world, 6, first);
    SubState outOfControl(1, [](uint32_t offset) { return offset == 0; });
    SubState wait(2, [](uint32_t) { return false; });
    SubState finished(3, [](uint32_t) { return true; });
    SubState evens(4, [](uint32_t offset) { return offset % 2 == 0; });
    SubState low(5, [](uint32_t offset) { return offset < 4; });
    for (SubState* s : {&outOfControl, &wait, &finished, &evens, &low})
    {
        s->first = first;
    }
    // The processor is new in each pass but the sub-states are reused, so the enabled flag of
    // `low` is set explicitly both times.
    for (const bool lowEnabled : {true, false})
    {
        SquadParallelStateProcessor processor(*squad->GetController(), &outOfControl, &wait,
                                              &finished, false, false);
        processor.AddState(&evens);
        processor.AddState(&low);
        low.SetEnabled(lowEnabled);
        ASSERT_EQ(processor.GetStateCount(), 5u);
        // `evens` holds members 2 and 4 in both passes, which is enough to keep the processor from
        // being done.
        EXPECT_FALSE(processor.Update());  // chain links still hold members
        // Without the second link, finished takes its members.
        const size_t expected[] = {1, 2, lowEnabled ? 2u : 0u, 0, lowEnabled ? 1u : 3u};
        // The order is outOfControl, evens, low, wait, finished. Member 0 is taken first, so evens
        // gets 2 and 4. With `low` on, it gets 1 and 3 and leaves 5 for finished, giving 1, 2, 2,
        // 0, 1. With it off, finished gets 1, 3 and 5.
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(processor.GetAssigned(i).size(), expected[i]) << i;
        }
    }
}

// The two options over one run of four members: a chain link works for some, the first
// sub-state holds the ones out of control, the third takes the rest. The done test: nobody in
// a chain link or waiting, and somebody finished.
TEST(SquadParallelStateProcessorTest, KeepFinishedAndFinishTogether)
{
    using Offsets = std::set<uint32_t>;
    struct SubState : SquadParallelState
    {
        explicit SubState(int32_t id) : SquadParallelState(id) {}
        bool HasWorkFor(const Entity& member) const override
        {
            return claims->count(member.GetID() - first) != 0;
        }
        // Points at the claims of the current step, so a step is changed by moving the pointer. It
        // must be set before Update, because HasWorkFor follows it unchecked.
        const Offsets* claims = nullptr;
        uint32_t first = 0;
    };
    struct Step
    {
        Offsets working;
        Offsets outOfControl;
    };
    // Member 2 is free in the first step and wanted for work in the second, which separates
    // keeping from not keeping. In the third nobody works and 3 is out of control; in the fourth
    // everyone is.
    const Step steps[] = {
        {{0, 1}, {}},
        {{0, 2}, {}},
        {{}, {3}},
        {{}, {0, 1, 2, 3}},
    };
    struct Expected
    {
        Offsets finished;
        Offsets waiting;
        bool done;
    };
    // Follow member 2. Without keeping it goes from finished back to work in step two; with
    // keeping it stays finished, and later not even the out-of-control claim takes it back.
    // Finishing together puts it in waiting while others work, and moves the waiting ones to
    // finished in step three, when the chain is empty. Step four without keeping is not done,
    // because nobody is finished.
    const struct
    {
        bool keepFinished;
        bool finishTogether;
        Expected after[4];
    } cases[] = {
        {false,
         false,
         {{{2, 3}, {}, false}, {{1, 3}, {}, false}, {{0, 1, 2}, {}, true}, {{}, {}, false}}},
        {true,
         false,
         {{{2, 3}, {}, false},
          {{1, 2, 3}, {}, false},
          {{0, 1, 2, 3}, {}, true},
          {{0, 1, 2, 3}, {}, true}}},
        {false,
         true,
         {{{}, {2, 3}, false}, {{}, {1, 3}, false}, {{0, 1, 2}, {}, true}, {{}, {}, false}}},
        {true,
         true,
         {{{}, {2, 3}, false},
          {{}, {1, 2, 3}, false},
          {{0, 1, 2, 3}, {}, true},
          {{0, 1, 2, 3}, {}, true}}},
    };
    World world;
    uint32_t first = 0;
    Squad* squad = MakeSquadOf(world, 4, first);
    const auto offsets = [first](const std::vector<Entity*>& list)
    {
        Offsets out;
        for (const Entity* e : list)
        {
            out.insert(e->GetID() - first);
        }
        return out;
    };
    const Offsets none;
    const Offsets all{0, 1, 2, 3};
    for (const auto& c : cases)
    {
        SubState outOfControl(1);
        SubState wait(2);
        SubState finished(3);
        SubState work(4);
        // `wait` never claims a member itself, so whoever is found there was put there by the
        // finish-together option.
        wait.claims = &none;
        finished.claims = &all;
        SquadParallelStateProcessor processor(*squad->GetController(), &outOfControl, &wait,
                                              &finished, c.keepFinished, c.finishTogether);
        processor.AddState(&work);
        EXPECT_EQ(processor.KeepsFinished(), c.keepFinished);
        EXPECT_EQ(processor.FinishesTogether(), c.finishTogether);
        // Starts the run. The four steps then follow without another Enter, so members kept in one
        // step carry over to the next.
        processor.Enter();
        for (size_t i = 0; i < 4; ++i)
        {
            for (SubState* s : {&outOfControl, &wait, &finished, &work})
            {
                s->first = first;
            }
            work.claims = &steps[i].working;
            outOfControl.claims = &steps[i].outOfControl;
            const std::string what = std::string(c.keepFinished ? "keep" : "-") + "/" +
                                     (c.finishTogether ? "together" : "-") + " step " +
                                     std::to_string(i);
            EXPECT_EQ(processor.Update(), c.after[i].done) << what;
            // Offer order: out of control, the chain link, wait, finished.
            EXPECT_EQ(offsets(processor.GetAssigned(3)), c.after[i].finished) << what;
            EXPECT_EQ(offsets(processor.GetAssigned(2)), c.after[i].waiting) << what;
        }
        // Entering again forgets the kept members: everyone is out of control now.
        processor.Enter();
        // The claims of the last step are still set, and they put all four members out of control.
        // A member still kept from the run would stay in finished, and Update would return true.
        EXPECT_FALSE(processor.Update());
        EXPECT_EQ(offsets(processor.GetAssigned(0)), all);
    }
    // A member deleted after an update: the token still names it, by id, without reading it.
    {
        SubState finished(3);
        finished.claims = &all;
        SquadParallelStateProcessor processor(*squad->GetController(), nullptr, nullptr, &finished,
                                              false, false);
        finished.first = first;
        // Gives all four members to `finished`, so the token taken next covers the member about to
        // be deleted.
        processor.Update();
        CRCBlock before;
        processor.GetSyncToken(before);
        // Deleting changes the squad for good, so this has to follow the cases above, which need
        // all four members.
        ASSERT_TRUE(world.DeleteEntity(first));
        CRCBlock after;
        processor.GetSyncToken(after);
        EXPECT_EQ(after.GetCRCValue(), before.GetCRCValue());
    }
    // No member to assign: nothing to do, done.
    Squad* empty = world.CreateSquad(nullptr, Player::Base_PlayerID);
    SubState finished(3);
    finished.claims = &all;
    SquadParallelStateProcessor processor(*empty->GetController(), nullptr, nullptr, &finished,
                                          false, false);
    // True although nobody is finished: with no members the usual demand for a finished one does
    // not apply, so an empty squad cannot hold up its state.
    EXPECT_TRUE(processor.Update());
}
// Each sub-state sees the members given to it now, those of its previous update and the
// newcomers among them; entering empties both groups.
TEST(SquadParallelStateProcessorTest, SubStatesKeepTheirCurrentAndPreviousGroups)
{
    struct SubState : SquadParallelState
    {
        SubState() : SquadParallelState(1) {}
        bool HasWorkFor(const Entity& member) const override
        {
            return claims.count(member.GetID() - first) != 0;
        }
        void Update(const std::vector<Entity*>& members) override
        {
            // Read before the base update, while the previous group is still that of the update
            // before. A newcomer is a member of the current group that is missing from the
            // previous one.
            newcomers.push_back(GetNewcomers());
            EXPECT_EQ(members.size(), GetCurrentGroup().size());
            SquadParallelState::Update(members);
        }
        std::set<uint32_t> claims;
        uint32_t first = 0;
        std::vector<std::vector<uint32_t>> newcomers;
    };
    World world;
    uint32_t first = 0;
    Squad* squad = MakeSquadOf(world, 4, first);
    SubState work;
    work.first = first;
    // Without the three fixed sub-states, the chain link added next is the only taker, and members
    // it does not claim go unassigned.
    SquadParallelStateProcessor processor(*squad->GetController(), nullptr, nullptr, nullptr, false,
                                          false);
    processor.AddState(&work);
    // Traced as newcomers: 0 and 1 at the start; then 2 and 3, as 1 was there before; then none,
    // as 3 stays; then 0, which had left after the first step and counts as new again.
    const std::set<uint32_t> steps[] = {{0, 1}, {1, 2, 3}, {3}, {0, 3}};
    processor.Enter();
    for (const std::set<uint32_t>& claims : steps)
    {
        work.claims = claims;
        processor.Update();
    }
    const auto ids = [first](std::vector<uint32_t> offsets)
    {
        for (uint32_t& id : offsets)
        {
            id += first;
        }
        return offsets;
    };
    EXPECT_EQ(work.newcomers,
              (std::vector<std::vector<uint32_t>>{ids({0, 1}), ids({2, 3}), {}, ids({0})}));
    // After an update the previous group already holds that update's members, ready for the next
    // comparison.
    EXPECT_EQ(work.GetPreviousGroup(), ids({0, 3}));
    processor.Enter();
    EXPECT_TRUE(work.GetCurrentGroup().empty());
    EXPECT_TRUE(work.GetPreviousGroup().empty());
    // A new run keeps no assignment of the last: it saves as a processor that never ran (a
    // save taken between the runs brings back only that).
    EXPECT_TRUE(processor.GetAssigned(0).empty());
    SubState idle;
    SquadParallelStateProcessor fresh(*squad->GetController(), nullptr, nullptr, nullptr, false,
                                      false);
    // `idle` has the same id as `work` and is added the same way, so the two processors differ in
    // nothing but the run that one of them has behind it.
    fresh.AddState(&idle);
    WorldCommandWriteStream entered{WorldCommandWriteStream::SavedRecord{}};
    WorldCommandWriteStream never{WorldCommandWriteStream::SavedRecord{}};
    processor.SaveTo(entered);
    fresh.SaveTo(never);
    // Equal bytes mean that nothing of the earlier run gets into a save after Enter. State that
    // Enter forgot to reset, if it is saved, would show up here.
    EXPECT_EQ(entered.GetBytes(), never.GetBytes());
}
}  // namespace
