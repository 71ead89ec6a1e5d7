// Squad plan blueprints: the step registry, the phases and the parameters of each step kind as
// read from blueprint text, the fixes of inverted ranges and bad phase numbers, and a reload
// that leaves running descriptions valid.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/squadplanbag.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// Loads `phases` (the text inside plan_phases) into the bag; false when the text does not parse.
bool LoadPlan(SquadPlanBag& bag, const std::string& phases)
{
    // The text goes inside plan_phases of a full document, so callers pass only the
    // comma-separated phase tables, and an empty string still parses as an empty list. A parse
    // failure returns before the bag is touched.
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse("attrib 1\nsquad_plan_bag = { plan_phases = { " + phases + " } }\n", tree,
                         error))
    {
        return false;
    }
    const PropertyBagGroup group("squad_plan\\test", "squad_plan\\test", 26, 0);
    AttributesInterface attributes(tree, group.GetFilename());
    // Load runs with the reader already inside squad_plan_bag, and LeaveTable balances this call.
    // The true returned afterwards only means that the text parsed; steps that Load rejects or
    // changes show up in the bag and in the captured warnings.
    attributes.EnterTable("squad_plan_bag");
    bag.Load(attributes, group);
    attributes.LeaveTable();
    return true;
}

// One phase with one step of that template and body.
std::string OneStep(const std::string& templateName, const std::string& body)
{
    // The template name lands between angle brackets and the body between braces, both unchanged.
    // For example "p\\goto_phase" with "next_phase = -1" gives plan_action = <p\goto_phase> {
    // next_phase = -1 }.
    return "{ plan_actions = { { plan_action = <" + templateName + "> { " + body +
           " }, requirements_filter = {} } } }";
}

// Returns the single step of the single phase as the class the test expects. The reference points
// into the phase list held by the bag, so use it while the bag lives. The checks are EXPECT
// because gtest's ASSERT macros need a function that returns void.
template <class Info>
const Info& OnlyStep(const SquadPlanBag& bag)
{
    EXPECT_EQ(bag.GetPhaseCount(), 1u);
    EXPECT_EQ(bag.GetPhaseList()[0].steps.size(), 1u);
    // The pointer form of dynamic_cast gives null for a step of another class, so a wrong kind
    // becomes a failed expectation.
    const auto* info = dynamic_cast<const Info*>(bag.GetPhaseList()[0].steps[0].get());
    EXPECT_NE(info, nullptr);
    // A default-built object that outlives the call, one per Info type, gives the caller something
    // valid to read after the failure has been recorded.
    static const Info fallback;
    return info != nullptr ? *info : fallback;
}
}  // namespace

TEST(SquadPlanBag, TheRegistryTakesTheLastComponentOfTheNameWithoutRegardToCase)
{
    // The rows show that the text before the last backslash is ignored, as in "a\\b\\Shoot_Count",
    // while the last component must match a whole key: "goto" does not find goto_phase, and a
    // trailing "\\x" makes x the component looked up.
    const struct
    {
        const char* name;
        int32_t kind;  // -1 nothing
    } cases[] = {
        {"squad_plan\\GOTO_PHASE", PSK_Goto},
        {"a\\b\\Shoot_Count", PSK_ShootCount},
        {"goto_phase", -1},  // no backslash
        {"squad_plan\\", -1},
        {"squad_plan\\goto", -1},
        {"squad_plan\\goto_phase\\x", -1},
    };
    for (const auto& c : cases)
    {
        const std::shared_ptr<SquadPlanStateInfo> info = CreatePlanStateInfo(c.name);
        EXPECT_EQ(info != nullptr ? info->GetKind() : -1, c.kind) << c.name;
    }
    EXPECT_EQ(CreatePlanStateInfo(nullptr), nullptr);
    // Round trip over the enumeration: the key of each kind, put behind a prefix, must create an
    // object that reports the same kind. A kind added before PSK_Count without a matching key and
    // registry entry fails here.
    for (int32_t kind = 0; kind < PSK_Count; ++kind)
    {
        const std::string name =
            std::string("squad_plan\\") + GetPlanStepKey(static_cast<PlanStepKind>(kind));
        const std::shared_ptr<SquadPlanStateInfo> info = CreatePlanStateInfo(name.c_str());
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->GetKind(), kind) << name;
    }
}

TEST(SquadPlanBag, PhasesKeepTheirOrderModesAndFlags)
{
    SquadPlanBag bag;
    ASSERT_TRUE(LoadPlan(bag,
                         "{ debug_phase_name = \"close\", phase_finished_mode = \"MELEE_combat\","
                         " prevent_refund_after_finished = true, plan_actions = {} },"
                         "{ phase_finished_mode = \"ranged_combat\" },"
                         "{ phase_finished_mode = \"dance\" }, {}"));
    // ASSERT, because the lines below index phases 0 to 3.
    ASSERT_EQ(bag.GetPhaseCount(), 4u);
    const SquadPlanPhaseList& phases = bag.GetPhaseList();
    EXPECT_EQ(phases[0].debugName, "close");
    EXPECT_EQ(phases[0].finishedMode, SquadPlanPhase::FM_MeleeCombat);
    EXPECT_TRUE(phases[0].preventRefundAfterFinished);
    EXPECT_EQ(phases[1].finishedMode, SquadPlanPhase::FM_RangedCombat);
    // Unrecognised text and a missing key give different modes: "dance" ends as FM_Nothing, while
    // the empty phase after it gets FM_RangedCombat.
    EXPECT_EQ(phases[2].finishedMode, SquadPlanPhase::FM_Nothing);       // unknown text
    EXPECT_EQ(phases[3].finishedMode, SquadPlanPhase::FM_RangedCombat);  // the default
    EXPECT_FALSE(phases[3].preventRefundAfterFinished);

    SquadPlanBag empty;
    ASSERT_TRUE(LoadPlan(empty, ""));
    EXPECT_EQ(empty.GetPhaseCount(), 0u);
}

TEST(SquadPlanBag, StepParametersInTicksAndRadians)
{
    // Expected durations go through the engine's own converter, so the checks do not depend on a
    // particular tick rate.
    const int32_t threeSeconds = SecondsToTicks()(3.0f);
    {
        SquadPlanBag bag;
        ASSERT_TRUE(LoadPlan(bag, OneStep("squad_plan\\delay",
                                          "per_entity_delay = false, time_to_delay_min = 3,"
                                          " time_to_delay_max = 1")));
        const auto& delay = OnlyStep<PlanStateDelayInfo>(bag);
        EXPECT_FALSE(delay.countdown.perEntity);
        EXPECT_EQ(delay.countdown.minTicks, threeSeconds);
        EXPECT_EQ(delay.countdown.maxTicks, threeSeconds);  // raised to the minimum
    }
    {
        SquadPlanBag bag;
        ASSERT_TRUE(LoadPlan(bag, OneStep("squad_plan\\rotate_squad", "angle = 90")));
        // 90 degrees times pi / 180 is 1.5707964 radians. The body leaves out the random direction
        // flag, so the next check reads its default.
        EXPECT_FLOAT_EQ(OnlyStep<PlanStateRotateSquadInfo>(bag).angle, 1.5707964f);
        EXPECT_TRUE(OnlyStep<PlanStateRotateSquadInfo>(bag).randomizeDirection);
    }
    {
        SquadPlanBag bag;
        // Only the distance type is given, in mixed case, so the other values checked below are
        // defaults.
        ASSERT_TRUE(
            LoadPlan(bag, OneStep("squad_plan\\maleable_move",
                                  "move_info = { move_distance_type = \"Entity_Range\" }")));
        const auto& move = OnlyStep<PlanStateMaleableMoveInfo>(bag);
        EXPECT_EQ(move.distanceType, PlanStateMaleableMoveInfo::DT_EntityRange);
        EXPECT_FLOAT_EQ(move.coverSearchAngle, 6.2831855f);  // 360 by default
        EXPECT_FLOAT_EQ(move.distancePercentage, 0.95f);
        EXPECT_TRUE(move.faceTargetAfterMove);
        EXPECT_EQ(move.formation, nullptr);  // no blueprint database here
    }
    {
        SquadPlanBag bag;
        ASSERT_TRUE(LoadPlan(bag, OneStep("squad_plan\\maleable_move",
                                          "move_info = { move_distance_type = \"far\" }")));
        EXPECT_EQ(OnlyStep<PlanStateMaleableMoveInfo>(bag).distanceType,
                  PlanStateMaleableMoveInfo::DT_NoMove);
    }
    {
        SquadPlanBag bag;
        ASSERT_TRUE(LoadPlan(bag, OneStep("squad_plan\\shoot_count", "shots_required = 3")));
        EXPECT_EQ(OnlyStep<PlanStateShootCountInfo>(bag).shotsRequired, 3);
    }
    {
        SquadPlanBag bag;
        ASSERT_TRUE(LoadPlan(bag, OneStep("squad_plan\\perform_actions",
                                          "squad_plan_action_target = \"EXECUTING_entities\"")));
        EXPECT_EQ(OnlyStep<PlanStatePerformActionsInfo>(bag).targetKind,
                  PlanStatePerformActionsInfo::TK_ExecutingEntities);
    }
}

TEST(SquadPlanBag, InvertedRangesAndBadPhaseNumbersAreFixedWithAWarning)
{
    // The warning count is exact for the whole load, so 0 means that a next_phase of -1 passes
    // silently. Later checks pick rows 0, 2, 3 and 4 by index, so keep the order when adding rows.
    const struct
    {
        const char* what;
        std::string step;
        size_t warnings;
    } cases[] = {
        {"away speed",
         OneStep("p\\move_away", "speed_multiplier_min = 2, speed_multiplier_max = 1"), 1},
        {"cover speed",
         OneStep("p\\move_cover", "speed_multiplier_min = 3, speed_multiplier_max = 1"), 1},
        {"maleable delay",
         OneStep("p\\maleable_move",
                 "move_info = { min_order_delay_secs = 4, max_order_delay_secs = 2 }"),
         1},
        {"goto below -1", OneStep("p\\goto_phase", "next_phase = -3"), 1},
        {"goto -1 stays", OneStep("p\\goto_phase", "next_phase = -1"), 0},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row, made before the load, keeps one row's warnings out of the
        // next count.
        ContentCapture capture;
        SquadPlanBag bag;
        ASSERT_TRUE(LoadPlan(bag, c.step)) << c.what;
        EXPECT_EQ(capture.Count(), c.warnings) << c.what;
    }
    SquadPlanBag away;
    ASSERT_TRUE(LoadPlan(away, cases[0].step));
    // The maximum of 1 is raised to the minimum of 2; the minimum is not lowered.
    EXPECT_FLOAT_EQ(OnlyStep<PlanStateMoveAwayInfo>(away).speedMax, 2.0f);
    SquadPlanBag delay;
    ASSERT_TRUE(LoadPlan(delay, cases[2].step));
    EXPECT_EQ(OnlyStep<PlanStateMaleableMoveInfo>(delay).maxOrderDelayTicks,
              SecondsToTicks()(4.0f));
    SquadPlanBag below;
    ASSERT_TRUE(LoadPlan(below, cases[3].step));
    // -3 is replaced by kEndOfPlan, whereas -1 below is kept as written.
    EXPECT_EQ(OnlyStep<PlanStateGotoInfo>(below).nextPhase, PlanStateGotoInfo::kEndOfPlan);
    SquadPlanBag stall;
    ASSERT_TRUE(LoadPlan(stall, cases[4].step));
    EXPECT_EQ(OnlyStep<PlanStateGotoInfo>(stall).nextPhase, -1);
}

TEST(SquadPlanBag, ABadStepIsLeftOutAndTheOthersLoad)
{
    ContentCapture capture;
    SquadPlanBag bag;
    // This name ends in the valid key delay, yet the step is still refused, so the 300 characters
    // in front of it matter here.
    const std::string longName(300, 'a');
    ASSERT_TRUE(LoadPlan(bag,
                         "{ plan_actions = {"
                         " { plan_action = <squad_plan\\stop> {} },"
                         " { plan_action = <squad_plan\\teleport> {} },"
                         " { plan_action = { } },"
                         " { plan_action = <" +
                             longName +
                             "\\delay> {} },"
                             " { plan_action = <squad_plan\\delay> {} } } }"));
    ASSERT_EQ(bag.GetPhaseCount(), 1u);
    const auto& steps = bag.GetPhaseList()[0].steps;
    // Rejected entries leave no gap: the fifth entry, delay, moves up to index 1.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]->GetKind(), PSK_Stop);
    EXPECT_EQ(steps[1]->GetKind(), PSK_Delay);
    // One warning each for teleport, the entry without a template name and the overlong name.
    EXPECT_EQ(capture.Count("names no step kind"), 3u);
}

TEST(SquadPlanBag, AReloadKeepsTheRunningDescriptionsAlive)
{
    SquadPlanBag bag;
    ASSERT_TRUE(LoadPlan(bag, OneStep("squad_plan\\shoot_count", "shots_required = 4")));
    // This shared pointer co-owns the first phase list, which keeps the raw step pointer below
    // valid across the reload.
    const std::shared_ptr<const SquadPlanPhaseList> running = bag.GetPhases();
    const SquadPlanStateInfo* step = (*running)[0].steps[0].get();
    ASSERT_TRUE(LoadPlan(bag, OneStep("squad_plan\\shoot_count", "shots_required = 7")));
    // Two loads retire one list: the first had no earlier plan to replace.
    EXPECT_EQ(bag.GetRetiredCount(), 1u);
    // The old step still reads 4 while the bag now gives 7, so the reload built new steps instead
    // of overwriting the running ones.
    EXPECT_EQ(static_cast<const PlanStateShootCountInfo*>(step)->shotsRequired, 4);
    EXPECT_EQ(OnlyStep<PlanStateShootCountInfo>(bag).shotsRequired, 7);
}
