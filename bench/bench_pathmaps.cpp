// The pathfinding maps. "SparseGrid/*" tests cells and inserts and removes units in the sparse
// occupancy grid with 0, 500 and 2,000 units on a 512 x 512 map, beside a dense per-cell array
// of clearances doing the same work in the same run, and reports the time ratio (dense / sparse)
// and the memory of both. "PreciseMap/UpdateVsGenerate" regenerates a 512 x 512 precise map with
// five pass types and, in the same run, updates it under each of 64 building boxes, reporting
// regeneration time / update time (goal: an update under 1/50 of a regeneration).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace
{
// Each benchmark here does two kinds of work inside one iteration and clocks them apart with
// Seconds, so the library's own time covers both halves and only the counters separate them. The
// grid benchmark gives the same cells, sizes and probes to SparseGrid and DenseGrid; the other
// generates a PreciseMap from the Field objects and then updates the finished map. Fixed random
// seeds repeat the same layouts from run to run. The side below sizes both grids, the fields and
// the generated map, so they change together.
constexpr int32_t kSide = 512;

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The dense reference: one clearance byte per cell, every unit's square stamped and restored.
class DenseGrid
{
public:
    DenseGrid() : m_cells(static_cast<size_t>(kSide) * kSide, 7) {}
    void Stamp(const PathCell& c, int32_t size, bool add)
    {
        // Half the unit's size plus three cells: size 5 gives (5 - 1) / 2 + 3 = 5, a square of 11
        // x 11 cells, which the loops clip at the map's edges.
        const int32_t reach = (size - 1) / 2 + 3;
        for (int32_t y = std::max(c.y - reach, 0); y <= std::min(c.y + reach, kSide - 1); ++y)
        {
            for (int32_t x = std::max(c.x - reach, 0); x <= std::min(c.x + reach, kSide - 1); ++x)
            {
                uint8_t& cell = m_cells[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)];
                // Removal writes 7 back without asking whether another unit covers the cell. The
                // benchmark's result still holds because it stamps the same square again straight
                // away, leaving each of its cells at 1 as before.
                cell = static_cast<uint8_t>(add ? std::min<int32_t>(cell, 1) : 7);
            }
        }
    }
    int32_t Test(const PathCell& c, int32_t required) const
    {
        // There is no bounds check, so the caller must pass a cell on the map. With 3 required, a
        // stamped cell (1) answers 1 and an open one (7) answers 0.
        return m_cells[static_cast<size_t>(c.y) * kSide + static_cast<size_t>(c.x)] < required ? 1
                                                                                               : 0;
    }
    size_t Bytes() const { return m_cells.capacity(); }

private:
    std::vector<uint8_t> m_cells;
};

void SparseGridVsDense(benchmark::State& state)
{
    const auto units = static_cast<size_t>(state.range(0));
    std::mt19937 random(11);
    // Centres stay between 8 and 503 and the largest reach is 5, so no stamp is clipped and no
    // probe reads outside the dense array.
    std::uniform_int_distribution<int32_t> coordinate(8, kSide - 9);
    SparseGrid sparse(kSide, kSide);
    DenseGrid dense;
    std::vector<std::unique_ptr<SparseGridEntry>> entries;
    std::vector<PathCell> cells;
    for (size_t i = 0; i < units; ++i)
    {
        // Sizes cycle through 1, 3 and 5. Each entry is held by pointer so that its address stays
        // fixed while the vector grows, since the grid is handed a reference to it.
        entries.push_back(std::make_unique<SparseGridEntry>(1 + 2 * (i % 3)));
        cells.push_back({coordinate(random), coordinate(random)});
        sparse.Insert(cells.back(), *entries.back());
        dense.Stamp(cells.back(), static_cast<int32_t>(entries.back()->size), true);
    }
    std::vector<PathCell> probes;
    probes.reserve(4096);
    for (int32_t i = 0; i < 4096; ++i)
    {
        probes.push_back({coordinate(random), coordinate(random)});
    }
    double sparseSeconds = 0.0;
    double denseSeconds = 0.0;
    int64_t answers = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const PathCell& probe : probes)
        {
            answers += sparse.TestCell(probe, 3, 3, 2, 0, nullptr, nullptr);
        }
        // Every eighth unit is taken out and put back at its own cell, 63 of 500, so each
        // iteration starts from the same occupancy. With no units, only the probes are timed.
        for (size_t i = 0; i < entries.size(); i += 8)
        {
            sparse.Remove(*entries[i]);
            sparse.Insert(cells[i], *entries[i]);
        }
        sparseSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (const PathCell& probe : probes)
        {
            answers += dense.Test(probe, 3);
        }
        for (size_t i = 0; i < entries.size(); i += 8)
        {
            dense.Stamp(cells[i], static_cast<int32_t>(entries[i]->size), false);
            dense.Stamp(cells[i], static_cast<int32_t>(entries[i]->size), true);
        }
        denseSeconds += Seconds(start);
    }
    benchmark::DoNotOptimize(answers);
    state.counters["DenseOverSparse"] = sparseSeconds > 0.0 ? denseSeconds / sparseSeconds : 0.0;
    // The sparse figure adds a flat allowance to the grid's own: one entry and 13 spans per unit,
    // whatever its size.
    state.counters["SparseBytes"] = static_cast<double>(
        sparse.GetMemoryUse() + units * (sizeof(SparseGridEntry) + 13 * sizeof(SparseGridSpan)));
    state.counters["DenseBytes"] = static_cast<double>(dense.Bytes());
    // The entries are declared after the grid and so destroyed before it; they are taken out here
    // while both still exist.
    for (auto& entry : entries)
    {
        sparse.Remove(*entry);
    }
}
BENCHMARK(SparseGridVsDense)->Arg(0)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

class Field final : public pathmap::IsPassable
{
public:
    explicit Field(int32_t seed) : m_cells(static_cast<size_t>(kSide) * kSide, true)
    {
        std::mt19937 random(static_cast<uint32_t>(seed));
        for (int32_t i = 0; i < 2000; ++i)
        {
            // Draws may repeat, so at most 2,000 of the 262,144 cells are blocked.
            m_cells[random() % m_cells.size()] = false;
        }
    }
    bool Passable(int32_t x, int32_t y) const override
    {
        return m_cells[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)];
    }

private:
    std::vector<bool> m_cells;
};

void PreciseMapUpdateVsGenerate(benchmark::State& state)
{
    std::vector<std::unique_ptr<Field>> fields;
    PreciseMap::PassTypes passTypes;
    for (int32_t i = 0; i < 5; ++i)
    {
        fields.push_back(std::make_unique<Field>(i));
        // This is a bare pointer: `fields` owns the object and must outlive its use by the map.
        passTypes.push_back(fields.back().get());
    }
    std::mt19937 random(3);
    std::uniform_real_distribution<float> at(-240.0f, 240.0f);
    std::vector<Math::OBB2f> boxes(64);
    for (Math::OBB2f& box : boxes)
    {
        box.centre = {at(random), at(random)};
        box.extents[0] = 4.0f;
        box.extents[1] = 6.0f;
    }
    PreciseMap map;
    double generateSeconds = 0.0;
    double updateSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        map.Generate(passTypes, kSide, kSide);
        generateSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (const Math::OBB2f& box : boxes)
        {
            map.UpdateArea(box, passTypes);
        }
        // Dividing by the 64 boxes leaves the mean time of one update. If a generation takes 50 ms
        // and the 64 updates 6.4 ms, one update counts as 0.1 ms and the ratio is 500.
        updateSeconds += Seconds(start) / static_cast<double>(boxes.size());
    }
    state.counters["GenerateOverUpdate"] =
        updateSeconds > 0.0 ? generateSeconds / updateSeconds : 0.0;
}
BENCHMARK(PreciseMapUpdateVsGenerate)->Unit(benchmark::kMillisecond);
}  // namespace
