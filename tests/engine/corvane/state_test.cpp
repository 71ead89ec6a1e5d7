#include "engine/corvane/state/basestate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/commandprioritizer.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/state/squadparallelstateprocessor.h"
#include "engine/corvane/worldcommand.h"

namespace
{
using corvanetest::MakeEntity;
using Log = std::vector<std::string>;

// A state whose internal states log every event as "<internal>:<event>".
class LoggingState : public BaseState
{
public:
    LoggingState(int32_t id, Log& log) : BaseState(id, "LoggingState"), m_log(log) {}

    void Add(int32_t internal, int32_t value, InternalKind kind,
             const std::function<int32_t(const Event&)>& answer)
    {
        AddInternalState(
            internal, value, kind,
            [this, internal, answer](const Event& event)
            {
                m_log.push_back(std::to_string(GetStateID()) + "." + std::to_string(internal) +
                                ":" + std::to_string(event.type));
                return answer ? answer(event) : NO_TRANSITION;
            },
            "logged");
    }

private:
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
    controller.AddState(inner, true);
    outer->Add(0, 0, BaseState::IK_Plain,
               [](const BaseState::Event& e) { return e.type == BaseState::SEV_Enter ? 1 : -1; });
    outer->Add(1, 2, BaseState::IK_Timed,
               [](const BaseState::Event& e) { return e.type == BaseState::SEV_News ? 2 : -1; });
    outer->Add(2, 2, BaseState::IK_Nested,
               [](const BaseState::Event& e)
               { return e.type == BaseState::SEV_News ? BaseState::END_STATE : -1; });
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
    EXPECT_EQ(log,
              (Log{"1.0:0", "1.0:2", "1.1:0", "1.1:1", "1.1:5", "1.1:2", "2.0:0", "1.2:0", "1.2:1",
                   "1.2:4", "2.0:1", "1.2:1", "1.2:4", "2.0:1", "2.0:2", "1.2:5", "1.2:2"}));
}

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

// The prioritiser starts a state with a command; a queued command waits while it is in
// flight and starts when the state ends; an immediate one replaces both.
TEST(StateProcessorTest, QueuedCommandsWaitForTheCommandInFlight)
{
    struct Prioritizer : CommandPrioritizer
    {
        BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override
        {
            return command.GetCommandID() < 50 ? controller.QIState(1) : nullptr;
        }
    };
    World world;
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    SquadController& controller = *squad->GetController();
    Prioritizer prioritizer;
    controller.GetStateProcessor().SetPrioritizer(&prioritizer);
    Log log;
    auto* state = new LoggingState(1, log);
    controller.AddState(state, true);
    int ticks = 0;
    state->Add(0, 0, BaseState::IK_Plain,
               [&ticks](const BaseState::Event& e)
               { return e.type == BaseState::SEV_Update && ++ticks % 2 == 0 ? -2 : -1; });

    world.DoCommand(*WorldDoCommandSquad(10, false, nullptr, *squad));
    world.DoCommand(*WorldDoCommandSquad(11, true, nullptr, *squad));
    world.DoCommand(*WorldDoCommandSquad(12, true, nullptr, *squad));
    WorldCommandQueue& queue = controller.GetCommandQueue();
    ASSERT_NE(queue.GetInflightCommand(), nullptr);
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 10u);
    EXPECT_TRUE(queue.IsQueued(11));
    EXPECT_EQ(queue.GetQueuedCount(), 2u);
    world.Simulate();
    world.Simulate();  // 10 ends, 11 starts
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 11u);
    EXPECT_FALSE(queue.IsQueued(11));
    world.DoCommand(*WorldDoCommandSquad(13, false, nullptr, *squad));
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 13u);
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    world.DoCommand(*WorldDoCommandSquad(70, false, nullptr, *squad));  // nobody takes it
    EXPECT_EQ(queue.GetInflightCommand()->GetCommandID(), 13u);
}

// Members in ascending id go to the first enabled sub-state with work for them.
TEST(SquadParallelStateProcessorTest, MembersGoToTheFirstEnabledSubStateWithWork)
{
    struct SubState : SquadParallelState
    {
        SubState(int32_t id, std::function<bool(const Entity&)> wants)
            : SquadParallelState(id), wants(std::move(wants))
        {
        }
        bool HasWorkFor(const Entity& member) const override { return wants(member); }
        bool Update(const std::vector<Entity*>& members) override { return members.empty(); }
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
        squad->AddEntity(*members[static_cast<size_t>(i)]);
    }
    const uint32_t first = members[0]->GetID();
    SubState even(1, [first](const Entity& e) { return (e.GetID() - first) % 2 == 0; });
    SubState low(2, [first](const Entity& e) { return e.GetID() - first < 3; });
    SubState all(3, [](const Entity&) { return true; });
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
        processor.Update();
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(ids(processor.GetAssigned(i)), c.expected[i]) << i;
        }
    }
    // A dead member is left out when only alive and spawned members count.
    SquadParallelStateProcessor spawnedOnly(*squad->GetController(), &all, nullptr, nullptr, true,
                                            true);
    world.SpawnEntity(*members[1], {});
    spawnedOnly.Update();
    EXPECT_EQ(ids(spawnedOnly.GetAssigned(0)), (std::vector<uint32_t>{1}));
}
}  // namespace
