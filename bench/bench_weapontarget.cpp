// Weapon target selection at scale: 64 shooters without a squad, each with 256 enemies in
// reach, searched by FindWeaponTarget beside a naive reference in the same run (every
// candidate scored in the collision query's order, one plain std::stable_sort, the first that
// passes the same three tests). Prints both times, their ratio (goal: at most 1.2) and whether
// every pick was the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/playermask.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/weapon/weapontargetcandidates.h"

namespace
{
constexpr int kShooters = 64;
constexpr int kCandidates = 256;
constexpr int kRounds = 10;

using Clock = std::chrono::steady_clock;

// Both searches run over this one setup: shooters in a near block, enemies in a far one, and one
// weapon pointer per shooter.
struct Range
{
    Range()
    {
        sim.world.GetCollisionSystem().SetPlayArea(512.0f, 512.0f);
        sim.world.UnLockRandom();
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 1.0f, 4, 300.0f);
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "unit", 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}});
        for (int i = 0; i < kShooters; ++i)
        {
            // The shooters fill an 8 x 8 block three units apart. Shooter 63 gets column 7, row 7
            // and stands at 21, -79.
            const int column = i % 8;
            const int row = i / 8;
            Entity* shooter = sim.Spawn(unit, simtest::kPlayerA, static_cast<float>(column) * 3.0f,
                                        static_cast<float>(row) * 3.0f - 100.0f);
            // front() needs a non-empty list, which the blueprint's one weapon entry is there to
            // provide.
            weaponsOf.push_back(CombatExt::Of(*shooter)->GetActiveWeapons().front());
        }
        for (int i = 0; i < kCandidates; ++i)
        {
            // The enemies fill a 16 x 16 block from -30, 20 to 30, 80. The farthest pair, 51
            // across and 180 along, is about 187 apart, below the 300 given to the rifle.
            const int column = i % 16;
            const int row = i / 16;
            sim.Spawn(unit, simtest::kEnemy, static_cast<float>(column) * 4.0f - 30.0f,
                      static_cast<float>(row) * 4.0f + 20.0f);
        }
        enemies.Add(simtest::kEnemy);
    }
    double TimeSearch(std::vector<const Entity*>& picks)
    {
        // Cleared before the clock starts. The vector keeps its capacity, so later rounds append
        // without allocating.
        picks.clear();
        const auto start = Clock::now();
        for (const Weapon* weapon : weaponsOf)
        {
            // A fresh Target for each weapon, so a search that finds nothing cannot repeat the
            // previous weapon's pick.
            Target found;
            float score = 0.0f;
            FindWeaponTarget(Target{}, weapon, found, score);
            picks.push_back(found.GetEntity());
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    double TimeReference(std::vector<const Entity*>& picks)
    {
        picks.clear();
        // Kept outside the loop so that one weapon's capacity serves the next.
        std::vector<CollisionSystem::Hit> hits;
        std::vector<std::pair<float, Entity*>> scored;
        const auto start = Clock::now();
        for (const Weapon* weapon : weaponsOf)
        {
            const Entity& holder = weapon->GetController().GetEntity();
            hits.clear();
            scored.clear();
            sim.world.GetCollisionSystem().QueryEntities(
                Math::Spheref{holder.GetPosition(), weapon->GetMaxRange()},
                CollisionSystem::kAllAttributes, hits, &holder, &enemies);
            for (const CollisionSystem::Hit& hit : hits)
            {
                float score = 0.0f;
                if (ScoreWeaponTargetEntity(weapon, hit.entity, score))
                {
                    scored.emplace_back(score, hit.entity);
                }
            }
            // The strict > sorts from high to low and treats equal scores as ties, which the
            // stable sort leaves in query order: scores 2, 5, 5 for a, b, c become b, c, a.
            std::stable_sort(scored.begin(), scored.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            const Entity* pick = nullptr;
            for (const auto& [score, entity] : scored)
            {
                // Walking down from the best score, the tests stop at the first entity that passes
                // all three. If none does, pick stays null and is still pushed, so index i means
                // the same shooter in both lists.
                if (CanWeaponAutoTarget(entity, &holder, weapon, holder.GetPosition(), true) &&
                    CanWeaponDamageEntity(weapon, entity) &&
                    weapon->IsPositionInArc(entity->GetPosition()))
                {
                    pick = entity;
                    break;
                }
            }
            picks.push_back(pick);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Members are built in this order and destroyed in reverse, so the factory exists before the
    // world and outlives it.
    simtest::TestWeaponFactory factory;
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    std::vector<const Weapon*> weaponsOf;
    PlayerMask enemies;
};

void BM_FindWeaponTargetBesideReference(benchmark::State& state)
{
    double search = 0.0;
    double reference = 0.0;
    bool same = true;
    for (auto _ : state)
    {
        // Built inside the measured loop, so the library's own time column includes this setup.
        // The counters come from the two clocks inside Range instead.
        Range range;
        std::vector<const Entity*> picks;
        std::vector<const Entity*> expected;
        for (int round = 0; round < kRounds; ++round)
        {
            search += range.TimeSearch(picks);
            reference += range.TimeReference(expected);
            // Once false, it stays false. The vectors are compared pointer by pointer, in shooter
            // order.
            same = same && picks == expected;
        }
    }
    // Three iterations of 10 rounds with 64 shooters make 1920 searches, so a total of 0.00192 s
    // is reported as 1 us.
    const double searches = static_cast<double>(state.iterations()) * kRounds * kShooters;
    const double ratio = reference > 0.0 ? search / reference : 0.0;
    state.counters["search_us"] = search * 1.0e6 / searches;
    state.counters["reference_us"] = reference * 1.0e6 / searches;
    state.counters["ratio"] = ratio;
    std::printf(
        "weapon target: %d shooters over %d candidates: FindWeaponTarget %.2f us, "
        "reference %.2f us per search, ratio %.2f (goal <= 1.2), picks %s\n",
        kShooters, kCandidates, search * 1.0e6 / searches, reference * 1.0e6 / searches, ratio,
        same ? "identical" : "DIFFER");
}
// A fixed iteration count keeps the library from rerunning the function to find one, which would
// print the summary line several times.
BENCHMARK(BM_FindWeaponTargetBesideReference)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
