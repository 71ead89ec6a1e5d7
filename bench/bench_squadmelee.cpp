// Squad melee: 20 squads of 8 melee fighters in 10 facing pairs fight for 200 ticks. The world
// steps with every squad in its melee state are timed beside a reference in the same run: the
// same world with the squads left idle, plus a plain loop in which each member strikes its
// nearest enemy. Prints both times per tick and their ratio (goal: at most 3). Times are the
// thread's CPU time, the least of five rounds of each, so other work on the machine weighs on
// both sides less.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

namespace
{
constexpr int kPairs = 10;
constexpr int kMembers = 8;
constexpr int kTicks = 200;

// The CPU time this thread has used, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

struct Battle
{
    explicit Battle(bool fight)
    {
        sim.world.GetCollisionSystem().SetPlayArea(512.0f, 512.0f);
        sim.world.UnLockRandom();
        const PropertyBagGroup* blade = weapons.Make("weapons\\blade", 4.0f, 8, 1.5f,
                                                     [](WeaponBag& bag) { bag.isMelee = true; });
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "fighter", 400.0f, {{simtest::TestWeaponBlueprints::Entry(blade)}},
            nullptr, {"moving_ext", "melee_ext"});
        sim.blueprints.SetValue(unit, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(unit, "moving_ext", "rotation_rate", 3.0f);
        auto info = std::make_unique<MeleeExtInfo>();
        info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        info->chargeRange = 8.0f;
        info->chargeMinimumRange = 2.0f;
        const_cast<PropertyBagGroup&>(*unit).AddBag(MeleeExtInfo::kKey, std::move(info));
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        for (int pair = 0; pair < kPairs; ++pair)
        {
            const float x = static_cast<float>(pair % 5) * 40.0f - 100.0f;
            const int row = pair / 5;
            const float z = static_cast<float>(row) * 60.0f - 60.0f;
            Squad* a =
                sim.SpawnSquad(squadBlueprint, unit, simtest::kPlayerA, kMembers, x, z, 2.0f);
            Squad* b =
                sim.SpawnSquad(squadBlueprint, unit, simtest::kEnemy, kMembers, x, z + 12.0f, 2.0f);
            squads.push_back(a);
            squads.push_back(b);
        }
        sim.world.Simulate();
        if (!fight)
        {
            return;
        }
        for (size_t i = 0; i < squads.size(); ++i)
        {
            const Squad& self = *squads[i];
            const Squad& enemy = *squads[i ^ 1u];
            auto command = WorldDoCommandSquad(SCMD_Melee, false,
                                               sim.world.GetPlayerFromID(self.GetOwnerID()), self);
            Target target;
            target.SetSquad(enemy);
            SetCommandSingleTargetData(*command, target);
            sim.world.DoCommand(*command);
        }
    }
    double TimeStep()
    {
        const double start = ThreadSeconds();
        sim.world.Simulate();
        return ThreadSeconds() - start;
    }
    // Each member strikes its nearest living enemy of the facing squad.
    double TimeReferenceStrikes()
    {
        const double start = ThreadSeconds();
        for (size_t i = 0; i < squads.size(); ++i)
        {
            for (uint32_t id : squads[i]->GetMemberIDs())
            {
                Entity* member = sim.world.GetEntityFromID(id);
                Entity* nearest = nullptr;
                float best = std::numeric_limits<float>::max();
                for (uint32_t other : squads[i ^ 1u]->GetMemberIDs())
                {
                    Entity* enemy = sim.world.GetEntityFromID(other);
                    if (member == nullptr || enemy == nullptr || !enemy->IsAliveAndSpawned())
                    {
                        continue;
                    }
                    const float dx = enemy->GetPosition().x - member->GetPosition().x;
                    const float dz = enemy->GetPosition().z - member->GetPosition().z;
                    if (dx * dx + dz * dz < best)
                    {
                        best = dx * dx + dz * dz;
                        nearest = enemy;
                    }
                }
                if (nearest != nullptr)
                {
                    if (auto* health = dynamic_cast<HealthExt*>(nearest->GetController()->QI(0)))
                    {
                        health->ApplyDamage(0.01f, 0, member, nullptr);
                    }
                }
            }
        }
        return ThreadSeconds() - start;
    }
    simtest::TestWeaponFactory factory;
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    std::vector<Squad*> squads;
};

void BM_SquadMeleeBesideStrikeLoop(benchmark::State& state)
{
    // The worlds are deterministic, so every round does the same work: the least time of each
    // side over the rounds is the one other work on the machine disturbed least.
    constexpr int kRounds = 5;
    double melee = std::numeric_limits<double>::max();
    double reference = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            double fight = 0.0;
            {
                Battle battle(true);
                for (int tick = 0; tick < kTicks; ++tick)
                {
                    fight += battle.TimeStep();
                }
            }
            double plain = 0.0;
            {
                Battle idle(false);
                for (int tick = 0; tick < kTicks; ++tick)
                {
                    plain += idle.TimeStep() + idle.TimeReferenceStrikes();
                }
            }
            melee = std::min(melee, fight);
            reference = std::min(reference, plain);
        }
    }
    const double ticks = kTicks;
    const double ratio = reference > 0.0 ? melee / reference : 0.0;
    state.counters["melee_us"] = melee * 1.0e6 / ticks;
    state.counters["reference_us"] = reference * 1.0e6 / ticks;
    state.counters["ratio"] = ratio;
    std::printf(
        "squad melee: %d squads of %d, %d ticks, best of %d rounds: melee step %.1f us, idle "
        "step + strike loop %.1f us, ratio %.2f (goal <= 3)\n",
        2 * kPairs, kMembers, kTicks, kRounds, melee * 1.0e6 / ticks, reference * 1.0e6 / ticks,
        ratio);
}
BENCHMARK(BM_SquadMeleeBesideStrikeLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
