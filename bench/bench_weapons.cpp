// Weapon and target evaluation per simulated frame: squads of six riflemen with real ranged
// weapons facing as many enemy squads, every member ordered to attack the squad opposite; each
// world step runs every weapon's update (target choice, firing-solution tests, the cycle and
// hit resolution). Beside it in the same run, a naive reference: every weapon tests every enemy
// entity every tick. Printed as ns per squad-step and the ratio; nothing is asserted. Both are
// timed in the thread's CPU time, so other work on a shared machine does not count. Also
// printed: heap allocations per tick after the warm-up (goal: none) and the world's sync token
// in ns per entry (goal: under 50).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "countingallocator.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
constexpr int kMembers = 6;
constexpr int kTicks = 30;
constexpr int kWarmUpTicks = 40;

// The CPU time this thread has used, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

struct Front
{
    explicit Front(int squads)
    {
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 0.01f, 10, 40.0f,
                                                     [](WeaponBag& bag)
                                                     {
                                                         bag.hasBurst = true;
                                                         bag.burstTimeMin = 2;
                                                         bag.burstTimeMax = 4;
                                                         bag.rateOfFire = 0.5f;
                                                         bag.tracking.restHorizontal = 0.0f;
                                                         bag.fireConeHalfAngle = 30.0f;
                                                     });
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "unit", 1.0e9f, {{simtest::TestWeaponBlueprints::Entry(rifle)}});
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        const int perSide = squads / 2;
        // The front on a map of its own size, as a match's world sizes its collision grid by
        // its map: queries look at the cells they reach, not at every entity of the front.
        sim.world.GetCollisionSystem().SetPlayArea(static_cast<float>(perSide) * 14.0f + 64.0f,
                                                   64.0f);
        std::vector<Squad*> sides[2];
        for (int i = 0; i < perSide; ++i)
        {
            const float x = static_cast<float>(i) * 14.0f - static_cast<float>(perSide) * 7.0f;
            sides[0].push_back(
                sim.SpawnSquad(squadBlueprint, unit, simtest::kPlayerA, kMembers, x, -12.0f));
            sides[1].push_back(
                sim.SpawnSquad(squadBlueprint, unit, simtest::kEnemy, kMembers, x, 12.0f));
        }
        for (int side = 0; side < 2; ++side)
        {
            for (int i = 0; i < perSide; ++i)
            {
                Target foe;
                foe.SetSquad(*sides[1 - side][static_cast<size_t>(i)]);
                for (uint32_t id : sides[side][static_cast<size_t>(i)]->GetMemberIDs())
                {
                    Entity* member = sim.world.GetEntityFromID(id);
                    member->SetHeading(side == 0 ? Math::Vector3f{0.0f, 0.0f, 1.0f}
                                                 : Math::Vector3f{0.0f, 0.0f, -1.0f});
                    (side == 0 ? west : east).push_back(member);
                    std::unique_ptr<WorldCommand> order =
                        WorldDoCommandEntity(CMD_Attack, false, nullptr, *member);
                    SingleTargetData(foe).Write(*order);
                    sim.world.DoCommand(*order);
                }
            }
        }
        // The test world keeps a line per step and the recorder every game event it hears, for
        // as long as it lives; a vector's doubling inside the timed steps would count against the
        // weapons, which make no allocation of their own. Room for the whole run up front (the
        // fight sends under one event per squad-step; this allows six, one per member).
        const size_t steps = static_cast<size_t>(kWarmUpTicks + kTicks);
        sim.world.log.reserve(sim.world.log.size() + steps);
        sim.events.events.reserve(sim.events.events.size() +
                                  steps * static_cast<size_t>(squads * kMembers));
    }
    double TimeSteps(int ticks)
    {
        const double start = ThreadSeconds();
        for (int i = 0; i < ticks; ++i)
        {
            // The stream is open during the step, as the game's step has it: draws are made,
            // not refused and traced.
            sim.world.UnLockRandom();
            const uint64_t before = g_heapAllocations.load();
            sim.world.Simulate();
            allocations += g_heapAllocations.load() - before;
            sim.world.LockRandom();
        }
        return ThreadSeconds() - start;
    }
    // The world's sync token built `times` times and its checksum read, as every frame of a
    // match does; its entry count (the log read, as a dump does, untimed) goes to `entries`.
    double TimeSyncToken(int times, size_t& entries)
    {
        const double start = ThreadSeconds();
        for (int i = 0; i < times; ++i)
        {
            CRCBlock block;
            sim.world.GetSyncToken(block);
            benchmark::DoNotOptimize(block.GetCRCValue());
        }
        const double seconds = ThreadSeconds() - start;
        CRCBlock block;
        sim.world.GetSyncToken(block);
        entries = 0;
        for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
        {
            ++entries;
        }
        return seconds;
    }
    // Every weapon tests every enemy entity, once per tick.
    double TimeNaive(int ticks)
    {
        const double start = ThreadSeconds();
        uint64_t attackable = 0;
        for (int i = 0; i < ticks; ++i)
        {
            for (const std::vector<Entity*>* side : {&west, &east})
            {
                const std::vector<Entity*>& enemies = side == &west ? east : west;
                for (Entity* member : *side)
                {
                    const Weapon* weapon = CombatExt::Of(*member)->GetCurrentWeapon();
                    for (Entity* enemy : enemies)
                    {
                        Target target;
                        target.SetEntity(*enemy);
                        attackable += weapon->CheckTarget(target) == WeaponRecord::AT_CanAttack;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(attackable);
        return ThreadSeconds() - start;
    }

    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    std::vector<Entity*> west;
    std::vector<Entity*> east;
    uint64_t allocations = 0;  // heap allocations made inside the timed steps
};

void BM_WeaponsPerSquadStep(benchmark::State& state)
{
    const int squads = static_cast<int>(state.range(0));
    constexpr int kTokens = 10;
    double steps = 0.0;
    double naive = 0.0;
    double token = 0.0;
    size_t entries = 0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        Front front(squads);
        front.TimeSteps(kWarmUpTicks);  // targets chosen, every weapon has fired
        front.allocations = 0;
        steps += front.TimeSteps(kTicks);
        allocations += front.allocations;
        naive += front.TimeNaive(kTicks);
        token += front.TimeSyncToken(kTokens, entries);
    }
    const double squadSteps = static_cast<double>(state.iterations()) * kTicks * squads;
    const double stepNs = steps * 1.0e9 / squadSteps;
    const double naiveNs = naive * 1.0e9 / squadSteps;
    state.counters["ns_per_squad_step"] = stepNs;
    state.counters["naive_ns_per_squad_step"] = naiveNs;
    state.counters["naive_over_world"] = stepNs > 0.0 ? naiveNs / stepNs : 0.0;
    std::printf(
        "weapons: %d squads of %d, world step %.0f ns per squad-step (goal at most 10000 "
        "at 40 squads), naive reference %.0f ns, naive / world %.2f (goal at least 5 at "
        "400 squads)\n",
        squads, kMembers, stepNs, naiveNs, stepNs > 0.0 ? naiveNs / stepNs : 0.0);
    const double ticks = static_cast<double>(state.iterations()) * kTicks;
    const double tokenNs =
        entries > 0
            ? token * 1.0e9 /
                  (static_cast<double>(state.iterations()) * kTokens * static_cast<double>(entries))
            : 0.0;
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / ticks;
    state.counters["ns_per_token_entry"] = tokenNs;
    std::printf(
        "         heap allocations per tick after warm-up %.2f (goal 0); sync token %zu "
        "entries, %.1f ns per entry (goal under 50)\n",
        static_cast<double>(allocations) / ticks, entries, tokenNs);
}
BENCHMARK(BM_WeaponsPerSquadStep)
    ->Arg(40)
    ->Arg(160)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
}  // namespace
