// Squad plans: 50 squads of 6 riflemen (25 facing pairs) fight for 200 ticks, each squad running
// the ranged plan (close in to line of sight, fire three times, shape up and fight on) on its
// facing squad. The world steps are timed beside a reference in the same run: the same squads
// ordered to attack under plain squad combat, without a plan. Prints both times per tick and
// their ratio (goal: at most 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/plandatabase.h"
#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
// The 25 pairs stand in a 5 by 5 grid, and the spawn loop takes the column from pair % 5 and the
// row from pair / 5. A larger count adds rows at higher z, so it has to be weighed against the
// play area.
constexpr int kPairs = 25;
constexpr int kMembers = 6;
constexpr int kTicks = 200;
using Clock = std::chrono::steady_clock;
using simtest::PlanDatabase;

// The plan has two phases: the first moves to line of sight and counts the shots, the second holds
// the movable step. The key "ranged" must stay equal to the name looked up when the orders are
// given.
const PlanDatabase::Plans kPlans = {
    {"ranged",
     PlanDatabase::Phase(PlanDatabase::Step("move_los", "wait_for_los_time = 1") +
                         PlanDatabase::Step("shoot_count", "shots_required = 3")) +
         PlanDatabase::Phase(PlanDatabase::Step(
             "maleable_move", "move_info = { move_distance_type = \"max_squad_range\" }"))},
};

struct Battle
{
    // The flag changes only the orders. Blueprints, positions and squad order are the same for
    // both values, so the difference in step time comes from how the squads are commanded.
    explicit Battle(bool plan)
    {
        sim.world.GetCollisionSystem().SetPlayArea(512.0f, 512.0f);
        sim.world.UnLockRandom();
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 1.0f, 4, 30.0f);
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "rifleman", 100000.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}},
            nullptr, {"moving_ext"});
        sim.blueprints.SetValue(unit, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(unit, "moving_ext", "rotation_rate", 3.0f);
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        for (int pair = 0; pair < kPairs; ++pair)
        {
            // Columns lie 40 apart and rows 70 apart. Pair 7 has column 2 and row 1, so x = -20
            // and z = -105, and its enemy squad stands at z = -70.
            const float x = static_cast<float>(pair % 5) * 40.0f - 100.0f;
            const int row = pair / 5;
            const float z = static_cast<float>(row) * 70.0f - 175.0f;
            // Each pair is pushed together, player squad at the even index and enemy at the odd
            // one. The order loop relies on this to find the opponent.
            squads.push_back(
                sim.SpawnSquad(squadBlueprint, unit, simtest::kPlayerA, kMembers, x, z, 2.0f));
            squads.push_back(sim.SpawnSquad(squadBlueprint, unit, simtest::kEnemy, kMembers, x,
                                            z + 35.0f, 2.0f));
        }
        // This step runs before any order is given and outside TimeStep, so it counts in neither
        // total.
        sim.world.Simulate();
        for (size_t i = 0; i < squads.size(); ++i)
        {
            const Squad& self = *squads[i];
            Target target;
            // Flipping the lowest bit gives the other squad of the pair: 6 becomes 7 and 7 becomes
            // 6. Both sides therefore get an order against each other.
            target.SetSquad(*squads[i ^ 1u]);
            auto command = WorldDoCommandSquad(plan ? SCMD_Plan : SCMD_Attack, false,
                                               sim.world.GetPlayerFromID(self.GetOwnerID()), self);
            // The two orders carry different data: a plan order needs the target and the plan's
            // index packed together, an attack order just the target.
            if (plan)
            {
                PlanData data;
                data.target = target;
                data.planIndex = PlanDatabase::Index("ranged");
                PackCustomData(*command, data);
            }
            else
            {
                SetCommandSingleTargetData(*command, target);
            }
            sim.world.DoCommand(*command);
        }
    }
    // Returns the wall time of one world step in seconds. Building the world and issuing orders
    // stay outside the measurement.
    double TimeStep()
    {
        const auto start = Clock::now();
        sim.world.Simulate();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Members are built in this order, before the constructor's body runs, and destroyed in
    // reverse. The plan database and weapon factory thus exist before the world and outlive it.
    PlanDatabase database{kPlans};
    simtest::TestWeaponFactory factory;
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    // Plain pointers to squads spawned through sim; Battle does not delete them.
    std::vector<Squad*> squads;
};

void BM_SquadPlansBesidePlainCombat(benchmark::State& state)
{
    double planned = 0.0;
    double reference = 0.0;
    for (auto _ : state)
    {
        {
            // The inner scopes destroy the first battle before the second is built, so the two
            // worlds never exist side by side.
            Battle battle(true);
            for (int tick = 0; tick < kTicks; ++tick)
            {
                planned += battle.TimeStep();
            }
        }
        {
            Battle plain(false);
            for (int tick = 0; tick < kTicks; ++tick)
            {
                reference += plain.TimeStep();
            }
        }
    }
    // Both sums cover all iterations, so they are divided by iterations times 200. With one
    // iteration, 0.5 s in total gives 2500 us per tick.
    const double ticks = static_cast<double>(state.iterations()) * kTicks;
    const double ratio = reference > 0.0 ? planned / reference : 0.0;
    state.counters["plan_us"] = planned * 1.0e6 / ticks;
    state.counters["reference_us"] = reference * 1.0e6 / ticks;
    state.counters["ratio"] = ratio;
    std::printf(
        "squad plans: %d squads of %d, %d ticks: ranged plan step %.1f us, plain combat step "
        "%.1f us, ratio %.2f (goal <= 2)\n",
        2 * kPairs, kMembers, kTicks, planned * 1.0e6 / ticks, reference * 1.0e6 / ticks, ratio);
}
// One iteration already means 200 steps of each battle. The time the library reports also includes
// building both worlds, so compare the counters instead.
BENCHMARK(BM_SquadPlansBesidePlainCombat)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
