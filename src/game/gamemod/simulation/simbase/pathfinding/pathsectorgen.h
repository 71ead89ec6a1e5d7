#pragma once

// The generator of the path sector map: grows blobs of at most 100 equivalent cells inside a
// 16 x 16 box, labels their components, splits them by the unit sizes 7, 5 and 3, links the
// sectors per pass type with the widest crossing, and keeps the map current when buildings
// are added and removed: a footprint is carved into sectors of its own that list the
// building, the sectors around it are grown again and everything touched is relinked.
// Compact renumbers the live sectors 2, 3, ... Generation and updates answer false when the
// sector ids ran out (the map is then unusable). Simulation thread.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/simbase/pathfinding/floodfillqueue.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorhost.h"
#include "game/gamemod/simulation/simbase/pathfinding/subsectorfloodfills.h"

class PathSectorMap;
struct PathSector;

// An inclusive rectangle of cells.
struct CellRect
{
    PathCell min;
    PathCell max;
};

class PathSectorGen
{
public:
    static constexpr float kUpdateMargin = 4.01f;

    explicit PathSectorGen(PathSectorMap& map) : m_map(map) {}
    void SetHost(IPathSectorHost* host) { m_host = host; }
    IPathSectorHost* GetHost() const { return m_host; }
    PathSectorMap& GetMap() { return m_map; }
    FloodFillQueue& GetQueue() { return m_queue; }

    // The whole map from the precise maps (traces "Generating PathSectorMap..."); the caller
    // sets the loaded flag.
    bool Generate();
    // Building updates.
    bool AddBuilding(const SectorBuilding& building);
    bool AddBuildings(std::vector<SectorBuilding> group);
    bool RemoveBuilding(const SectorBuilding& building);
    void Compact();

    // Steps, also used by the tests
    bool GenerateSubSectors();
    void MapAdjacency();
    PathSector* CreateSector(const PathCell& min, const PathCell& max, uint16_t id);
    // The centre cell of a sector's box: the box's middle when the sector holds it, else the
    // nearest hit of four scans from the box's left and top edges; false for none.
    bool FindSectorCenter(int32_t x0, int32_t y0, int32_t w, int32_t h, uint16_t id,
                          PathCell& centre) const;
    // The cells of a box's rectangle (clamped to the grid).
    CellRect BoxToCellRect(const Math::OBB2f& box) const;
    void RelinkSector(PathSector* sector);

private:
    void BuildSubSectors(const PathCell& min, const PathCell& max, std::vector<PathSector*>& out);
    uint64_t ComputeExcludedPassTypes(const PathCell& min, const PathCell& max) const;
    uint32_t RefineBySize(LabelSet& labels, uint32_t first, uint32_t last, LabelBuffer& blob,
                          uint64_t excluded, const PathCell& min);
    // A connected component whose cells all fit a unit of `size`, or none do, gives at most
    // one region, so it needs no split.
    bool FitsEverywhereOrNowhere(int32_t size, uint32_t component, const LabelBuffer& blob,
                                 uint64_t excluded, const PathCell& min) const;
    uint32_t SplitComponent(int32_t size, uint32_t component, uint32_t next,
                            const LabelBuffer& blob, LabelBuffer& split, uint64_t excluded,
                            const PathCell& min);
    void AbsorbLeftoverCells(uint32_t component, uint32_t lo, uint32_t hi, LabelBuffer& labels);
    // One sector per label with cells; with `filter` not 0 only over grid cells holding it.
    // Appends (label, record) in label order.
    void CreateSubSectors(const LabelSet& labels, const PathCell& min, const LabelBuffer& buffer,
                          uint16_t filter, std::vector<std::pair<uint32_t, PathSector*>>& out);

    void CarveFootprint(const PathCell& min, LabelBuffer& mask, std::vector<PathSector*>& out);
    void InsertBuilding(uint32_t entityId, const std::vector<PathSector*>& sectors) const;
    void RebuildSector(PathSector& sector, std::vector<PathSector*>& out);
    void FreeVanishedSectors(const CellRect& area, const std::vector<uint16_t>& touched);
    void KillSector(PathSector& sector);
    void UnlinkSector(uint16_t id, PathSector& sector);
    void UnlinkSectors(const std::vector<uint16_t>& ids);
    void RelinkSectors(const std::vector<uint16_t>& ids);
    // The ids of the cells under a box, in the order met, once each.
    void CollectSectorsUnderBox(const Math::OBB2f& box, std::vector<uint16_t>& ids,
                                std::vector<bool>& seen) const;
    void ForEachCellUnder(const Math::OBB2f& box,
                          const std::function<void(int32_t, int32_t)>& f) const;
    void ClearLinks(PathSector& sector) const;
    size_t PassTypeCount() const;
    uint16_t Clearance(size_t passType, int32_t x, int32_t y) const;

    PathSectorMap& m_map;
    IPathSectorHost* m_host = nullptr;
    FloodFillQueue m_queue;
    std::vector<uint16_t> m_compactIds;  // Compact's id table, kept between calls
};
