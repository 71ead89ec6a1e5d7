// The fight world of the tests at scale (squads of riflemen against squads of grunts, every
// member attacking the other squad with the test weapon): one ApplyDamage and one combat
// extension step per entity, beside the same world's whole step with the combat extensions'
// execution switched off, in the same run; printed as the share the two take of that step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
// Two sides of 25 squads with 4 members each give 200 entities.
constexpr int kSquadsPerSide = 25;
constexpr int kMembers = 4;
constexpr int kRounds = 20;

using Clock = std::chrono::steady_clock;

struct Battle
{
    // Spawns both lines of squads first and gives the attack orders in a second pass, since an
    // order needs the opposing squad to exist already.
    Battle()
    {
        const PropertyBagGroup* carbine = weapons.Make("weapons\\carbine", 0.01f, 4, 200.0f);
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "unit", 1.0e6f, {{simtest::TestWeaponBlueprints::Entry(carbine)}});
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        std::vector<Squad*> sides[2];
        for (int i = 0; i < kSquadsPerSide; ++i)
        {
            // Squads stand 10 apart from x = -125 to x = 115. Squads with the same index face each
            // other across 40 units of z.
            const float x = static_cast<float>(i) * 10.0f - 125.0f;
            sides[0].push_back(
                sim.SpawnSquad(squadBlueprint, unit, simtest::kPlayerA, kMembers, x, -20.0f));
            sides[1].push_back(
                sim.SpawnSquad(squadBlueprint, unit, simtest::kEnemy, kMembers, x, 20.0f));
        }
        for (int side = 0; side < 2; ++side)
        {
            for (int i = 0; i < kSquadsPerSide; ++i)
            {
                Target foe;
                // 1 - side picks the other side, so squad i of each line targets squad i of the
                // other.
                foe.SetSquad(*sides[1 - side][static_cast<size_t>(i)]);
                for (uint32_t id : sides[side][static_cast<size_t>(i)]->GetMemberIDs())
                {
                    Entity* member = sim.world.GetEntityFromID(id);
                    entities.push_back(member);
                    // Each member gets a command of its own, and the target has to be written into
                    // it before it is passed to DoCommand.
                    std::unique_ptr<WorldCommand> order =
                        WorldDoCommandEntity(CMD_Attack, false, nullptr, *member);
                    SingleTargetData(foe).Write(*order);
                    sim.world.DoCommand(*order);
                }
            }
        }
    }
    double TimeApplyDamage()
    {
        const auto start = Clock::now();
        for (Entity* entity : entities)
        {
            // The result of QI is used unchecked, so every entity in the list must carry the
            // health extension. This also holds for the entity at the front, which is passed along
            // in every call, including the one on itself.
            auto* health = static_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
            health->ApplyDamage(0.01f, 0, entities.front(), nullptr);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    double TimeCombatSteps()
    {
        // Created before the clock starts, so that only the extension calls are timed.
        const SimEvent execute(SimEvent::SE_Execute);
        const auto start = Clock::now();
        for (Entity* entity : entities)
        {
            // The event goes straight to the combat extension, bypassing the world's step, so no
            // other extension's work enters this figure.
            CombatExt::Of(*entity)->OnEvent(execute);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    double TimeStepWithoutCombat()
    {
        for (Entity* entity : entities)
        {
            // With combat execution off, the step below leaves out the work that TimeCombatSteps
            // measures separately. Switching it off and on again happens outside the timed span.
            entity->GetController()->DisableExtensionExecute(EXTID_Combat);
        }
        const auto start = Clock::now();
        // This really advances the world, so the next round's damage and combat calls meet the
        // state this step leaves behind.
        sim.world.Simulate();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (Entity* entity : entities)
        {
            entity->GetController()->EnableExtensionExecute(EXTID_Combat);
        }
        return seconds;
    }

    // Members are built in this order and destroyed in reverse, so the factory exists before the
    // simulation world and outlives it.
    simtest::TestWeaponFactory factory;
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    std::vector<Entity*> entities;
};

void BM_CombatBesideTheWorldStep(benchmark::State& state)
{
    double damage = 0.0;
    double combat = 0.0;
    double step = 0.0;
    size_t entities = 0;
    for (auto _ : state)
    {
        // Each iteration fights a fresh battle, so wear from earlier rounds does not carry over.
        // Its construction falls inside the benchmark's own measured time, but not in the three
        // sums, which come from the battle's own clocks.
        Battle battle;
        entities = battle.entities.size();
        for (int round = 0; round < kRounds; ++round)
        {
            damage += battle.TimeApplyDamage();
            combat += battle.TimeCombatSteps();
            step += battle.TimeStepWithoutCombat();
        }
    }
    // Three iterations of 20 rounds make 60 runs. With 200 entities perEntity is 1e6 / 12,000, so
    // a damage total of 0.012 s comes out as 1 us per entity.
    const double runs = static_cast<double>(state.iterations()) * kRounds;
    const double perEntity = 1.0e6 / (runs * static_cast<double>(entities));
    state.counters["apply_damage_us"] = damage * perEntity;
    state.counters["combat_step_us"] = combat * perEntity;
    // Per whole world step, not per entity: 0.12 s over 60 runs is 2 ms.
    state.counters["step_without_combat_ms"] = step * 1000.0 / runs;
    // All three sums cover the same rounds and entities, so no scaling is needed. Totals of 0.012
    // s and 0.048 s against a step total of 0.12 s give 0.5. The step excludes combat, so the
    // value is not a part of a whole and may exceed 1.
    state.counters["share"] = step > 0.0 ? (damage + combat) / step : 0.0;
    std::printf(
        "combat: %zu entities, ApplyDamage %.2f us and combat step %.2f us per entity; world "
        "step without combat %.3f ms; damage + combat / that step = %.2f\n",
        entities, damage * perEntity, combat * perEntity, step * 1000.0 / runs,
        step > 0.0 ? (damage + combat) / step : 0.0);
}
// The fixed iteration count spares the library its trial runs to find one, which would each build
// battles and print the summary line again.
BENCHMARK(BM_CombatBesideTheWorldStep)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
