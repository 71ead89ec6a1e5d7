/*
 * Checks how a blueprint's bags and values are turned into a dynamics plan, when a turn rule lets
 * an entity turn, and how the resulting straight-line dynamics move entities tick by tick. The
 * plan tests need only blueprints: they set values, call Select and compare the plan. The movement
 * tests spawn an entity in a simulated world, request a move and record the position after each
 * Simulate, which advances a tenth of a second. Values must be set before the plan is selected or
 * the entity spawned, as both work from what the blueprint holds then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/tracecapture.h"
#include "game/gamemod/simulation/dynamics/basicspeedmultiplier.h"
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"
#include "game/gamemod/simulation/dynamics/dynamicsplan.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/dynamics/turnspecimp.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using Plan = DynamicsPlan;

TEST(DynamicsPlanTest, KindsByBlueprintBags)
{
    simtest::TestBlueprints blueprints;
    struct Case
    {
        std::vector<std::string> bags;
        Plan::Kind kind;
    };
    // The rows fix which bag wins. A structure alone has no dynamics and needs impass_ext to
    // become a building; projectile_ext wins over moving_ext; and moving_ext wins over the
    // building pair, so a structure that moves is a ground mover.
    const std::vector<Case> cases = {
        {{}, Plan::DK_None},
        {{"structure_ext"}, Plan::DK_None},
        {{"structure_ext", "impass_ext"}, Plan::DK_Building},
        {{"projectile_ext", "moving_ext"}, Plan::DK_Projectile},
        {{"moving_ext"}, Plan::DK_Ground},
        {{"moving_ext", "flight_ext"}, Plan::DK_Flight},
        {{"moving_ext", "structure_ext", "impass_ext"}, Plan::DK_Ground},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The counter gives each blueprint its own name. It is raised before the message is
        // printed, so a failure in the first case shows 1.
        EXPECT_EQ(Plan::Select(blueprints.Make("b" + std::to_string(n++), c.bags)).kind, c.kind)
            << n;
    }
}

TEST(DynamicsPlanTest, ModulesOfWalkersAndVehicles)
{
    simtest::TestBlueprints blueprints;
    struct Case
    {
        const char* name;
        bool posture;
        float disableSliding;
        float acceleration;
        std::vector<Plan::Module> speed;
        std::vector<Plan::Module> movement;
        bool skid;
    };
    // Every blueprint has cover speed 0.5, a skid look-ahead and deceleration: a walker still
    // gets neither terrain speed nor skid.
    const std::vector<Case> cases = {
        {"walker", true, 0.0f, 1.0f, {Plan::M_Throttle}, {Plan::M_Locomotion}, false},
        {"slider",
         true,
         1.0f,
         1.0f,
         {Plan::M_TerrainSpeed, Plan::M_Throttle},
         {Plan::M_Skid, Plan::M_MoveUnit},
         true},
        {"fixed",
         false,
         0.0f,
         0.0f,
         {Plan::M_TerrainSpeed, Plan::M_FixedSpeed},
         {Plan::M_Skid, Plan::M_MoveUnit},
         true},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> bags = {"moving_ext", "cover_ext"};
        if (c.posture)
        {
            bags.push_back("posture_ext");
        }
        const PropertyBagGroup* blueprint = blueprints.Make(c.name, bags);
        blueprints.SetValue(blueprint, "cover_ext", "has_speed_modifiers", 1.0f);
        blueprints.SetValue(blueprint, "moving_ext", "skid_look_ahead_time", 1.0f);
        blueprints.SetValue(blueprint, "moving_ext", "deceleration", 2.0f);
        blueprints.SetValue(blueprint, "moving_ext", "acceleration", c.acceleration);
        blueprints.SetValue(blueprint, "moving_ext", "disable_walker_sliding", c.disableSliding);
        const Plan plan = Plan::Select(blueprint);
        EXPECT_EQ(plan.speedModules, c.speed) << c.name;
        EXPECT_EQ(plan.movementModules, c.movement) << c.name;
        EXPECT_EQ(plan.skid, c.skid) << c.name;
    }
    // A bare walker, without cover or skid values, gets the full list of walker manipulators, in
    // this order.
    const PropertyBagGroup* walker = blueprints.Make("w", {"moving_ext", "posture_ext"});
    EXPECT_EQ(Plan::Select(walker).walkerManipulators,
              (std::vector<Plan::Manipulator>{Plan::PM_RemoveStops, Plan::PM_Locomotion,
                                              Plan::PM_Fidget, Plan::PM_Posture}));
    // Without a turn plan the smoother stands alone; a plan with usable turn entries brings a
    // second path manipulator.
    EXPECT_EQ(Plan::Select(walker).pathManipulators,
              std::vector<Plan::Manipulator>{Plan::PM_PathSmoother});
}

TEST(DynamicsPlanTest, SpeedIsNeverNegative)
{
    simtest::TestBlueprints blueprints;
    const PropertyBagGroup* blueprint = blueprints.Make("b", {"moving_ext"});
    blueprints.SetValue(blueprint, "moving_ext", "speed_max", -3.0f);
    EXPECT_EQ(Plan::Select(blueprint).speed, 0.0f);
    // The same blueprint is changed and selected again, so the plan has to be read afresh on each
    // call. For a ground mover the value is taken over as it is.
    blueprints.SetValue(blueprint, "moving_ext", "speed_max", 4.5f);
    EXPECT_EQ(Plan::Select(blueprint).speed, 4.5f);
}

TEST(DynamicsPlanTest, TurnPlans)
{
    simtest::TestBlueprints blueprints;
    corvanetest::TraceCapture trace;
    struct Case
    {
        const char* name;
        TurnPlan turnPlan;
        size_t specs;
        bool turning;
        bool valid;
    };
    // An entry of kind 0 ends the list: the entries of kind 4 and 6 count, and the kind 2 entry
    // behind the end is dropped, which leaves two specs.
    TurnPlan twoThenEnd{true, true, {1.0f, 2.0f}, {{4, 0, 0, 0.5f}, {6, 0, 0, 1.0f}, {0}, {2}}};
    // The end comes first, so the kind 4 entry is never reached. The plan is still valid; it just
    // has no turning.
    TurnPlan endFirst{true, true, {}, {{0}, {4}}};
    // Has a plan but no turning behaviour bag, the one combination here that fails validation.
    TurnPlan noBag{true, false, {}, {}};
    const std::vector<Case> cases = {
        {"none", TurnPlan{}, 0, false, true},
        {"two", twoThenEnd, 2, true, true},
        {"endfirst", endFirst, 0, false, true},
        {"nobag", noBag, 0, false, false},
    };
    for (const Case& c : cases)
    {
        const PropertyBagGroup* blueprint = blueprints.Make(c.name, {"moving_ext"});
        blueprints.SetTurnPlan(blueprint, c.turnPlan);
        const Plan plan = Plan::Select(blueprint);
        EXPECT_EQ(plan.turnSpecs.size(), c.specs) << c.name;
        // Turning adds one manipulator to the one that is there in any case.
        EXPECT_EQ(plan.pathManipulators.size(), c.turning ? 2u : 1u) << c.name;
        EXPECT_EQ(Plan::ValidateTurnPlan(*blueprint), c.valid) << c.name;
    }
    // The blueprint goes through both Select and ValidateTurnPlan, and a trace is expected for
    // each.
    EXPECT_EQ(trace.Count("nobag: Turn plan names no turning behaviour bag"), 2u);
}

TEST(TurnSpecTest, ShouldTurn)
{
    struct Case
    {
        int32_t kind;
        float angle;
        bool flag;
        bool turns;
    };
    // The threshold is 0.5 and counts as inside: kind 1 turns at 0.5 but not at 0.6, whatever the
    // flag. Kinds 4 and 6 refuse at 0.5 when the flag is set, and kind 6 also refuses an angle of
    // 0.7 without it.
    const std::vector<Case> cases = {
        {1, 0.5f, false, true},  {1, 0.6f, false, false}, {1, 0.5f, true, true},
        {4, 0.5f, true, false},  {4, 0.4f, false, true},  {6, 0.5f, true, false},
        {6, 0.7f, false, false},
    };
    // A bare entity with no combat record, so only the angle and the flag can decide.
    Entity entity(1, nullptr);
    for (const Case& c : cases)
    {
        TurnSpecImp spec(TurnPlan::Entry{c.kind, 0.0f, 0.0f, 0.5f}, entity);
        EXPECT_EQ(spec.ShouldTurn(c.angle, c.flag), c.turns) << c.kind << " " << c.angle;
    }
}

TEST(TurnSpecTest, CombatRulesFollowTheSquadsCombatAndTheReversePermission)
{
    struct Case
    {
        const char* name;
        float allowCombatTurn;  // the moving bag's allow_forced_combat_reverse
        bool reversePermitted;  // the moving extension's permission
        bool inSquad;
        int32_t foughtTicksAgo;  // -1: never
        bool flag;
        float angle;
        bool turns;
    };
    // Threshold 0.5: within 50 ticks of combat a kind 4 rule turns whatever the angle and the
    // flag, unless the moving extension does not permit reversing (the fights set that; the
    // blueprint value alone forbids nothing); a squad member counts its squad's combat.
    const std::vector<Case> cases = {
        {"recent", 1.0f, true, false, 50, true, 2.0f, true},
        {"too long ago", 1.0f, true, false, 51, true, 0.1f, false},
        {"long ago, no flag", 1.0f, true, false, 51, false, 0.1f, true},
        {"not permitted", 1.0f, false, false, 0, false, 0.1f, false},
        {"blueprint refuses, permitted", 0.0f, true, false, 0, false, 0.1f, true},
        {"never, flag", 1.0f, true, false, -1, true, 0.1f, false},
        {"squad fought", 1.0f, true, true, 10, true, 2.0f, true},
    };
    for (const Case& c : cases)
    {
        simtest::SimWorld sim;
        const PropertyBagGroup* blueprint = sim.blueprints.Make("tank", {"moving_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "allow_forced_combat_reverse",
                                c.allowCombatTurn);
        // Ticks are unsigned: without this lead, subtracting up to 51 from the current tick would
        // wrap round to a huge number.
        for (int i = 0; i < 60; ++i)
        {
            sim.world.Simulate();
        }
        Entity* entity = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
        // Points at the record the rule is expected to read, the squad's or the entity's own, so
        // that the fight can be written in one place below.
        simtest::CombatValues* values = nullptr;
        if (c.inSquad)
        {
            Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s"), simtest::kPlayerA);
            squad->AddEntity(*entity);
            values = &simtest::Install<simtest::FakeSquadCombat>(*squad->GetController()).values;
            // The member's own record does not count.
            simtest::Install<simtest::FakeEntityCombat>(*entity->GetController()).values = {};
        }
        else
        {
            values = &simtest::Install<simtest::FakeEntityCombat>(*entity->GetController()).values;
        }
        // A negative value means no fight at all and leaves the record at its defaults.
        if (c.foughtTicksAgo >= 0)
        {
            *values = {true, sim.world.GetTick() - static_cast<uint32_t>(c.foughtTicksAgo), false};
        }
        auto* moving = ExtensionCast<MovingExt*>(entity->GetController()->QI(EXTID_Moving));
        ASSERT_NE(moving, nullptr);
        // The permission belongs to the spawned extension, not to the blueprint, so it can only be
        // set once the entity exists.
        moving->SetReversePermitted(c.reversePermitted);
        TurnSpecImp spec(TurnPlan::Entry{4, 0.0f, 0.0f, 0.5f}, *entity);
        EXPECT_EQ(spec.ShouldTurn(c.angle, c.flag), c.turns) << c.name;
    }
}

TEST(StraightLineDynamicsTest, ProjectilesFlyStraightAtTheirBagsSpeed)
{
    simtest::SimWorld sim;
    struct Case
    {
        float flightKind;
        float speedMax;  // per tick, artillery
        float maxSpeed;  // per tick, missiles
        float speed;     // per second
    };
    // Flight kind 0 reads speed_max, kinds 1 and 2 read max_speed. Values per tick become values
    // per second by a factor of 10: 3 gives 30 and 2 gives 20. In the last row -1 is held at 0,
    // although speed_max holds a usable 3.
    for (const Case& c : {Case{0.0f, 3.0f, 9.0f, 30.0f}, Case{1.0f, 3.0f, 2.0f, 20.0f},
                          Case{2.0f, 3.0f, -1.0f, 0.0f}})
    {
        const PropertyBagGroup* shell = sim.blueprints.Make("shell", {"projectile_ext"});
        sim.blueprints.SetValue(shell, "projectile_ext", "flight_kind", c.flightKind);
        sim.blueprints.SetValue(shell, "projectile_ext", "speed_max", c.speedMax);
        sim.blueprints.SetValue(shell, "projectile_ext", "max_speed", c.maxSpeed);
        EXPECT_FLOAT_EQ(Plan::Select(shell).speed, c.speed) << c.flightKind;
    }
    const PropertyBagGroup* dart = sim.blueprints.Make("dart", {"projectile_ext"});
    sim.blueprints.SetValue(dart, "projectile_ext", "max_speed", 2.0f);
    Entity* shell = sim.Spawn(dart, simtest::kPlayerA, 0.0f, 0.0f);
    EntityDynamics* dynamics = shell->GetController()->GetDynamics();
    ASSERT_NE(dynamics, nullptr);
    EXPECT_EQ(dynamics->GetDynamicsType(), EntityDynamics::DT_Projectile);
    Target target;
    target.SetPosition({0.0f, 0.0f, 5.0f});
    dynamics->RequestMove(target);
    std::vector<float> zs;
    for (int i = 0; i < 4; ++i)
    {
        sim.world.Simulate();
        zs.push_back(shell->GetPosition().z);
    }
    // At 2 per tick the third step would reach 6; it is cut short at the goal, and the fourth
    // stays there.
    EXPECT_EQ(zs, (std::vector<float>{2.0f, 4.0f, 5.0f, 5.0f}));
    // Landed, the stand-in of a projectile rests.
    EXPECT_FALSE(dynamics->NeedsSimulate());
}

TEST(StraightLineDynamicsTest, BrakesToStopOnTheGoal)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* truck = sim.blueprints.Make("truck", {"moving_ext"});
    sim.blueprints.SetValue(truck, "moving_ext", "speed_max", 10.0f);
    sim.blueprints.SetValue(truck, "moving_ext", "deceleration", 20.0f);
    Entity* entity = sim.Spawn(truck, simtest::kPlayerA, 0.0f, 0.0f);
    auto* dynamics = dynamic_cast<StraightLineDynamics*>(entity->GetController()->GetDynamics());
    ASSERT_NE(dynamics, nullptr);
    // Every mover shares the ground that slows no one.
    ASSERT_NE(dynamics->GetSpeedMultiplier(), nullptr);
    EXPECT_EQ(dynamics->GetSpeedMultiplier(), BasicSpeedMultiplier::Shared().get());
    // Cells with negative or very large coordinates are answered as well, with a multiplier of 1.
    for (int32_t cell : {-5, 0, 4095})
    {
        EXPECT_EQ(dynamics->GetSpeedMultiplier()->GetCellMultiplier(cell, -cell), 1.0f);
    }
    Target target;
    target.SetPosition({4.0f, 0.0f, 0.0f});
    dynamics->RequestMove(target);
    // 10 per second stops within 10^2 / (2 * 20) = 2.5: from 2 away it slows to sqrt(2 * 20 * d)
    // and arrives.
    std::vector<float> xs;
    std::vector<int32_t> states;
    // Runs until the mover is idle, at most 8 ticks. The check for an empty list comes first
    // because back() must not be called before the first state is stored.
    for (int i = 0; i < 8 && (states.empty() || states.back() != StraightLineDynamics::MS_Idle);
         ++i)
    {
        sim.world.Simulate();
        xs.push_back(entity->GetPosition().x);
        states.push_back(dynamics->GetMoveState());
    }
    // Standing on the goal it still takes its step each tick, as the ground dynamics do.
    EXPECT_TRUE(dynamics->NeedsSimulate());
    // Guards the indexed reads below, which would run past the end if the mover had stopped early.
    ASSERT_GE(xs.size(), 4u);
    EXPECT_FLOAT_EQ(xs[0], 1.0f);
    EXPECT_FLOAT_EQ(xs[1], 2.0f);
    // With 2 left the braking speed is sqrt(80), about 8.94 per second, so this tick covers about
    // 0.89 instead of 1.
    EXPECT_FLOAT_EQ(xs[2], 2.0f + std::sqrt(80.0f) * 0.1f);
    // Compared exactly, since the last step must land on the goal. The formula gives about 2.89,
    // 3.56 and 3.98, and the next step would overshoot, so it is cut to the 0.02 that is left.
    EXPECT_EQ(xs.back(), 4.0f);
    EXPECT_EQ(states[1], StraightLineDynamics::MS_Moving);
    EXPECT_EQ(states[2], StraightLineDynamics::MS_Braking);
    EXPECT_EQ(states[xs.size() - 2], StraightLineDynamics::MS_Braking);
    EXPECT_EQ(states.back(), StraightLineDynamics::MS_Idle);
}

TEST(StraightLineDynamicsTest, MovesStraightAtItsSpeedAndTurnsAtItsRate)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 10.0f);
    // In radians per second: half a turn each second, or 18 degrees per tick.
    sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.14159265f);
    Entity* entity = sim.Spawn(walker, simtest::kPlayerA, 0.0f, 0.0f);
    auto* dynamics = dynamic_cast<StraightLineDynamics*>(entity->GetController()->GetDynamics());
    ASSERT_NE(dynamics, nullptr);
    Target target;
    target.SetPosition({5.0f, 0.0f, 0.0f});
    dynamics->RequestMove(target);
    std::vector<float> xs;
    // Five ticks cover the distance of 5 at 1 per tick; the sixth shows that the walker stays on
    // the goal.
    for (int i = 0; i < 6; ++i)
    {
        sim.world.Simulate();
        xs.push_back(entity->GetPosition().x);
    }
    // No deceleration is set, so there is no slowing before the goal. The first step is already a
    // full 1 along x although the turn is not done: the move follows the line to the goal, not the
    // heading.
    EXPECT_EQ(xs, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 5.0f}));
    EXPECT_EQ(dynamics->GetMoveResult(), EntityDynamics::MR_Arrived);
    // A 90 degree turn at 180 degrees a second takes five steps: after six the heading is +x.
    EXPECT_NEAR(entity->GetHeading().x, 1.0f, 1e-5f);
    // A building gets its building dynamics, seated as its structure says.
    const PropertyBagGroup* house = sim.blueprints.Make("house", {"structure_ext", "impass_ext"});
    EXPECT_NE(dynamic_cast<const BuildingDynamics*>(
                  sim.Spawn(house, simtest::kPlayerA, 9.0f, 9.0f)->GetController()->GetDynamics()),
              nullptr);
    // Defaults of a structure that sets neither value: it snaps to the terrain but is not tilted
    // to it.
    EXPECT_TRUE(DynamicsPlan::Select(house).snapToTerrain);
    EXPECT_FALSE(DynamicsPlan::Select(house).orientToTerrain);
    sim.blueprints.SetValue(house, "structure_ext", "snap_to_terrain", 0.0f);
    sim.blueprints.SetValue(house, "structure_ext", "orient_to_terrain", 1.0f);
    EXPECT_FALSE(DynamicsPlan::Select(house).snapToTerrain);
    EXPECT_TRUE(DynamicsPlan::Select(house).orientToTerrain);
    // A blueprint without bags gets no dynamics object at all, so code that asks a controller for
    // its dynamics must be ready for null.
    EXPECT_EQ(sim.Spawn(sim.blueprints.Make("prop", {}), simtest::kPlayerA, 9.0f, 9.0f)
                  ->GetController()
                  ->GetDynamics(),
              nullptr);
}
}  // namespace
