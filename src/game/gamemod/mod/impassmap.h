#pragma once

// The impass map of the movement world: two byte grids (the second for buildings' own
// footprints) of width x height cells over the play area, each byte the impass bits of the
// blueprints' impass flags: a set bit bars that movement class from the cell. Until the
// terrain data and the movement subsystem arrive, a regenerated map is open land: no bit set. Cell
// (0, 0) lies at the play area's (-width / 2, -length / 2) corner; row y runs along z. Simulation
// thread.

#include <array>
#include <cstdint>
#include <vector>

namespace fs
{
class Chunky;
}

class ImpassMap
{
public:
    // Impass bits of a cell: the movement classes it bars.
    static constexpr uint8_t kLand = 0x20;
    static constexpr uint8_t kJumper = 0x10;
    static constexpr uint8_t kLightCrush = 0x08;
    static constexpr uint8_t kMediumCrush = 0x04;
    static constexpr uint8_t kHeavyCrush = 0x02;
    static constexpr uint8_t kCantBuild = 0x80;
    static constexpr float kCellSize = 1.0f;

    struct Cell
    {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Cell&) const = default;
    };

    // The four tuning values of the pathfinding tuning; these until the tuning is read.
    ImpassMap();

    void SetTuning(const std::array<float, 4>& tuning) { m_tuning = tuning; }
    const std::array<float, 4>& GetTuning() const { return m_tuning; }

    // Sizes both grids to the play area (at least one cell each way) and opens every cell to
    // every movement class; the map is then built and current, not loaded.
    void Regenerate(float playWidth, float playLength);
    void Clear();

    // Persistence: the data chunk "IMPM", the land grid then the buildings' grid, each as a
    // byte grid (bytegrid.h). Load reads the next chunk when it is "IMPM" and both grids have
    // the play area's size; the map is then built, loaded and current. Otherwise the map is
    // left unbuilt (a grid of another size is traced) and any other next chunk left alone. A
    // damaged "IMPM" throws fs::Chunky::Exception with the map unbuilt.
    static constexpr uint32_t kChunkVersion = 1;
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky, float playWidth, float playLength);

    // Flags
    bool IsBuilt() const { return m_built; }
    bool IsLoaded() const { return m_loaded; }
    bool IsCurrent() const { return m_current; }
    void SetCurrent(bool current) { m_current = current; }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // 0 for a cell outside the map.
    uint8_t GetCell(int32_t x, int32_t y) const;
    uint8_t GetBuildingCell(int32_t x, int32_t y) const;
    // The impass bits of a cell of the land grid; a cell outside the map is left alone.
    void SetCell(const Cell& cell, uint8_t bits);

    // The cell under a world position (x, z) by the game's one conversion
    // (GroundDynamicsUtils::WorldToCell); it may lie outside the map.
    Cell WorldToCell(float x, float z) const;
    // The world position (x, z) of the cell's centre.
    void CellCentre(const Cell& cell, float& x, float& z) const;
    bool Contains(const Cell& cell) const;

    // The square footprint of `size` cells (odd, centred on the cell) is passable for the
    // movement mask when every one of its cells is inside the map and leaves one of the mask's
    // classes unbarred ((mask AND NOT cell) is not zero). `buildingGrid` tests the second grid.
    bool IsFootprintPassable(const Cell& centre, int32_t size, uint8_t mask,
                             bool buildingGrid) const;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    std::vector<uint8_t> m_cells;
    std::vector<uint8_t> m_buildingCells;
    std::array<float, 4> m_tuning;
    bool m_built = false;
    bool m_loaded = false;
    bool m_current = false;
};
