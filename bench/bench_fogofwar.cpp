// The fog-of-war step for 8 players x 200 moving sight sources (up to 0.7 m a step, a fast
// walk) on a 512 x 512 cell grid (a 1024 m map): the world's incremental update (each source
// re-applied only when its cell or radius changes, one span per disc row) beside a naive rebuild
// that tests every cell against every source's disc, in one run. "Ratio/Step" times both on the
// same steps, checks that they give identical visible bits and reports naive time / incremental
// time (goal: at least 5). "Incremental/Step" gives the cost of one step (goal: under 1 ms in the
// release build).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"

namespace
{
// The scene holds 8 x 200 = 1600 units. Naive finds a player's units by these two counts, so they
// have to match the loops that fill m_units.
constexpr uint32_t kPlayers = 8;
constexpr uint32_t kSourcesPerPlayer = 200;
constexpr uint32_t kMapSize = 1024;

// One world with its moving units, used by both the incremental update and the naive rebuild. Move
// changes the positions, Incremental brings the world's fog up to date with them, and Naive
// computes the same visible bits from the positions alone. VisibleBits describes the current
// positions only when Incremental has run since the last Move.
class Scene
{
public:
    // The world gets a bare pointer to the terrain. m_terrain is declared before m_world, so it is
    // built first and destroyed last.
    Scene() : m_terrain(Dirt::BuildFlatTerrain(kMapSize, kMapSize))
    {
        m_world = std::make_unique<ModWorld>();
        m_world->SetTerrain(m_terrain.get());
        for (uint32_t p = 0; p < kPlayers; ++p)
        {
            // Players are added in the order of their ids, so index p in Naive and owner id
            // Base_PlayerID + p below mean the same player.
            m_world->AddPlayer(m_world->CreateModPlayer(Player::Base_PlayerID + p));
        }
        // Three sight radii give discs of different sizes. The units take them in turn by i % 3,
        // so a player's 200 units split into 67, 67 and 66.
        for (const float radius : {20.0f, 35.0f, 50.0f})
        {
            auto group = std::make_unique<PropertyBagGroup>("ebps\\scout", "scout", 0,
                                                            static_cast<uint32_t>(radius));
            group->AddBag(EntityExtInfo::kKey, std::make_unique<EntityExtInfo>());
            auto sight = std::make_unique<SightExtInfo>();
            sight->sightRadius = radius;
            group->AddBag(SightExtInfo::kKey, std::move(sight));
            group->SetLoadComplete();
            m_blueprints.push_back(std::move(group));
        }
        for (uint32_t p = 0; p < kPlayers; ++p)
        {
            for (uint32_t i = 0; i < kSourcesPerPlayer; ++i)
            {
                // The braces fix the order of evaluation from left to right, so x is drawn before
                // z and the scene comes out the same on every run. The two steps drawn for the
                // Unit below rely on this too.
                const Math::Vector3f at{Next(-500.0f, 500.0f), 0.0f, Next(-500.0f, 500.0f)};
                Entity* entity =
                    m_world->CreateEntity(m_blueprints[i % 3].get(), Player::Base_PlayerID + p, at);
                entity->SetEntityFlag(Entity::EF_Alive);
                m_world->SpawnEntity(*entity, at);
                // Naive dereferences SightExt::Of without a check, so a unit that has no sight
                // extension after spawning gets one here.
                if (SightExt::Of(*entity) == nullptr)
                {
                    entity->GetController()->AddExtension(
                        std::make_unique<SightExt>(*entity->GetController()));
                }
                m_units.push_back({entity, Next(-0.5f, 0.5f), Next(-0.5f, 0.5f)});
            }
        }
        // The first update takes in all 1600 new sources at once. Done here, it stays out of the
        // measured steps, which then contain only the effect of moving.
        m_world->UpdateFogOfWar();
    }

    // Every source moves by its own step (turning back at the map's edge).
    void Move()
    {
        for (Unit& unit : m_units)
        {
            Math::Vector3f at = unit.entity->GetPosition();
            // The test looks at the position after the step, so a unit turns before it would leave
            // the range. At x = 499.8 with dx = 0.4 the sum 500.2 is too far, dx becomes -0.4 and
            // the unit goes to 499.4.
            if (at.x + unit.dx > 500.0f || at.x + unit.dx < -500.0f)
            {
                unit.dx = -unit.dx;
            }
            if (at.z + unit.dz > 500.0f || at.z + unit.dz < -500.0f)
            {
                unit.dz = -unit.dz;
            }
            at.x += unit.dx;
            at.z += unit.dz;
            unit.entity->SetPosition(at);
        }
    }

    void Incremental() { m_world->UpdateFogOfWar(); }

    // Every cell of every player against every disc of its sources; the visible bits.
    void Naive(std::vector<uint32_t>& bits) const
    {
        const WorldFOW& grid = *m_world->GetFogGrid();
        const int32_t width = static_cast<int32_t>(grid.GetWidth());
        const int32_t height = static_cast<int32_t>(grid.GetHeight());
        // Clears the result of the step before, since the loops below only add bits. A vector of
        // the right size keeps its memory, so later calls do not allocate for it.
        bits.assign(grid.GetCellCount(), 0u);
        for (uint32_t p = 0; p < kPlayers; ++p)
        {
            const auto* player = dynamic_cast<const ModPlayer*>(m_world->GetPlayerAt(p));
            if (player == nullptr)
            {
                continue;
            }
            // A cell is one word shared by the players. Each player adds its own visible bits with
            // an OR, which leaves the others' bits standing.
            const uint32_t field = player->GetFOW().GetFieldMask() & PlayerFOW::kVisibleBits;
            struct Disc
            {
                int32_t column, row, cells;
                const std::vector<int32_t>* half;
            };
            std::vector<Disc> discs;
            for (size_t i = size_t{p} * kSourcesPerPlayer; i < (size_t{p} + 1) * kSourcesPerPlayer;
                 ++i)
            {
                const Entity& entity = *m_units[i].entity;
                // The cell and the radius in cells come from WorldFOW and PlayerFOW themselves, so
                // the rebuild brings in no rounding rule of its own that could make the results
                // differ.
                const WorldFOW::CellIndex cell =
                    grid.CellOf(entity.GetPosition().x, entity.GetPosition().z);
                const int32_t n = PlayerFOW::DiscCells(SightExt::Of(entity)->GetSightRadius());
                discs.push_back({cell.column, cell.row, n, &HalfWidths(n)});
            }
            // On a 512 x 512 grid this visits 262,144 cells per player with up to 200 disc tests
            // for each, at most about 419 million tests a step for the 8 players.
            for (int32_t row = 0; row < height; ++row)
            {
                for (int32_t column = 0; column < width; ++column)
                {
                    for (const Disc& disc : discs)
                    {
                        const int32_t dy = row - disc.row;
                        const int32_t dx = column - disc.column;
                        // The row test has to come first, because it keeps the index in range:
                        // with a disc of 3 cells, dy runs from -3 to 3 and the index from 0 to 6.
                        // The column distance is then compared with the half width of that row.
                        if (dy >= -disc.cells && dy <= disc.cells &&
                            (dx < 0 ? -dx : dx) <= (*disc.half)[static_cast<size_t>(dy) +
                                                                static_cast<size_t>(disc.cells)])
                        {
                            bits[static_cast<size_t>(row) * static_cast<size_t>(width) +
                                 static_cast<size_t>(column)] |= field;
                            // One disc is enough to make the cell visible to this player, so the
                            // remaining discs are skipped.
                            break;
                        }
                    }
                }
            }
        }
    }

    // The grid's words can hold more than the visible bits. The rest is masked off here because
    // Naive does not compute it, and the two vectors are compared word for word.
    std::vector<uint32_t> VisibleBits() const
    {
        std::vector<uint32_t> cells;
        m_world->GetFogGrid()->CopyCells(cells);
        for (uint32_t& cell : cells)
        {
            cell &= PlayerFOW::kVisibleBits;
        }
        return cells;
    }

private:
    struct Unit
    {
        Entity* entity;
        float dx;
        float dz;
    };

    // A linear congruential generator that wraps at 32 bits. The upper 24 bits, which a float
    // holds exactly, are divided by 2^24 to give a fraction from 0 up to but not including 1. From
    // the seed 7 the first state is 1025555898, the fraction about 0.2388, and a draw between -500
    // and 500 gives about -261.2.
    float Next(float low, float high)
    {
        m_random = m_random * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(m_random >> 8) / 16777216.0f;
    }
    const std::vector<int32_t>& HalfWidths(int32_t n) const
    {
        if (m_halfWidths.size() <= static_cast<size_t>(n))
        {
            m_halfWidths.resize(static_cast<size_t>(n) + 1);
        }
        if (m_halfWidths[static_cast<size_t>(n)].empty())
        {
            m_halfWidths[static_cast<size_t>(n)] = PlayerFOW::DiscHalfWidths(n);
        }
        return m_halfWidths[static_cast<size_t>(n)];
    }

    std::unique_ptr<Dirt::Terrain> m_terrain;
    std::unique_ptr<ModWorld> m_world;
    std::vector<std::unique_ptr<PropertyBagGroup>> m_blueprints;
    std::vector<Unit> m_units;
    mutable std::vector<std::vector<int32_t>> m_halfWidths;
    uint32_t m_random = 7;
};

// Built at the first call, which both benchmarks make before their timed loop. The scene is
// shared, so the units go on from wherever the previous run left them.
Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_IncrementalStep(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        // Moving the units is preparation and stays outside the time of the step.
        state.PauseTiming();
        scene.Move();
        state.ResumeTiming();
        scene.Incremental();
    }
    state.SetItemsProcessed(state.iterations() * kPlayers * kSourcesPerPlayer);
}

// Times both on the same steps; the counter "ratio" is naive time / incremental time.
void BM_Ratio(benchmark::State& state)
{
    Scene& scene = GetScene();
    double incrementalSeconds = 0.0;
    double naiveSeconds = 0.0;
    std::vector<uint32_t> naive;
    for (auto _ : state)
    {
        // Both sides work on the positions this move leaves. The move comes before the first clock
        // reading and the comparison after the last, so neither is counted.
        scene.Move();
        const auto t0 = std::chrono::steady_clock::now();
        scene.Incremental();
        const auto t1 = std::chrono::steady_clock::now();
        scene.Naive(naive);
        const auto t2 = std::chrono::steady_clock::now();
        if (naive != scene.VisibleBits())
        {
            state.SkipWithError("the incremental and the naive fog disagree");
            return;
        }
        incrementalSeconds += std::chrono::duration<double>(t1 - t0).count();
        naiveSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // This is the ratio of the summed times, not a mean of the ratios per step, so one short step
    // cannot dominate it.
    state.counters["ratio"] = incrementalSeconds > 0.0 ? naiveSeconds / incrementalSeconds : 0.0;
}
}  // namespace

BENCHMARK(BM_IncrementalStep)->Name("Incremental/Step")->Unit(benchmark::kMicrosecond);
// The iteration count is fixed because a naive step is slow; five steps are enough for a ratio.
BENCHMARK(BM_Ratio)->Name("Ratio/Step")->Unit(benchmark::kMillisecond)->Iterations(5);
