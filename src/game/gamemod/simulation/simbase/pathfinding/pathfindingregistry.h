#pragma once

// The pathfinder's state record: whether its maps exist, how buildings are batched while the
// maps are (re)built, the entities that could not join the sectors, the occupancy entries it
// owns for its users, the timer around path requests and five live statistics channels
// ("astarGrid", "astarSector", "pathMemUsage", "pathHighReused", "pathTimeTotal", created in
// this order). The channels and the timer are instrumentation: nothing they measure reaches the
// simulation. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/util/perfblock.h"
#include "engine/util/statgraph.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorhost.h"

class SparseGridEntry;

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

    PathfindingRegistry();
    // Takes every owned entry out of its grid before destroying it (never the fatal stop of an
    // entry destroyed in a grid); the grids must still exist.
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
    std::vector<uint32_t> badEntities;   // ids the sectors refused, in the order refused
    std::vector<SectorBuilding> batchedBuildings;  // in construction order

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
