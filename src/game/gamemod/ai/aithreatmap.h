#pragma once

// The computer player's picture of where the fighting is: a grid of cells over the map, each
// with the threat of the allies and of the enemies there. It is rebuilt a quarter per thinking
// turn into a write buffer while queries read the other one; after the fourth quarter the two
// swap and the new map is finished. The contributions arrive with the combat side of the AI;
// until then every cell answers empty.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class AIPlayer;

class AIThreatMap
{
public:
    static constexpr uint32_t kSlices = 4;

    struct Cell
    {
        float allyThreat = 0.0f;
        float enemyThreat = 0.0f;
        bool enemyFireCone = false;
        float cachedSum = 0.0f;  // valid unless stale
        bool stale = false;
    };

    explicit AIThreatMap(AIPlayer& host);

    // One quarter of the rebuild: clears the current slice of the write buffer and moves on;
    // after the fourth the buffers swap.
    void Update();
    uint32_t GetSlice() const { return m_slice; }
    // Finished maps since construction.
    uint32_t GetSwapCount() const { return m_swaps; }

    // The read buffer's cell at a position (indices clamped to the grid); an empty cell when
    // the grid has none.
    const Cell& GetCell(const Math::Vector3f& position) const;
    float GetTotalDamageReceived() const { return m_totalDamageReceived; }

    // The grid's layout: `width` x `height` cells of `cellSize` from `origin` (x, z). Both
    // buffers are emptied.
    void SetLayout(uint32_t width, uint32_t height, float cellSize, float originX, float originZ);

private:
    AIPlayer& m_host;
    uint32_t m_slice = 0;
    uint32_t m_swaps = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_cellSize = 1.0f;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_totalDamageReceived = 0.0f;
    std::vector<Cell> m_buffers[2];
    uint32_t m_read = 0;  // index of the read buffer
};
