#pragma once

// The fine pathfinding grid: per pass type one byte per cell, 0 blocked, 1 passable, k (odd, at
// most the largest footprint) when the k x k block centred on the cell is wholly passable and no
// larger odd block is. A unit of footprint s stands on a cell whose byte is at least s. Cells are
// one world unit; cell (x, y) holds world (x - halfWidth .. x + 1 - halfWidth, likewise y).
// Saved as the data chunk "PRMP". Simulation thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"

namespace fs
{
class Chunky;
}

class PreciseMap
{
public:
    static constexpr uint32_t kChunkVersion = 2032;
    static constexpr int32_t kDefaultMaxFootprint = 7;
    // One per pass type, in pass-type order.
    using PassTypes = std::vector<const pathmap::IsPassable*>;

    // Layers; a new or resized layer is zeroed (every cell blocked until generated or loaded).
    void SetLayerCount(size_t count);
    void SetSize(int32_t width, int32_t height);

    // Every layer from the pass types over a width x height map; traces the time it took with
    // the option "TimePathfinding".
    void Generate(const PassTypes& passTypes, int32_t width, int32_t height);
    // The cells under the box, widened by the largest footprint's half and a cell, evaluated
    // again: gives the bytes a full Generate would after a change inside the box.
    void UpdateArea(const Math::OBB2f& box, const PassTypes& passTypes);

    // The byte of a cell; 0 for a layer or cell outside the map.
    uint8_t GetCell(size_t layer, int32_t x, int32_t y) const;
    size_t GetLayerCount() const { return m_layers.size(); }
    const ByteGrid& GetLayer(size_t layer) const { return m_layers[layer]; }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    float GetHalfWidth() const { return m_halfWidth; }
    float GetHalfHeight() const { return m_halfHeight; }
    float GetCellSize() const { return m_cellSize; }
    int32_t GetMaxFootprint() const { return m_maxFootprint; }
    bool IsGenerated() const { return m_generated; }
    size_t GetMemoryUse() const;

    // Persistence: "PRMP" 2032: i32 width, i32 height, i32 layer count, f32 cell size, i32
    // largest footprint, then each layer as a byte grid. Load reads the next chunk when it is
    // "PRMP" 2032 and its sizes agree with `width` x `height`, and is then generated; otherwise
    // (traced) it changes nothing and is false. A damaged chunk throws fs::Chunky::Exception with
    // the map unchanged.
    void Save(fs::Chunky& chunky) const;
    bool Load(fs::Chunky& chunky, int32_t width, int32_t height);

private:
    void EvaluateBase(size_t layer, const pathmap::IsPassable& passable, int32_t y, int32_t x0,
                      int32_t x1);
    uint8_t* Row(size_t layer, int32_t y);

    std::vector<ByteGrid> m_layers;
    int32_t m_maxFootprint = kDefaultMaxFootprint;
    float m_cellSize = 1.0f;
    float m_invCellSize = 1.0f;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_generated = false;
};
