// Area effects and projectiles. (1) The area search of an explosion (the collision query, then
// the functor and the exact shape test), as the area effect runs it, beside a brute-force scan
// that makes the same functor and shape test over every entity of the world, in the same run:
// both times, their ratio and whether both found the same entities.
//   Main lines: worlds of 10, 100 and 1,000 candidate entities (squads of five spread over a
//   300 m field, plus the attacker far off) hit by an 8 m circle (the largest sample weapon's
//   area) landing on one squad after another. Goal: at least 10 times faster at 1,000
//   candidates.
//   Crowd lines: 10, 100 and 1,000 of 4,000 entities inside a 20 m circle, the rest far away
//   (the brute force pays 4,000 checks, the grid as many as lie inside).
// (2) One flight step per projectile for 200 straight missiles.
// (3) One sweep update per tick of 20 swept effects over 1,000 entities.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"
#include "game/gamemod/simulation/weapon/explosionareafunctor.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kCrowdTotal = 4000;
constexpr int kRounds = 20;
constexpr int kSquadSize = 5;
constexpr float kFieldHalfWidth = 150.0f;
constexpr float kImpactRadius = 8.0f;
constexpr int kImpactsPerRound = 16;
constexpr double kGoal = 10.0;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A world for one measurement: the attacker far off, the candidates and the impact points.
struct AreaWorld
{
    AreaWorld()
    {
        sim.world.GetCollisionSystem().SetPlayArea(1024.0f, 1024.0f);
        unit = simtest::MakeCombatUnit(sim.blueprints, "unit", 100.0f, {});
        attacker = sim.Spawn(unit, simtest::kPlayerA, -400.0f, -400.0f);
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = nullptr;
    Entity* attacker = nullptr;
    std::unique_ptr<AreaInfo> area;
    std::vector<Math::Vector3f> impacts;
};

// `candidates` enemies in squads of five (members 1.5 m apart), the squads spread evenly over
// the field; the impacts land on squads spread through the list.
struct SpreadField : AreaWorld
{
    explicit SpreadField(int candidates)
    {
        const int squads = (candidates + kSquadSize - 1) / kSquadSize;
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(squads))));
        const float step = 2.0f * kFieldHalfWidth / static_cast<float>(columns);
        std::vector<Math::Vector3f> squadCentres;
        for (int i = 0; i < candidates; ++i)
        {
            const int squad = i / kSquadSize;
            const int member = i % kSquadSize;
            const float x = -kFieldHalfWidth + step * (0.5f + static_cast<float>(squad % columns));
            const float z = -kFieldHalfWidth + step * (0.5f + static_cast<float>(squad / columns));
            if (member == 0)
            {
                squadCentres.push_back({x, 0.0f, z});
            }
            const float a = static_cast<float>(member) * 1.2566371f;
            sim.Spawn(unit, simtest::kEnemy, x + 1.5f * std::cos(a), z + 1.5f * std::sin(a));
        }
        for (int i = 0; i < kImpactsPerRound; ++i)
        {
            const size_t at = static_cast<size_t>(i) * squadCentres.size() / kImpactsPerRound;
            // A little off the squad's centre, as a shell's spread would put it.
            impacts.push_back(squadCentres[at] + Math::Vector3f{1.0f, 0.0f, -0.5f});
        }
        area = NewCircleAreaInfo(kImpactRadius);
    }
};

// `inside` units within a radius of 20 around the origin, the rest of 4,000 spread far away.
struct CrowdField : AreaWorld
{
    explicit CrowdField(int inside)
    {
        for (int i = 0; i < kCrowdTotal; ++i)
        {
            const float a = static_cast<float>(i) * 2.39996f;
            if (i < inside)
            {
                const float r = 19.0f * static_cast<float>(i + 1) / static_cast<float>(inside);
                sim.Spawn(unit, simtest::kEnemy, r * std::cos(a), r * std::sin(a));
            }
            else
            {
                const float r = 60.0f + 440.0f * static_cast<float>(i) / kCrowdTotal;
                sim.Spawn(unit, simtest::kEnemy, r * std::cos(a), r * std::sin(a));
            }
        }
        impacts.push_back({0.0f, 0.0f, 0.0f});
        area = NewCircleAreaInfo(20.0f);
    }
};

struct Comparison
{
    double grid = 0.0;   // seconds per area search
    double brute = 0.0;  // seconds per scan
    size_t found = 0;    // entities found per impact, summed over the impacts
    bool same = true;
};

// Times the area search against the brute-force scan over the same impacts, and compares what
// each found, entity by entity.
Comparison Compare(benchmark::State& state, AreaWorld& field)
{
    const ExplosionAreaFunctor functor(true, field.attacker, nullptr, false);
    const Math::Vector3f direction{1.0f, 0.0f, 0.0f};
    const std::vector<Entity*> all = field.sim.world.GetEntitiesInIdOrder();
    const size_t impacts = field.impacts.size();
    std::vector<std::vector<const Entity*>> byGrid(impacts);
    std::vector<std::vector<const Entity*>> byBrute(impacts);
    Comparison result;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        for (int round = 0; round < kRounds; ++round)
        {
            for (size_t i = 0; i < impacts; ++i)
            {
                EntityGroupTemp group;
                ForEachEntityInArea(field.impacts[i], *field.area, direction, group, functor,
                                    SM_None, 0.0f, 1.0f);
                benchmark::DoNotOptimize(group);
                if (round == 0)
                {
                    byGrid[i].assign(group.begin(), group.end());
                }
            }
        }
        const Clock::time_point b = Clock::now();
        for (int round = 0; round < kRounds; ++round)
        {
            for (size_t i = 0; i < impacts; ++i)
            {
                EntityGroupTemp group;
                for (Entity* entity : all)
                {
                    if (functor.Accept(entity) &&
                        IsEntityInArea(field.impacts[i], direction, *field.area, *entity))
                    {
                        group.push_back(entity);
                    }
                }
                benchmark::DoNotOptimize(group);
                if (round == 0)
                {
                    byBrute[i].assign(group.begin(), group.end());
                }
            }
        }
        const Clock::time_point c = Clock::now();
        result.grid += Seconds(a, b);
        result.brute += Seconds(b, c);
    }
    const double searches = static_cast<double>(kRounds) * static_cast<double>(impacts) *
                            static_cast<double>(state.iterations());
    result.grid /= searches;
    result.brute /= searches;
    for (size_t i = 0; i < impacts; ++i)
    {
        result.found += byGrid[i].size();
        result.same = result.same && byGrid[i] == byBrute[i];
    }
    return result;
}

double Ratio(const Comparison& result)
{
    return result.grid > 0.0 ? result.brute / result.grid : 0.0;
}

void BM_AreaSearchBesideBruteForce(benchmark::State& state)
{
    const int candidates = static_cast<int>(state.range(0));
    SpreadField field(candidates);
    const Comparison result = Compare(state, field);
    const double ratio = Ratio(result);
    std::printf(
        "area search, %d candidates in squads of %d over a %.0f m field, circle of %.0f m: "
        "grid %.2f us, brute force %.2f us, ratio %.1f, %.1f found per impact, "
        "same entities: %s%s\n",
        candidates, kSquadSize, 2.0 * static_cast<double>(kFieldHalfWidth),
        static_cast<double>(kImpactRadius), result.grid * 1e6, result.brute * 1e6, ratio,
        static_cast<double>(result.found) / static_cast<double>(field.impacts.size()),
        result.same ? "yes" : "NO",
        candidates == 1000 ? (ratio >= kGoal ? " (goal 10x: met)" : " (goal 10x: NOT met)") : "");
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_AreaSearchBesideBruteForce)->Arg(10)->Arg(100)->Arg(1000)->Iterations(20);

void BM_AreaSearchInCrowd(benchmark::State& state)
{
    const int inside = static_cast<int>(state.range(0));
    CrowdField field(inside);
    const Comparison result = Compare(state, field);
    std::printf(
        "crowd (old layout, no goal): area search, %d inside a 20 m circle among %d entities: grid "
        "%.1f us, brute "
        "force %.1f us, ratio %.1f, same entities: %s\n",
        inside, kCrowdTotal, result.grid * 1e6, result.brute * 1e6, Ratio(result),
        result.same && result.found == static_cast<size_t>(inside) ? "yes" : "NO");
    state.counters["ratio"] = Ratio(result);
}
BENCHMARK(BM_AreaSearchInCrowd)->Arg(10)->Arg(100)->Arg(1000)->Iterations(5);

void BM_ProjectileFlightStep(benchmark::State& state)
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(1024.0f, 1024.0f);
    const PropertyBagGroup* shell = sim.blueprints.Make("shell", {"projectile_ext"});
    auto info = std::make_unique<ProjectileExtInfo>();
    info->flightKind = ProjectileExtInfo::kStraightMissile;
    info->muzzleSpeed = 0.5f;
    info->maxSpeed = 0.5f;
    info->altitudeCorrection = ProjectileExtInfo::kNoCorrection;
    const_cast<PropertyBagGroup&>(*shell).AddBag(ProjectileExtInfo::kKey, std::move(info));
    std::vector<ModProjectileDynamics*> flights;
    for (int i = 0; i < 200; ++i)
    {
        const Math::Vector3f from{-400.0f + 4.0f * static_cast<float>(i), 5.0f, -400.0f};
        Entity* projectile = sim.world.CreateEntity(shell, Player::InvalidID, from);
        projectile->SetEntityFlag(Entity::EF_Alive);
        sim.world.SpawnEntity(*projectile, from);
        auto* flight =
            dynamic_cast<ModProjectileDynamics*>(projectile->GetController()->GetDynamics());
        Target far;
        far.SetPosition({from.x, 5.0f, 400.0f});
        flight->SetTarget(far);
        flights.push_back(flight);
    }
    for (auto _ : state)
    {
        for (ModProjectileDynamics* flight : flights)
        {
            flight->Simulate();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(flights.size()));
}
BENCHMARK(BM_ProjectileFlightStep)->Iterations(1000);

void BM_SweepUpdatePerTick(benchmark::State& state)
{
    CrowdField field(1000);
    ExplosionArea explosions;
    auto bag = std::make_unique<WeaponBag>();
    bag->hasAreaEffect = true;
    bag->areaEffect.area = NewCircleAreaInfo(20.0f);
    bag->areaEffect.sweepType = SM_InToOut;
    bag->areaEffect.sweepDuration = 1000000;
    for (int i = 0; i < 20; ++i)
    {
        auto effect = std::make_shared<ExplosionArea::AnimatedExplosion>();
        effect->weaponBag = bag.get();
        effect->sweepDuration = 1000000;
        effect->direction = {1.0f, 0.0f, 0.0f};
        explosions.StartAnimatedExplosion(effect);
    }
    for (auto _ : state)
    {
        explosions.Update();
    }
}
BENCHMARK(BM_SweepUpdatePerTick)->Iterations(200);
}  // namespace

BENCHMARK_MAIN();
