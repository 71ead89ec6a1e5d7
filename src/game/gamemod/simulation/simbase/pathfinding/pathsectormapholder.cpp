/*
 * Creates and destroys the map together with its generator, and answers queries on the map: the
 * sector id at a world position, the records, a centre cell, and a flood over the sector links.
 * The generator refers to the map, which sets the order of creation and destruction.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormapholder.h"

PathSectorMapHolder CreatePathSectorMapHolder()
{
    PathSectorMapHolder holder;
    holder.map = std::make_unique<PathSectorMap>();
    holder.gen = std::make_unique<PathSectorGen>(*holder.map);
    return holder;
}

void DestroyPathSectorMapHolder(PathSectorMapHolder& holder)
{
    if (holder.map != nullptr)
    {
        holder.map->Clear();
    }
    holder.gen.reset();
    holder.map.reset();
}

uint16_t GetSectorIDAtPosition(const PathSectorMapHolder& holder, float x, float z)
{
    const PathSectorMap& map = *holder.map;
    // An unset cell size of 0 counts as 1 to avoid dividing by zero; positions outside the grid
    // give id 0.
    const float s = map.GetCellSize() > 0.0f ? map.GetCellSize() : 1.0f;
    const PathCell cell =
        GroundDynamicsUtils::WorldToCell(x / s, z / s, static_cast<float>(map.GetWidth()) * 0.5f,
                                         static_cast<float>(map.GetHeight()) * 0.5f);
    return map.GetCell(cell.x, cell.y);
}

// Entry i is record i, placeholders and dead records included. The pointers are borrowed and
// dangle once the map destroys its records.
std::vector<const PathSector*> CopySectorList(const PathSectorMapHolder& holder)
{
    std::vector<const PathSector*> sectors;
    sectors.reserve(holder.map->GetRecordCount());
    for (const auto& sector : holder.map->GetRecords())
    {
        sectors.push_back(sector.get());
    }
    return sectors;
}

bool GetSectorCentreCell(uint16_t id, PathCell& cell, const PathSectorMapHolder& holder)
{
    // Null only for an id beyond the records; a dead record still answers true.
    const PathSector* sector = holder.map->GetSector(id);
    if (sector == nullptr)
    {
        return false;
    }
    cell = {sector->centreX, sector->centreY};
    return true;
}

bool SectorHasEntityID(uint32_t entityId, const PathSector& sector)
{
    return sector.HasBuilding(entityId);
}

// Breadth-first flood from start over links at least minimum wide. A parent of 0 means not
// reached, and start is its own parent. With links 2-5 of width 7 and 5-9 of width 3, minimum 5
// and start 2 give parents[5] = 2 and parents[9] = 0.
void CalcMajorSector(PathSectorMapHolder& holder, size_t passType, int32_t minimum, uint16_t start,
                     std::vector<uint16_t>& parents)
{
    PathSectorMap& map = *holder.map;
    const size_t count = map.GetRecordCount();
    std::vector<uint16_t>& queue = map.GetScratchQueue();
    queue.clear();
    queue.reserve(count);
    parents.assign(count, 0);
    if (start >= count)
    {
        return;
    }
    parents[start] = start;
    queue.push_back(start);
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const PathSector* sector = map.GetSector(queue[head]);
        if (sector == nullptr || passType >= sector->lists.size())
        {
            continue;
        }
        for (const SectorLink& link : sector->lists[passType].GetLinks())
        {
            if (static_cast<int32_t>(link.width) >= minimum && link.neighbour < count &&
                parents[link.neighbour] == 0)
            {
                // Set before queueing, so a sector enters the queue only once.
                parents[link.neighbour] = queue[head];
                queue.push_back(link.neighbour);
            }
        }
    }
}
