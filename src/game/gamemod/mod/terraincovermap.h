#pragma once

// The cover the ground gives: one cover type (an index of the "type_cover" family, 255 none) per
// impass cell, in the grid `coverTypes` and the second grid `secondary` kept in step with it. A
// scenario brings its map (the data chunk "TCVR"); without one it is generated filled with the
// family's default type. Painting a disc changes cells and tells the change callback first.
// Checksum: the running CRC of the sizes (and, in the detailed sync check, of every cell).
// Simulation thread.

#include <cstdint>
#include <functional>

#include "engine/base/crc.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

class CRCBlock;
namespace fs
{
class Chunky;
}

class TerrainCoverMap
{
public:
    static constexpr uint32_t kChunkVersion = 2004;
    static constexpr uint8_t kNone = 255;
    using CellChanged = std::function<void(int32_t column, int32_t row, uint8_t coverType)>;

    // The cover types' default and count from the family manager (255 and 0 without one).
    TerrainCoverMap();
    void SetCoverTypes(uint8_t defaultType, uint32_t count);

    // Both grids width x height of the default type; generated, not loaded.
    void Generate(uint32_t width, uint32_t height);
    void CreateEmpty(uint32_t width, uint32_t height) { Generate(width, height); }
    void Clear();
    bool IsBuilt() const { return m_generated; }
    bool IsLoaded() const { return m_loadedFromFile; }
    const ByteGrid& GetGrid() const { return m_coverTypes; }
    const ByteGrid& GetSecondary() const { return m_secondary; }
    uint8_t GetDefaultType() const { return m_defaultType; }

    // The cover type at a world position (x, z); kNone off the map.
    uint8_t GetCoverType(const Math::Vector2f& position) const;
    // Paints the cells of the disc (radius in world units, at least one cell) around the
    // position; nothing for a radius that is not above 0.
    void PaintDisc(const Math::Vector2f& centre, float radius, uint8_t coverType);
    // A deformation kind's cover: PaintDisc for a cover kind of 0 .. 254, nothing for another.
    void PaintCover(const Math::Vector2f& centre, float radius, int32_t coverKind);
    void SetCellChanged(CellChanged callback) { m_onCellChanged = std::move(callback); }
    // The cells lying wholly inside the box take the cover type (StampBox) or their base type
    // back from the second grid (RestoreBox); each changed cell is told first.
    void StampBox(const Math::OBB2f& box, uint8_t coverType);
    void RestoreBox(const Math::OBB2f& box);
    // One cell of both grids, as the scenario builder paints them; nothing outside the map.
    void PaintCell(int32_t column, int32_t row, uint8_t coverType);

    // Persistence: "TCVR" 2004: u32 cover type count, then the two grids. Load reads the next
    // chunk when it is "TCVR" of version 2003 or 2004 and both grids are `width` x `height`
    // (traced otherwise, the map unchanged, and the caller generates it); cells of a type the
    // current count does not have become the default type. A damaged chunk throws
    // fs::Chunky::Exception with the map unchanged.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky, uint32_t width, uint32_t height);
    // "TerrainCoverMap" (the crc) and "TerrainCoverMap Quant" (its byte count); with `detailed`
    // also "TerrainCoverMap Cells", the CRC of every cell, so a diverged map shows.
    void GetSyncToken(CRCBlock& block, bool detailed) const;

private:
    template <class NewType>
    void ChangeCellsInBox(const Math::OBB2f& box, NewType&& newType);

    ByteGrid m_coverTypes;
    ByteGrid m_secondary;
    CellChanged m_onCellChanged;
    uint32_t m_coverTypeCount = 0;
    uint8_t m_defaultType = kNone;
    CRC m_checksum;
    bool m_generated = false;
    bool m_loadedFromFile = false;
};
