#pragma once

// The shared fog-of-war grid of a match: one 32-bit cell per 2 x 2 metres of the map, a 4-bit
// field per player in each (explored 0x1, visible 0x2, keen sense 0x8), and a record that the
// players' views share: the nibble shift, the terrain, and the terrain height at each cell
// (sampled from the collision system at evenly spaced points from one map edge to the other).
// Made by the game world once the terrain exists, destroyed with the world. Simulation
// thread; presentation copies the cells at the frame boundary (CopyCells), never reads them
// while a step runs.

#include <cstddef>
#include <cstdint>
#include <vector>

class CollisionSystem;
class SimTerrain;
namespace fs
{
class Chunky;
}

class WorldFOW
{
public:
    static constexpr uint32_t kFieldCount = 8;

    struct Shared
    {
        // The field shift the next player's view takes; 32 once the eight fields are taken.
        uint8_t nibbleShift = 0;
        const SimTerrain* terrain = nullptr;
        std::vector<float> heights;  // width x height, row-major
    };

    WorldFOW(const SimTerrain& terrain, const CollisionSystem& collision);
    WorldFOW(const WorldFOW&) = delete;
    WorldFOW& operator=(const WorldFOW&) = delete;

    // A grid cell (column, row).
    struct CellIndex
    {
        int32_t column = 0;
        int32_t row = 0;
        bool operator==(const CellIndex&) const = default;
    };

    // The cell of a world position over a map of those half extents: a coordinate beyond an
    // edge is first pulled one unit inside it, then column = round((hx + x) * 0.5 + 0.50001) - 1
    // with round-to-nearest (ties to even), the row likewise. A position on the far edge (or
    // within its last unit on an odd-sized map) gives one past the last cell.
    static CellIndex GetCell(float halfWidth, float halfLength, float x, float z);
    // The same over this grid, with the column and row clamped into it.
    CellIndex CellOf(float x, float z) const;

    // Takes the next of the eight fields for a player's view: its shift (0, 4, ... 28);
    // false once all eight are taken.
    bool TakeField(uint32_t& shift);

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    float GetHalfWidth() const { return m_halfWidth; }
    float GetHalfLength() const { return m_halfLength; }
    const Shared& GetShared() const { return m_shared; }
    // 0 outside the grid.
    uint32_t GetCell(uint32_t x, uint32_t y) const;
    float GetHeight(uint32_t x, uint32_t y) const;
    // Nothing outside the grid.
    void SetCell(uint32_t x, uint32_t y, uint32_t value);
    // All cells, row-major (width x height words), for the players' views.
    uint32_t* GetCells() { return m_cells.data(); }
    const uint32_t* GetCells() const { return m_cells.data(); }
    size_t GetCellCount() const { return m_cells.size(); }
    // Every cell ANDed with the mask (the world's full rebuild keeps the explored bits).
    void AndMaskCells(uint32_t mask);
    // A copy of the cells for presentation, taken between steps.
    void CopyCells(std::vector<uint32_t>& out) const { out = m_cells; }

    // Persistence: the data chunk "WFOW" 1000: width (u32), height (u32), then the cells (u32,
    // row by row). Load copies the saved cells; a grid of another size than this one (whose
    // shared heights follow the terrain) or a short chunk throws fs::Chunky::Exception with
    // the cells unchanged.
    static constexpr uint32_t kChunkVersion = 1000;
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_halfWidth = 0.0f;
    float m_halfLength = 0.0f;
    std::vector<uint32_t> m_cells;
    Shared m_shared;
};
