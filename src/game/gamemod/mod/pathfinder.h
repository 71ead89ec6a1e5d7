#pragma once

// The movement world's pathfinder: it owns the precise map (one layer per pass type, made from
// the impass map), the occupancy grid, the prediction grid, the reservation map and the precise
// searches over them, generates them, updates the precise map under a changed footprint and
// saves and loads its maps. A path is still the
// straight line of impass cells from the start to the target, found when every cell of it lets
// the footprint pass; there is no sector map yet. Simulation thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace fs
{
class Chunky;
}

class Pathfinder
{
public:
    static constexpr int32_t kPathNotFound = 0;
    static constexpr int32_t kPathFound = 1;

    // One pass type per mask (the impass bits a mover of that type may use; at least one).
    explicit Pathfinder(const ImpassMap& map, std::vector<uint8_t> passMasks = {ImpassMap::kLand});
    ~Pathfinder();
    Pathfinder(const Pathfinder&) = delete;
    Pathfinder& operator=(const Pathfinder&) = delete;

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
    bool HasSectorMap() const { return false; }

    // Builds the precise map anew from the impass map and empty occupancy grids (traces
    // "Finished GeneratePathfinding..."); the maps are then generated, not loaded.
    void Generate();
    bool IsGenerated() const { return m_generated; }
    bool IsLoaded() const { return m_loaded; }
    // The precise map again under a footprint whose impass cells changed.
    void UpdateArea(const Math::OBB2f& box);

    const std::vector<uint8_t>& GetPassMasks() const { return m_passMasks; }
    const PreciseMap& GetPreciseMap() const { return m_precise; }
    // Null until generated or loaded.
    SparseGrid* GetSparseGrid() { return m_sparseGrid.get(); }
    const SparseGrid* GetSparseGrid() const { return m_sparseGrid.get(); }
    // The precise searches over the maps and the cells units reserve; null / empty until the
    // maps are generated or loaded.
    PathPrecise* GetPathPrecise() { return m_preciseSearch.get(); }
    ReservationMap& GetReservationMap() { return m_reservation; }
    size_t GetMemoryUse() const;

    // Persistence: the folder "PFDR" 2011 with the precise map ("PRMP" 2032). Load reads the
    // folder; false (traced, nothing kept) when it is of another version or its precise map does
    // not load or fit the impass map, and the caller generates the maps. A damaged folder throws
    // fs::Chunky::Exception.
    static constexpr uint32_t kChunkVersion = 2011;
    void Save(fs::Chunky& chunky) const;
    bool Load(fs::Chunky& chunky);
    // The precise map's size alone (the folder "CMSH"), as the world data keeps it beside the
    // world. Load is true when the size read fits the impass map; the pathfinder is not changed.
    void SavePreciseMap(fs::Chunky& chunky) const;
    bool LoadPreciseMap(fs::Chunky& chunky) const;

private:
    class MaskPassable;

    void MakeGrids();
    PreciseMap::PassTypes PassTypes() const;

    const ImpassMap& m_map;
    std::vector<uint8_t> m_passMasks;
    std::vector<std::unique_ptr<MaskPassable>> m_passable;
    PreciseMap m_precise;
    std::unique_ptr<SparseGrid> m_sparseGrid;
    std::unique_ptr<SparseGrid> m_predictionGrid;
    ReservationMap m_reservation;
    std::unique_ptr<PathPrecise> m_preciseSearch;
    bool m_generated = false;
    bool m_loaded = false;
};
