#pragma once

// How many things forbid building on each impass cell: a structure may be placed on a cell
// whose count is 0. Regeneration counts 1 where the impass map's terrain byte forbids building
// or carries the override bit (0x80 or 0x40); the buildings' footprints are added and removed
// by the pathfinding notifications. A remove with no matching add leaves the count at 0
// (traced). Saved as the data chunk "CANB" 2032 named "CanBuildMap". Simulation thread.

#include <cstdint>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

class ImpassMap;
namespace fs
{
class Chunky;
class ChunkId;
}  // namespace fs

class CanBuildMap
{
public:
    static constexpr uint32_t kChunkVersion = 2032;

    // Traces "Regenerating CanBuildMap data..." (and the time with "TimePathfinding").
    void BuildFromImpassMap(const ImpassMap& impass);
    void Clear();
    bool IsBuilt() const { return m_built; }
    bool IsLoaded() const { return m_loaded; }
    const ByteGrid& GetGrid() const { return m_grid; }
    // Count 0; false outside the grid.
    bool IsBuildable(int32_t x, int32_t y) const;

    // +1 or -1 on every cell lying wholly inside the box.
    void AddBox(const Math::OBB2f& box);
    void RemoveBox(const Math::OBB2f& box);

    void Save(fs::Chunky& chunky) const;
    // Reads the next chunk when it is "CANB" of version 2032 exactly; the map is then built and
    // loaded. A grid whose size is not the impass map's is read and dropped (traced), leaving
    // the map unbuilt; a "CANB" of another version is skipped and any other next chunk left
    // alone. A damaged "CANB" throws fs::Chunky::Exception and the map is unbuilt.
    void Load(fs::Chunky& chunky, const ImpassMap& impass);

private:
    ByteGrid m_grid;
    bool m_built = false;
    bool m_loaded = false;
};

// +1 or -1 on the cells of a count grid under a box (cells of one unit, cell (0, 0) at
// (-width / 2, -height / 2)); a count at 0 stays 0 and the remove is traced with `name`.
void AddCountsUnderBox(ByteGrid& grid, const Math::OBB2f& box, int32_t delta, const char* name);
// The load of both count maps: reads the next chunk into `grid` when it is the data chunk `id`
// of `version` exactly and its grid has the impass map's size, and then returns true. A chunk
// `id` of another version is skipped (the world regenerates the map), a grid of another size
// is read and dropped (traced with `name`), and any other next chunk is left alone. A damaged
// chunk throws fs::Chunky::Exception, `grid` unchanged.
bool ReadCountGridChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t version, const char* name,
                        const ImpassMap& impass, ByteGrid& grid);
// Whether AddCountsUnderBox counts cell (x, y) of a grid of that size for the box.
bool IsCellUnderBox(const Math::OBB2f& box, int32_t width, int32_t height, int32_t x, int32_t y);
