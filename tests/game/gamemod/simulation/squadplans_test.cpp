// Squad plans in a small world: plan blueprints loaded through the blueprint database, a rifle
// squad and an enemy squad. Plan orders are checked before they are taken; phases run their
// steps in order and end in the same update as the last member arrives; the finished step
// holds everyone; goto, rotate, delay and shoot-count steps; the refund event once; the
// squad combat state hands its fight to the ranged plan; a saved plan state reads back to the
// same bytes; two runs give the same checksum stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/debugrender.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plandatabase.h"
#include "game/gamemod/simulation/plans/combatwaitforlosstate.h"
#include "game/gamemod/simulation/plans/planstatedelay.h"
#include "game/gamemod/simulation/plans/planstatefinished.h"
#include "game/gamemod/simulation/plans/planstatemaleablemove.h"
#include "game/gamemod/simulation/plans/planstateshootcount.h"
#include "game/gamemod/simulation/plans/planstatespotmove.h"
#include "game/gamemod/simulation/plans/spotreservationgrid.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/testshotlinemap.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "support/contentcapture.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Steps are joined as plain text, so their order in the string is the order in which the phase
// runs them. The extra text goes in as phase attributes, and where the plans below use it each
// attribute ends with its own comma.
std::string Phase(const std::string& steps, const std::string& extra = "")
{
    return simtest::PlanDatabase::Phase(steps, extra);
}
// The body is a comma-separated attribute list with no trailing comma. Inside PlanWorld and the
// tests derived from it, this name is hidden by the member Step that advances the world. That is
// why plan texts are built here at namespace scope, or in plain TESTs that hold a PlanWorld as a
// local.
std::string Step(const std::string& kind, const std::string& body = "")
{
    return simtest::PlanDatabase::Step(kind, body);
}

// The plan blueprints of the tests, by file name.
const simtest::PlanDatabase::Plans kPlans = {
    {"empty", ""},
    {"stop_only", Phase(Step("stop"))},
    {"stall", Phase(Step("goto_phase", "next_phase = -1"))},
    {"goto_end", Phase(Step("goto_phase", "next_phase = 5")) + Phase(Step("stop"))},
    {"squad_delay",
     Phase(Step("delay", "per_entity_delay = false"), "phase_finished_mode = \"nothing\",") +
         Phase(Step("stop"))},
    {"entity_delay", Phase(Step("delay", "time_to_delay_min = 1, time_to_delay_max = 3"),
                           "phase_finished_mode = \"nothing\",")},
    {"shoot3", Phase(Step("shoot_count", "shots_required = 3"))},
    {"refund", Phase(Step("stop"), "prevent_refund_after_finished = true,") +
                   Phase(Step("stop"), "prevent_refund_after_finished = true,")},
    {"rotate", Phase(Step("rotate_squad", "angle = 90") + Step("goto_phase", "next_phase = -1"))},
    {"ranged",
     Phase(Step("move_los", "wait_for_los_time = 1") + Step("shoot_count", "shots_required = 3"))},
    {"cover0",
     Phase(Step("move_cover", "cover_search_radius = 0") + Step("goto_phase", "next_phase = -1"))},
    {"away", Phase(Step("move_away",
                        "distance_to_get_from_target_min = 10,"
                        " distance_to_get_from_target_max = 12") +
                   Step("goto_phase", "next_phase = -1"))},
    {"maleable_invalid", Phase(Step("maleable_move") + Step("goto_phase", "next_phase = -1"))},
    {"melee", Phase(Step("melee",
                         "per_entity_duration = false, time_to_stab_min = 1,"
                         " time_to_stab_max = 1"))},
    {"sub_plan", Phase(Step("sub_plan", "squad_plan = \"squad_plan\\stop_only\""))},
    {"z_self", Phase(Step("sub_plan", "squad_plan = \"squad_plan\\z_self\""))},
    {"refuse_all", Phase(Step("perform_actions", "squad_plan_action_target = \"executing_squad\"") +
                         Step("maleable_move"))},
};

using simtest::PlanDatabase;

// Counts the refund events its squad sends.
struct RefundCounter final : ModEventObserver
{
    // It counts whatever event reaches it and does not look at the kind. The filter is the event
    // id given when the counter is attached, so attaching it for a second kind would mix both into
    // one number.
    void OnModEvent(const ModEvent&) override { ++count; }
    int count = 0;
};

// Records the targets it runs on ("actions\\test\\plan_probe"), for the perform-actions step.
class PlanProbeAction final : public ActionInfo
{
public:
    // It reads no attributes, so an empty body is enough when a plan text names this action.
    bool Load(AttributesInterface&) override { return true; }
    // The method is const and the test has no handle on the instance made during loading, so the
    // target goes into the static list instead of a member. It returns null because the probe has
    // no running action to hand back.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        ran.push_back(target);
        return nullptr;
    }
    // This list is shared by all instances and lives as long as the process. A test has to clear
    // it just before the stretch it wants to measure, or targets from earlier runs are counted
    // too.
    static inline std::vector<Target> ran;
};
// The initializer registers the creator during static initialization, before any test builds a
// plan database, so plan texts can already name the probe while they load. Keeping the result in a
// constant gives the test something to assert, so a failed registration shows up there and not as
// an empty list of targets.
const bool kPlanProbeRegistered = ActionInfoRegistry::RegisterCreator(
    "actions\\test\\plan_probe", [] { return std::make_unique<PlanProbeAction>(); });

// This is kept apart from the gtest fixture so that a plain TEST can build several worlds one
// after another or bring its own plan texts. The fixture below derives from it and gets the same
// helpers.
class PlanWorld
{
public:
    // The plan texts are taken by const reference and handed to the database in the initializer
    // list, so they are loaded before the body runs. The body then builds the blueprints that
    // MakeSquad falls back to.
    explicit PlanWorld(const simtest::PlanDatabase::Plans& plans = kPlans) : database(plans)
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.world.UnLockRandom();
        rifle = weapons.Make("weapons\\rifle", 1.0f, 4, 30.0f);
        rifleman = simtest::MakeCombatUnit(sim.blueprints, "rifleman", 5000.0f,
                                           {{simtest::TestWeaponBlueprints::Entry(rifle)}}, nullptr,
                                           {"moving_ext"});
        sim.blueprints.SetValue(rifleman, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(rifleman, "moving_ext", "rotation_rate", 3.0f);
        // Expected values in the maleable move tests rest on this 30. With move_distance_type
        // "max_squad_range" and a percentage of 0.5, the anchor lies 0.5 * 30 = 15 short of the
        // target. Changing the range here means changing those numbers too.
        sim.blueprints.SetValue(rifleman, "combat_ext", "max_range", 30.0f);
        // A squad blueprint of the squad group type, so its combat behaviour bag is found.
        squadBlueprint = sim.blueprints.Make("squad",
                                             {"squad_loadout_ext", "squad_ui_ext",
                                              "squad_formation_ext", "squad_combat_behaviour_ext"},
                                             1);
    }
    // Members are built from whatever rifleman points to at the time of the call, so blueprint
    // changes belong in front of it. A null blueprint means the default squad blueprint. That one
    // is shared, so a behaviour bag added to it also reaches enemy squads made without a blueprint
    // of their own.
    Squad* MakeSquad(uint32_t owner, float x, float z, int count = 3,
                     const PropertyBagGroup* blueprint = nullptr)
    {
        Squad* squad = sim.SpawnSquad(blueprint != nullptr ? blueprint : squadBlueprint, rifleman,
                                      owner, count, x, z, 2.0f);
        // The same refresh is made for the members and then for the squad. Tests that spawn a unit
        // by hand and add it to a squad make this call on the unit's controller themselves, since
        // they do not pass through here.
        for (uint32_t id : squad->GetMemberIDs())
        {
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    // The order is only built here, not run. A test can therefore give it to the world or straight
    // to the plan state's HandleCommand. The index is packed unchecked, so invalid ones such as -1
    // can be sent on purpose.
    std::unique_ptr<WorldCommand> PlanOrder(const Squad& squad, const Target& target,
                                            int32_t planIndex)
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
            SCMD_Plan, false, sim.world.GetPlayerFromID(squad.GetOwnerID()), squad);
        PlanData data;
        data.target = target;
        data.planIndex = planIndex;
        // EXPECT is used because a gtest ASSERT returns without a value on failure, and this
        // function has to return the command.
        EXPECT_TRUE(PackCustomData(*command, data));
        return command;
    }
    // The order takes effect inside DoCommand: tests read the squad's state and its step sizes
    // right after this call, before the world has advanced. The first update of the plan's steps
    // then comes with the next Step.
    void Plan(const Squad& squad, const Target& target, const std::string& name)
    {
        sim.world.DoCommand(*PlanOrder(squad, target, PlanDatabase::Index(name)));
    }
    static Target SquadTarget(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }
    static Target PositionTarget(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    // Advances the world by one tick and returns the checksum of its sync token afterwards. The
    // repeatability test collects these values tick by tick; other callers only want the tick and
    // drop the result.
    uint32_t Step()
    {
        sim.world.Simulate();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    // A count of 0 runs no tick. The jump test relies on this for its cases that must look at the
    // squad in the same tick.
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            Step();
        }
    }
    // The -1 stands for a squad without a current state. A check that the result differs from
    // SSID_Plan therefore passes for another state and for no state alike.
    static int32_t StateOf(const Squad& squad)
    {
        const BaseState* state = squad.GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    // The state is looked up by its id and not as the current one. It can therefore be read after
    // its plan has ended, and while the squad is in its combat or idle state with the plan active
    // beside it. The cast result is dereferenced at once, so the squad must have this state.
    static SquadStatePlan& PlanState(const Squad& squad)
    {
        return *dynamic_cast<SquadStatePlan*>(squad.GetController()->QIState(SSID_Plan));
    }
    // The reference points into the squad's plan state, and a step reached through it belongs to
    // the processor. Tests that keep a raw step pointer use it only while the phase that owns the
    // step is running.
    static const SquadPlanProcessor& Processor(const Squad& squad)
    {
        return PlanState(squad).GetProcessor();
    }
    // Squads made from now on are of riflemen with a cover extension whose one cover entry has
    // the safety value: above 0 they count as in cover.
    void UseCoveredRiflemen(float safety)
    {
        // A new blueprint is made and rifleman is redirected to it, so squads that exist already
        // keep their old one. Only speed_max is set on the new one here. A test that needs another
        // moving or combat value must set it on rifleman after this call.
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "covered", 5000.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}},
            nullptr, {"moving_ext", "cover_ext"});
        sim.blueprints.SetValue(unit, "moving_ext", "speed_max", 4.0f);
        auto info = std::make_unique<CoverExtInfo>();
        info->entries.resize(1);
        info->entries[0].safetyValue = safety;
        // The factory hands the blueprint out as const, so the cast is needed to put the cover bag
        // in. This happens before any unit is spawned from it, and the bag takes ownership of
        // info.
        const_cast<PropertyBagGroup&>(*unit).AddBag(CoverExtInfo::kKey, std::move(info));
        rifleman = unit;
    }
    // The sizes of the steps' current entities, in order.
    static std::vector<size_t> StepSizes(const Squad& squad)
    {
        // The sizes follow the step order, with the finished step last. In a plan of a move
        // followed by a goto, {0, 3, 0} reads as nobody moving, three held in the goto and none
        // finished; {3, 0} is three in the single step.
        std::vector<size_t> sizes;
        for (const auto& step : Processor(squad).GetSteps())
        {
            sizes.push_back(step->GetCurrentEntities().size());
        }
        return sizes;
    }

    // Members are built in the order of declaration and destroyed in reverse. The plans are
    // therefore loaded before the world exists and are still there while it is torn down.
    PlanDatabase database;
    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* rifle = nullptr;
    // UseCoveredRiflemen replaces this pointer. It is the blueprint for the next squad, not
    // necessarily the one that existing units were made from.
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

// gtest builds a new fixture object for each test, so every TEST_F starts with a new database and
// world, and nothing carries over from one to the next.
class SquadPlansTest : public ::testing::Test, public PlanWorld
{
protected:
    // A fatal failure here keeps the test body from running against plans that did not load. Plain
    // TESTs that build a PlanWorld have no such hook and have to assert loaded themselves.
    void SetUp() override { ASSERT_TRUE(database.loaded); }
};
}  // namespace

// The squad is first given a move order so that there is a running state which a wrongly accepted
// plan would replace. Without it, a refusal could not be told from an order that did nothing.
TEST_F(SquadPlansTest, PlanOrdersAreCheckedAndARefusedOneLeavesTheOrderRunning)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Step();
    const Target there = PositionTarget(0.0f, 40.0f);
    std::unique_ptr<WorldCommand> move =
        WorldDoCommandSquad(SCMD_Move, false, sim.world.GetPlayerFromID(kPlayerA), *squad);
    ASSERT_TRUE(SetCommandSingleTargetData(*move, there));
    sim.world.DoCommand(*move);
    ASSERT_EQ(StateOf(*squad), SSID_Move);
    // There are three ways to be refused: an index past the known plans, a negative one, and a
    // plan that exists but has no phase to run. The last one takes its index from the database,
    // because it depends on what was loaded.
    const struct
    {
        const char* what;
        int32_t index;
    } refused[] = {
        {"no such plan", 9999}, {"negative", -1}, {"no phases", PlanDatabase::Index("empty")}};
    for (const auto& c : refused)
    {
        // The capture is made anew for each case, so the single message expected below belongs to
        // that one order and not to the cases before it.
        testsupport::ContentCapture capture;
        sim.world.DoCommand(*PlanOrder(*squad, there, c.index));
        EXPECT_EQ(StateOf(*squad), SSID_Move) << c.what;
        EXPECT_EQ(capture.Count(), 1u) << c.what;
    }
    // This command has the plan id but skips PackCustomData, so it carries neither a target nor a
    // plan index. It has to be refused like the bad indices.
    std::unique_ptr<WorldCommand> bare =
        WorldDoCommandSquad(SCMD_Plan, false, sim.world.GetPlayerFromID(kPlayerA), *squad);
    sim.world.DoCommand(*bare);  // no plan data
    EXPECT_EQ(StateOf(*squad), SSID_Move);

    Plan(*squad, there, "stall");
    ASSERT_EQ(StateOf(*squad), SSID_Plan);
    // This goes straight to the running state, past the world. The state answers true to an order
    // for the plan and target it already runs, and false to one for a different plan on the same
    // target.
    EXPECT_TRUE(PlanState(*squad).HandleCommand(
        *PlanOrder(*squad, there, PlanDatabase::Index("stall")), false));
    EXPECT_FALSE(PlanState(*squad).HandleCommand(
        *PlanOrder(*squad, there, PlanDatabase::Index("stop_only")), false));
}

TEST_F(SquadPlansTest, PhasesEndWhenEveryMemberIsFinishedAndTheLastEndsTheStateAtOnce)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Step();
    Plan(*squad, PositionTarget(0.0f, 30.0f), "stop_only");
    ASSERT_EQ(StateOf(*squad), SSID_Plan);
    // Nothing has been updated yet. Taking the order is enough to put all three members into the
    // first step, with the finished step still empty behind it.
    EXPECT_EQ(StepSizes(*squad), (std::vector<size_t>{3, 0}));  // stop, finished
    Step();
    EXPECT_NE(StateOf(*squad), SSID_Plan);  // stop completes all, the only phase ends
    // The processor is read after the squad has left the plan state; -1 is its mark for having no
    // current phase.
    EXPECT_EQ(Processor(*squad).GetCurrentPhase(), -1);

    // A goto past the last phase ends the plan like running off its end.
    Plan(*squad, PositionTarget(0.0f, 30.0f), "goto_end");
    // The plan has phases 0 and 1 and the goto names 5, so there is no such phase to enter. The
    // stop in phase 1 is not needed for the plan to end.
    Step();
    EXPECT_NE(StateOf(*squad), SSID_Plan);

    // A goto of -1 holds its members: the phase waits until the state is left.
    Plan(*squad, PositionTarget(0.0f, 30.0f), "stall");
    // This is far more than the single update the plans above needed, so a phase that still holds
    // its members here is waiting and not merely slow.
    Step(20);
    EXPECT_EQ(StateOf(*squad), SSID_Plan);
    EXPECT_EQ(StepSizes(*squad), (std::vector<size_t>{3, 0}));

    // Target kinds 0 and 1 end it at the next update.
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 60.0f, 1);
    Step();
    Target entity;
    entity.SetEntity(*sim.world.GetEntityFromID(enemy->GetMemberIDs()[0]));
    // The stall plan does not end by itself, as shown above, so if the state is left after the
    // deletion the lost target must be the cause.
    Plan(*squad, entity, "stall");
    ASSERT_EQ(StateOf(*squad), SSID_Plan);
    // The enemy squad was made with one member and the order targets that entity, so this deletion
    // removes the plan's target itself.
    sim.world.DeleteEntity(enemy->GetMemberIDs()[0]);
    Step();
    EXPECT_NE(StateOf(*squad), SSID_Plan);
}

TEST_F(SquadPlansTest, RefusedEverywhereGoesToFinishedAndAJoinerStartsAtTheFirstStep)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f, 2);
    Step();
    // The squad-target action step takes one batch; the maleable step without a formation
    // passes everyone on; the second update finds them all finished.
    Plan(*squad, PositionTarget(0.0f, 30.0f), "stall");
    const size_t steps = Processor(*squad).GetSteps().size();
    ASSERT_EQ(steps, 2u);
    // This unit does not come from MakeSquad, so it needs its own refresh and has to be added to
    // the squad by hand. The plan takes it in at the next update; no new order is given.
    Entity* joiner = sim.Spawn(rifleman, kPlayerA, 4.0f, 0.0f);
    joiner->GetController()->RefreshStateProcessingRequired();
    squad->AddEntity(*joiner);
    Step();
    EXPECT_EQ(StepSizes(*squad), (std::vector<size_t>{3, 0}));  // the joiner in the goto
    EXPECT_EQ(Processor(*squad).GetMembers().size(), 3u);
}

TEST_F(SquadPlansTest, DelaysPerSquadAndPerEntity)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Step();
    // This delay gives no times, so one shared countdown starts at -1. The first update leaves the
    // plan in phase 0 and the second ends the phase for the whole squad.
    Plan(*squad, PositionTarget(0.0f, 30.0f), "squad_delay");
    ASSERT_EQ(StepSizes(*squad), (std::vector<size_t>{3, 0}));
    Step();  // the squad's countdown starts at -1
    EXPECT_EQ(Processor(*squad).GetCurrentPhase(), 0);
    Step();  // and completes everyone
    // The stop of phase 1 has been entered but not yet updated, so the plan can still be seen
    // here. One more update would complete everyone and end it.
    EXPECT_EQ(Processor(*squad).GetCurrentPhase(), 1);

    // The order arrives while the previous plan is still in its second phase and replaces it. The
    // steps read below belong to the new plan.
    Plan(*squad, PositionTarget(0.0f, 30.0f), "entity_delay");
    Step();
    const auto* delay =
        dynamic_cast<const PlanStateDelay*>(Processor(*squad).GetSteps().front().get());
    ASSERT_NE(delay, nullptr);
    ASSERT_EQ(delay->GetCountdowns().size(), 3u);  // one draw each, 'PSDI'
    // Ten ticks make a second, so a draw between 1 and 3 seconds gives 10 to 30 ticks. One update
    // has already run and taken one tick off, which leaves 9 to 29.
    for (const auto& countdown : delay->GetCountdowns())
    {
        EXPECT_GE(countdown.ticks, 9);
        EXPECT_LE(countdown.ticks, 29);
    }
    // The longest countdown left is 29, so 40 more ticks outlast any draw. The test needs no
    // knowledge of the values that were drawn.
    Step(40);
    EXPECT_NE(StateOf(*squad), SSID_Plan);
}

// The shots are counted in two ways that do not share code: by the step's own records, and by the
// attack tick that the first member's health extension keeps. The loop ends by the first and the
// final check uses the second.
TEST_F(SquadPlansTest, AShootCountCompletesAMemberAfterItsThirdShotOrWhenItsWeaponGoes)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f, 2);
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 15.0f);
    Step();
    // The ticks on which the first member's weapon hit.
    const auto& firstHealth = *static_cast<const HealthExt*>(
        sim.world.GetEntityFromID(squad->GetMemberIDs()[0])->GetController()->QI(EXTID_Health));
    int shots = 0;
    // The starting value is taken before the order, so an attack tick left over from earlier is
    // not counted as a shot of this plan.
    int32_t lastHit = firstHealth.GetDoAttackTick();
    // A shot is noticed as a change of the stored tick between two calls. It must therefore be
    // called after each Step: a skipped call could fold several shots into one, and two hits
    // within the same tick count once.
    auto countShot = [&]
    {
        shots += firstHealth.GetDoAttackTick() != lastHit ? 1 : 0;
        lastHit = firstHealth.GetDoAttackTick();
    };
    Plan(*squad, SquadTarget(*enemy), "shoot3");
    Step();
    countShot();
    const auto* shoot =
        dynamic_cast<const PlanStateShootCount*>(Processor(*squad).GetSteps().front().get());
    ASSERT_NE(shoot, nullptr);
    ASSERT_EQ(shoot->GetRecords().size(), 2u);
    // Switching the second member's weapon off stops the watch: it passes at the next update.
    Entity* second = sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    CombatExt::Of(*second)->GetPrimaryHardpoint()->GetCurrentWeapon()->SetEnabled(false);
    Step();
    countShot();
    EXPECT_EQ(shoot->GetRecords().size(), 1u);
    // The second member has passed from the shoot step to the finished step, while the first is
    // still counting. The phase goes on, because it ends only when both are finished.
    EXPECT_EQ(StepSizes(*squad), (std::vector<size_t>{1, 1}));
    int ticks = 0;
    // The limit of 200 only stops a plan that fails to end from hanging the test. The check behind
    // the loop then reports it.
    while (StateOf(*squad) == SSID_Plan && ticks < 200)
    {
        Step();
        countShot();
        ++ticks;
    }
    EXPECT_NE(StateOf(*squad), SSID_Plan);
    // A lower bound is enough here: the plan may not end before the first member has hit three
    // times.
    EXPECT_GE(shots, 3);
}

// A member destroyed while its step counts its shots leaves its record behind, watching
// nothing; the other member's watch goes on.
TEST_F(SquadPlansTest, AShootCountRecordOfADestroyedMemberWatchesNothing)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f, 2);
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 15.0f);
    Step();
    Plan(*squad, SquadTarget(*enemy), "shoot3");
    Step();
    const auto* shoot =
        dynamic_cast<const PlanStateShootCount*>(Processor(*squad).GetSteps().front().get());
    ASSERT_NE(shoot, nullptr);
    ASSERT_EQ(shoot->GetRecords().size(), 2u);
    // Each recorded member shows its shots left twice, the second copy 0.01 higher.
    auto shotTexts = []
    {
        std::vector<DebugRender::StoredText3D> texts;
        for (const DebugRender::StoredText3D& text :
             DebugRender::GetWorldTexts(TerrainDebugDraw::kTerrainLine))
        {
            // Searching backwards from position 0 can match only at the start of the text, so this
            // is a prefix test. It keeps other debug texts drawn under the same key out of the
            // count.
            if (text.text.rfind("SR", 0) == 0)
            {
                texts.push_back(text);
            }
        }
        return texts;
    };
    DebugRender::Clear(TerrainDebugDraw::kTerrainLine);
    // The count is taken before drawing and used as an offset below, so the checks look only at
    // texts added by this step.
    const size_t before = shotTexts().size();
    shoot->DebugRender();
    const std::vector<DebugRender::StoredText3D> shown = shotTexts();
    // Two records with two copies each make 4 new texts. The pair for record 0 comes first, at the
    // indices before and before + 1.
    ASSERT_EQ(shown.size(), before + 4);
    EXPECT_EQ(shown[before].text, "SR" + std::to_string(shoot->GetRecords()[0].shotsLeft));
    EXPECT_EQ(shown[before + 1].text, shown[before].text);
    EXPECT_FLOAT_EQ(shown[before + 1].position.y - shown[before].position.y, 0.01f);
    // The id is copied before the deletion, because the squad's member list cannot be relied on to
    // hold it afterwards. The record does keep it, and it is compared with the record at the end.
    const uint32_t gone = squad->GetMemberIDs()[1];
    ASSERT_TRUE(sim.world.DeleteEntity(gone));
    Step();
    ASSERT_EQ(shoot->GetRecords().size(), 2u);
    for (const PlanStateShootCount::Record& record : shoot->GetRecords())
    {
        // The condition is true for the survivor and false for the deleted member. One comparison
        // therefore checks both that the dead record stopped watching and that the live one did
        // not.
        EXPECT_EQ(PlanStateShootCount::IsWatching(record), record.entityID != gone)
            << record.entityID;
    }
}

// The plan has two phases and both carry the prevent_refund_after_finished flag. A count of 1
// therefore shows that the event belongs to the run as a whole and not to each phase that ends.
TEST_F(SquadPlansTest, TheRefundEventIsSentOncePerRun)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    RefundCounter counter;
    // The counter is attached before the order is given, so an event sent as early as the first
    // phase cannot be missed.
    squad->GetController()->AttachModObserver(&counter, ModEvent_PlanPreventRefund);
    Step();
    Plan(*squad, PositionTarget(0.0f, 30.0f), "refund");
    Step(4);
    EXPECT_NE(StateOf(*squad), SSID_Plan);
    EXPECT_EQ(counter.count, 1);
    // The counter is a local and the squad outlives it, so it has to be detached before the test
    // returns. The checks in front use EXPECT for the same reason: a failing ASSERT would leave
    // the function with the counter still attached.
    squad->GetController()->DetachModObserver(&counter);
}

TEST_F(SquadPlansTest, TheDirectionPointsAtTheTargetAndARotationTurnsItAQuarter)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f, 1);
    Step();
    // The member's real position is used instead of the squad's spawn point, since the exact
    // distances below depend on where it stands.
    const Math::Vector3f at = sim.world.GetEntityFromID(squad->GetMemberIDs()[0])->GetPosition();
    // With the target exactly on the member, the vector to it has no length and cannot be
    // normalized. The direction is then (0, 1), which the next two checks pin down.
    Plan(*squad, PositionTarget(at.x, at.z), "stall");
    EXPECT_FLOAT_EQ(Processor(*squad).GetDirection().x, 0.0f);
    EXPECT_FLOAT_EQ(Processor(*squad).GetDirection().y, 1.0f);

    // The goto of -1 behind the rotation keeps the plan running, so the turned reference position
    // can still be read after the update.
    Plan(*squad, PositionTarget(at.x + 20.0f, at.z), "rotate");
    Step();
    // The squad stood 20 west of the target; turned by 90 either way it stands 20 north or
    // south of it.
    const Math::Vector2f reference = Processor(*squad).GetReferencePosition();
    EXPECT_NEAR(reference.x, at.x + 20.0f, 1e-3f);
    // The turn keeps the distance of 20 to the target and moves it from the x axis to the z axis.
    // The absolute value accepts either side, since the test does not fix the sense of the turn.
    EXPECT_NEAR(std::fabs(reference.y - at.z), 20.0f, 1e-3f);
}

TEST_F(SquadPlansTest, CombatHandsItsFightToTheRangedPlan)
{
    auto behaviour = std::make_unique<SquadCombatBehaviourExtInfo>();
    behaviour->rangedAttackPlan = PlanDatabase::Group("ranged");
    // The bag goes into the shared squad blueprint before the squads are made. The enemy below
    // uses the same blueprint, so it has the ranged plan as well.
    const_cast<PropertyBagGroup&>(*squadBlueprint)
        .AddBag(SquadCombatBehaviourExtInfo::kKey, std::move(behaviour));
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 20.0f);
    Step();
    std::unique_ptr<WorldCommand> attack =
        WorldDoCommandSquad(SCMD_Attack, false, sim.world.GetPlayerFromID(kPlayerA), *squad);
    ASSERT_TRUE(SetCommandSingleTargetData(*attack, SquadTarget(*enemy)));
    sim.world.DoCommand(*attack);
    Step(3);
    ASSERT_EQ(StateOf(*squad), SSID_Combat);
    const auto* combat =
        dynamic_cast<const SquadStateCombat*>(squad->GetController()->QIState(SSID_Combat));
    EXPECT_EQ(combat->GetCurrentState(), SquadStateCombat::STATE_PLANCOMBAT);
    // The squad's current state is still combat; the plan state runs beside it and is reached by
    // its id. Both must be checked, because an ordinary plan order would have made the plan the
    // current state.
    EXPECT_TRUE(PlanState(*squad).IsActive());
    EXPECT_EQ(PlanState(*squad).GetPlanIndex(), PlanDatabase::Index("ranged"));
}

TEST_F(SquadPlansTest, AnIdleSquadRetaliatesThroughItsIdleRetaliationPlan)
{
    auto behaviour = std::make_unique<SquadCombatBehaviourExtInfo>();
    // Two different plans are set so that the index checked at the end tells which of them was
    // used. With the ranged plan alone, the ordinary fight and the idle answer would look the
    // same.
    behaviour->idleRetaliationPlan = PlanDatabase::Group("stall");
    behaviour->rangedAttackPlan = PlanDatabase::Group("ranged");
    const_cast<PropertyBagGroup&>(*squadBlueprint)
        .AddBag(SquadCombatBehaviourExtInfo::kKey, std::move(behaviour));
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    // The enemy fights without plans.
    Squad* enemy = MakeSquad(kEnemy, 18.0f, 0.0f, 3, sim.SquadBlueprint("plain_squad"));
    Step(12);
    // The enemy attacks; the idle squad answers.
    std::unique_ptr<WorldCommand> attack =
        WorldDoCommandSquad(SCMD_Attack, false, sim.world.GetPlayerFromID(kEnemy), *enemy);
    ASSERT_TRUE(SetCommandSingleTargetData(*attack, SquadTarget(*squad)));
    sim.world.DoCommand(*attack);
    int ticks = 0;
    // The number of ticks until the answer is not fixed, so the loop waits for the plan to become
    // active and gives up after 40. In that case the checks below fail.
    while (!PlanState(*squad).IsActive() && ticks < 40)
    {
        Step();
        ++ticks;
    }
    // The fight does not replace the idle state. The squad stays idle while its combat state is
    // active beside it, marked as an idle fight, and that one in turn runs the plan.
    ASSERT_EQ(StateOf(*squad), SSID_Idle);
    const auto* combat =
        dynamic_cast<const SquadStateCombat*>(squad->GetController()->QIState(SSID_Combat));
    ASSERT_TRUE(combat->IsActive());
    EXPECT_TRUE(combat->IsIdleFight());
    EXPECT_EQ(combat->GetCurrentState(), SquadStateCombat::STATE_PLANCOMBAT);
    EXPECT_EQ(PlanState(*squad).GetPlanIndex(), PlanDatabase::Index("stall"));  // not "ranged"
}

TEST_F(SquadPlansTest, ASquadThatJustJumpedRetaliatesWithoutItsPlan)
{
    auto behaviour = std::make_unique<SquadCombatBehaviourExtInfo>();
    behaviour->idleRetaliationPlan = PlanDatabase::Group("stall");
    const_cast<PropertyBagGroup&>(*squadBlueprint)
        .AddBag(SquadCombatBehaviourExtInfo::kKey, std::move(behaviour));
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    // Far away: neither squad starts a fight of its own meanwhile.
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 100.0f, 3, sim.SquadBlueprint("plain_squad"));
    Step();
    // The combat state is driven by hand in this test: StartAttack is called directly and returns
    // the state it begins with. No order or attack has to be played out.
    auto& combat = *dynamic_cast<SquadStateCombat*>(squad->GetController()->QIState(SSID_Combat));
    SquadCombatBehaviourExt& jumps = *GetSquadCombatBehaviourExt(squad);
    struct Case
    {
        const char* what;
        bool jump;
        int wait;
        int32_t first;
    };
    // The cases build on each other and must stay in this order. Only the second records a jump;
    // the third waits 30 ticks from it and the fourth one more. The plan is thus held back up to
    // and including tick 30 and is available again at 31.
    const Case cases[] = {{"no jump", false, 0, SquadStateCombat::STATE_PLANCOMBAT},
                          {"just jumped", true, 0, SquadStateCombat::STATE_COMBAT},
                          {"30 ticks after the jump", false, 30, SquadStateCombat::STATE_COMBAT},
                          {"31 ticks after", false, 1, SquadStateCombat::STATE_PLANCOMBAT}};
    for (const Case& c : cases)
    {
        if (c.jump)
        {
            jumps.RecordJump();
        }
        // In the first two cases the wait is 0 and no tick passes, so the second asks in the same
        // tick in which the jump was recorded.
        Step(c.wait);
        EXPECT_EQ(combat.StartAttack(SquadTarget(*enemy), 0, false, true), c.first) << c.what;
        // Leaving the state ends the attack just started, so the next case begins from an inactive
        // combat state and its answer is not shaped by this one.
        combat.Exit();
    }
}

TEST_F(SquadPlansTest, ASavedPlanStateReadsBackToTheSameBytes)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 20.0f);
    Step();
    Plan(*squad, SquadTarget(*enemy), "ranged");
    // A few updates bring the plan into the middle of its move step, so the saved record holds
    // more than a plan that has only just been entered.
    Step(3);
    ASSERT_EQ(StateOf(*squad), SSID_Plan);
    const std::vector<uint8_t> saved = PlanState(*squad).SaveMembers();
    ASSERT_FALSE(saved.empty());
    // The copy is built on the same controller but is not the state that the squad runs. Only its
    // restored members are looked at, and the running plan is left as it was.
    SquadStatePlan copy(*squad->GetController());
    copy.SetController(squad->GetController());
    ASSERT_TRUE(copy.RestoreMembers(saved));
    // The copy is not running, so it saves nothing; its processor holds the same record.
    EXPECT_EQ(copy.GetProcessor().GetCurrentPhase(), Processor(*squad).GetCurrentPhase());
    EXPECT_EQ(copy.GetProcessor().GetSteps().size(), Processor(*squad).GetSteps().size());
    CRCBlock a;
    CRCBlock b;
    // The sync token covers the processor's contents in one value, so equal tokens catch
    // differences that the two checks of phase and step count above would miss.
    Processor(*squad).GetSyncToken(a);
    copy.GetProcessor().GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());
    // Damaged bytes are refused whole.
    SquadStatePlan damaged(*squad->GetController());
    // Half of the saved bytes makes a record that breaks off in the middle. The state must refuse
    // it and still report phase -1, which shows that no part of the record was taken over.
    EXPECT_FALSE(damaged.RestoreMembers(std::span(saved).first(saved.size() / 2)));
    EXPECT_EQ(damaged.GetProcessor().GetCurrentPhase(), -1);
}

TEST(SquadPlansWorld, TwoRunsGiveTheSameChecksumStream)
{
    // Each call builds its own world, squads and plan from nothing, so the second run does not
    // start from what the first left behind. If the streams differ, the result depends on
    // something other than the inputs.
    auto run = []
    {
        PlanWorld world;
        EXPECT_TRUE(world.database.loaded);
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
        Squad* enemy = world.MakeSquad(kEnemy, 10.0f, 35.0f);
        world.Step();
        world.Plan(*squad, PlanWorld::SquadTarget(*enemy), "ranged");
        std::vector<uint32_t> stream;
        stream.reserve(80);
        for (int i = 0; i < 80; ++i)
        {
            // The checksum of every tick is kept, not just the last one, so two runs that drift
            // apart and meet again are still told apart, and the first differing index names the
            // tick.
            stream.push_back(world.Step());
        }
        return stream;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(SquadPlansTest, MoveStepsPassMembersWithoutASpotAndSendTheOthersApart)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Step();
    // These plans each give their first step a reason to send nobody: a cover search radius of 0,
    // a target that is already far enough away, and a maleable move without a formation.
    const struct
    {
        const char* plan;
        float targetZ;
    } passing[] = {{"cover0", 20.0f}, {"away", 20.0f}, {"maleable_invalid", 20.0f}};
    for (const auto& c : passing)
    {
        Plan(*squad, PositionTarget(0.0f, c.targetZ), c.plan);
        Step();
        // Everyone went on to the goto at once (the away step: 20 is beyond its minimum 10).
        EXPECT_EQ(StepSizes(*squad), (std::vector<size_t>{0, 3, 0})) << c.plan;
    }
    // Members within 10 of the target are sent a further 10 to 12 away, each to its own cell.
    Plan(*squad, PositionTarget(2.0f, 3.0f), "away");
    Step();
    int moving = 0;
    for (uint32_t id : squad->GetMemberIDs())
    {
        // One update after the order, each member must already be in its move state. The sum
        // counts those that are, so 3 means that none was passed on without a move.
        moving += GetEntityStateID(*sim.world.GetEntityFromID(id)) == ESID_Move ? 1 : 0;
    }
    EXPECT_EQ(moving, 3);
    Step(80);
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Math::Vector3f p = sim.world.GetEntityFromID(id)->GetPosition();
        // The least distance asked for is 10. The bound is set 1 lower, which leaves room for
        // where a member actually comes to rest.
        EXPECT_GE(std::hypot(p.x - 2.0f, p.z - 3.0f), 9.0f) << id;
    }
    // Having arrived, the members move on to the goto by themselves. The sizes are the same as for
    // members that were passed on at once.
    EXPECT_EQ(StepSizes(*squad), (std::vector<size_t>{0, 3, 0}));
}

// A member whose posture is still deciding is left for a later update while the others are
// sent off at once; every member ends on a cell of its own.
TEST_F(SquadPlansTest, ASpotMoveRetriesAMemberInAPostureTransitionAndGivesEachItsOwnCell)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Step();
    const std::vector<uint32_t> ids = squad->GetMemberIDs();
    Entity* locked = sim.world.GetEntityFromID(ids[0]);
    auto* posture = ExtensionCast<PostureExt*>(locked->GetController()->QI(EXTID_Posture));
    ASSERT_NE(posture, nullptr);
    // The delay keeps this member's posture undecided until the test sets it back to 0. The test
    // thereby chooses the update in which the member becomes ready.
    posture->SetDecisionDelay(3);
    Plan(*squad, PositionTarget(2.0f, 3.0f), "away");
    Step();
    const auto* away =
        dynamic_cast<const PlanStateSpotMove*>(Processor(*squad).GetSteps().front().get());
    ASSERT_NE(away, nullptr);
    // The second and third members have their orders after the first update, although the first is
    // not ready. One waiting member does not hold up the rest.
    EXPECT_EQ(away->GetOrderedMembers(), (std::vector<uint32_t>{ids[1], ids[2]}));
    EXPECT_TRUE(away->HasCurrentEntity(ids[0])) << "still waiting in the step";
    Step();
    // A second update leaves the list unchanged: members already sent are not ordered again, and
    // the undecided one is still left out.
    EXPECT_EQ(away->GetOrderedMembers(), (std::vector<uint32_t>{ids[1], ids[2]}));
    posture->SetDecisionDelay(0);  // its posture has decided
    Step();
    // The list equals the squad's own member order although the first member was sent last. It
    // therefore does not tell in which order the orders went out.
    EXPECT_EQ(away->GetOrderedMembers(), ids) << "sent at the next update";
    Step(80);
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (uint32_t id : ids)
    {
        const Math::Vector3f p = sim.world.GetEntityFromID(id)->GetPosition();
        const PathCell cell = SpotReservationGrid::CellOf(p.x, p.z);
        cells.emplace_back(cell.x, cell.y);
    }
    // Sorting puts equal cells next to each other, so looking for an adjacent equal pair finds any
    // cell shared by two members. Reaching the end means that there is none.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end());
}

// Order delays of 0 ticks and below, inverted or not, draw once per member ('PSMM'; an empty
// range draws with the bound 0) and hold nobody back: every member is ordered in its first
// update.
TEST(SquadPlansWorld, AMaleableMoveWithANegativeOrderDelayOrdersEveryMemberAtOnce)
{
    // These are an empty range, a range wholly below 0, and an inverted one whose minimum is above
    // its maximum. They take different ways through the random draw but must have the same
    // outcome.
    const struct
    {
        const char* what;
        const char* delays;
    } cases[] = {
        {"both -1", "min_order_delay_secs = -1, max_order_delay_secs = -1"},
        {"-2 to -1", "min_order_delay_secs = -2, max_order_delay_secs = -1"},
        {"0 over -1", "min_order_delay_secs = 0, max_order_delay_secs = -1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The formation is supplied in the same table as the plan, under its path with a forward
        // slash, and the plan text refers to it with a backslash. Without it the step would pass
        // its members on unmoved, as the maleable_invalid plan does.
        const simtest::PlanDatabase::Plans plans = {
            {"maleable_now",
             Phase(Step("maleable_move", std::string("move_info = { move_distance_type = "
                                                     "\"max_squad_range\", cover_search_radius = 0,"
                                                     " always_move = true, ") +
                                             c.delays + ", formation = \"formation\\line\" }") +
                   Step("goto_phase", "next_phase = -1"))},
            {"formation/line",
             "attrib 1\nformation_bag = { scale = 1, spot_offsets = {\n"
             " { x = 0, y = 0, element = \"core\" },\n { x = -3, y = -2, element = \"core\" },\n"
             " { x = 3, y = -2, element = \"core\" },\n} }\n"},
        };
        PlanWorld world(plans);
        ASSERT_TRUE(world.database.loaded);
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
        world.Step();
        RandomDrawTally tally;
        // The tally is switched on before the order and off after exactly one update, so the count
        // holds just the draws of this start. It points at a local, and nothing between the two
        // calls can return early and leave it set.
        SetRandomDrawTally(world.sim.world, &tally);
        world.Plan(*squad, PlanWorld::PositionTarget(2.0f, 60.0f), "maleable_now");
        world.Step();
        SetRandomDrawTally(world.sim.world, nullptr);
        // Three members with one draw each give 3. The number has to hold for the empty range too,
        // because a skipped draw would shift the random sequence for everything drawn later.
        EXPECT_EQ(tally[FourLetterID("PSMM").GetValue()], 3u);
        const auto* step = dynamic_cast<const PlanStateMaleableMove*>(
            PlanWorld::Processor(*squad).GetSteps().front().get());
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(step->GetRecords().size(), 3u);
        for (const PlanStateMaleableMove::Record& record : step->GetRecords())
        {
            // A delay of 0 or less counts as already over. That is why the next check finds the
            // command issued after the very first update.
            EXPECT_LE(record.orderDelay, 0) << record.entityID;
            EXPECT_TRUE(record.commandIssued) << record.entityID;
        }
    }
}

TEST(SquadPlansWorld, AMaleableMoveSendsEachMemberToItsElementSpotInTheStepsFormation)
{
    // The formation has one element of three spots: the first at its origin and two more at 3 to
    // either side and -2 along y. The expected positions below repeat these numbers and must be
    // changed together with them.
    const simtest::PlanDatabase::Plans plans = {
        {"maleable_line", Phase(Step("maleable_move",
                                     "move_info = { move_distance_type = \"max_squad_range\","
                                     " move_distance_percentage = 0.5, cover_search_radius = 0,"
                                     " always_move = true, formation = \"formation\\line\" }") +
                                Step("goto_phase", "next_phase = -1"))},
        {"formation/line",
         "attrib 1\nformation_bag = { scale = 1, spot_offsets = {\n"
         " { x = 0, y = 0, element = \"core\" },\n { x = -3, y = -2, element = \"core\" },\n"
         " { x = 3, y = -2, element = \"core\" },\n} }\n"},
    };
    PlanWorld world(plans);
    ASSERT_TRUE(world.database.loaded);
    Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
    world.Step();
    world.Plan(*squad, PlanWorld::PositionTarget(2.0f, 60.0f), "maleable_line");
    world.Step(2);
    const auto* step = dynamic_cast<const PlanStateMaleableMove*>(
        PlanWorld::Processor(*squad).GetSteps().front().get());
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->GetRecords().size(), 3u);
    // The element leader (the first member) takes the anchor 15 short of the target (half the
    // squad's 30 range); the others take the element's spots 1 and 2 around it, turned to the
    // plan's direction, each its own.
    const Math::Vector2f direction = PlanWorld::Processor(*squad).GetDirection();
    const Math::Vector3f leader = step->GetRecords()[0].destination.GetPosition();
    // The anchor is found by going back from the target against the plan's direction. If the
    // direction were exactly (0, 1), it would be (2, 60 - 15) = (2, 45); the actual direction is
    // read from the processor because it depends on where the squad stands.
    EXPECT_NEAR(leader.x, 2.0f - 15.0f * direction.x, 1e-3f);
    EXPECT_NEAR(leader.z, 60.0f - 15.0f * direction.y, 1e-3f);
    const float heading = FormationFrameAngle(direction);
    // The array holds only the spots behind the leader's, so record k is compared with entry k -
    // 1. Both are taken relative to the leader's destination, which makes the check independent of
    // the anchor itself.
    const Math::Vector2f spots[] = {{-3.0f, -2.0f}, {3.0f, -2.0f}};
    for (size_t k = 1; k < 3; ++k)
    {
        const Math::Vector2f offset = TurnFormationOffset(spots[k - 1], heading);
        const Math::Vector3f at = step->GetRecords()[k].destination.GetPosition();
        EXPECT_NEAR(at.x - leader.x, offset.x, 1e-3f) << k;
        EXPECT_NEAR(at.z - leader.z, offset.y, 1e-3f) << k;
    }
}

// A teleporting member of a maleable move with a sure chance to jump asks the pathfinder for a
// way to its spot (twice the distance, budget 75) and teleports exactly when there is one.
TEST(SquadPlansWorld, AMaleableTeleporterJumpsOnlyWhereThePathfinderFindsAWay)
{
    // These rules replace the pathfinder's answer with a fixed one and note what was asked. The
    // ordinary test rules stay in force for everything else.
    class PathRules final : public simtest::TestRules
    {
    public:
        bool IsPathReachable(const Entity& entity, const Math::Vector3f& point, float maxDistance,
                             int32_t budget) const override
        {
            const float distance =
                std::hypot(point.x - entity.GetPosition().x, point.z - entity.GetPosition().z);
            // The limit is stored as a ratio to the straight distance, so members at different
            // places can be checked against the same expected 2.
            asked.push_back({maxDistance / distance, budget});
            return reachable;
        }
        bool reachable = true;
        // The list is mutable because the query it is filled from is const.
        mutable std::vector<std::pair<float, int32_t>> asked;
    };
    for (const bool reachable : {true, false})
    {
        SCOPED_TRACE(reachable);
        const simtest::PlanDatabase::Plans plans = {
            {"maleable_leap", Phase(Step("maleable_move",
                                         "move_info = { move_distance_type = \"max_squad_range\","
                                         " move_distance_percentage = 0.5, cover_search_radius = 0,"
                                         " always_move = true, chance_to_jump = 1,"
                                         " formation = \"formation\\line\" }") +
                                    Step("goto_phase", "next_phase = -1"))},
            {"formation/line",
             "attrib 1\nformation_bag = { scale = 1, spot_offsets = {\n"
             " { x = 0, y = 0, element = \"core\" },\n} }\n"},
        };
        PlanWorld world(plans);
        ASSERT_TRUE(world.database.loaded);
        auto melee = std::make_unique<MeleeExtInfo>();
        melee->leapJumpInfo.teleport = true;
        // The bag with the teleport flag is added to the rifleman blueprint before the squad is
        // made, so the members are spawned with it.
        const_cast<PropertyBagGroup&>(*world.rifleman).AddBag(MeleeExtInfo::kKey, std::move(melee));
        PathRules rules;
        rules.reachable = reachable;
        // The world has its own rules, so these are installed after it is built and before the
        // squad exists. Every question asked during the plan then reaches this object.
        ModMatchRules::SetInstance(&rules);
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f, 2);
        world.Step();
        world.Plan(*squad, PlanWorld::PositionTarget(2.0f, 60.0f), "maleable_leap");
        world.Step(2);
        const auto* step = dynamic_cast<const PlanStateMaleableMove*>(
            PlanWorld::Processor(*squad).GetSteps().front().get());
        // The world's own rules are put back before the first ASSERT. A failing ASSERT returns at
        // once, and the installed pointer would then refer to a local that is already gone while
        // the world is torn down.
        ModMatchRules::SetInstance(&world.sim.rules);
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(step->GetRecords().size(), 2u);
        ASSERT_GE(rules.asked.size(), 2u);
        for (const auto& [ratio, budget] : rules.asked)
        {
            EXPECT_NEAR(ratio, 2.0f, 1e-3f);
            EXPECT_EQ(budget, 75);
        }
        for (const PlanStateMaleableMove::Record& record : step->GetRecords())
        {
            // The chance to jump is 1, so no random draw decides here. The pathfinder's answer is
            // the only thing that differs between the two runs.
            EXPECT_EQ(record.jump, reachable) << record.entityID;
        }
    }
}

// "always_move_if_not_in_cover": a member its cover extension reports in cover needs no move;
// one out of cover moves.
TEST(SquadPlansWorld, AMaleableMoveLeavesMembersInCoverWhereTheyStand)
{
    // The two other reasons to move, always_move and the range condition, are switched off. Cover
    // is then the only thing that can decide whether a member stays.
    const simtest::PlanDatabase::Plans plans = {
        {"maleable_cover", Phase(Step("maleable_move",
                                      "move_info = { move_distance_type = \"max_squad_range\","
                                      " move_distance_percentage = 0.5, cover_search_radius = 0,"
                                      " always_move = false, always_move_if_not_in_cover = true,"
                                      " always_move_if_not_in_max_range = false,"
                                      " formation = \"formation\\line\" }") +
                                 Step("goto_phase", "next_phase = -1"))},
        {"formation/line",
         "attrib 1\nformation_bag = { scale = 1, spot_offsets = {\n"
         " { x = 0, y = 0, element = \"core\" },\n { x = -3, y = -2, element = \"core\" },\n"
         " { x = 3, y = -2, element = \"core\" },\n} }\n"},
    };
    for (const bool covered : {false, true})
    {
        PlanWorld world(plans);
        ASSERT_TRUE(world.database.loaded);
        // The call must come before MakeSquad, since it swaps the blueprint that squads are built
        // from. The sign decides: 0.3 counts as in cover and -0.3 does not.
        world.UseCoveredRiflemen(covered ? 0.3f : -0.3f);
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
        world.Step(2);  // every member has worked out its cover
        world.Plan(*squad, PlanWorld::PositionTarget(2.0f, 60.0f), "maleable_cover");
        world.Step(2);
        const auto* step = dynamic_cast<const PlanStateMaleableMove*>(
            PlanWorld::Processor(*squad).GetSteps().front().get());
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(step->GetRecords().size(), 3u);
        for (const PlanStateMaleableMove::Record& record : step->GetRecords())
        {
            // The two values are compared directly, so the same check demands a stay from covered
            // members and a move from uncovered ones.
            EXPECT_EQ(record.noMoveNeeded, covered) << covered;
        }
    }
}

// "face_target_after_move": members that need no move (in cover) but whose weapons have their
// target behind them outside the arc are ordered to face it and complete once they face it;
// without the flag they complete at once (and turn later, as idle members do).
TEST(SquadPlansWorld, AMaleableMoveCompletesMembersOnlyOnceTheyFaceTheirTarget)
{
    for (const bool face : {true, false})
    {
        SCOPED_TRACE(face);
        const simtest::PlanDatabase::Plans plans = {
            {"maleable_face",
             Phase(Step("maleable_move",
                        std::string("move_info = { move_distance_type = \"max_squad_range\","
                                    " move_distance_percentage = 0.5, cover_search_radius = 0,"
                                    " always_move = false, always_move_if_not_in_cover = true,"
                                    " always_move_if_not_in_max_range = false,"
                                    " face_target_after_move = ") +
                            (face ? "true" : "false") + ", formation = \"formation\\line\" }") +
                   Step("goto_phase", "next_phase = -1"))},
            {"formation/line",
             "attrib 1\nformation_bag = { scale = 1, spot_offsets = {\n"
             " { x = 0, y = 0, element = \"core\" },\n} }\n"},
        };
        PlanWorld world(plans);
        ASSERT_TRUE(world.database.loaded);
        // The rifles fire only within 20 degrees either side of the heading.
        WeaponBag& arc = const_cast<WeaponBag&>(*RequireWeaponBag(*world.rifle));
        arc.tracking.maxLeft = -20.0f;
        arc.tracking.maxRight = 20.0f;
        arc.fireConeHalfAngle = 0.0f;
        world.UseCoveredRiflemen(0.3f);
        // This has to follow UseCoveredRiflemen: rifleman now names the covered blueprint, which
        // was made without a rotation rate of its own.
        world.sim.blueprints.SetValue(world.rifleman, "moving_ext", "rotation_rate", 90.0f);
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
        // The members will face along positive z and this enemy stands at z = -20. From a member
        // at the origin the way to it is (2, -20), about 174 degrees off its heading and far
        // outside the 20 degrees of the arc.
        Squad* enemy = world.MakeSquad(kEnemy, 2.0f, -20.0f, 1);
        const Entity* foe = world.sim.world.GetEntityFromID(enemy->GetMemberIDs().front());
        Target behind;
        behind.SetEntity(*foe);
        std::vector<Entity*> members;
        for (uint32_t id : squad->GetMemberIDs())
        {
            Entity* member = world.sim.world.GetEntityFromID(id);
            member->SetHeading({0.0f, 0.0f, 1.0f});
            CombatExt& combat = *CombatExt::Of(*member);
            // The weapon's target is set by hand and differs from the plan's, which is a position
            // ahead at z = 60. Turning towards the plan's target would therefore not satisfy the
            // final check.
            combat.SetTarget(behind, true, false);
            members.push_back(member);
        }
        world.Step(2);  // every member has worked out its cover
        world.Plan(*squad, PlanWorld::PositionTarget(2.0f, 60.0f), "maleable_face");
        world.Step(2);
        // With the flag, the three members are still held in the move step while they turn, giving
        // {3, 0, 0}. Without it they have already gone on to the goto, giving {0, 3, 0}.
        EXPECT_EQ(PlanWorld::StepSizes(*squad),
                  (std::vector<size_t>{face ? 3u : 0u, face ? 0u : 3u, 0u}));
        world.Step(40);
        EXPECT_EQ(PlanWorld::StepSizes(*squad), (std::vector<size_t>{0, 3, 0}));
        // Without the flag the list is empty and the loop does nothing, because the step then
        // promises nothing about where its members look.
        for (const Entity* member : face ? members : std::vector<Entity*>{})
        {
            const Math::Vector3f p = member->GetPosition();
            const Math::Vector3f to{foe->GetPosition().x - p.x, 0.0f, foe->GetPosition().z - p.z};
            // This is the dot product of the heading and the way to the enemy, divided by the
            // length of that way. With a heading of length 1 it is the cosine of the angle between
            // them, and a value above cos(20 degrees), about 0.94, means the enemy is within the
            // arc.
            const float cosine = (to.x * member->GetHeading().x + to.z * member->GetHeading().z) /
                                 std::hypot(to.x, to.z);
            EXPECT_GT(cosine, std::cos(20.0f * 3.14159265f / 180.0f)) << member->GetID();
        }
    }
}

// The wait in front of a line-of-sight move: with no start delay, or for a position target, it
// holds nobody; with a delay of 3 it holds the member behind a wall (not the one with a clear
// shot) while its countdown runs, 2, 1, then releases it at 0 for good; a held member whose
// line clears is released at once.
TEST_F(SquadPlansTest, TheWaitForLineOfSightHoldsAMemberBehindAWallForItsDelay)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f, 2);
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 20.0f, 1);
    const std::vector<Entity*> members = GetSquadMembers(squad, true);
    ASSERT_EQ(members.size(), 2u);
    // Moving the second member aside clears its view. Its line from (8, 0) to the enemy at (0, 20)
    // passes z = 8 at x = 8 * (1 - 8 / 20) = 4.8, beside the wall placed at (0, 8), while the
    // first member looks straight at it.
    members[1]->SetPosition({8.0f, 0.0f, 0.0f});
    simtest::TestShotLineMap map(256, 256);
    map.SpawnWall(sim, 0.0f, 8.0f);
    Target foe;
    foe.SetEntity(*sim.world.GetEntityFromID(enemy->GetMemberIDs().front()));
    // The wait states are given a pointer to this list, so it is a named local that outlives them
    // and not the result of a call inside the loop.
    const std::vector<uint32_t> group = squad->GetMemberIDs();

    struct Case
    {
        const char* what;
        int32_t delay;
        bool position;
        // For a delay of 3 the countdown stands at 2, 1 and 0 after the first three updates, which
        // gives held, held, released. The fourth update shows that the release lasts although the
        // wall is still there.
        std::vector<bool> heldBehindWall;  // after each of four updates
    };
    const Case cases[] = {
        {"no delay", 0, false, {false, false, false, false}},
        {"a position", 3, true, {false, false, false, false}},
        {"delay 3", 3, false, {true, true, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new state is made for each case, so a release in one cannot carry over to the next.
        // The target, delay and group are all set before Enter.
        CombatWaitForLOSState wait;
        wait.SetTarget(c.position ? PositionTarget(0.0f, 20.0f) : foe);
        wait.SetStartDelay(c.delay);
        wait.SetGroup(&group);
        wait.Enter();
        for (size_t update = 0; update < c.heldBehindWall.size(); ++update)
        {
            wait.Update({});
            EXPECT_EQ(wait.HasWorkFor(*members[0]), c.heldBehindWall[update]) << update;
            EXPECT_FALSE(wait.HasWorkFor(*members[1])) << "a clear shot";
        }
    }
    CombatWaitForLOSState wait;
    wait.SetTarget(foe);
    // After one update a delay of 10 still has most of its countdown left. The release checked
    // below can then come only from the cleared line and not from the time running out.
    wait.SetStartDelay(10);
    wait.SetGroup(&group);
    wait.Enter();
    wait.Update({});
    EXPECT_TRUE(wait.HasWorkFor(*members[0]));
    map.blockers.clear();
    // There is no update between clearing the wall and this question, so the line of sight is
    // tested at the moment of asking and not remembered from the last update.
    EXPECT_FALSE(wait.HasWorkFor(*members[0])) << "the line cleared";
}

// A perform-actions step on "executing_entities" runs its actions on each member of every batch
// that reaches it, a member joining later included; on "plan_target" it runs them once on the
// target and lets the later member pass.
TEST(SquadPlansWorld, PerformActionsRunOnEachMemberOrOnceOnThePlanTarget)
{
    ASSERT_TRUE(kPlanProbeRegistered);
    for (const bool each : {true, false})
    {
        SCOPED_TRACE(each);
        // The text differs only in who the actions run on. The goto of -1 behind this step keeps
        // the phase open, so a unit that joins later still passes through it.
        const std::string actions = std::string("squad_plan_action_target = \"") +
                                    (each ? "executing_entities" : "plan_target") +
                                    "\", actions = { <actions\\test\\plan_probe> {} }";
        const simtest::PlanDatabase::Plans plans = {
            {"perform",
             Phase(Step("perform_actions", actions) + Step("goto_phase", "next_phase = -1"))},
        };
        PlanWorld world(plans);
        ASSERT_TRUE(world.database.loaded);
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f, 2);
        Squad* enemy = world.MakeSquad(kEnemy, 0.0f, 25.0f, 1);
        world.Step();
        // The record is shared by both runs and has to be emptied here. Otherwise the targets of
        // the first run would be counted in the second.
        PlanProbeAction::ran.clear();
        const Target target = PlanWorld::SquadTarget(*enemy);
        world.Plan(*squad, target, "perform");
        world.Step(2);
        std::vector<Target> expected;
        for (uint32_t id : squad->GetMemberIDs())
        {
            Target member;
            member.SetEntity(*world.sim.world.GetEntityFromID(id));
            expected.push_back(member);
        }
        // The whole list is compared, so order and number both matter. Two updates have run, and a
        // step that repeated its actions on the second would show extra entries.
        EXPECT_EQ(PlanProbeAction::ran, each ? expected : std::vector<Target>{target});
        // A third member joins the running phase.
        Entity* joiner = world.sim.Spawn(world.rifleman, kPlayerA, 4.0f, 0.0f);
        squad->AddEntity(*joiner);
        joiner->GetController()->RefreshStateProcessingRequired();
        // This is cleared again so that only the joiner's arrival is measured. On
        // executing_entities the probe must then see the joiner alone, not the two members already
        // served; on plan_target it must see nothing.
        PlanProbeAction::ran.clear();
        world.Step(2);
        Target joined;
        joined.SetEntity(*joiner);
        EXPECT_EQ(PlanProbeAction::ran, each ? std::vector<Target>{joined} : std::vector<Target>{});
        EXPECT_EQ(PlanWorld::StepSizes(*squad), (std::vector<size_t>{0, 3, 0})) << "all passed on";
    }
}

TEST_F(SquadPlansTest, MeleeAndSubPlanStepsRunOut)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 0.0f, 30.0f);
    Step();
    Plan(*squad, SquadTarget(*enemy), "melee");
    int ticks = 0;
    // The limit of 30 is well above the expected 10, so a plan that runs too long gives a wrong
    // count instead of a hanging test.
    while (StateOf(*squad) == SSID_Plan && ticks < 30)
    {
        Step();
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);  // one second of fighting for the squad
    // The nested plan stops everyone; its end completes the sub-plan step, which ends the plan.
    Plan(*squad, SquadTarget(*enemy), "sub_plan");
    Step();
    Step();
    EXPECT_NE(StateOf(*squad), SSID_Plan);
    // A plan that runs itself nests only so deep: each level starts the next in the same
    // update, the deepest passes its members on, and every level runs out in turn.
    Plan(*squad, SquadTarget(*enemy), "z_self");
    ASSERT_EQ(StateOf(*squad), SSID_Plan);
    // One update is enough for the whole nest to start and run out, and the test shows that a plan
    // naming itself neither hangs nor stays active.
    Step();
    EXPECT_NE(StateOf(*squad), SSID_Plan);
}

TEST(SpotReservationGrid, FootprintsReserveTheirSquareInsideTheWindowOnly)
{
    SpotReservationGrid grid;
    grid.Centre(PathCell{100, 100});
    // A footprint of 3 reaches one cell to each side of its centre, so x and y both run from 99 to
    // 101. The corners (99, 99) and (101, 101) are in; 102 and 98 are the first cells outside.
    grid.Mark(PathCell{100, 100}, 3);
    const struct
    {
        PathCell cell;
        bool reserved;
    } cases[] = {{{100, 100}, true},
                 {{101, 101}, true},
                 {{99, 99}, true},
                 {{102, 100}, false},
                 {{100, 98}, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(grid.IsReserved(c.cell), c.reserved) << c.cell.x << "," << c.cell.y;
    }
    // The cell itself is free, but a footprint of 3 around it covers x from 101 to 103 and
    // overlaps the marked column 101. A large unit has to be checked by its footprint and not by
    // its centre cell.
    EXPECT_TRUE(grid.IsAnyReserved(PathCell{102, 100}, 3));
    // Far outside the window nothing is reserved and a mark there is dropped.
    grid.Mark(PathCell{2000000000, -2000000000}, 7);
    EXPECT_FALSE(grid.IsReserved(PathCell{2000000000, -2000000000}));
    grid.Reset();
    // The cell marked first is asked again: it was reserved before the reset and must be free
    // after it.
    EXPECT_FALSE(grid.IsReserved(PathCell{100, 100}));
}

TEST_F(SquadPlansTest, SyncTokensOfThePlanStateAndEveryStepKind)
{
    // The plan state's token two ticks into each plan; a change to any label, value or order
    // of the plan's tokens shows here.
    const struct
    {
        const char* plan;
        uint32_t golden;
    } cases[] = {
        {"stop_only", 593603106u},
        {"stall", 4155618736u},
        {"squad_delay", 1197370554u},
        {"entity_delay", 843579366u},
        {"shoot3", 1192135303u},
        {"rotate", 1375356064u},
        {"ranged", 1114378048u},
        {"cover0", 382573484u},
        {"away", 1099975740u},
        {"melee", 1530532750u},
        {"maleable_invalid", 1667030600u},
        {"sub_plan", 520177962u},
        {"refuse_all", 2520974106u},
    };
    for (const auto& c : cases)
    {
        // Each plan gets its own world, so random draws and unit positions from one case cannot
        // influence the next. Cases can be added or reordered without changing the other numbers.
        PlanWorld world;
        ASSERT_TRUE(world.database.loaded);
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
        Squad* enemy = world.MakeSquad(kEnemy, 0.0f, 8.0f);
        world.Step();
        world.Plan(*squad, PlanWorld::SquadTarget(*enemy), c.plan);
        world.Step(2);
        CRCBlock block;
        // Only the plan state is measured, not the world, so changes elsewhere show up here only
        // through their effect on the plan. A plan such as stop_only has already ended by now, and
        // its token is that of a state the squad has left.
        PlanState(*squad).GetSyncToken(block);
        EXPECT_EQ(block.GetCRCValue(), c.golden) << c.plan;
    }
}

namespace
{
// The sample data's plans of the Vendrake assault squads, read from the source tree.
simtest::PlanDatabase::Plans SamplePlans()
{
    simtest::PlanDatabase::Plans plans;
    for (const std::string name : {"ember_volley", "ember_setup", "cinder_charge"})
    {
        // The plan is stored under its bare name without the folder or extension, so the tests
        // find it by the same name lookup as the plans written above.
        plans.emplace_back(name, PlanDatabase::SampleFile("squad_plan/" + name + ".attr"));
    }
    return plans;
}
}  // namespace

TEST(SquadPlansSample, TheSamplePlansRunThroughTheirPhases)
{
    const struct
    {
        const char* plan;
        size_t phases;
        size_t firstPhaseSteps;  // with the finished step
    } cases[] = {{"ember_volley", 2, 3}, {"ember_setup", 1, 3}, {"cinder_charge", 1, 3}};
    for (const auto& c : cases)
    {
        PlanWorld world(SamplePlans());
        ASSERT_TRUE(world.database.loaded) << c.plan;
        const SquadPlanBag* bag = SquadPlanProcessor::FindRunnablePlan(PlanDatabase::Index(c.plan));
        ASSERT_NE(bag, nullptr) << c.plan;
        EXPECT_EQ(bag->GetPhaseCount(), c.phases) << c.plan;
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
        Squad* enemy = world.MakeSquad(kEnemy, 0.0f, 20.0f);
        world.Step();
        world.Plan(*squad, PlanWorld::SquadTarget(*enemy), c.plan);
        ASSERT_EQ(PlanWorld::StateOf(*squad), SSID_Plan) << c.plan;
        // This is read before the first update, while the first phase has just been entered, so
        // the steps counted here are those of phase 0.
        EXPECT_EQ(PlanWorld::Processor(*squad).GetSteps().size(), c.firstPhaseSteps) << c.plan;
        int ticks = 0;
        int lastPhase = 0;
        while (PlanWorld::StateOf(*squad) == SSID_Plan && ticks < 300)
        {
            // The phase is sampled before each tick, because after the tick that ends the plan the
            // processor reads -1. Keeping the maximum gives the highest phase that was seen
            // running.
            lastPhase = std::max(lastPhase, PlanWorld::Processor(*squad).GetCurrentPhase());
            world.Step();
            ++ticks;
        }
        EXPECT_NE(PlanWorld::StateOf(*squad), SSID_Plan) << c.plan;
        // Phases count from 0, so a plan with 2 phases must have been seen in phase 1. This tells
        // a plan that ran to its end from one that was broken off early.
        EXPECT_EQ(lastPhase, static_cast<int>(c.phases) - 1) << c.plan;
    }
}
