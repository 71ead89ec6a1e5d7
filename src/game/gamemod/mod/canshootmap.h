#pragma once

// How many shot-blocking entities cover each impass cell: a shot passes a cell whose count is
// 0. Regeneration clears every count; the blockers' footprints are added and removed by the
// pathfinding notifications. The line-of-fire test takes the shooter's and the target's own
// blockers out for a while (SetExclusions with them) and puts them back (SetExclusions with
// none); only the entities whose membership changes are taken out or put back. A remove with
// no matching add leaves the count at 0 (traced). Saved as the data chunk "CANS" 2031 named
// "CanShootMap", with every blocker in. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

class ImpassMap;
namespace fs
{
class Chunky;
}

// A shot-blocking entity: its id and its footprint on the ground.
struct ShotBlocker
{
    uint32_t id = 0;
    Math::OBB2f box;
};

class CanShootMap
{
public:
    static constexpr uint32_t kChunkVersion = 2031;

    // Every count 0 (no trace), no exclusions.
    void BuildFromImpassMap(const ImpassMap& impass);
    void Clear();
    bool IsBuilt() const { return m_built; }
    bool IsLoaded() const { return m_loaded; }
    const ByteGrid& GetGrid() const { return m_grid; }
    // Count 0; false outside the grid.
    bool CanShoot(int32_t x, int32_t y) const;

    // +1 or -1 on every cell lying wholly inside a blocker's footprint.
    void AddBlocker(const ShotBlocker& blocker);
    void RemoveBlocker(const ShotBlocker& blocker);

    // The blockers taken out become `group`: those no longer in it are put back (the last
    // entry moves into a freed place), those new to it are taken out and appended.
    void SetExclusions(const std::vector<ShotBlocker>& group);
    const std::vector<ShotBlocker>& GetExclusions() const { return m_excluded; }
    // An excluded entity that is destroyed is forgotten (its footprint is out of the grid).
    void ForgetExcluded(uint32_t id);

    // Writes the grid as it is with every excluded blocker put back.
    void Save(fs::Chunky& chunky) const;
    // Reads the next chunk when it is "CANS" of version 2031 exactly and its grid has the
    // impass map's size; the map is then built and loaded. A "CANS" of another version is
    // skipped and any other next chunk left alone; the map stays unbuilt. A damaged "CANS" throws
    // fs::Chunky::Exception and the map is unbuilt.
    void Load(fs::Chunky& chunky, const ImpassMap& impass);

private:
    ByteGrid m_grid;
    std::vector<ShotBlocker> m_excluded;
    bool m_built = false;
    bool m_loaded = false;
};
