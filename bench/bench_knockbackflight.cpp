// 200 thrown entities flying their knock-back parabolas for 30 ticks through the knock-back
// override (its update and its write of the entity's position), beside the same parabola
// written as a plain loop over plain records, in the same run: the ratio of their times (goal:
// the override costs at most 3 times the plain loop). The override's update alone (without
// moving the entities, whose collision proxies follow every move) is printed beside it, and so
// is the plain loop that moves the entities as well (the floor any flight has: the plain loop
// leaves out the entity's footprint and collision-grid update that every move makes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/engine/corvane/testworld.h"
#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/states/knockbackdynamicsoverride.h"

namespace
{
constexpr int kEntities = 200;
constexpr int kTicks = 30;
constexpr float kLoft = 1.0f;

struct PlainFlight
{
    float sx, sy, sz, ex, ez, peak, shift, scale;
    float x, y, z;
};

Math::Vector3f Start(int i)
{
    const int column = i % 20;
    const int row = i / 20;
    return {-90.0f + static_cast<float>(column) * 9.0f, 0.0f,
            -90.0f + static_cast<float>(row) * 9.0f};
}

Math::Vector3f End(int i)
{
    const Math::Vector3f s = Start(i);
    return {s.x + 6.0f, 0.0f, s.z + 3.0f};
}

double FlyPlain(std::vector<PlainFlight>& flights, float& checksum)
{
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < kTicks; ++tick)
    {
        const float t = std::clamp(static_cast<float>(tick + 1) / kTicks, 0.0f, 1.0f);
        for (PlainFlight& f : flights)
        {
            const float arc = f.scale * t - f.shift;
            f.x = f.sx + (f.ex - f.sx) * t;
            f.y = f.peak - arc * arc;
            f.z = f.sz + (f.ez - f.sz) * t;
        }
        benchmark::ClobberMemory();
    }
    const auto end = std::chrono::steady_clock::now();
    for (const PlainFlight& f : flights)
    {
        checksum += f.y;
    }
    return std::chrono::duration<double>(end - start).count();
}

// The plain loop that also moves each entity to its point (the entity's position, footprint and
// collision proxy, which every flight must keep current): the floor of the override's cost.
double FlyPlainMoving(std::vector<PlainFlight>& flights, const std::vector<Entity*>& entities)
{
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < kTicks; ++tick)
    {
        const float t = std::clamp(static_cast<float>(tick + 1) / kTicks, 0.0f, 1.0f);
        for (size_t i = 0; i < flights.size(); ++i)
        {
            PlainFlight& f = flights[i];
            const float arc = f.scale * t - f.shift;
            f.x = f.sx + (f.ex - f.sx) * t;
            f.y = f.peak - arc * arc;
            f.z = f.sz + (f.ez - f.sz) * t;
            entities[i]->SetPosition({f.x, f.y, f.z});
        }
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_KnockbackFlightBesidePlainLoop(benchmark::State& state)
{
    double overrides = 0.0;
    double updates = 0.0;
    double plain = 0.0;
    double plainMoving = 0.0;
    for (auto _ : state)
    {
        corvanetest::TestWorld world(1);
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        std::vector<std::unique_ptr<KnockbackDynamicsOverride>> flying;
        std::vector<PlainFlight> flights;
        std::vector<Entity*> entities;
        for (int i = 0; i < kEntities; ++i)
        {
            Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, Start(i));
            world.SpawnEntity(*entity, Start(i));
            entities.push_back(entity);
            flying.push_back(std::make_unique<KnockbackDynamicsOverride>(*entity, nullptr));
            flying.back()->Setup(Start(i), End(i), 0, kTicks, kLoft);
            const float peak = kLoft * 2.45f;
            const float shift = std::sqrt(peak);
            flights.push_back({Start(i).x, 0.0f, Start(i).z, End(i).x, End(i).z, peak, shift,
                               std::sqrt(peak) + shift, 0.0f, 0.0f, 0.0f});
        }
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < kTicks; ++tick)
        {
            world.SetTick(static_cast<uint32_t>(tick));
            for (const auto& flight : flying)
            {
                flight->Advance();
                flight->ApplyToEntity();
            }
            benchmark::ClobberMemory();
        }
        overrides +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto updateStart = std::chrono::steady_clock::now();
        for (int tick = 0; tick < kTicks; ++tick)
        {
            world.SetTick(static_cast<uint32_t>(tick));
            for (const auto& flight : flying)
            {
                flight->Advance();
            }
            benchmark::ClobberMemory();
        }
        updates +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - updateStart).count();
        float checksum = 0.0f;
        plain += FlyPlain(flights, checksum);
        benchmark::DoNotOptimize(checksum);
        for (int i = 0; i < kEntities; ++i)
        {
            entities[static_cast<size_t>(i)]->SetPosition(Start(i));
        }
        plainMoving += FlyPlainMoving(flights, entities);
    }
    const double ratio = plain > 0.0 ? overrides / plain : 0.0;
    state.counters["override_ms"] = overrides * 1000.0 / static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plain * 1000.0 / static_cast<double>(state.iterations());
    const double updateRatio = plain > 0.0 ? updates / plain : 0.0;
    const double movingRatio = plainMoving > 0.0 ? overrides / plainMoving : 0.0;
    state.counters["ratio"] = ratio;
    state.counters["update_ratio"] = updateRatio;
    state.counters["plain_moving_ms"] =
        plainMoving * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio_over_plain_moving"] = movingRatio;
    std::printf(
        "knock-back flight: %d entities x %d ticks, override %.3f ms, plain %.3f ms, "
        "ratio %.2f (goal: at most 3); the update alone, ratio %.2f; the plain loop moving the "
        "entities %.3f ms, the override %.2f times that\n",
        kEntities, kTicks, overrides * 1000.0 / static_cast<double>(state.iterations()),
        plain * 1000.0 / static_cast<double>(state.iterations()), ratio, updateRatio,
        plainMoving * 1000.0 / static_cast<double>(state.iterations()), movingRatio);
}
}  // namespace

BENCHMARK(BM_KnockbackFlightBesidePlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
