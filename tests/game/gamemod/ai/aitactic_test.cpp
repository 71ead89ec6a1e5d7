// A computer player's squad tactics: the start procedure with its script calls and the power
// budget, the cached priority, the squad's choice of the current tactic (the 350-tick limit,
// the re-sort, the task's tactic class) and the list the builder makes. The cases run on a
// squad of the sample skirmish with probe tactics whose answers the test sets, and scripts
// that record what they were asked in the host's own state.

#include "game/gamemod/ai/aitactic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "aisampleworld.h"
#include "aitestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aisquadtask.h"
#include "game/gamemod/ai/aitactics.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "support/aiskirmish.h"

namespace
{
// A tactic whose every answer the test sets, and which records what it was asked.
class ProbeTactic final : public AITactic
{
public:
    // As made, a probe passes the start procedure: its priority is above 0 and its filter answers
    // true. A test then changes the one answer it is about. The caller still has to enable it.
    ProbeTactic(AISquad& squad, bool usesTarget) : AITactic(squad, usesTarget)
    {
        info.priority = 1.0f;
        info.tacticFilter = "probe_filter";
        info.tacticClasses = {AITuningInfo::tactic_Combat};
    }
    int32_t GetTacticType() const override { return type; }
    const char* GetName() const override { return "ProbeTactic"; }
    // Null stands for a tactic the tuning has no info for; TryStart then refuses and the priority
    // is -1.
    const AITacticInfo* GetTacticInfo() const override { return hasInfo ? &info : nullptr; }
    float GetReach() const override { return reach; }
    uint32_t GetTargetKinds() const override { return kinds; }
    ResourceAmount GetCost() const override { return cost; }
    uint32_t GetRetryInterval() const override { return retry; }
    bool IsValidTarget(const Target& target) override
    {
        // Recorded before the answer, so the list also holds the targets that were refused.
        asked.push_back(target);
        return valid;
    }
    bool CanStart() override { return canStart; }
    void StartWithTarget(const Target& target) override { started.push_back(target); }
    void StartWithoutTarget() override { ++startedWithout; }
    bool IsDone() override { return done; }
    void Stop() override { ++stops; }

    AITacticInfo info;
    bool hasInfo = true;
    int32_t type = TT_Cover;
    float reach = 30.0f;
    uint32_t kinds = 0;
    ResourceAmount cost;
    uint32_t retry = 0;
    bool valid = true;
    bool canStart = true;
    bool done = false;
    std::vector<Target> asked;
    // Starts with and without a target are recorded apart, so a test can tell which of the two
    // ways TryStart took.
    std::vector<Target> started;
    int startedWithout = 0;
    int stops = 0;
};

// What the probes' scripts do: record each call in `calls`; the answers come from globals the
// cases set.
constexpr const char* kScripts = R"(
calls = {}
budget_ok = true
demand = 0
chosen_position = nil
function note(text) calls[#calls + 1] = text end
function probe_filter(squad) note("filter") return true end
function probe_error(squad) note("error") error("probe failure") end
function probe_demand(squad, egroup, sgroup) note("demand") return demand end
function probe_position(squad) note("position") return chosen_position end
function probe_first_squad(squad, sgroup) note("squads") return SGroup_GetSpawnedSquadAt(sgroup, 1) end
function probe_nil(squad, group) note("nil") return nil end
function CanUseAbilityPowerBudget(cost) note("can " .. cost.requisition) return budget_ok end
function UseAbilityPowerBudget(cost) note("use " .. cost.requisition) end
)";

// A running sample skirmish with the first squad of its first host, whose own tactics are taken
// away so that only the probes of a test can run.
struct TacticWorld
{
    TacticWorld() : skirmish(aitest::SampleData(), {})
    {
        // Without a world or a host the constructor stops here and squad stays null. A constructor
        // cannot use ASSERT, so each test asserts Ready() first.
        if (skirmish.GetWorld() == nullptr || skirmish.GetHosts().empty())
        {
            return;
        }
        // The hosts need some steps before their registries hold squads. The steps also move the
        // tick on, which the priority test relies on.
        for (int frame = 0; frame < 8; ++frame)
        {
            skirmish.Step();
        }
        host = skirmish.GetHosts()[0].get();
        const auto& squads = host->GetSquadRegistry()->GetSquads().GetObjects();
        squad = squads.empty() ? nullptr : squads.front();
        if (squad != nullptr)
        {
            // Drops the tactics the builder gave the squad; otherwise they would compete with the
            // probes.
            squad->SetTactics({});
        }
        // The scripts go into the host's own state, where TryStart looks up its functions. An
        // empty string means they ran without an error.
        EXPECT_EQ(aitest::RunError(*host->GetState(), kScripts), "");
    }
    bool Ready() const { return squad != nullptr && squad->GetSquad() != nullptr; }
    // A new probe of the squad, enabled by task, kept by the test until GiveProbesToSquad.
    ProbeTactic& Add(bool usesTarget)
    {
        // The probe lives on the heap, so the reference returned here stays good when the list
        // grows and also after the squad takes the probe over.
        owned.push_back(std::make_unique<ProbeTactic>(*squad, usesTarget));
        owned.back()->SetEnabledByTask(true);
        return *owned.back();
    }
    // Hands the probes made so far to the squad, in the order made.
    void GiveProbesToSquad()
    {
        std::vector<std::unique_ptr<AITactic>> list;
        for (auto& probe : owned)
        {
            list.push_back(std::move(probe));
        }
        // The pointers left in the list are empty after the moves. Clearing it lets a later
        // hand-over start from nothing.
        owned.clear();
        squad->SetTactics(std::move(list));
    }
    std::string Run(const std::string& text) { return aitest::RunError(*host->GetState(), text); }
    std::string Calls() { return aitest::Evaluate(*host->GetState(), "table.concat(calls, ',')"); }
    // Moves the clock without running the simulation, so nothing but the tick changes between two
    // checks.
    void SetTick(uint32_t tick) { skirmish.GetWorld()->SetTick(tick); }
    uint32_t Tick() const { return skirmish.GetWorld()->GetTick(); }

    testsupport::AISkirmish skirmish;
    AIPlayer* host = nullptr;
    AISquad* squad = nullptr;
    // Declared after the skirmish and so destroyed before it: probes refer to a squad that the
    // skirmish keeps alive.
    std::vector<std::unique_ptr<ProbeTactic>> owned;
};

// The call log shows the order of the steps: the question about the budget, the tactic filter,
// then the spending. A refusal anywhere must leave the later steps out of the log.
TEST(AITactic, TheBudgetIsAskedBeforeTheFilterAndSpentOnlyOnAStart)
{
    struct Case
    {
        const char* what;
        float requisition;
        bool budgetOk;
        bool filterOk;
        bool startedExpected;
        const char* calls;
    };
    // With a cost of 25 and a filter that refuses, the log ends at "can 25,filter": the budget was
    // asked but nothing was used. With cost 0 neither budget function is called.
    const Case cases[] = {
        {"no cost: no budget question", 0.0f, true, true, true, "filter"},
        {"budget refused: the filter is not called", 25.0f, false, true, false, "can 25"},
        {"budget granted: spent after the filter", 25.0f, true, true, true, "can 25,filter,use 25"},
        {"filter refuses: nothing spent", 25.0f, true, false, false, "can 25,filter"},
    };
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the log and defines probe_filter anew with this row's answer, which replaces the
        // function from kScripts for the rest of the test.
        ASSERT_EQ(w.Run(std::string("calls = {} budget_ok = ") + (c.budgetOk ? "true" : "false") +
                        " function probe_filter() note('filter') return " +
                        (c.filterOk ? "true" : "false") + " end"),
                  "");
        // A new probe for each row, so no earlier attempt or start plays a part.
        ProbeTactic& probe = w.Add(false);
        probe.cost.requisition = c.requisition;
        EXPECT_EQ(probe.TryStart(), c.startedExpected);
        EXPECT_EQ(probe.startedWithout, c.startedExpected ? 1 : 0);
        EXPECT_EQ(w.Calls(), c.calls);
    }
}

// A filter that fails, is missing or gives nothing must refuse the start without raising an error
// in the game, and must leave the host's state usable for the next call.
TEST(AITactic, AScriptErrorOrAMissingFunctionCountsAsNo)
{
    struct Case
    {
        const char* what;
        bool usesTarget;
        uint32_t kinds;
        const char* filter;
        const char* positionFilter;
        const char* budgetFunction;  // replaces CanUseAbilityPowerBudget when set
    };
    // The name "budget_ok" exists as a global but holds a boolean, so it cannot be called. The
    // budget row has to stay last, because the function it defines replaces the working one for
    // good.
    const Case cases[] = {
        {"the tactic filter fails", false, 0, "probe_error", "", nullptr},
        {"the tactic filter is missing", false, 0, "no_such_function", "", nullptr},
        {"the filter name is no function", false, 0, "budget_ok", "", nullptr},
        {"the position filter fails", true, AITactic::TK_Position, "probe_filter", "probe_error",
         nullptr},
        {"the position filter answers nothing", true, AITactic::TK_Position, "probe_filter",
         "probe_nil", nullptr},
        {"the budget question fails", false, 0, "probe_filter", "",
         "function CanUseAbilityPowerBudget() error('no budget') end"},
    };
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rows without a replacement run an empty text, which changes nothing.
        ASSERT_EQ(w.Run(c.budgetFunction != nullptr ? c.budgetFunction : ""), "");
        ProbeTactic& probe = w.Add(c.usesTarget);
        probe.kinds = c.kinds;
        probe.info.tacticFilter = c.filter;
        probe.info.positionTargetFilter = c.positionFilter;
        // A cost is needed for the budget to be asked at all; with 0 the replaced function would
        // not be reached.
        probe.cost.requisition = c.budgetFunction != nullptr ? 5.0f : 0.0f;
        EXPECT_FALSE(probe.TryStart());
        EXPECT_EQ(probe.startedWithout, 0);
        EXPECT_TRUE(probe.started.empty());
        EXPECT_EQ(aitest::Evaluate(*w.host->GetState(), "1 + 1"), "2") << "the state goes on";
    }
    // A failed demand adds nothing to the priority.
    ProbeTactic& probe = w.Add(false);
    probe.info.priority = 3.0f;
    probe.info.tacticDemand = "probe_error";
    // Far beyond the 12 ticks a priority is kept, so the demand function is called and fails. The
    // sum is then 3 + 0.
    w.SetTick(w.Tick() + 100);
    EXPECT_FLOAT_EQ(probe.GetPriority(), 3.0f);
}

// The filter's position goes through two checks: one made by TryStart itself and one by the
// tactic's IsValidTarget. Both come before a start.
TEST(AITactic, APositionFromTheFilterIsCheckedBeforeAnyStart)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    const Math::Vector3f at = GetSquadPosition(*w.squad->GetSquad());
    struct Case
    {
        const char* what;
        std::string position;
        bool valid;
        bool startedExpected;
    };
    // In the last two rows the probe would accept anything, so the refusal must come from
    // TryStart. In the second row the position is good and the probe alone refuses it.
    const Case cases[] = {
        {"a position beside the squad",
         "World_Pos(" + std::to_string(at.x + 4.0f) + ", 0, " + std::to_string(at.z) + ")", true,
         true},
        {"the tactic refuses the position",
         "World_Pos(" + std::to_string(at.x) + ", 0, " + std::to_string(at.z) + ")", false, false},
        {"the invalid position", "World_PosUnsafe(-10000, -10000, -10000)", true, false},
        {"outside the map", "World_PosUnsafe(100000, 0, 0)", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(w.Run("calls = {} chosen_position = " + c.position), "");
        ProbeTactic& probe = w.Add(true);
        probe.kinds = AITactic::TK_Position;
        probe.info.positionTargetFilter = "probe_position";
        probe.valid = c.valid;
        EXPECT_EQ(probe.TryStart(), c.startedExpected);
        ASSERT_EQ(probe.started.size(), c.startedExpected ? 1u : 0u);
        // The log is the same in every row, so a bad position is found after the position filter
        // has answered and not before.
        EXPECT_EQ(w.Calls(), "filter,position");
    }
}

// Candidates pass IsValidTarget first and are then put into a group that the squad filter picks
// from. The filter's choice becomes the target.
TEST(AITactic, SquadCandidatesAreCheckedAndTheFilterSeesThemInTheScratchGroup)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    struct Case
    {
        const char* what;
        bool valid;
        const char* squadFilter;
        size_t startedExpected;
        const char* calls;
    };
    // When the probe accepts no candidate, the log ends at "filter": an empty group is not shown
    // to the squad filter. A filter that returns nil ends the attempt as well.
    const Case cases[] = {
        {"the filter chooses the own squad", true, "probe_first_squad", 1, "filter,squads"},
        {"no valid candidate: no filter call", false, "probe_first_squad", 0, "filter"},
        {"the filter chooses none", true, "probe_nil", 0, "filter,nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(w.Run("calls = {}"), "");
        ProbeTactic& probe = w.Add(true);
        probe.kinds = AITactic::TK_Squads;
        probe.info.squadTargetFilter = c.squadFilter;
        probe.valid = c.valid;
        EXPECT_EQ(probe.TryStart(), c.startedExpected == 1);
        ASSERT_EQ(probe.started.size(), c.startedExpected);
        if (c.startedExpected == 1)
        {
            // The script hands back a squad, and the target must carry it as a squad with the same
            // id, not as a position or an entity.
            EXPECT_EQ(probe.started[0].GetKind(), Target::TK_Squad);
            EXPECT_EQ(probe.started[0].GetObjectID(), w.squad->GetSquad()->GetID());
        }
        EXPECT_EQ(w.Calls(), c.calls);
        // The group stays in the host's manager between attempts and is found by its name. It must
        // be empty after each one, or old candidates would be offered to the next filter.
        const GMGroupBase* group = w.host->GetSGroupManager().FindGroup(AITactic::kSquadGroupName);
        ASSERT_NE(group, nullptr) << "the host's own group";
        EXPECT_TRUE(group->GetMemberIDs().empty()) << "emptied after the call";
    }
}

// Each refused row spoils one condition and leaves the others good, so the refusal can be laid to
// that one step.
TEST(AITactic, TheStartStepsRefuseInOrder)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    struct Case
    {
        const char* what;
        bool enabled;
        bool canStart;
        bool hasInfo;
        float priority;
        uint32_t retry;
        bool startedExpected;
    };
    // Any priority above 0 lets a tactic run, even 0.01, while 0 and -1 both switch it off. The
    // last row is refused on the probe's first call: a long retry interval holds back a new tactic
    // too.
    const Case cases[] = {
        {"not enabled by the task", false, true, true, 1.0f, 0, false},
        {"cannot start", true, false, true, 1.0f, 0, false},
        {"no tactic info", true, true, false, 1.0f, 0, false},
        {"priority 0 disables", true, true, true, 0.0f, 0, false},
        {"a negative priority disables", true, true, true, -1.0f, 0, false},
        {"a small positive priority runs", true, true, true, 0.01f, 0, true},
        {"within the retry interval of the last attempt", true, true, true, 1.0f, 1000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbeTactic& probe = w.Add(false);
        probe.SetEnabledByTask(c.enabled);
        probe.canStart = c.canStart;
        probe.hasInfo = c.hasInfo;
        probe.info.priority = c.priority;
        probe.retry = c.retry;
        EXPECT_EQ(probe.TryStart(), c.startedExpected);
    }
}

// The priority is the info's base value plus what the demand script answers. Changing the demand
// shows which calls read the cache and which ask the script.
TEST(AITactic, ThePriorityIsCachedForTwelveTicksStaggeredBySquadId)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    ProbeTactic& probe = w.Add(false);
    probe.info.priority = 2.0f;
    probe.info.tacticDemand = "probe_demand";
    ASSERT_EQ(w.Run("demand = 0.5"), "");
    const uint32_t now = w.Tick();
    // The first refresh is put off by a few ticks that depend on the squad's id. The world must be
    // past them, or the first call below would not ask the script.
    ASSERT_GE(now, 4u);
    // 2 from the info plus a demand of 0.5.
    EXPECT_FLOAT_EQ(probe.GetPriority(), 2.5f) << "refreshed: past the staggered first tick";
    ASSERT_EQ(w.Run("demand = 4"), "");
    // One tick short of the 12, so the new demand of 4 is not seen yet. One tick later the sum is
    // 2 + 4 = 6.
    w.SetTick(now + 11);
    EXPECT_FLOAT_EQ(probe.GetPriority(), 2.5f) << "cached";
    w.SetTick(now + 12);
    EXPECT_FLOAT_EQ(probe.GetPriority(), 6.0f) << "refreshed after 12 ticks";
    probe.hasInfo = false;
    // The tick has not moved, so the cached 6 would still be fresh; a missing info is noticed all
    // the same.
    EXPECT_FLOAT_EQ(probe.GetPriority(), -1.0f);
}

// Follows one probe through two runs, the first ended by the time limit and the second by its own
// IsDone.
TEST(AITactic, ATacticStopsAfter350TicksAndTheTaskSenderMaySendAtOnce)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    ProbeTactic& probe = w.Add(false);
    w.GiveProbesToSquad();
    const uint32_t start = w.Tick();
    // The sample's squads may have started tactics of this type already, so the test compares with
    // the count before its own start.
    const uint32_t counted = w.host->GetTacticsStarted()[AITactic::TT_Cover];
    w.squad->Update();
    ASSERT_EQ(w.squad->GetCurrentTactic(), &probe);
    EXPECT_EQ(w.host->GetTacticsStarted()[AITactic::TT_Cover], counted + 1) << "tallied";
    EXPECT_EQ(probe.GetStartTick(), start);
    // The limit counts from the start tick: at 349 ticks the tactic still runs and at 350 it is
    // stopped.
    w.SetTick(start + AITactic::kMaxRunTicks - 1);
    w.squad->Update();
    EXPECT_EQ(w.squad->GetCurrentTactic(), &probe) << "still within its slice";
    EXPECT_EQ(probe.stops, 0);
    // Enabled at the moment of the stop, so the missing restart below comes from the update that
    // stops and not from a disabled probe.
    probe.SetEnabledByTask(true);
    w.SetTick(start + AITactic::kMaxRunTicks);
    w.squad->Update();
    EXPECT_EQ(w.squad->GetCurrentTactic(), nullptr) << "no new start in the update that stops";
    EXPECT_EQ(probe.stops, 1);
    // A last send tick of 0 means that the task's sender need not wait before its next command,
    // now that the tactic has let go of the squad.
    EXPECT_EQ(w.squad->GetTaskSender().GetLastSendTick(), 0u);
    // A done tactic ends at once.
    w.squad->Update();
    // The update after the stop is free to choose again and takes the same probe.
    ASSERT_EQ(w.squad->GetCurrentTactic(), &probe);
    probe.done = true;
    probe.SetEnabledByTask(false);
    w.SetTick(w.Tick() + 1);
    w.squad->Update();
    EXPECT_EQ(w.squad->GetCurrentTactic(), nullptr);
    // The first stop came from the limit and this one from IsDone, so Stop is called once per run,
    // however the run ends.
    EXPECT_EQ(probe.stops, 2);
}

TEST(AITactic, TheListIsSortedAgainEvery15UpdatesStaggeredBySquadId)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    ProbeTactic& low = w.Add(false);
    ProbeTactic& high = w.Add(false);
    low.info.priority = 1.0f;
    high.info.priority = 1.0f;
    // With both probes disabled no tactic starts, so the updates do nothing to the list but sort
    // it.
    low.SetEnabledByTask(false);
    high.SetEnabledByTask(false);
    w.GiveProbesToSquad();
    // With equal priorities the probes keep the order in which they were handed over.
    ASSERT_EQ(w.squad->GetTactics()[0].get(), &low);
    high.info.priority = 5.0f;
    uint32_t sortedAt = 0;
    for (int update = 0; update < 15; ++update)
    {
        w.SetTick(w.Tick() + 12);  // past each priority's cache
        // The number this update will have, since the squad's count goes up within the call.
        const uint32_t count = w.squad->GetUpdateCount() + 1;
        w.squad->Update();
        if (w.squad->GetTactics()[0].get() == &high)
        {
            sortedAt = count;
            break;
        }
    }
    ASSERT_NE(sortedAt, 0u) << "sorted within 15 updates";
    // A sort falls on the updates where count plus squad id divides by the interval. With an
    // interval of 15 and a squad id of 4, for example, these are the updates 11, 26 and so on, so
    // squads with different ids need not sort in the same update.
    EXPECT_EQ((sortedAt + w.squad->GetID()) % AISquad::kTacticSortInterval, 0u);
    // Not sorted between two sort updates.
    low.info.priority = 9.0f;
    // The cached priorities run out before each of these updates, so the order stays because no
    // sort is due and not because old values are read.
    for (uint32_t update = 1; update < AISquad::kTacticSortInterval; ++update)
    {
        w.SetTick(w.Tick() + 12);
        w.squad->Update();
        EXPECT_EQ(w.squad->GetTactics()[0].get(), &high) << update;
    }
    // The last update of the interval is due for a sort and brings low, now 9 against 5, to the
    // front.
    w.SetTick(w.Tick() + 12);
    w.squad->Update();
    EXPECT_EQ(w.squad->GetTactics()[0].get(), &low);
}

// A squad task whose one state runs in the tactic class the test sets.
class ClassTask final : public AISquadTask
{
public:
    // The squad is acquired and the one state entered right here, so the task is ready for
    // ApplyTacticClass without a step.
    ClassTask(AIPlayer* host, AISquad* squad) : AISquadTask(host, 1.0f, 0)
    {
        AcquireSquad(squad);
        Record record;
        record.id = 1;
        // Reads the member at the time of the call, so a test can change the class later without
        // touching the table. The function holds this, so the task must stay where it was made.
        record.getTacticClass = [this](AITaskState&) { return tacticClass; };
        AddState(std::move(record));
        EnterState(1);
    }
    int32_t GetInitialState() const override { return 1; }
    int32_t GetTaskType() const override { return TASK_Capture; }
    const char* GetTypeName() const override { return "ClassTask"; }
    int32_t TryStart(const ResourceAmount&) override { return SC_NotNow; }
    bool IsStillValid() override { return true; }
    int32_t tacticClass = kNoTacticClass;
};

// The task passes the class of its current state on to the tactics of its squad: a tactic is
// enabled when its info lists that class.
TEST(AITactic, TheTasksTacticClassEnablesAndDisablesTactics)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    ProbeTactic& combat = w.Add(false);
    combat.info.tacticClasses = {AITuningInfo::tactic_Combat, AITuningInfo::tactic_Moving};
    ProbeTactic& onTask = w.Add(false);
    onTask.info.tacticClasses = {AITuningInfo::tactic_OnTask};
    ProbeTactic& noInfo = w.Add(false);
    noInfo.hasInfo = false;
    // The squad must have the probes before the task applies a class, as the task reaches them
    // through the squad.
    w.GiveProbesToSquad();
    // Declared after the world, so it is destroyed first and lets the squad go while the squad
    // still exists.
    ClassTask task(w.host, w.squad);
    struct Case
    {
        int32_t tacticClass;
        bool combat;
        bool onTask;
    };
    // A tactic may list several classes, and one match is enough, as for combat. No probe lists
    // the sniper class, and having no class at all also disables them all.
    const Case cases[] = {
        {AITuningInfo::tactic_Combat, true, false},
        {AITuningInfo::tactic_Moving, true, false},
        {AITuningInfo::tactic_OnTask, false, true},
        {AITuningInfo::tactic_SniperFast, false, false},
        {AITaskState::kNoTacticClass, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(AITaskState::GetTacticClassName(c.tacticClass));
        task.tacticClass = c.tacticClass;
        task.ApplyTacticClass();
        EXPECT_EQ(combat.IsEnabledByTask(), c.combat);
        EXPECT_EQ(onTask.IsEnabledByTask(), c.onTask);
        // Without an info there is no list of classes to match, so this probe stays disabled in
        // every row.
        EXPECT_FALSE(noInfo.IsEnabledByTask());
    }
    // The running tactic stops once its class goes.
    task.tacticClass = AITuningInfo::tactic_Combat;
    task.ApplyTacticClass();
    w.squad->Update();
    ASSERT_EQ(w.squad->GetCurrentTactic(), &combat);
    task.tacticClass = AITuningInfo::tactic_OnTask;
    task.ApplyTacticClass();
    // ApplyTacticClass stops the running tactic itself; no squad update lies between the change
    // and this check.
    EXPECT_EQ(w.squad->GetCurrentTactic(), nullptr);
    EXPECT_EQ(combat.stops, 1);
    // Released: every tactic disabled.
    task.ReleaseResources();
    // The probe was enabled by the class set just above, so it is the release that turned it off.
    EXPECT_FALSE(onTask.IsEnabledByTask());
}

TEST(AITactic, TheBuilderLeavesOutTacticsTheTuningDisables)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    const PropertyBagGroup* blueprint = w.squad->GetSquad()->GetBlueprint();
    ASSERT_NE(blueprint, nullptr);
    // The tuning is shared by the whole program, and the builder reads it from there, so the test
    // has to change it in place.
    auto& tuning = const_cast<AITuningInfo&>(*GetAITuningInfo());
    AITuningInfo::SquadTacticsInfo& info = tuning.squadTacticsInfos[blueprint->GetID()];
    // A full copy, written back at the end so that later tests see the old values. The checks
    // between use EXPECT, which does not leave the function before that happens.
    const AITuningInfo::SquadTacticsInfo saved = info;
    // Builds a new list on each call, so every count reflects the tuning as it stands at that
    // moment.
    const auto count = [&](int32_t type)
    {
        const auto list = BuildTacticList(*w.squad);
        return std::count_if(list.begin(), list.end(),
                             [type](const auto& tactic)
                             { return tactic->GetTacticType() == type; });
    };
    for (const float priority : {-1.0f, 0.0f, 0.5f})
    {
        SCOPED_TRACE(priority);
        info.forceAttack.priority = priority;
        // The limit is strict: a priority of 0 leaves the tactic out just as a negative one does.
        EXPECT_EQ(count(AITactic::TT_ForceAttack), priority > 0.0f ? 1 : 0);
    }
    info = saved;
}

// The first squad of a host whose blueprint has that name; null when none.
AISquad* FindSquad(AIPlayer& host, const std::string& blueprint)
{
    // Goes through the records in registry order and passes over those whose squad is gone or has
    // no blueprint.
    for (AISquad* squad : host.GetSquadRegistry()->GetSquads().GetObjects())
    {
        const Squad* sim = squad->GetSquad();
        if (sim != nullptr && sim->GetBlueprint() != nullptr &&
            sim->GetBlueprint()->GetFilename() == blueprint)
        {
            return squad;
        }
    }
    return nullptr;
}

TEST(AIAbilityTactic, TheSampleLineUsesItsGrenadeTossAndNotTheRallyCry)
{
    TacticWorld w;
    ASSERT_TRUE(w.Ready());
    ASSERT_GE(w.skirmish.GetHosts().size(), 2u);
    AISquad* line = nullptr;
    AISquad* enemy = nullptr;
    for (const auto& host : w.skirmish.GetHosts())
    {
        // The first match is kept; hosts after it are not searched.
        line = line != nullptr ? line : FindSquad(*host, "sbps\\vendrake\\ember_line");
    }
    ASSERT_NE(line, nullptr);
    for (const auto& host : w.skirmish.GetHosts())
    {
        const auto& squads = host->GetSquadRegistry()->GetSquads().GetObjects();
        // Any squad of another host will do as a target. The loop does not stop at the first, so
        // with several hosts the last one that has squads provides it.
        if (host.get() != line->GetAIPlayer() && !squads.empty())
        {
            enemy = squads.front();
        }
    }
    ASSERT_TRUE(enemy != nullptr && enemy->GetSquad() != nullptr);

    // The builder: the grenade toss (targeted, plain), no tactic for the rally cry, whose
    // tactic infos have priority 0.
    const auto list = BuildTacticList(*line);
    std::vector<const AIAbilityTactic*> abilities;
    for (const auto& tactic : list)
    {
        if (tactic->GetTacticType() == AITactic::TT_Ability)
        {
            // The type answered by the tactic is what allows this cast, so the check above must
            // come first.
            abilities.push_back(static_cast<const AIAbilityTactic*>(tactic.get()));
        }
    }
    ASSERT_EQ(abilities.size(), 1u);
    const PropertyBagGroup* toss = abilities[0]->GetAbility();
    ASSERT_NE(toss, nullptr);
    EXPECT_EQ(toss->GetFilename(), "ability\\vendrake\\ember_grenade_toss");
    EXPECT_EQ(abilities[0]->GetMode(), AIAbilityTactic::AM_Plain);
    EXPECT_TRUE(abilities[0]->UsesTarget());
    EXPECT_NE(abilities[0]->GetTargetKinds() & AITactic::TK_EnemySquads, 0u)
        << "its info names a squad filter";

    // Each mode's info and order.
    struct Case
    {
        int32_t mode;
        float priority;
        int32_t command;
    };
    // The same ability gives a different info for each mode: 2 for the plain use and -1 for
    // switching off, a priority at which TryStart would refuse.
    const Case cases[] = {
        {AIAbilityTactic::AM_Plain, 2.0f, AICommand::AICT_SquadAbility},
        {AIAbilityTactic::AM_ToggleOff, -1.0f, AICommand::AICT_SquadAbilityToggleOff},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        AIAbilityTactic tactic(*line, toss, c.mode, false);
        ASSERT_NE(tactic.GetTacticInfo(), nullptr);
        EXPECT_FLOAT_EQ(tactic.GetTacticInfo()->priority, c.priority);
        EXPECT_FALSE(c.mode == AIAbilityTactic::AM_ToggleOff && tactic.CanStart())
            << "switching off needs the ability running";
        // The sender is emptied first, so that the done check and the last command below speak of
        // this tactic's order alone.
        line->GetTacticSender().ClearCommands(false);
        EXPECT_TRUE(tactic.IsDone()) << "nothing queued";
        // Called directly instead of through TryStart, so the order can be checked even for the
        // mode whose priority and CanStart would refuse.
        tactic.StartWithoutTarget();
        const AICommand* queued = line->GetTacticSender().GetLastCommand();
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(queued->GetCommandType(), c.command);
    }

    // A squad target stays a squad target for an ability aimed at squads.
    AIAbilityTactic tactic(*line, toss, AIAbilityTactic::AM_Plain, true);
    Target target;
    target.SetSquad(*enemy->GetSquad());
    line->GetTacticSender().ClearCommands(false);
    tactic.StartWithTarget(target);
    const AICommand* queued = line->GetTacticSender().GetLastCommand();
    ASSERT_NE(queued, nullptr);
    // With a target the tactic queues another command type than without one, for the same ability
    // and mode.
    EXPECT_EQ(queued->GetCommandType(), AICommand::AICT_SquadAbilityTargeted);
    Target sent;
    // GetTarget fills in its argument and answers whether the command has a target, so the
    // assertion must hold before sent is read.
    ASSERT_TRUE(queued->GetTarget(sent));
    EXPECT_EQ(sent.GetKind(), Target::TK_Squad);
    EXPECT_EQ(sent.GetObjectID(), enemy->GetSquad()->GetID());
    // Takes back the order, so that the sample squad is left with nothing queued by the test.
    line->GetTacticSender().ClearCommands(false);
}
}  // namespace
