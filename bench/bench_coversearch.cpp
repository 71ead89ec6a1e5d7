// Cover searches on the sample map ash_fields, after the first step of a two-player match has
// placed the starting units: 1,000 fixed requests (each a squad whose leader has a cover table,
// and a threat at a fixed point up to 30 units from it, searched within 12 units of that point
// as Squad_FindCover asks: the scored search with its weights, the leader's current cover as
// the baseline and the path limit of 3 x the radius), run through the scored search and through
// the nearest-spot search of the plan steps (FindCoverSpot) in the same run. Printed: both
// times per request, their ratio (goal: the scored search at most 3 x the nearest-spot search)
// and how many requests each answered with a spot.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "../tests/support/ashfieldsstart.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coversearch.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/plans/coverspotsearch.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

#ifndef AFL2_SAMPLE_DATA
#define AFL2_SAMPLE_DATA "data/GameAssets/Data"  // the build gives the source tree's
#endif

namespace
{
constexpr size_t kRequests = 1000;
constexpr float kRadius = 12.0f;

struct Request
{
    std::vector<Entity*> entities;  // the leader first
    Math::Vector2f threat;
};

// The squads whose first spawned member has a cover table and a cover extension, each with
// threats placed by a fixed sequence.
std::vector<Request> MakeRequests(const ModWorld& world)
{
    std::vector<std::vector<Entity*>> squads;
    for (const Entity* entity : world.GetEntitiesInIdOrder())
    {
        const Squad* squad = world.GetSquadFromID(entity->GetSquadID());
        if (squad == nullptr || squad->GetMemberIDs().front() != entity->GetID() ||
            entity->GetBlueprint() == nullptr ||
            QueryCoverExtInfo(*entity->GetBlueprint()) == nullptr ||
            CoverExt::Of(*entity) == nullptr)
        {
            continue;
        }
        squads.push_back(GetSquadMembers(squad, true));
    }
    std::vector<Request> requests;
    if (squads.empty())
    {
        return requests;
    }
    uint32_t seed = 20261230u;
    const auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8 & 0xFFFF) / 65535.0f;
    };
    for (size_t k = 0; k < kRequests; ++k)
    {
        Request request;
        request.entities = squads[k % squads.size()];
        const Math::Vector2f at = request.entities.front()->GetPosition2D();
        request.threat =
            Math::Vector2f{at.x + (next() - 0.5f) * 60.0f, at.y + (next() - 0.5f) * 60.0f};
        GroundDynamicsUtils::ClampPointInsideWorld2D(request.threat);
        requests.push_back(request);
    }
    return requests;
}

CoverSearchRequest ScoredRequest(const Math::Vector2f& threat)
{
    return MakeSquadCoverRequest(kRadius, 3.0f * kRadius, {threat.x, 0.0f, threat.y}, false);
}

void BM_ScoredBesideNearestSpot(benchmark::State& state)
{
    testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
    ModWorld* world = match.GetWorld();
    if (world == nullptr)
    {
        state.SkipWithError("ash_fields did not load");
        return;
    }
    GameEventSys::SimulationScope simulation;
    world->SimulatePre(true);
    world->Simulate();
    const std::vector<Request> requests = MakeRequests(*world);
    if (requests.empty())
    {
        state.SkipWithError("no squad with a cover table");
        return;
    }
    double scoredSeconds = 0.0;
    double nearestSeconds = 0.0;
    size_t scoredFound = 0;
    size_t nearestFound = 0;
    for (auto _ : state)
    {
        scoredFound = 0;
        nearestFound = 0;
        auto start = std::chrono::steady_clock::now();
        for (const Request& request : requests)
        {
            CoverSearchCandidate found;
            scoredFound += FindCover(ScoredRequest(request.threat), request.entities,
                                     request.threat, found) == CSR_Found
                               ? 1
                               : 0;
            benchmark::DoNotOptimize(found);
        }
        auto middle = std::chrono::steady_clock::now();
        for (const Request& request : requests)
        {
            CoverSpotQuery query;
            query.radius = kRadius;
            query.target.SetPosition({request.threat.x, 0.0f, request.threat.y});
            nearestFound += FindCoverSpot(query, *request.entities.front(), request.threat) == 0;
            benchmark::DoNotOptimize(query.spot);
        }
        auto end = std::chrono::steady_clock::now();
        scoredSeconds += std::chrono::duration<double>(middle - start).count();
        nearestSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double runs = static_cast<double>(state.iterations()) * kRequests;
    state.counters["scored_us_per_request"] = scoredSeconds * 1e6 / runs;
    state.counters["nearest_us_per_request"] = nearestSeconds * 1e6 / runs;
    state.counters["ratio_scored_over_nearest"] = scoredSeconds / (nearestSeconds + 1e-12);
    state.counters["scored_found"] = static_cast<double>(scoredFound);
    state.counters["nearest_found"] = static_cast<double>(nearestFound);
}
BENCHMARK(BM_ScoredBesideNearestSpot)->Unit(benchmark::kMillisecond);
}  // namespace
