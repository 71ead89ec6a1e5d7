// The computer player's task machinery: a state machine steps its table by the ids its
// states answer, and a squad task is made with its four sub-machines, each knowing the task.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/ai/aisquadtask.h"

#include "aitestsupport.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"

namespace
{
// The least a concrete machine needs. The tests fill its table by hand and call EnterState
// themselves.
class Machine final : public AITaskState
{
public:
    int32_t GetInitialState() const override { return 1; }
};

// Each row lets state 1 give one answer and checks three things: the result of the step, the state
// the machine is left in, and how often a state was entered.
TEST(AITaskState, AStepFollowsTheAnswerOfTheCurrentState)
{
    struct Case
    {
        const char* name;
        // What the update function of state 1 returns, either a special id or the id of a state to
        // go to.
        int32_t answer;
        int32_t result;
        int32_t stateAfter;
    };
    // The rows that end the machine leave it in state 1, also when the answer is an id it cannot
    // enter, such as 9. A switch to 2 still counts as running.
    const Case cases[] = {
        {"stay", AITaskState::STATE_STAY, AITaskState::SR_Running, 1},
        {"repeat", AITaskState::STATE_REPEAT, AITaskState::SR_Repeat, 1},
        {"done keeping inertia", AITaskState::STATE_DONE_KEEP_INERTIA,
         AITaskState::SR_DoneKeepInertia, 1},
        {"done", AITaskState::STATE_DONE, AITaskState::SR_Done, 1},
        {"another state of the table", 2, AITaskState::SR_Running, 2},
        {"the current state again: entered anew", 1, AITaskState::SR_Running, 1},
        {"an id not in the table", 9, AITaskState::SR_Done, 1},
        {"start is no state", AITaskState::STATE_START, AITaskState::SR_Done, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Machine and list are new for each row, so the count of entered states starts at zero.
        // The state functions capture the list and the row by reference and are called only within
        // this pass.
        Machine machine;
        std::vector<int32_t> entered;
        AITaskState::Record first;
        first.id = 1;
        first.enter = [&](AITaskState&) { entered.push_back(1); };
        first.update = [&](AITaskState&) { return c.answer; };
        machine.AddState(std::move(first));
        AITaskState::Record second;
        // State 2 has an enter function and no update function, which is enough to be switched to.
        second.id = 2;
        second.enter = [&](AITaskState&) { entered.push_back(2); };
        machine.AddState(std::move(second));
        // Before a state is entered, a step ends at once without calling the update of state 1;
        // otherwise the row "stay" would give SR_Running here.
        EXPECT_EQ(machine.Step(), AITaskState::SR_Done) << "not started";
        ASSERT_TRUE(machine.EnterState(1));
        EXPECT_EQ(machine.Step(), c.result);
        EXPECT_EQ(machine.GetLastResult(), c.result);
        EXPECT_EQ(machine.GetCurrentState(), c.stateAfter);
        // One entry comes from EnterState(1). An answer of 1 or 2 names a state of the table and
        // adds a second, even when it is the current state; the special ids and 9 add none.
        const size_t enters = c.answer == 1 || c.answer == 2 ? 2u : 1u;
        EXPECT_EQ(entered.size(), enters);
    }
}

TEST(AITaskState, SpecialIdsCannotBeEnteredAndHaveTheirNames)
{
    Machine machine;
    machine.AddState(1, std::string(60, 'x'));
    // A refused entry, be it a special id or an id missing from the table, leaves the machine in
    // STATE_START.
    EXPECT_FALSE(machine.EnterState(AITaskState::STATE_DONE));
    EXPECT_FALSE(machine.EnterState(5));
    EXPECT_EQ(machine.GetCurrentState(), AITaskState::STATE_START);
    EXPECT_EQ(machine.GetStateName(AITaskState::STATE_START), "STATE_START");
    EXPECT_EQ(machine.GetStateName(AITaskState::STATE_DONE_KEEP_INERTIA),
              "STATE_DONE_KEEP_INERTIA");
    EXPECT_EQ(machine.GetStateName(1), std::string(47, 'x')) << "cut to 47 characters";
    // An id without a state gives an empty name, not an error.
    EXPECT_EQ(machine.GetStateName(5), "");
    // A step result is turned back into the matching answer of a state: 2 becomes
    // STATE_DONE_KEEP_INERTIA and 0 becomes STATE_STAY.
    EXPECT_EQ(AITaskState::StepResultToState(2), AITaskState::STATE_DONE_KEEP_INERTIA);
    EXPECT_EQ(AITaskState::StepResultToState(0), AITaskState::STATE_STAY);
}

// Inherits the constructors and adds no states, so its own table is empty until a test fills it.
// Its initial state is 0, the id BeginMachine looks for.
class CombatTask final : public AISquadTask
{
public:
    using AISquadTask::AISquadTask;
    int32_t GetInitialState() const override { return 0; }
    int32_t GetTaskType() const override { return TASK_Combat; }
    const char* GetTypeName() const override { return "AICombatTask"; }
    int32_t TryStart(const ResourceAmount&) override { return SC_NotNow; }
    bool IsStillValid() override { return true; }
};

TEST(AISquadTask, ATaskIsMadeWithItsFourSubMachinesKnowingIt)
{
    // There is no player at this address. The task has to store the pointer and hand it back
    // without following it.
    auto* owner = reinterpret_cast<AIPlayer*>(0x1000);
    CombatTask task(owner, 2.5f, 340);
    EXPECT_EQ(task.GetCurrentState(), AITaskState::STATE_START);
    EXPECT_TRUE(task.GetStates().empty());
    EXPECT_EQ(task.GetAIPlayer(), owner);
    EXPECT_EQ(task.GetStatus(), AITask::TS_Idle);
    EXPECT_FLOAT_EQ(task.GetBasePriority(), 2.5f);
    EXPECT_FLOAT_EQ(task.GetEffectivePriority(), 2.5f);
    EXPECT_EQ(task.GetCurrentSubState(), nullptr);
    EXPECT_EQ(task.GetSquad(), nullptr);
    // The names stand in the order of each machine's table. The loop below uses a name's place in
    // the list as the state's id, so ids must run from 0 without gaps.
    const std::vector<std::pair<AITaskSquadState*, std::vector<std::string>>> machines = {
        {&task.GetRetreatState(), {"STATE_Retreat"}},
        {&task.GetFallbackState(), {"STATE_Fallback"}},
        {&task.GetMoveState(), {"STATE_SimpleMove", "STATE_Retreat"}},
        {&task.GetCombatState(),
         {"STATE_Combat", "STATE_Fallback", "STATE_Retreat", "STATE_Reinforce"}},
    };
    for (const auto& [machine, names] : machines)
    {
        // Compares addresses: each sub-machine must refer to this very task and not to a copy.
        EXPECT_EQ(&machine->GetTask(), &task);
        EXPECT_EQ(machine->GetCurrentState(), AITaskState::STATE_START);
        ASSERT_EQ(machine->GetStates().size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
        {
            EXPECT_EQ(machine->GetStateName(static_cast<int32_t>(i)), names[i]);
        }
    }
    EXPECT_EQ(task.GetCombatState().mode, AITaskCombatState::kNoMode);
    EXPECT_EQ(task.GetCombatState().retreatReason, AITaskCombatState::kRetreatNone);
    // The tick handed to the task's constructor arrives in the combat sub-machine as the start of
    // its reinforce time.
    EXPECT_EQ(task.GetCombatState().reinforceStartTick, 340);
}

// A squad task over a squad of the hold world, filed with a host that never thinks.
class SquadTaskTest : public ::testing::Test
{
protected:
    // The order of the members matters: the squad comes from the world, and the record is built
    // from the host, the proxy and the squad, so it stands last and is destroyed first.
    aitest::CommandWorld w;
    Squad* squad = w.MakeSquad(2);
    AIPlayer host;
    AISquad record{nullptr, &host, w.proxy, *squad, nullptr};
};

TEST_F(SquadTaskTest, ALaterTaskWinsTheSquadAndTheFirstIsRemoved)
{
    auto first = std::make_unique<CombatTask>(&host, 1.0f, 0);
    // Kept before the move below, which leaves first empty. The pointer is good until the host
    // deletes the task.
    CombatTask* holder = first.get();
    ASSERT_TRUE(host.AddTask(7, std::move(first)));
    holder->AcquireSquad(&record);
    EXPECT_EQ(record.GetTask(), holder);
    EXPECT_TRUE(holder->UsesResource(&record));
    EXPECT_TRUE(holder->HasResource(AITask::AI_Squad));
    EXPECT_FALSE(holder->HasResource(AITask::AI_CapturePoint));
    EXPECT_EQ(holder->GetSquadId(), squad->GetID());
    std::string text;
    holder->AppendDebugDetails(text);
    // The task has no current state, so both state values print as invalid. The squad line comes
    // from the record it holds.
    EXPECT_EQ(text, "CanShuffle (invalid) TacticClass (invalid)\n\n Squad (this task): " +
                        std::to_string(squad->GetID()) + " garrison\n");

    CombatTask later(&host, 2.0f, 0);
    // Acquiring a held record makes the host remove and delete the holder first. From here on the
    // pointer holder must not be used.
    later.AcquireSquad(&record);
    EXPECT_TRUE(host.GetTasks().empty()) << "the first holder is deleted";
    EXPECT_EQ(record.GetTask(), &later);
    ASSERT_NE(record.GetRememberedTaskInfo(), nullptr) << "it had not ended";
    EXPECT_EQ(record.GetRememberedTaskInfo()->GetTaskType(), AITask::TASK_Combat);

    later.ReleaseResources();
    EXPECT_FALSE(record.IsHeld());
    EXPECT_EQ(later.GetSquad(), nullptr);
    text.clear();
    later.AppendDebugDetails(text);
    EXPECT_EQ(text, "CanShuffle (invalid) TacticClass (invalid)\n\n No squad(s) assigned.\n");
}

TEST_F(SquadTaskTest, ADeletedTaskGivesItsSquadBackAndAGoneSquadIsNoSquad)
{
    {
        // The inner scope ends the task's life without a call to ReleaseResources, so the
        // destructor has to give the squad back.
        CombatTask task(&host, 1.0f, 0);
        task.AcquireSquad(&record);
        // Marks the task as ended before it is destroyed. Without this the record would remember
        // it as unfinished.
        task.SetLastResult(AITaskState::SR_DoneKeepInertia);
    }
    EXPECT_FALSE(record.IsHeld());
    EXPECT_EQ(record.GetRememberedTaskInfo(), nullptr);
    CombatTask task(&host, 1.0f, 0);
    task.AcquireSquad(&record);
    EXPECT_TRUE(task.CanGroupRetreat(nullptr)) << "no combat behaviour bag: it may retreat";
    const uint32_t id = squad->GetID();
    // The task still has the record when its squad goes. It must answer as if it had no squad:
    // null, id 0 and no squad resource.
    ASSERT_TRUE(w.sim.world.DeleteSquad(id));
    EXPECT_EQ(task.GetSquadResource(), nullptr);
    EXPECT_EQ(task.GetSquadId(), 0u);
    EXPECT_FALSE(task.HasResource(AITask::AI_Squad));
}

TEST(AISquadTask, AStateThatDelegatesAnswersWithItsSubMachinesCurrentState)
{
    CombatTask task(nullptr, 1.0f, 0);
    AITaskMoveState& move = task.GetMoveState();
    AITaskState::Record outer;
    // Id 0 is the initial state of CombatTask, so BeginMachine enters this record.
    outer.id = 0;
    // Fills the record's functions with calls into the sub-machine, and therefore comes before the
    // record is moved into the task's table.
    AISquadTask::ForwardToSubMachine(outer, move);
    task.AddState(std::move(outer));
    ASSERT_TRUE(task.BeginMachine());
    // Points into the task's own table. The states added later go into the table of the
    // sub-machine, so this record stays in place.
    const AITaskState::Record* state = task.GetCurrentRecord();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->canShuffle(task)) << "the sub-machine has no state yet";
    EXPECT_EQ(state->getTacticClass(task), AITaskState::kNoTacticClass);

    AITaskState::Record walking;
    // Id 7 keeps clear of 0 and 1, which the move machine already uses for its own states.
    walking.id = 7;
    walking.canShuffle = [](AITaskState&) { return true; };
    walking.getTacticClass = [](AITaskState&) { return 2; };
    walking.appendDebugText = [](AITaskState&, std::string& text) { text += "walking"; };
    move.AddState(std::move(walking));
    ASSERT_TRUE(move.EnterState(7));
    EXPECT_TRUE(state->canShuffle(task));
    EXPECT_EQ(state->getTacticClass(task), 2);
    // The current state allows a shuffle, by way of the sub-machine, so the check puts the task's
    // machine back to STATE_START.
    task.ShuffleCheck();
    EXPECT_EQ(task.GetCurrentState(), AITaskState::STATE_START)
        << "the shuffle check follows the sub-machine";
    // The machine has to be begun again, since the debug text below describes a current state. The
    // sub-machine is still in state 7, so its text appears too.
    ASSERT_TRUE(task.BeginMachine());
    std::string text;
    task.AppendDebugText(text);
    EXPECT_NE(text.find("CanShuffle (true) TacticClass (tactic_Moving)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("walking"), std::string::npos) << "the sub-machine's own text";
}
}  // namespace
