#pragma once

// The pathfinder's state record: whether its maps exist, how buildings are batched while the
// maps are (re)built, the entities that could not join the sectors, the occupancy entries it
// owns for its users, the timer around path requests and five live statistics channels
// ("astarGrid", "astarSector", "pathMemUsage", "pathHighReused", "pathTimeTotal", created in
// this order). It also creates and owns the pathfinder's maps: the empty precise map, the path
// sector pair, the reservation map and the 51 x 51 cell marking grid at once, the occupancy and
// prediction grids and the searches once the pathfinder fills them; its destruction frees them
// after its entries left their grids. Made in the pathfinding memory pool ("SIM-Pathfinding").
// The channels and the timer are instrumentation: nothing they measure reaches the simulation.
// Simulation thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/util/perfblock.h"
#include "engine/util/statgraph.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorhost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormapholder.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

class MemPool;
class SparseGridEntry;

// A list of plain values in storage from a memory pool (data, count, the pool); it grows to
// twice its room (at least 8) when full and keeps its room when emptied.
template <typename T>
class PoolList
{
public:
    explicit PoolList(MemPool* pool) : m_pool(pool) {}
    ~PoolList();
    PoolList(const PoolList&) = delete;
    PoolList& operator=(const PoolList&) = delete;

    void push_back(const T& value);
    void clear() { m_count = 0; }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }
    const T& operator[](size_t i) const { return m_data[i]; }
    MemPool* GetPool() const { return m_pool; }

private:
    MemPool* m_pool;
    T* m_data = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

class PathfindingRegistry
{
public:
    enum StatChannel : size_t
    {
        SC_AStarGrid,
        SC_AStarSector,
        SC_PathMemUsage,
        SC_PathHighReused,
        SC_PathTimeTotal,
        SC_Count,
    };
    static constexpr const char* kChannelNames[SC_Count] = {
        "astarGrid", "astarSector", "pathMemUsage", "pathHighReused", "pathTimeTotal"};

    // A new registry in the pathfinding memory pool, with its empty maps.
    struct PoolDelete
    {
        void operator()(PathfindingRegistry* registry) const;
    };
    using Owner = std::unique_ptr<PathfindingRegistry, PoolDelete>;
    static Owner Create();

    PathfindingRegistry();
    // Takes every owned entry out of its grid before destroying it (never the fatal stop of an
    // entry destroyed in a grid), then frees the maps: the prediction grid, the sector pair, the
    // precise search, the occupancy grid, the high-level search and the reservation map's cells
    // in this order, the precise map and the cell marking grid with the registry.
    ~PathfindingRegistry();
    PathfindingRegistry(const PathfindingRegistry&) = delete;
    PathfindingRegistry& operator=(const PathfindingRegistry&) = delete;

    // State flags
    bool mapsGenerated = false;          // the maps exist; entities may be entered
    bool batchBuildings = true;          // until the end of the first pre-step
    bool reMarking = false;              // while every entity is entered again (batches too)
    bool skipNextPreStep = false;        // after a load of both maps
    bool suppressSectorRemoval = false;  // while every entity leaves at a teardown
    bool collectBadEntities = false;     // while re-marking
    PoolList<uint32_t> badEntities;      // ids the sectors refused, in the order refused
    std::vector<SectorBuilding> batchedBuildings;  // in construction order

    // The maps the pathfinder fills (the grids and searches null until it makes them).
    PreciseMap preciseMap;
    PathSectorMapHolder sectors;
    ReservationMap reservationMap;
    CellMarkGrid cellMarks;
    std::unique_ptr<SparseGrid> sparseGrid;
    std::unique_ptr<SparseGrid> predictionGrid;
    std::unique_ptr<PathPrecise> pathPrecise;
    std::unique_ptr<PathHigh> pathHigh;

    bool IsBatchingBuildings() const { return batchBuildings || reMarking; }
    // Notes a building the sectors refused while bad entities are collected.
    void RecordBadEntity(uint32_t entityId);

    // Occupancy entries owned for the pathfinder's users, by entity id (made on first ask).
    SparseGridEntry& GetEntry(uint32_t entityId);
    SparseGridEntry* FindEntry(uint32_t entityId);
    size_t GetEntryCount() const { return m_entries.size(); }
    // Takes every owned entry out of the grid it is in (before a grid goes).
    void UnlinkEntries();

    // Statistics
    void Submit(StatChannel channel, float value) const;
    bool IsChannelEnabled(StatChannel channel) const;
    StatGraph::Handle GetChannel(StatChannel channel) const { return m_channels[channel]; }

    // Brackets one path request: the request timer runs while the scope lives, and its reading
    // in milliseconds goes to "pathTimeTotal" when it ends.
    class RequestScope
    {
    public:
        explicit RequestScope(PathfindingRegistry* registry);
        ~RequestScope();
        RequestScope(const RequestScope&) = delete;
        RequestScope& operator=(const RequestScope&) = delete;

    private:
        PathfindingRegistry* m_registry;
    };
    const PerfBlock& GetRequestTimer() const { return m_requestTimer; }

private:
    std::map<uint32_t, std::unique_ptr<SparseGridEntry>> m_entries;
    PerfBlock m_requestTimer{""};
    StatGraph::Handle m_channels[SC_Count];
};
