#pragma once

// The impass map of the movement world: one byte per cell of the pathfinding grid over the play
// area saying which movers the cell bars and whether it may be built on. A set bit bars that
// mover: land 0x20, jumper 0x10, light, medium and heavy crushers 0x08, 0x04, 0x02; 0x80 bars
// building; 0x40 marks a cell of the scenario's override layer, which building stamps leave
// alone (the plain stamps of ghosts and static objects write over it). A mover of pass mask m
// may enter a cell b when (m AND NOT b) is not zero.
//
// Generation reads the terrain: the outermost ring is 0xBE; any other cell is 0xBE when a
// height step along an edge (or a diagonal, by 1/sqrt 2) passes the slope limit or its water
// is deeper than the land limit, 0x9E when its water is deeper than the building limit, else
// 0x1E (read about the cell centre counted from the halved cell counts); then the override
// layer ("imps") is or-ed in with 0x40. The terrain bytes are kept, so building and
// static-entity stamps can be taken back. Cell (0, 0) lies at the play area's
// (-width / 2, -length / 2) corner; row y runs along z; cells convert by the game's one rule
// (GroundDynamicsUtils::WorldToCell). Simulation thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

namespace fs
{
class Chunky;
}
class ImpassTerrain;
class PathSectorMap;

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
    static constexpr uint8_t kOverride = 0x40;
    // Terrain bytes
    static constexpr uint8_t kBlocked = 0xBE;
    static constexpr uint8_t kPassableNotBuildable = 0x9E;
    static constexpr uint8_t kBuildable = 0x1E;
    static constexpr float kCellSize = 1.0f;

    // The tuning values, in this order (the parameter checksum folds them so).
    enum Tuning : size_t
    {
        T_LandMaxWaterDepth,
        T_MaxHeightStep,
        T_WaterUnitMinDepth,
        T_BuildingMaxWaterDepth,
    };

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
    // The CRC state of the four values' bit patterns (crc part), guarding the saved maps.
    uint32_t ComputeParameterChecksum() const;

    // Sizes the grids to the play area (at least one cell each way) and generates the bytes
    // from the terrain (flat dry land when null), with the override layer when asked and held;
    // the map is then built and current, not loaded.
    void Generate(float playWidth, float playLength, const ImpassTerrain* terrain,
                  bool applyOverride);
    // Generate over flat dry land with the override layer.
    void Regenerate(float playWidth, float playLength);
    void Clear();

    // The scenario's override layer: one byte per cell (0 none, else the bits with which the
    // cell is or-ed). Empty for none.
    void SetOverride(ByteGrid grid) { m_override = std::move(grid); }
    const ByteGrid& GetOverride() const { return m_override; }

    // Persistence: the data chunk "IMPS" 2034 ("Impass Map": u32 parameter checksum, f32 1.0,
    // the current grid, the terrain grid) and, with an override layer, "imps" 1 (the layer).
    // Load reads "IMPS" when it is next and of version 2034 or below; its grids are taken when
    // the checksum matches and both have the play area's size (else traced and the map left
    // unbuilt, and the caller generates it). An "imps" that follows is read when its size fits
    // the play area. A damaged chunk throws fs::Chunky::Exception with the map unbuilt.
    static constexpr uint32_t kChunkVersion = 2034;
    static constexpr uint32_t kOverrideVersion = 1;
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky, float playWidth, float playLength);

    // Flags
    bool IsBuilt() const { return m_built; }
    bool IsLoaded() const { return m_loaded; }
    bool IsCurrent() const { return m_current; }
    void SetCurrent(bool current) { m_current = current; }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // kBlocked for a cell outside the map.
    uint8_t GetCell(int32_t x, int32_t y) const;
    uint8_t GetTerrainCell(int32_t x, int32_t y) const;
    // The impass bits of a cell; a cell outside the map is left alone.
    void SetCell(const Cell& cell, uint8_t bits);

    // Stamps over the cells lying wholly inside a footprint box. StampBox writes the value into
    // every such cell (with `keepOverride`, not into cells that carry 0x40); RestoreBox gives
    // them back their terrain bytes (with `keepOverride`, not cells that carry 0x40).
    void StampBox(const Math::OBB2f& box, uint8_t value, bool keepOverride);
    void RestoreBox(const Math::OBB2f& box, bool keepOverride);
    // The stamps of buildings, decided by the buildings each path sector lies under (top
    // first). PriorityStampBox writes `value` where the sector's top building gives way to
    // building `entityId`: the sector lists none (or the id 0), or the priority (value AND 0x3E)
    // is above the top's flags AND 0x3E, or equal with a smaller id. PriorityRestoreBox gives
    // the cells whose sector's top building is `entityId` (or that list none, for the id 0) the
    // flags of the next listed building, or the terrain byte without one. Cells carrying 0x40
    // are left alone; the sector's answer is looked up once per run of cells in one sector.
    // `flagsOf` gives a building's impass flags (0x3E for one without them).
    using BuildingFlags = std::function<uint8_t(uint32_t entityId)>;
    void PriorityStampBox(const Math::OBB2f& box, uint8_t value, uint32_t entityId,
                          const PathSectorMap& sectors, const BuildingFlags& flagsOf);
    void PriorityRestoreBox(const Math::OBB2f& box, uint32_t entityId, const PathSectorMap& sectors,
                            const BuildingFlags& flagsOf);

    // The cell under a world position (x, z) by the game's one conversion; it may lie outside
    // the map.
    Cell WorldToCell(float x, float z) const;
    // The world position (x, z) of the cell's centre.
    void CellCentre(const Cell& cell, float& x, float& z) const;
    bool Contains(const Cell& cell) const;

    // The square footprint of `size` cells (odd, centred on the cell) is passable for the
    // movement mask when every one of its cells is inside the map and leaves one of the mask's
    // classes unbarred ((mask AND NOT cell) is not zero).
    bool IsFootprintPassable(const Cell& centre, int32_t size, uint8_t mask) const;

private:
    friend bool ImpassRectPassable(const Cell& first, const Cell& last, const ImpassMap& map,
                                   uint8_t mask);
    friend bool ImpassRectPassableIB(const Cell& first, const Cell& last, const ImpassMap& map,
                                     uint8_t mask);
    // The rectangle scan over one layer (m_cells or m_terrainCells).
    bool ScanRect(const std::vector<uint8_t>& layer, const Cell& first, const Cell& last,
                  uint8_t mask) const;
    uint8_t TerrainByte(const ImpassTerrain* terrain, int32_t c, int32_t r) const;
    size_t Index(int32_t x, int32_t y) const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    std::vector<uint8_t> m_cells;
    std::vector<uint8_t> m_terrainCells;
    ByteGrid m_override;
    std::array<float, 4> m_tuning;
    bool m_built = false;
    bool m_loaded = false;
    bool m_current = false;
};

// The rectangle scans of the two layers: whether a mover of the movement mask may stand on every
// cell of the inclusive rectangle from `first` to `last`, that is, whether every cell leaves one
// of the mask's classes unbarred. Rows are scanned in increasing y and the cells of a row in
// increasing x, up to the first cell that bars the mover. A rectangle whose last corner lies
// left of or above its first is passable and reads no cell. The corners are clipped to the map
// before any cell is read: the cells cut off count as outside the map, which bars every movement
// class (kBlocked), as the cell test of such a cell answers. ImpassRectPassable reads the current
// layer; ImpassRectPassableIB the terrain layer, the bytes the cells return to once the
// buildings on them are taken away.
bool ImpassRectPassable(const ImpassMap::Cell& first, const ImpassMap::Cell& last,
                        const ImpassMap& map, uint8_t mask);
bool ImpassRectPassableIB(const ImpassMap::Cell& first, const ImpassMap::Cell& last,
                          const ImpassMap& map, uint8_t mask);
