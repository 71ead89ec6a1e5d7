// Attention for 400 squads: one interval of steps of every squad's attention extension (each
// squad scans once per interval, on its own tick, through the collision query) beside a naive
// scan in the same run, in which every squad on every step tests every entity of the world for
// owner, life, reach and weight. Prints both times per step, their ratio (goal: at least 10)
// and the reports each made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/extensions/attentionscan.h"
#include "game/gamemod/simulation/extensions/squadattentionext.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace
{
constexpr int kSquads = 400;
constexpr int kMembers = 3;
// Used twice, as the scouts' sight radius and as the reach of the naive scan. Both must stay equal
// for the comparison to hold.
constexpr float kSight = 35.0f;

using Clock = std::chrono::steady_clock;

struct Battlefield
{
    Battlefield()
    {
        sim.world.GetCollisionSystem().SetPlayArea(1024.0f, 1024.0f);
        const PropertyBagGroup* scout = sim.blueprints.Make("scout", {"sight_ext"});
        auto sight = std::make_unique<SightExtInfo>();
        sight->sightRadius = kSight;
        // The blueprint comes back as a pointer to const, so the cast is needed to add the bag,
        // which takes over the sight info.
        const_cast<PropertyBagGroup&>(*scout).AddBag(SightExtInfo::kKey, std::move(sight));
        const PropertyBagGroup* line = sim.SquadBlueprint("line");
        // Two armies in alternating columns, 12 apart.
        for (int i = 0; i < kSquads; ++i)
        {
            // Twenty columns is an even number, so i % 2 below is also column % 2 and a whole
            // column has one owner. Squad 21 is in column 1, row 1, at (-102, -102), and is an
            // enemy. The next column is 12 away, well within the sight of 35, so every squad has
            // opponents in reach.
            const int column = i % 20;
            const int row = i / 20;
            const float x = static_cast<float>(column) * 12.0f - 114.0f;
            const float z = static_cast<float>(row) * 12.0f - 114.0f;
            squads.push_back(sim.SpawnSquad(line, scout,
                                            i % 2 == 0 ? simtest::kPlayerA : simtest::kEnemy,
                                            kMembers, x, z, 1.5f));
        }
        tuning = AttentionTuning::Read();
    }
    // One interval of steps of every squad's extension.
    double TimeAttention()
    {
        const SimEvent step(SimEvent::SE_Execute);
        const auto start = Clock::now();
        for (int t = 0; t < tuning.updateInterval; ++t)
        {
            // The tick must move on with each step, because a squad scans only on its own tick of
            // the interval. The counter carries over between calls: with an interval of 10 the
            // first round runs ticks 1 to 10 and the second 11 to 20.
            sim.world.SetTick(tick++);
            for (Squad* squad : squads)
            {
                // Only the extension gets the event and the world is not stepped, so the timing
                // covers nothing else of the simulation.
                SquadAttentionExt::Of(*squad)->OnEvent(step);
            }
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The same interval scanned naively: every squad, every step, every entity.
    double TimeNaive()
    {
        const auto start = Clock::now();
        // Fetched once per call, which favours the naive side a little. The squad members alone
        // are 1,200 entities, so a step costs at least 480,000 tests.
        const std::vector<Entity*> entities = sim.world.GetEntitiesInIdOrder();
        for (int t = 0; t < tuning.updateInterval; ++t)
        {
            for (const Squad* squad : squads)
            {
                const Math::Vector3f centre = GetSquadPosition(*squad);
                const Entity* best = nullptr;
                int32_t bestWeight = kNoAttentionWeight;
                for (const Entity* entity : entities)
                {
                    const float dx = entity->GetPosition().x - centre.x;
                    const float dz = entity->GetPosition().z - centre.z;
                    // Compares squared distances, 35 * 35 = 1,225, to avoid a square root; an
                    // entity exactly at the limit still counts. The cheap tests come first so that
                    // the weight is worked out only for living entities of another owner in reach.
                    if (entity->GetOwnerID() == squad->GetOwnerID() ||
                        !entity->HasEntityFlag(Entity::EF_Alive) ||
                        dx * dx + dz * dz > kSight * kSight)
                    {
                        continue;
                    }
                    const int32_t weight = GetAttentionWeight(*entity, tuning);
                    // The minimum itself is enough, but a later entity must be strictly heavier,
                    // so among equal weights the lowest id wins.
                    if (weight >= tuning.minWeight && weight > bestWeight)
                    {
                        best = entity;
                        bestWeight = weight;
                    }
                }
                // Adds up to one per squad and step, whereas the extension scans once per
                // interval. The two printed counts are therefore not expected to match.
                naiveFound += best != nullptr ? 1 : 0;
            }
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    simtest::SimWorld sim;
    std::vector<Squad*> squads;
    AttentionTuning tuning;
    uint32_t tick = 1;
    uint64_t naiveFound = 0;
};

void BM_AttentionBesideNaiveScan(benchmark::State& state)
{
    double attention = 0.0;
    double naive = 0.0;
    int32_t steps = 0;
    uint64_t reports = 0;
    uint64_t naiveFound = 0;
    for (auto _ : state)
    {
        Battlefield field;
        // The count is shared by all squads of the process. Resetting it after the field is built
        // leaves out anything reported during the setup.
        SquadAttentionExt::ResetReportCount();
        // Alternating the two measurements over four rounds spreads a slow phase of the machine
        // over both.
        for (int round = 0; round < 4; ++round)
        {
            attention += field.TimeAttention();
            naive += field.TimeNaive();
            steps += field.tuning.updateInterval;
        }
        // Both counts are overwritten, so the printed line shows those of the last iteration,
        // while the times and steps add up over all iterations.
        reports = SquadAttentionExt::GetReportCount();
        naiveFound = field.naiveFound;
    }
    const double perStepAttention = attention * 1.0e6 / steps;
    const double perStepNaive = naive * 1.0e6 / steps;
    const double ratio = attention > 0.0 ? naive / attention : 0.0;
    state.counters["attention_us_per_step"] = perStepAttention;
    state.counters["naive_us_per_step"] = perStepNaive;
    state.counters["ratio"] = ratio;
    std::printf(
        "attention: %d squads: %.1f us per step, naive all-pairs %.1f us per step, ratio %.1f "
        "(goal 10); reports %llu, naive finds %llu\n",
        kSquads, perStepAttention, perStepNaive, ratio, static_cast<unsigned long long>(reports),
        static_cast<unsigned long long>(naiveFound));
}
BENCHMARK(BM_AttentionBesideNaiveScan)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace
