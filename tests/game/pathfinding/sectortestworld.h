/*
 * Keeps two byte grids, the bare terrain and the current bytes with buildings stamped in, and
 * serves both to the sector generator through the host interface. Cells are set first, then
 * Generate builds the precise map and the sector map from them. After that the notify calls change
 * the current bytes, and UpdatePreciseMaps carries such a change into the precise map. The pass
 * tests and the equivalence test read the grids live through references to the world.
 */
#pragma once

// A small world for the sector tests: one impass-like byte per cell (bit 0x01 bars pass type 0,
// 0x02 bars pass type 1), a cover type per cell, the precise map made from them, the game's
// equivalence test over both, and buildings that stamp a byte over their footprint and give
// the terrain bytes back when removed.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorhost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormapholder.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

// The byte readers, the pass tests and the generator's host pointer all refer to this object, so
// it has to stay at one address; the factories therefore return it by unique_ptr.
class SectorTestWorld final : public IPathSectorHost
{
public:
    // Covers pass types 0 and 1 only; a world made with a third type would find these cells open
    // for it.
    static constexpr uint8_t kBlocked = 0x03;

    SectorTestWorld(int32_t width, int32_t height, size_t passTypes = 2)
        : m_width(width),
          m_height(height),
          m_bytes(Size(), 0),
          m_terrain(Size(), 0),
          m_cover(Size(), 0),
          m_impassBytes(*this, true),
          m_coverBytes(*this, false),
          m_equivalence(m_impassBytes, m_coverBytes),
          m_holder(CreatePathSectorMapHolder())
    {
        for (size_t k = 0; k < passTypes; ++k)
        {
            // Pass type k tests bit k, so the order of m_tests is also the order of the pass
            // types.
            m_tests.push_back(std::make_unique<Test>(*this, static_cast<uint8_t>(1u << k)));
        }
        m_holder.gen->SetHost(this);
    }

    // Rows from y = 0 down: '#' blocked, 'a' bars pass type 0 only, digits a cover type.
    static std::unique_ptr<SectorTestWorld> FromRows(const std::vector<std::string>& rows)
    {
        // The first row sets the width, so there must be at least one row and none shorter than
        // the first. Generate is left to the caller.
        auto world = std::make_unique<SectorTestWorld>(static_cast<int32_t>(rows[0].size()),
                                                       static_cast<int32_t>(rows.size()));
        for (int32_t y = 0; y < world->m_height; ++y)
        {
            for (int32_t x = 0; x < world->m_width; ++x)
            {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                world->SetTerrain(x, y, c == '#' ? kBlocked : c == 'a' ? 0x01 : 0);
                world->SetCover(x, y, c >= '1' && c <= '9' ? static_cast<uint8_t>(c - '0') : 0);
            }
        }
        return world;
    }

    // 60 x 20 cells: two open halves joined by a gap in a wall at x = 30 of the given width in
    // cells (0 closes it), generated.
    static std::unique_ptr<SectorTestWorld> Halves(int32_t gap)
    {
        auto world = std::make_unique<SectorTestWorld>(60, 20);
        for (int32_t y = 0; y < 20; ++y)
        {
            // A gap of 3 opens y = 9 to 11, a gap of 4 opens y = 8 to 11, and with 0 the range is
            // empty.
            const bool open = y >= 10 - gap / 2 && y < 10 - gap / 2 + gap;
            world->SetTerrain(30, y, open ? 0 : kBlocked);
        }
        world->Generate();
        return world;
    }

    // A random terrain: each cell blocked with the given chance, cover types 0 and 1.
    void Randomise(uint32_t seed, double blocked, double covered)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int32_t y = 0; y < m_height; ++y)
        {
            for (int32_t x = 0; x < m_width; ++x)
            {
                SetTerrain(x, y, unit(random) < blocked ? kBlocked : 0);
                // The cover draw is made for blocked cells too, so changing the cover chance
                // leaves the terrain of a seed as it was.
                SetCover(x, y, unit(random) < covered ? 1 : 0);
            }
        }
    }

    void SetTerrain(int32_t x, int32_t y, uint8_t value)
    {
        m_terrain[Index(x, y)] = value;
        // Writing both grids also replaces a building's stamp on this cell. The precise map keeps
        // its old answer until it is updated.
        m_bytes[Index(x, y)] = value;
    }
    void SetCover(int32_t x, int32_t y, uint8_t type) { m_cover[Index(x, y)] = type; }
    uint8_t GetByte(int32_t x, int32_t y) const { return m_bytes[Index(x, y)]; }

    // The precise map and the sector map from the bytes.
    bool Generate()
    {
        // Has to come first, since the generator is handed the precise map by GetPreciseMap. It
        // also adds one to the regenerated count.
        RegeneratePreciseMaps();
        const bool made = m_holder.gen->Generate();
        m_holder.map->SetLoaded(true);
        return made;
    }

    // A building over the cells x0..x1, y0..y1 (its box covers them exactly).
    SectorBuilding Building(uint32_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t priority = 0, uint8_t stamp = kBlocked)
    {
        SectorBuilding building;
        building.id = id;
        // Cell x spans x - HalfWidth() to x + 1 - HalfWidth(). In a 60 wide world x0 = 10 and x1 =
        // 12 give centre -18.5 and extent 1.5, which is -20 to -17.
        building.box.centre = {static_cast<float>(x0 + x1 + 1) * 0.5f - HalfWidth(),
                               static_cast<float>(y0 + y1 + 1) * 0.5f - HalfHeight()};
        building.box.extents[0] = static_cast<float>(x1 - x0 + 1) * 0.5f;
        building.box.extents[1] = static_cast<float>(y1 - y0 + 1) * 0.5f;
        // Only the priority and the stamp are recorded here, replacing earlier ones of the same
        // id; the cells change when NotifyConstructBuilding is called.
        m_priority[id] = priority;
        m_stamp[id] = stamp;
        return building;
    }

    PathSectorMap& Map() { return *m_holder.map; }
    PathSectorGen& Gen() { return *m_holder.gen; }
    PathSectorMapHolder& Holder() { return m_holder; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The counters run for the life of the world and are not reset by Generate.
    int32_t constructed = 0;
    std::vector<uint32_t> constructedIds;  // in the order the buildings were stamped
    int32_t removed = 0;
    int32_t regenerated = 0;

    // IPathSectorHost
    const PreciseMap& GetPreciseMap() const override { return m_precise; }
    bool IsPassable(size_t passType, const PathCell& cell) const override
    {
        // Reads the stamped bytes, so buildings count. The pass type must be below the number
        // given to the constructor.
        return m_tests[passType]->Passable(cell.x, cell.y);
    }
    bool IsPassableIgnoringBuildings(size_t passType, const PathCell& cell) const override
    {
        // The terrain grid never receives stamps, which is what leaves the buildings out.
        return Inside(cell) && (m_terrain[Index(cell.x, cell.y)] & (1u << passType)) == 0;
    }
    pathmap::IsEquivalent& GetEquivalence() override { return m_equivalence; }
    void NotifyConstructBuilding(const SectorBuilding& building) override
    {
        ++constructed;
        constructedIds.push_back(building.id);
        // The stamp replaces the whole byte instead of adding bits, so where footprints overlap
        // the last building stamped decides.
        Cells(building.box,
              [&](int32_t x, int32_t y) { m_bytes[Index(x, y)] = m_stamp[building.id]; });
    }
    void NotifyRemoveBuilding(const SectorBuilding& building) override
    {
        ++removed;
        // Shared cells return to terrain even if another building covers them; its bytes come back
        // only when it is stamped again.
        Cells(building.box,
              [&](int32_t x, int32_t y) { m_bytes[Index(x, y)] = m_terrain[Index(x, y)]; });
    }
    void UpdatePreciseMaps(const Math::OBB2f& box) override
    {
        // Reads the current bytes, so stamping or removing has to happen before this call.
        m_precise.UpdateArea(box, PassTypes());
    }
    void RegeneratePreciseMaps() override
    {
        ++regenerated;
        m_precise.Generate(PassTypes(), m_width, m_height);
    }
    int32_t GetMapPriority(uint32_t entityId) const override
    {
        const auto found = m_priority.find(entityId);
        return found != m_priority.end() ? found->second : 0;
    }

    uint8_t GetImpass(const PathCell& cell) const
    {
        // Beyond the edge the impass byte reads as blocked and the cover type as 0, so neighbour
        // reads there need no check by the caller.
        return Inside(cell) ? m_bytes[Index(cell.x, cell.y)] : kBlocked;
    }
    uint8_t GetCoverType(const PathCell& cell) const
    {
        return Inside(cell) ? m_cover[Index(cell.x, cell.y)] : 0;
    }

private:
    // The impass bytes or the cover types, as the equivalence test reads them.
    class Bytes final : public ICellBytes
    {
    public:
        // Runs while the world's members are still being constructed, so it may only keep the
        // reference.
        Bytes(const SectorTestWorld& world, bool impass) : m_world(world), m_impass(impass) {}
        uint8_t GetCellByte(const PathCell& cell) const override
        {
            return m_impass ? m_world.GetImpass(cell) : m_world.GetCoverType(cell);
        }

    private:
        const SectorTestWorld& m_world;
        bool m_impass;
    };

    class Test final : public pathmap::IsPassable
    {
    public:
        Test(const SectorTestWorld& world, uint8_t bit) : m_world(world), m_bit(bit) {}
        bool Passable(int32_t x, int32_t y) const override
        {
            // Inside is tested first because Index would wrap a negative coordinate to a huge
            // offset.
            return m_world.Inside({x, y}) && (m_world.m_bytes[m_world.Index(x, y)] & m_bit) == 0;
        }

    private:
        const SectorTestWorld& m_world;
        uint8_t m_bit;
    };

    template <typename F>
    void Cells(const Math::OBB2f& box, F f) const
    {
        // Both ends of a row are inclusive. The callback indexes the grids without a bounds check,
        // so it relies on the rows lying within the map size passed here.
        ForEachCellRowInBox(box, HalfWidth(), HalfHeight(), m_width, m_height,
                            [&](int32_t y, int32_t first, int32_t last)
                            {
                                for (int32_t x = first; x <= last; ++x)
                                {
                                    f(x, y);
                                }
                            });
    }
    PreciseMap::PassTypes PassTypes() const
    {
        PreciseMap::PassTypes types;
        for (const auto& test : m_tests)
        {
            // Borrowed pointers: m_tests keeps ownership, and the position in the list is the pass
            // type.
            types.push_back(test.get());
        }
        return types;
    }
    float HalfWidth() const { return static_cast<float>(m_width) * 0.5f; }
    float HalfHeight() const { return static_cast<float>(m_height) * 0.5f; }
    size_t Size() const { return static_cast<size_t>(m_width) * static_cast<size_t>(m_height); }
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * m_width + x; }
    bool Inside(const PathCell& c) const
    {
        return c.x >= 0 && c.y >= 0 && c.x < m_width && c.y < m_height;
    }

    // Width and height must stay declared before the grids, whose initialisers call Size().
    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_bytes;
    std::vector<uint8_t> m_terrain;
    std::vector<uint8_t> m_cover;
    std::vector<std::unique_ptr<Test>> m_tests;
    std::map<uint32_t, int32_t> m_priority;
    std::map<uint32_t, uint8_t> m_stamp;
    PreciseMap m_precise;
    Bytes m_impassBytes;
    Bytes m_coverBytes;
    ModIsEquivalent m_equivalence;
    // Declared last, so it is destroyed first, while the maps and tests its generator can reach
    // through the host still exist.
    PathSectorMapHolder m_holder;
};
