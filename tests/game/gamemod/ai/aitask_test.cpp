// How the host drives a task: the start check within the budget, one update of a running task,
// and the shuffle check that sends a task back to pending.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamemod/ai/aitask.h"

namespace
{
// A task of one or two states whose answers the cases set.
class ScriptedTask final : public AITask
{
public:
    // The closures capture this, so a copied or moved task would still answer from and log into
    // the original object. Each case therefore builds its own task and leaves it in place.
    ScriptedTask() : AITask(nullptr, 1.0f)
    {
        Record first;
        first.id = 0;
        first.enter = [this](AITaskState&) { log.push_back("enter 0"); };
        first.update = [this](AITaskState&) { return answer; };
        first.canShuffle = [this](AITaskState&) { return shuffles; };
        first.exit = [this](AITaskState&) { log.push_back("exit 0"); };
        AddState(std::move(first));
        Record second;
        // State 1 has an enter callback and nothing else. The cases enter it but don't step it
        // again, so it needs no update.
        second.id = 1;
        second.enter = [this](AITaskState&) { log.push_back("enter 1"); };
        AddState(std::move(second));
    }
    int32_t GetInitialState() const override { return start; }
    int32_t GetTaskType() const override { return TASK_Script; }
    const char* GetTypeName() const override { return "AIScriptTask"; }
    // Ignores the budget it is offered, so a refusal for lack of resources has to come from the
    // host comparing GetCost() with what is available.
    int32_t TryStart(const ResourceAmount&) override { return check; }
    bool IsStillValid() override { return valid; }
    ResourceAmount GetCost() const override { return cost; }
    void ReleaseResources() override { log.push_back("release"); }
    // Decides what a stop means: true leaves the task finished, false releases its resources and
    // puts it back to pending.
    bool EndsWhenStopped() const override { return ends; }
    bool HasActiveTactic() const override { return tactic; }
    void ApplyTacticClass() override { log.push_back("tactics"); }
    float GetPriorityBonus() const override { return 0.5f; }

    int32_t start = 0;
    int32_t check = SC_Ready;
    int32_t answer = STATE_STAY;
    bool valid = true;
    bool ends = true;
    bool shuffles = false;
    bool tactic = false;
    ResourceAmount cost;
    // Callbacks and overrides append here in call order, so comparing the whole vector checks both
    // which of them ran and in what sequence.
    std::vector<std::string> log;
};

ResourceAmount Amount(float requisition, float power)
{
    ResourceAmount amount;
    amount.requisition = requisition;
    amount.power = power;
    return amount;
}

TEST(AITask, TheStartCheckStartsOnlyAReadyAffordableTask)
{
    struct Case
    {
        const char* name;
        int32_t start;
        int32_t check;
        ResourceAmount cost;
        int32_t status;
        // STATE_START here means the machine never entered a state, which holds for the finished
        // rows as well as the idle ones.
        int32_t state;
    };
    // Affordability is judged per resource and equality is enough: a cost of 100/0 fits this
    // budget, while 50/1 fails on power alone although requisition is left over. The row costing
    // 500 still finishes, so giving up doesn't depend on the cost.
    const ResourceAmount available = Amount(100.0f, 0.0f);
    const Case cases[] = {
        {"ready and affordable", 0, AITask::SC_Ready, Amount(100.0f, 0.0f), AITask::TS_Running, 0},
        {"ready, one resource short", 0, AITask::SC_Ready, Amount(50.0f, 1.0f), AITask::TS_Idle,
         AITaskState::STATE_START},
        {"a zero cost starts with nothing left", 0, AITask::SC_Ready, Amount(0.0f, 0.0f),
         AITask::TS_Running, 0},
        {"not now", 0, AITask::SC_NotNow, Amount(0.0f, 0.0f), AITask::TS_Idle,
         AITaskState::STATE_START},
        {"gives up, affordable or not", 0, AITask::SC_GiveUp, Amount(500.0f, 0.0f),
         AITask::TS_Finished, AITaskState::STATE_START},
        {"a special start id finishes at once", AITaskState::STATE_DONE, AITask::SC_Ready,
         Amount(0.0f, 0.0f), AITask::TS_Finished, AITaskState::STATE_START},
        {"a start id missing from the table finishes at once", 7, AITask::SC_Ready,
         Amount(0.0f, 0.0f), AITask::TS_Finished, AITaskState::STATE_START},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedTask task;
        task.start = c.start;
        task.check = c.check;
        task.cost = c.cost;
        // Rows without a requisition cost are offered an empty budget, which shows that a zero
        // cost needs nothing in stock.
        task.HostTryStart(c.cost.requisition == 0.0f ? ResourceAmount{} : available);
        EXPECT_EQ(task.GetStatus(), c.status);
        EXPECT_EQ(task.GetCurrentState(), c.state);
        // The second offer must not restart a running or finished task. The row that is short
        // stays idle because its 1 power still exceeds the 0 available.
        task.HostTryStart(available);
        EXPECT_EQ(task.GetStatus(),
                  c.status == AITask::TS_Idle && c.check == AITask::SC_Ready && c.cost.power == 0.0f
                      ? AITask::TS_Running
                      : c.status)
            << "only a pending task asks again";
    }
}

TEST(AITask, AnUpdateStepsTheMachineAndStopsItAsTheTaskSays)
{
    struct Case
    {
        const char* name;
        int32_t answer;
        bool valid;
        bool ends;
        // UpdateTask's answer to the host: 1 asks for another step now, 3 reports a finished task,
        // and 0 covers both a task that keeps running and one that went back to pending.
        int32_t result;
        int32_t status;
        int32_t state;
        std::vector<std::string> log;
    };
    // The logs also show what is not called: changing from state 0 to 1 gives "enter 1" without
    // "exit 0", and "tactics" appears only when the task is still running after the update. An
    // invalid task finishes with its state still 0, whereas a machine that is done moves to
    // STATE_DONE.
    const Case cases[] = {
        {"stays", AITaskState::STATE_STAY, true, true, 0, AITask::TS_Running, 0, {"tactics"}},
        {"0x7FFFFFFD asks for another step now",
         AITaskState::STATE_REPEAT,
         true,
         true,
         1,
         AITask::TS_Running,
         0,
         {"tactics"}},
        {"its own id re-enters", 0, true, true, 0, AITask::TS_Running, 0, {"enter 0", "tactics"}},
        {"another state", 1, true, true, 0, AITask::TS_Running, 1, {"enter 1", "tactics"}},
        {"done finishes",
         AITaskState::STATE_DONE,
         true,
         true,
         3,
         AITask::TS_Finished,
         AITaskState::STATE_DONE,
         {}},
        {"done keeping inertia finishes",
         AITaskState::STATE_DONE_KEEP_INERTIA,
         true,
         true,
         3,
         AITask::TS_Finished,
         AITaskState::STATE_DONE,
         {}},
        {"an unknown id ends it",
         9,
         true,
         true,
         3,
         AITask::TS_Finished,
         AITaskState::STATE_DONE,
         {}},
        {"stopped but not ending: pending again",
         AITaskState::STATE_DONE,
         true,
         false,
         0,
         AITask::TS_Idle,
         AITaskState::STATE_START,
         {"release"}},
        {"no longer valid", AITaskState::STATE_STAY, false, true, 3, AITask::TS_Finished, 0, {}},
        {"no longer valid, not ending",
         AITaskState::STATE_STAY,
         false,
         false,
         0,
         AITask::TS_Idle,
         AITaskState::STATE_START,
         {"release"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedTask task;
        task.HostTryStart({});
        ASSERT_EQ(task.GetStatus(), AITask::TS_Running);
        // Drops what the start logged, so the comparison below sees the update alone.
        task.log.clear();
        // The scripted answers are set after the start, which therefore runs with the defaults in
        // every row.
        task.answer = c.answer;
        task.valid = c.valid;
        task.ends = c.ends;
        EXPECT_EQ(task.UpdateTask(), c.result);
        EXPECT_EQ(task.GetStatus(), c.status);
        EXPECT_EQ(task.GetCurrentState(), c.state);
        EXPECT_EQ(task.log, c.log);
    }
    ScriptedTask pending;
    EXPECT_EQ(pending.UpdateTask(), 0) << "a pending task is not stepped";
    EXPECT_TRUE(pending.log.empty());
    // Setting the status directly skips the machine, so the 3 comes from the status and not from a
    // state's answer.
    pending.SetStatus(AITask::TS_Finished);
    EXPECT_EQ(pending.UpdateTask(), 3);
}

TEST(AITask, TheShuffleCheckResetsATaskWhoseStateAllowsIt)
{
    struct Case
    {
        const char* name;
        bool shuffles;
        bool tactic;
        // False leaves the machine without a current state, so there is no record whose canShuffle
        // could be asked, even though the row sets shuffles to true.
        bool started;
        int32_t status;
    };
    const Case cases[] = {
        {"the state allows it", true, false, true, AITask::TS_Idle},
        {"the state does not", false, false, true, AITask::TS_Running},
        {"a tactic runs", true, true, true, AITask::TS_Running},
        {"no current state", true, false, false, AITask::TS_Finished},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedTask task;
        task.shuffles = c.shuffles;
        task.tactic = c.tactic;
        if (c.started)
        {
            task.HostTryStart({});
        }
        else
        {
            task.SetStatus(AITask::TS_Finished);
        }
        task.log.clear();
        task.ShuffleCheck();
        EXPECT_EQ(task.GetStatus(), c.status);
        const bool reset = c.status == AITask::TS_Idle;
        // A reset task and one that never started both read STATE_START; a started task that was
        // refused the shuffle stays in state 0.
        EXPECT_EQ(task.GetCurrentState(), reset || !c.started ? AITaskState::STATE_START : 0);
        EXPECT_EQ(task.log,
                  reset ? std::vector<std::string>{"release"} : std::vector<std::string>{})
            << "the machine's exit is not called";
    }
}

// The sums build on the base priority of 1 given to the constructor: running adds 10, and the
// task's own bonus adds 0.5, giving 11.5.
TEST(AITask, TheEffectivePriorityRanksRunningTasksAboveNewOnes)
{
    ScriptedTask task;
    EXPECT_FLOAT_EQ(task.ComputeEffectivePriority(), 1.0f);
    // Running by status only: the machine has not begun, so the bonus is held back and the result
    // is 11.
    task.SetStatus(AITask::TS_Running);
    EXPECT_FLOAT_EQ(task.ComputeEffectivePriority(), 11.0f) << "no bonus before its start";
    ASSERT_TRUE(task.BeginMachine());
    EXPECT_FLOAT_EQ(task.ComputeEffectivePriority(), 11.5f);
    // The status is still running here, so the state alone brings the priority down to 0.
    task.SetCurrentState(AITaskState::STATE_DONE_KEEP_INERTIA);
    EXPECT_FLOAT_EQ(task.ComputeEffectivePriority(), 0.0f);
    // Returns to a real state first, so that the next 0 can be put down to the finished status.
    task.SetCurrentState(0);
    task.SetStatus(AITask::TS_Finished);
    EXPECT_FLOAT_EQ(task.ComputeEffectivePriority(), 0.0f);
}

TEST(AITask, DebugTextNamesTypeStateAndExitRunsOnlyWhenAsked)
{
    ScriptedTask task;
    std::string text;
    task.AppendDebugText(text);
    EXPECT_EQ(text, "AIScriptTask: STATE_START \n");
    // Before the machine begins there is no record to exit, and the call must do nothing.
    task.ExitCurrentState();
    EXPECT_TRUE(task.log.empty()) << "no real state";
    ASSERT_TRUE(task.BeginMachine());
    task.ExitCurrentState();
    EXPECT_EQ(task.log, (std::vector<std::string>{"enter 0", "exit 0"}));
    // Taken after the exit callback ran: the info still reports state 0, because ExitCurrentState
    // runs the callback without changing the current state.
    const std::unique_ptr<AITaskInfo> info = task.CreateTaskInfo();
    EXPECT_EQ(info->GetTaskType(), AITask::TASK_Script);
    EXPECT_EQ(info->GetStateID(), 0);
}
}  // namespace
