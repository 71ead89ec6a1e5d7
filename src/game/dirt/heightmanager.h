#pragma once

// The terrain's heights: the base height field of the whole grid, the water heights of the
// chunks that have water, the height field every consumer reads and the height collision
// over them, and their save chunk HMAN (docs/formats/scenario.md).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
class HeightFieldInterface;
class HeightFieldFlatImp;
class HeightCollisionImp;

// One water height field per chunk that has water, indexed from the chunk's lower corner.
class WaterHeights
{
public:
    // Chunks x by chunks z cells, all without water; the grid must outlive this.
    explicit WaterHeights(const TerrainGrid* grid);
    ~WaterHeights();
    WaterHeights(const WaterHeights&) = delete;
    WaterHeights& operator=(const WaterHeights&) = delete;

    // A copy of every chunk's water over `grid` (the same chunk layout).
    std::unique_ptr<WaterHeights> Clone(const TerrainGrid* grid) const;

    // Replaces the chunk's water (null: none); ignored outside the grid.
    void SetWaterChunk(int32_t column, int32_t row, std::unique_ptr<HeightFieldData> data);
    // Null outside the grid or where the chunk has no water.
    const HeightFieldData* GetWaterChunk(int32_t column, int32_t row) const;
    // The water height at a sample of the terrain grid: that of the first chunk holding the
    // sample (ChunksOfSample's order) that has water; 0 when none has. A sample beyond the
    // chunk's water field reads as no water there.
    float GetWaterHeightAtSample(int32_t column, int32_t row) const;
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    // Chunks that have water.
    uint32_t CountWaterChunks() const;

private:
    const TerrainGrid* m_grid;
    uint32_t m_columns;
    uint32_t m_rows;
    std::vector<std::unique_ptr<HeightFieldData>> m_chunks;  // column + row x columns
};

class HeightManager
{
public:
    // Over the terrain's grid and chunk height bounds (neither owned), without heights.
    HeightManager(const TerrainGrid* grid, ChunkHeightBoundsArray* bounds);
    ~HeightManager();
    HeightManager(const HeightManager&) = delete;
    HeightManager& operator=(const HeightManager&) = delete;

    // Takes the base heights (which must cover the grid) and the water heights (may be null),
    // replacing any earlier ones, and builds the height field and the collision over them.
    void Attach(std::unique_ptr<HeightFieldData> base, std::unique_ptr<WaterHeights> water);

    const TerrainGrid& GetGrid() const { return *m_grid; }
    const HeightFieldData* GetBaseData() const { return m_base.get(); }
    HeightFieldData* GetBaseData() { return m_base.get(); }
    // Null without water.
    const WaterHeights* GetWaterHeights() const { return m_water.get(); }
    // The height field every consumer reads and deformation writes.
    const HeightFieldInterface* GetCurrentHeightField() const;
    HeightFieldInterface* GetCurrentHeightField();
    const HeightCollisionImp* GetCollision() const { return m_collision.get(); }
    HeightCollisionImp* GetCollision() { return m_collision.get(); }

    // Recomputes the chunk height bounds of a range of chunks (clamped to the grid) from the
    // current heights: the ground range over the chunk's samples (0 and 0 when they lie outside
    // the field) and the range of its water field (0 and 0 without).
    void RefreshChunkHeightBounds(const ChunkRange& range);
    void RefreshAllChunkHeightBounds();

private:
    const TerrainGrid* m_grid;
    ChunkHeightBoundsArray* m_bounds;
    std::unique_ptr<HeightFieldData> m_base;
    std::unique_ptr<WaterHeights> m_water;
    std::unique_ptr<HeightFieldFlatImp> m_flat;
    HeightFieldInterface* m_current = nullptr;
    std::unique_ptr<HeightCollisionImp> m_collision;
};

constexpr uint32_t kHeightManagerVersion = 1000;  // HMAN

// Reads HMAN: the base heights (which must match the grid's size) and, with `loadWater`, the
// water heights (otherwise their chunk is passed over and there is no water). Throws
// fs::Chunky::Exception on anything malformed.
std::unique_ptr<HeightManager> ReadHeightManager(fs::Chunky& reader, const TerrainGrid* grid,
                                                 ChunkHeightBoundsArray* bounds, bool loadWater);
// Writes HMAN with `baseHeights` (the manager's own base heights when null) and the water
// heights. The level bytes are those of `levelSource` when it is set and of the heights' size
// (the drawing's levels), else those of the heights written. False, with the chunk unfinished,
// when the compressor fails: the caller fails the save.
bool WriteHeightManager(fs::Chunky& writer, const HeightManager& manager,
                        const HeightFieldData* baseHeights = nullptr,
                        const HeightFieldInterface* levelSource = nullptr);
}  // namespace Dirt
