// Area effects and projectiles. (1) The area search of an explosion (the collision query, then
// the functor and the exact shape test) with 10, 100 and 1,000 candidates inside the area among
// 4,000 entities, beside a brute-force scan over every entity of the world in the same run:
// both times, their ratio (goal: at least 10 times faster at 1,000 candidates) and whether both
// found the same entities. (2) One flight step per projectile for 200 straight missiles.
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
#include "game/gamemod/simulation/actions/areainfo.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/explosionarea.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapons/areaeffect.h"
#include "game/gamemod/simulation/weapons/explosionareafunctor.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kTotal = 4000;
constexpr int kRounds = 20;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// `inside` units within a radius of 20 around the origin, the rest spread far away.
struct Field
{
    explicit Field(int inside)
    {
        sim.world.GetCollisionSystem().SetPlayArea(1024.0f, 1024.0f);
        unit = simtest::MakeCombatUnit(sim.blueprints, "unit", 100.0f, {});
        attacker = sim.Spawn(unit, simtest::kPlayerA, -400.0f, -400.0f);
        for (int i = 0; i < kTotal; ++i)
        {
            const float a = static_cast<float>(i) * 2.39996f;
            if (i < inside)
            {
                const float r = 19.0f * static_cast<float>(i + 1) / static_cast<float>(inside);
                sim.Spawn(unit, simtest::kEnemy, r * std::cos(a), r * std::sin(a));
            }
            else
            {
                const float r = 60.0f + 440.0f * static_cast<float>(i) / kTotal;
                sim.Spawn(unit, simtest::kEnemy, r * std::cos(a), r * std::sin(a));
            }
        }
        area = NewCircleAreaInfo(20.0f);
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = nullptr;
    Entity* attacker = nullptr;
    std::unique_ptr<AreaInfo> area;
};

void BM_AreaSearchBesideBruteForce(benchmark::State& state)
{
    const int inside = static_cast<int>(state.range(0));
    Field field(inside);
    const ExplosionAreaFunctor functor(true, field.attacker, nullptr, false);
    const Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    const Math::Vector3f direction{1.0f, 0.0f, 0.0f};
    const std::vector<Entity*> all = field.sim.world.GetEntitiesInIdOrder();
    size_t foundGrid = 0;
    size_t foundBrute = 0;
    double grid = 0.0;
    double brute = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        for (int round = 0; round < kRounds; ++round)
        {
            EntityGroupTemp group;
            ForEachEntityInArea(centre, *field.area, direction, group, functor, SM_None, 0.0f,
                                1.0f);
            foundGrid = group.size();
            benchmark::DoNotOptimize(group);
        }
        const Clock::time_point b = Clock::now();
        for (int round = 0; round < kRounds; ++round)
        {
            size_t n = 0;
            for (const Entity* entity : all)
            {
                n += functor.Accept(entity) &&
                             IsEntityInArea(centre, direction, *field.area, *entity)
                         ? 1u
                         : 0u;
            }
            foundBrute = n;
            benchmark::DoNotOptimize(n);
        }
        const Clock::time_point c = Clock::now();
        grid += Seconds(a, b);
        brute += Seconds(b, c);
    }
    std::printf(
        "area search, %d candidates of %d: grid %.1f us, brute force %.1f us, ratio %.1f, "
        "same entities: %s\n",
        inside, kTotal, grid / kRounds / static_cast<double>(state.iterations()) * 1e6,
        brute / kRounds / static_cast<double>(state.iterations()) * 1e6,
        grid > 0.0 ? brute / grid : 0.0, foundGrid == foundBrute ? "yes" : "no");
}
BENCHMARK(BM_AreaSearchBesideBruteForce)->Arg(10)->Arg(100)->Arg(1000)->Iterations(5);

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
    Field field(1000);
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
