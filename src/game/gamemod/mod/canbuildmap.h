#pragma once

// Where structures may be placed, one byte per impass cell: 1 buildable, 0 not. Built from the
// impass map (a cell that bars land movement or carries the can't-build bit in either grid is
// not buildable) or read from the data chunk "CANB" 2032 named "CanBuildMap". Simulation
// thread.

#include <cstdint>

#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

class ImpassMap;
namespace fs
{
class Chunky;
}

class CanBuildMap
{
public:
    static constexpr uint32_t kChunkVersion = 2032;

    void BuildFromImpassMap(const ImpassMap& impass);
    void Clear();
    bool IsBuilt() const { return m_built; }
    bool IsLoaded() const { return m_loaded; }
    const ByteGrid& GetGrid() const { return m_grid; }

    void Save(fs::Chunky& chunky) const;
    // Reads the next chunk when it is "CANB" of version 2032 exactly; the map is then built and
    // loaded. A grid whose size is not the impass map's is read and dropped (traced), leaving
    // the map unbuilt; any other next chunk is left alone. A damaged "CANB" throws
    // fs::Chunky::Exception and the map is unbuilt.
    void Load(fs::Chunky& chunky, const ImpassMap& impass);

private:
    ByteGrid m_grid;
    bool m_built = false;
    bool m_loaded = false;
};
