// Spawning and the grid line walk:
// - DoLineDraw over 256-cell lines beside a naive walk that samples the line every 0.1 cell,
//   in the same run: the ratio of their times (goal: the walk at least 5x faster) and how many
//   lines give identical cell sets (the sampler can miss a corner the line barely cuts);
// - 200 squads of 8 spawned in formation on a map crowded with 3000 units, per squad (goal:
//   under 50 us per squad in the release build).
// Afterwards the start of the six-player match on ash_fields is checked against the table the
// sanitizer test pins, so the same float bit patterns hold in this optimised build; a mismatch
// makes the program fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "../tests/support/ashfieldsstart.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statecreators.h"

#ifndef AFL2_SAMPLE_DATA
#define AFL2_SAMPLE_DATA "data/GameAssets/Data"  // the build gives the source tree's
#endif

namespace
{
using Cells = std::vector<std::pair<int32_t, int32_t>>;

// Gathers the walk's cells in the order they are visited. It never reports itself done and ignores
// distances and map-edge notices, so it gives the walk no reason to stop early.
class Collect : public ILineDrawUse
{
public:
    void Visit(const PathCell& cell, float) override { cells.emplace_back(cell.x, cell.y); }
    bool IsDone() const override { return false; }
    void SetReachedDistance(float) override {}
    void OnOutOfMap() override {}
    Cells cells;
};

// The cast truncates toward zero, which is one too high for negative fractions: -1.25 becomes -1,
// and as -1.0 > -1.25 the result is -2. A whole -2.0 stays -2. The value must fit an int32_t,
// since the cast is undefined otherwise.
int32_t FloorCell(float value)
{
    const auto truncated = static_cast<int32_t>(value);
    return static_cast<float>(truncated) > value ? truncated - 1 : truncated;
}

// Every 0.1 cell along the line, and its end.
void NaiveWalk(const Math::Vector2f& start, const Math::Vector2f& end, Cells& cells)
{
    // Drops the previous line's cells but keeps the capacity, so a reserved buffer is not
    // allocated again.
    cells.clear();
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of zero length skips this loop, so the division by length never sees zero and only
    // the end's cell is recorded.
    for (float t = 0.0f; t < length; t += 0.1f)
    {
        const std::pair<int32_t, int32_t> cell{FloorCell(start.x + dx * t / length),
                                               FloorCell(start.y + dy * t / length)};
        // Comparing with the last cell is enough to fold the run of samples that fall in one cell
        // into a single entry.
        if (cells.empty() || cells.back() != cell)
        {
            cells.push_back(cell);
        }
    }
    // The loop stops short of t == length, so the end's cell is added here unless the last sample
    // already lay in it.
    const std::pair<int32_t, int32_t> last{FloorCell(end.x), FloorCell(end.y)};
    if (cells.empty() || cells.back() != last)
    {
        cells.push_back(last);
    }
}

// Builds 128 lines in mirrored pairs: one spans 256 cells in x, the other the same in y. Across
// them they rise by 0.24 cells at j = 0 (0.37 - 0.13) and by about 251.5 at j = 63, so the slopes
// run from nearly flat to just under the diagonal.
std::vector<std::pair<Math::Vector2f, Math::Vector2f>> Lines()
{
    std::vector<std::pair<Math::Vector2f, Math::Vector2f>> lines;
    for (int32_t j = 0; j < 64; ++j)
    {
        const float offset = 0.13f + 0.011f * static_cast<float>(j);
        const float rise = 4.0f * static_cast<float>(j) + 0.37f;
        lines.push_back({{100.0f + offset, 100.0f + offset}, {356.0f + offset, 100.0f + rise}});
        lines.push_back({{100.0f + offset, 100.0f + offset}, {100.0f + rise, 356.0f + offset}});
    }
    return lines;
}

// Each iteration runs both walks over every line and times them with its own clock readings. The
// library's time per iteration covers both walks and the set comparison together, so the speed
// goal is read from the ratio counter.
void BM_LineDrawBesideNaiveSampler(benchmark::State& state)
{
    ModWorld world;
    world.GetCollisionSystem().SetPlayArea(512.0f, 512.0f);
    const auto lines = Lines();
    double exactSeconds = 0.0;
    double naiveSeconds = 0.0;
    size_t identical = 0;
    size_t naiveOutside = 0;
    Collect exact;
    // Reserved ahead so that vector growth stays out of the timed spans; the steepest lines cross
    // some 510 cells.
    exact.cells.reserve(2048);
    Cells naive;
    naive.reserve(4096);
    for (auto _ : state)
    {
        // The counts restart with each iteration and so describe one pass over the lines, while
        // the seconds add up over all iterations.
        identical = 0;
        naiveOutside = 0;
        for (const auto& [start, end] : lines)
        {
            exact.cells.clear();
            const auto t0 = std::chrono::steady_clock::now();
            GroundDynamicsUtils::DoLineDraw(exact, start, end);
            const auto t1 = std::chrono::steady_clock::now();
            NaiveWalk(start, end, naive);
            const auto t2 = std::chrono::steady_clock::now();
            exactSeconds += std::chrono::duration<double>(t1 - t0).count();
            naiveSeconds += std::chrono::duration<double>(t2 - t1).count();
            // Sets make the comparison independent of visiting order and repeats. They are built
            // after t2, outside both timed spans.
            const std::set<std::pair<int32_t, int32_t>> a(exact.cells.begin(), exact.cells.end());
            const std::set<std::pair<int32_t, int32_t>> b(naive.begin(), naive.end());
            identical += a == b ? 1 : 0;
            // Counts cells the sampler found and the walk did not. If this is zero while some sets
            // differ, the difference is only in cells the sampler missed.
            naiveOutside += static_cast<size_t>(
                std::count_if(b.begin(), b.end(), [&](const auto& c) { return a.count(c) == 0; }));
            benchmark::DoNotOptimize(exact.cells.data());
        }
    }
    // The lower bound keeps the division defined should the clock measure no time at all.
    state.counters["ratio_naive_over_walk"] = naiveSeconds / std::max(exactSeconds, 1e-12);
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["identical_cell_sets"] = static_cast<double>(identical);
    state.counters["naive_cells_off_the_walk"] = static_cast<double>(naiveOutside);
}
BENCHMARK(BM_LineDrawBesideNaiveSampler)->Unit(benchmark::kMicrosecond);

// A unit with moving data and a squad of 8 of it.
class BenchBlueprints : public BlueprintAccess
{
public:
    // Blueprints are told apart by address, so only this object's own unit and squad have bags;
    // any other pointer gets false.
    bool HasBag(const PropertyBagGroup* blueprint, std::string_view key) const override
    {
        if (blueprint == &unit)
        {
            return key == "moving_ext" || key == "health_ext";
        }
        return blueprint == &squad && (key == "squad_loadout_ext" || key == "squad_formation_ext" ||
                                       key == "squad_ui_ext");
    }
    // The bag's key is ignored: the unit's speed_max is the one field with a value here, and
    // everything else takes the caller's fallback.
    float GetValue(const PropertyBagGroup* blueprint, std::string_view, std::string_view field,
                   float fallback) const override
    {
        return blueprint == &unit && field == "speed_max" ? 2.0f : fallback;
    }
    // The entry carries the address of this object's unit, so the object must outlive the use of
    // the loadout.
    SquadLoadout GetSquadLoadout(const PropertyBagGroup* blueprint) const override
    {
        return blueprint == &squad ? SquadLoadout{{8, 8, &unit}} : SquadLoadout{};
    }
    PropertyBagGroup unit{"ebps\\bench\\trooper", "trooper", 0, 1};
    PropertyBagGroup squad{"sbps\\bench\\troop", "troop", 1, 2};
};

// The library may call this function several times while it settles the iteration count, so every
// global installed here has to be taken down again before it returns.
void BM_Spawn200SquadsOf8(benchmark::State& state)
{
    BenchBlueprints blueprints;
    blueprints.unit.SetLoadComplete();
    blueprints.squad.SetLoadComplete();
    BlueprintAccess::SetInstance(&blueprints);
    RegisterExtensionCreators();
    RegisterStateCreators();
    {
        // This block closes before the creators are unregistered below. Within it the world is
        // declared after the factories it is pointed at, and is therefore destroyed before them.
        GameEventSys events;
        GameEventSys::SetInstance(&events);
        GameEventSys::SimulationScope simulation;
        EntityFactoryImp entityFactory;
        SquadFactoryImp squadFactory;
        ModWorld world;
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        // The crowd: 3000 units spread by a fixed sequence.
        uint32_t seed = 12345;
        for (int i = 0; i < 3000; ++i)
        {
            // Unsigned arithmetic wraps, so the sequence, and with it the crowd, is the same in
            // every run.
            seed = seed * 1664525u + 1013904223u;
            // The shift binds before the mask: bits 8 to 15 give x and bits 16 to 23 give z. Each
            // is 0 to 255, moved to -127.5 to 127.5 to match the 256-wide play area.
            const float x = static_cast<float>(seed >> 8 & 0xFF) - 127.5f;
            const float z = static_cast<float>(seed >> 16 & 0xFF) - 127.5f;
            Entity* entity = world.CreateEntity(&blueprints.unit, Player::InvalidID, {x, 0.0f, z});
            world.SpawnEntity(*entity, {x, 0.0f, z});
        }
        const SquadLoadout loadout = blueprints.GetSquadLoadout(&blueprints.squad);
        size_t spawned = 0;
        double spawnSeconds = 0.0;
        for (auto _ : state)
        {
            const auto t0 = std::chrono::steady_clock::now();
            std::vector<Squad*> squads;
            for (int i = 0; i < 200; ++i)
            {
                // A grid of 20 columns by 10 rows centred on the origin: i = 0 stands at (-114,
                // -108) and i = 199, column 19 and row 9, at (114, 108).
                const int column = i % 20;
                const int row = i / 20;
                const Math::Vector3f at{static_cast<float>(column) * 12.0f - 114.0f, 0.0f,
                                        static_cast<float>(row) * 24.0f - 108.0f};
                squads.push_back(SpawnSquadAt(&blueprints.squad, Player::InvalidID, 0, at, at,
                                              nullptr, loadout, false));
            }
            spawnSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Clearing the squads away is kept out of the library's time as well as out of
            // spawnSeconds.
            state.PauseTiming();
            spawned = 0;
            for (Squad* squad : squads)
            {
                // A null entry is a squad that was not placed. It lowers squads_placed, but
                // us_per_squad still divides by all 200 attempts.
                if (squad == nullptr)
                {
                    continue;
                }
                ++spawned;
                // The ids are copied first because the squad must not be touched once deleted. Its
                // members are then deleted one by one, so the next round meets the original crowd
                // again.
                const std::vector<uint32_t> members = squad->GetMemberIDs();
                world.DeleteSquad(squad->GetID());
                for (uint32_t id : members)
                {
                    world.DeleteEntity(id);
                }
            }
            // A running match hands the animator requests of new units (health, posture) to
            // the presentation every frame, and their records come back for the next ones;
            // without frames here, the round's requests are dropped the same way.
            AnimatorDispatch::Instance().Clear();
            state.ResumeTiming();
        }
        // For example, 0.05 s over 10 iterations is 50,000 us for 2,000 squads, or 25 us each.
        state.counters["us_per_squad"] =
            spawnSeconds * 1e6 / (static_cast<double>(state.iterations()) * 200.0);
        state.counters["squads_placed"] = static_cast<double>(spawned);
        // The world is torn down while the event system is still installed.
        world.DestroyWorld();
        GameEventSys::SetInstance(nullptr);
    }
    // Undoes the setup in reverse order. The blueprint instance is a local of this function, so
    // the global pointer to it must be cleared before returning.
    UnregisterStateCreators();
    UnregisterExtensionCreators();
    BlueprintAccess::SetInstance(nullptr);
}
BENCHMARK(BM_Spawn200SquadsOf8)->Unit(benchmark::kMillisecond);

// A match that fails to load counts as a difference, and the units must equal the pinned table
// exactly, with no tolerance.
bool CheckAshFieldsTable()
{
    const testsupport::AshFieldsStart start = testsupport::RunAshFieldsStart(AFL2_SAMPLE_DATA, 0);
    const bool same = start.loaded && start.units == testsupport::AshFieldsPinnedUnits();
    std::printf("ash_fields start table: %s (%zu squad members)\n",
                same ? "identical to the pinned table" : "DIFFERS from the pinned table",
                start.units.size());
    return same;
}
}  // namespace

// The exit code depends on the table check alone; the speed goals are only reported through the
// counters. The check also runs when a filter on the command line selects no benchmark.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return CheckAshFieldsTable() ? 0 : 1;
}
