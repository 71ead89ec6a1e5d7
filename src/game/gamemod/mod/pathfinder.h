#pragma once

// The movement world's pathfinder in its least form: a path is the straight line of impass
// cells from the start to the target, found when every cell of it lets the footprint pass.
// The whole map is one sector. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/mod/impassmap.h"

namespace fs
{
class Chunky;
}

class Pathfinder
{
public:
    static constexpr int32_t kPathNotFound = 0;
    static constexpr int32_t kPathFound = 1;

    explicit Pathfinder(const ImpassMap& map) : m_map(map) {}

    // The cells from the start's to the target's (both included, each touching the one before
    // along an edge or a corner) into `path`, and kPathFound when a footprint of `size` cells
    // with the movement mask passes all of them; otherwise kPathNotFound and `path` empty.
    int32_t FindPath(const Math::Vector2f& from, const Math::Vector2f& target, int32_t size,
                     uint8_t mask, std::vector<ImpassMap::Cell>& path) const;
    // The sum of the straight segments from `start` through the centres of the path's inner
    // cells to `end`; 0 for a path of fewer than two cells.
    float PathLength(const std::vector<ImpassMap::Cell>& path, const Math::Vector2f& start,
                     const Math::Vector2f& end) const;
    int32_t GetSectorCount() const { return m_map.IsBuilt() ? 1 : 0; }

    // Builds the precise and sector maps anew from the impass map (traces "Finished
    // GeneratePathfinding..."); they are then generated, not loaded.
    void Generate();
    bool IsLoaded() const { return m_loaded; }

    // Persistence: the folder "PFDR" 2011 with the precise map (folder "CMSH" with a "DATA"
    // chunk: its width and height in cells) and the sector map ("SECT": the sector count).
    // Load reads the folder; false (traced, nothing kept) when its maps do not fit the impass
    // map, and the caller generates them. A damaged folder throws fs::Chunky::Exception.
    static constexpr uint32_t kChunkVersion = 2011;
    void Save(fs::Chunky& chunky) const;
    bool Load(fs::Chunky& chunky);
    // The precise map alone (the folder "CMSH"), as the world data keeps it beside the world.
    // Load is true when the map read fits the impass map; the pathfinder is not changed.
    void SavePreciseMap(fs::Chunky& chunky) const;
    bool LoadPreciseMap(fs::Chunky& chunky) const;

private:
    const ImpassMap& m_map;
    bool m_loaded = false;
};
