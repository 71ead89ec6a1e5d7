#pragma once

// The cover the ground gives, one byte per impass cell (0 none; other numbers are cover
// types). Until the cover subsystem arrives nothing sets a cell: a map is read from its save or
// made empty over the impass map's size. Saved as the data chunk "TCOV". Simulation thread.

#include <cstdint>

#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

class CRCBlock;
namespace fs
{
class Chunky;
}

class TerrainCoverMap
{
public:
    static constexpr uint32_t kChunkVersion = 1;

    void CreateEmpty(uint32_t width, uint32_t height);
    void Clear();
    bool IsBuilt() const { return m_built; }
    const ByteGrid& GetGrid() const { return m_grid; }

    void Save(fs::Chunky& chunky) const;
    // Reads the next chunk when it is "TCOV" and marks the map built; any other next chunk is
    // left alone and the map stays unbuilt. A damaged "TCOV" throws fs::Chunky::Exception.
    void Load(fs::Chunky& chunky);
    // The section "TerrainCoverMap": "Width", "Height", "Cells" (the grid's CRC).
    void GetSyncToken(CRCBlock& block) const;

private:
    ByteGrid m_grid;
    bool m_built = false;
};
