#pragma once

// The movement world's pathfinder: it owns the precise map (one layer per pass type, made from
// the impass map), the path sector map over it, the occupancy grid, the prediction grid, the
// reservation map and the precise searches over them, generates them, updates the precise map
// under a changed footprint, keeps the sectors current as buildings are constructed and removed
// (batched until the first step, and while the entities are entered again) and saves and loads
// its maps. A path is still the straight line of impass cells from the start to the target,
// found when every cell of it lets the footprint pass. Simulation thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingregistry.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorhost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormapholder.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace fs
{
class Chunky;
}

class Entity;
class TerrainCoverMap;
namespace pathmap
{
class IsEquivalent;

// The world's answer to a change of the impassability under an entity's footprint: the
// footprint record (the entity's id and box) and the entity when the caller has it (null: the
// answer looks it up by id).
class NotifyImpassChange
{
public:
    virtual ~NotifyImpassChange() = default;
    virtual void Notify(const SectorBuilding& footprint, const Entity* entity) = 0;
};

// The map priority of an entity's footprint (where footprints overlap, the higher keeps the
// cells).
class GetMapPriority
{
public:
    virtual ~GetMapPriority() = default;
    virtual int32_t GetPriority(uint32_t entityId) const = 0;
};
}  // namespace pathmap

// What the pathfinder is generated from, filled before generation: per pass type (in pass-type
// order) the passability test and the one that ignores buildings, the can-build test, the
// cell equivalence of the sectors, the six impassability hooks, the map priority and the impass
// map's size. The pathfinder fills it with its own tests and answers that do nothing; the
// world puts in its own.
struct PathfinderSetup
{
    enum Hook : size_t
    {
        H_AddBuilding,
        H_ConstructBuilding,
        H_RemoveBuilding,
        H_PreviewBuilding,
        H_AddStaticEntity,
        H_RemoveStaticEntity,
        H_Count,
    };

    std::vector<const pathmap::IsPassable*> passable;
    std::vector<const pathmap::IsPassable*> passableIgnoringBuildings;
    const pathmap::IsPassable* canBuild = nullptr;
    pathmap::IsEquivalent* isEquivalent = nullptr;
    std::array<pathmap::NotifyImpassChange*, H_Count> notify{};
    const pathmap::GetMapPriority* mapPriority = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    // Both pass-type lists non-empty and of one length, every test, hook and the priority
    // present, and both sizes above 0.
    bool IsComplete() const;
};

class Pathfinder
{
public:
    static constexpr int32_t kPathNotFound = 0;
    static constexpr int32_t kPathFound = 1;
    static constexpr const char* kOutOfSectors = "Ran out of PathSectors due to map fragmentation.";

    // What the world does when a building enters or leaves the sector map: stamp or restore
    // its footprint in the impass, can-build and can-shoot maps; and the map priority of a
    // building.
    class IBuildingHooks
    {
    public:
        virtual ~IBuildingHooks() = default;
        virtual void OnConstructBuilding(const SectorBuilding& building) = 0;
        virtual void OnRemoveBuilding(const SectorBuilding& building) = 0;
        virtual int32_t GetMapPriority(uint32_t entityId) const = 0;
        // Before the stop when the ids ran out during a match: the step's sync dump.
        virtual void OnSectorsExhausted() {}
    };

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
    // The sector records (placeholders and dead ones included); 0 without a sector map.
    int32_t GetSectorCount() const;
    bool HasSectorMap() const { return m_sectorMapValid; }
    const PathSectorMap& GetSectorMap() const { return *m_sectors.map; }
    PathSectorMapHolder& GetSectors() { return m_sectors; }

    // The cover map the sectors tell cells apart by (none: one cover type everywhere), and
    // the world's building hooks (none: buildings change only the sectors).
    void SetCoverMap(const TerrainCoverMap* cover) { m_coverMap = cover; }
    // The construct and remove hooks and the map priority of the set-up become the hooks' (null:
    // answers that do nothing).
    void SetBuildingHooks(IBuildingHooks* hooks);

    // The set-up record. Generating or loading the maps with an incomplete one is a fatal stop
    // ("SIM -- Error Pathfinding PostGenerate Failed.").
    PathfinderSetup& GetSetup() { return m_setup; }
    const PathfinderSetup& GetSetup() const { return m_setup; }
    // Tells the set-up's hook of that kind.
    void NotifyImpassChange(PathfinderSetup::Hook hook, const SectorBuilding& footprint,
                            const Entity* entity);

    // Builds the precise map and the sector map anew from the impass map, and empty
    // occupancy grids (traces the sector count and time, then "Finished
    // GeneratePathfinding..."); the maps are then generated, not loaded. Throws
    // std::runtime_error with kOutOfSectors when the sector ids ran out (the map cannot be
    // played), so a map being loaded fails to load.
    void Generate();
    // The same without the sector map (HasSectorMap stays false): for maps about to be read
    // from a file, whose sector map comes with them.
    void GenerateWithoutSectors();
    bool IsGenerated() const { return m_registry.mapsGenerated; }
    bool IsLoaded() const { return m_loaded; }
    // Releases the occupancy grids and the searches and forgets the maps, after every entity
    // left them (the world's teardown): what uses the maps next must generate or load them.
    void TearDown();
    // The precise map again under a footprint whose impass cells changed.
    void UpdateArea(const Math::OBB2f& box);

    // Buildings (entities with building dynamics). While batching (from creation to the end
    // of the first SimulatePre, and while re-marking) a constructed building waits; otherwise
    // it is carved into the sectors at once. Running out of sector ids during a match stops
    // the program (the machines could no longer agree) after writing the step's sync dump.
    void OnBuildingConstructed(const SectorBuilding& building);
    // What became of a building leaving the maps: only taken out of the batch (never carved or
    // stamped), left in the sectors while every entity leaves them at a teardown, or removed.
    enum RemovedBuilding
    {
        RB_Unbatched,
        RB_SectorsKept,
        RB_Removed,
    };
    RemovedBuilding OnBuildingRemoved(const SectorBuilding& building);
    bool IsBatchingBuildings() const { return m_registry.IsBatchingBuildings(); }
    // Re-marking batches the buildings and collects the ones no sector took; ending it traces
    // them by id ("  Pathfinding - Bad entity '%s'" with the name the callback gives).
    void BeginReMarking();
    void EndReMarking(const std::function<std::string(uint32_t entityId)>& nameOf);
    size_t GetBatchedCount() const { return m_registry.batchedBuildings.size(); }
    void AddBatchedBuildings();
    // Every entity is about to leave the maps at once: building removals leave the sectors
    // alone (unless the option "pf_invalidate_test" is given) and the sector map is cleared
    // when it ends.
    void BeginRemoveAll();
    void EndRemoveAll();
    // Once per step before the entities: generates the maps when missing, compacts the
    // sectors, adds the batched buildings and compacts again; after a load of both maps the
    // first call only compacts.
    void SimulatePre();
    // The bytes of each part and their sum (with the pathfinder itself).
    struct MemoryFigures
    {
        size_t preciseMap = 0;
        size_t sectorMap = 0;
        size_t sparseGrid = 0;
        size_t pathPrecise = 0;
        size_t pathHigh = 0;
        size_t reservationMap = 0;
        size_t predictionGrid = 0;
        size_t total = 0;
    };
    MemoryFigures GetMemoryFigures() const;
    // The memory report: the figures into the log "PathfinderMemory" and on the trace.
    void ReportMemory() const;
    // The step's statistics: 0 to "astarGrid" and "astarSector", the memory use to
    // "pathMemUsage" when that channel is enabled (else 0).
    void SubmitStatistics() const;
    // The state record, which also owns the maps (and the 51 x 51 cell marking grid).
    PathfindingRegistry& GetRegistry() { return m_registry; }
    const PathfindingRegistry& GetRegistry() const { return m_registry; }

    const std::vector<uint8_t>& GetPassMasks() const { return m_passMasks; }
    const PreciseMap& GetPreciseMap() const { return m_precise; }
    // Null until generated or loaded.
    SparseGrid* GetSparseGrid() { return m_sparseGrid.get(); }
    const SparseGrid* GetSparseGrid() const { return m_sparseGrid.get(); }
    SparseGrid* GetPredictionGrid() { return m_predictionGrid.get(); }
    // The precise searches over the maps and the cells units reserve; null / empty until the
    // maps are generated or loaded.
    PathPrecise* GetPathPrecise() { return m_preciseSearch.get(); }
    // The high-level search over the sector map; null without a sector map.
    PathHigh* GetPathHigh() { return m_high.get(); }
    ReservationMap& GetReservationMap() { return m_reservation; }
    size_t GetMemoryUse() const;

    // Persistence: the folder "PFDR" 2011 with the precise map ("PRMP" 2032) and the path
    // sector map ("PASM" 2030). Load reads the folder; false (traced, nothing kept) when it is
    // of another version or its precise map does not load or fit the impass map, and the
    // caller generates the maps. A sector map that is missing, of another version or refused
    // is generated from the loaded precise map. A damaged folder throws fs::Chunky::Exception.
    static constexpr uint32_t kChunkVersion = 2011;
    void Save(fs::Chunky& chunky) const;
    bool Load(fs::Chunky& chunky);
    // The precise map's size alone (the folder "CMSH"), as the world data keeps it beside the
    // world. Load is true when the size read fits the impass map; the pathfinder is not changed.
    void SavePreciseMap(fs::Chunky& chunky) const;
    bool LoadPreciseMap(fs::Chunky& chunky) const;

private:
    class ImpassMapPassable;
    class ImpassMapPassableIB;
    class SectorHost;
    class BuildingHookAdapter;

    void MakeGrids();
    void GenerateMaps(bool withSectors);
    void GenerateSectors();
    // Some sector under the building's footprint lists it.
    bool IsInSectors(const SectorBuilding& building) const;
    // Runs a sector update; ids running out stop the program.
    void UpdateSectors(bool updated);
    PreciseMap::PassTypes PassTypes() const;

    const ImpassMap& m_map;
    std::vector<uint8_t> m_passMasks;
    std::vector<std::unique_ptr<ImpassMapPassable>> m_passable;
    std::vector<std::unique_ptr<ImpassMapPassableIB>> m_passableTerrain;
    // The registry makes and owns the maps; the names below are its members. Its entries leave
    // the grids before they go.
    PathfindingRegistry::Owner m_registryOwner = PathfindingRegistry::Create();
    PathfindingRegistry& m_registry = *m_registryOwner;
    PreciseMap& m_precise = m_registry.preciseMap;
    std::unique_ptr<SparseGrid>& m_sparseGrid = m_registry.sparseGrid;
    std::unique_ptr<SparseGrid>& m_predictionGrid = m_registry.predictionGrid;
    ReservationMap& m_reservation = m_registry.reservationMap;
    std::unique_ptr<PathPrecise>& m_preciseSearch = m_registry.pathPrecise;
    std::unique_ptr<PathHigh>& m_high = m_registry.pathHigh;
    PathSectorMapHolder& m_sectors = m_registry.sectors;
    const TerrainCoverMap* m_coverMap = nullptr;
    IBuildingHooks* m_hooks = nullptr;
    std::unique_ptr<SectorHost> m_sectorHost;
    std::unique_ptr<BuildingHookAdapter> m_buildingHookAdapter;
    PathfinderSetup m_setup;
    bool m_loaded = false;
    bool m_sectorMapValid = false;
};
