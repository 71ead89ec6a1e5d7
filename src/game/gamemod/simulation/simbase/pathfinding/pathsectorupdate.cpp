// The building updates and the compaction of the path sector generator.

#include <algorithm>
#include <set>

#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "engine/util/perfblock.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorgen.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

namespace
{
// CarveFootprint works through these from left to right, and the pieces one size splits off are
// the input of the next, so their order shapes the sectors that come out.
constexpr int32_t kSplitSizes[] = {7, 5, 3};

// Removes each id failing the test by moving the last id into its place.
template <typename Test>
void FilterIds(std::vector<uint16_t>& ids, Test keep)
{
    // The index stays put after a removal, because the id moved into slot i has not been tested
    // yet. {4, 9, 6} with 4 failing becomes {6, 9} and 6 is tested next, so the order of the ids
    // is not kept.
    for (size_t i = 0; i < ids.size();)
    {
        if (keep(ids[i]))
        {
            ++i;
        }
        else
        {
            ids[i] = ids.back();
            ids.pop_back();
        }
    }
}

// Adds an id to a touched list once.
void Touch(std::vector<uint16_t>& ids, std::vector<bool>& seen, uint16_t id)
{
    // The flags grow on demand and at least double, so rising ids do not force a resize each time:
    // at size 6, id 7 makes it 12 and id 40 makes it 41.
    if (id >= seen.size())
    {
        seen.resize(std::max<size_t>(seen.size() * 2, size_t{id} + 1), false);
    }
    if (!seen[id])
    {
        seen[id] = true;
        ids.push_back(id);
    }
}
}  // namespace

void PathSectorGen::ForEachCellUnder(const Math::OBB2f& box,
                                     const std::function<void(int32_t, int32_t)>& f) const
{
    const int32_t width = m_map.GetWidth();
    const int32_t height = m_map.GetHeight();
    // The halves are worked out in float, so an odd width of 5 passes 2.5 and not 2.
    ForEachCellRowInBox(box, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
                        width, height,
                        [&](int32_t y, int32_t first, int32_t last)
                        {
                            for (int32_t x = first; x <= last; ++x)
                            {
                                f(x, y);
                            }
                        });
}

// Appends to ids, so calls that share one ids and seen pair gather a union without duplicates. Ids
// below kFirstId come along as well; both callers filter them out later.
void PathSectorGen::CollectSectorsUnderBox(const Math::OBB2f& box, std::vector<uint16_t>& ids,
                                           std::vector<bool>& seen) const
{
    ForEachCellUnder(box, [&](int32_t x, int32_t y) { Touch(ids, seen, m_map.GetCell(x, y)); });
}

bool PathSectorGen::AddBuilding(const SectorBuilding& building)
{
    return AddBuildings({building});
}

// Works in fixed stages: bring the host's maps up to date, carve each footprint into sectors of
// its own, free the sectors that lost their last cell, then unlink, rebuild and relink what is
// left around the footprints. False means the sector ids ran out and the work stopped midway,
// before any relinking.
bool PathSectorGen::AddBuildings(std::vector<SectorBuilding> group)
{
    if (group.empty())
    {
        return true;
    }
    // Lowest priority first and, on a tie, the higher id first: the reverse of the order
    // InsertBuilding keeps in a sector's list. Equal ids end up side by side, which the unique
    // call below relies on, and the stable sort keeps the first given of them.
    std::stable_sort(group.begin(), group.end(),
                     [this](const SectorBuilding& a, const SectorBuilding& b)
                     {
                         const int32_t pa = m_host->GetMapPriority(a.id);
                         const int32_t pb = m_host->GetMapPriority(b.id);
                         return pa != pb ? pa < pb : a.id > b.id;
                     });
    group.erase(
        std::unique(group.begin(), group.end(),
                    [](const SectorBuilding& a, const SectorBuilding& b) { return a.id == b.id; }),
        group.end());
    // The host hears of the whole group before its maps are brought up to date, and both come
    // before the carving, which reads the precise map.
    for (const SectorBuilding& building : group)
    {
        m_host->NotifyConstructBuilding(building);
    }
    if (group.size() == 1)
    {
        m_host->UpdatePreciseMaps(group.front().box);
    }
    else
    {
        m_host->RegeneratePreciseMaps();
    }

    std::vector<uint16_t> touched;
    std::vector<bool> seen;
    CellRect area{};
    bool anyArea = false;
    for (const SectorBuilding& building : group)
    {
        const CellRect rect = BoxToCellRect(building.box);
        LabelBuffer mask;
        // Both corners of the rectangle are inside it, hence the + 1: columns 4 to 6 need a mask 3
        // wide.
        mask.Assign(rect.max.x - rect.min.x + 1, rect.max.y - rect.min.y + 1);
        bool any = false;
        ForEachCellUnder(
            building.box,
            [&](int32_t x, int32_t y)
            {
                // The mask covers just the rectangle, so a cell outside it would index past the
                // buffer.
                if (x >= rect.min.x && x <= rect.max.x && y >= rect.min.y && y <= rect.max.y)
                {
                    mask.At(x - rect.min.x, y - rect.min.y) = 1;
                    any = true;
                }
            });
        // A building with no cell in the mask has nothing to carve and adds nothing to the area,
        // though the host has already been told of it.
        if (!any)
        {
            continue;
        }
        const Math::OBB2f grown = WidenOBB2f(building.box, kUpdateMargin);
        const CellRect grownRect = BoxToCellRect(grown);
        if (!anyArea)
        {
            area = grownRect;
            anyArea = true;
        }
        area.min.x = std::min(area.min.x, grownRect.min.x);
        area.min.y = std::min(area.min.y, grownRect.min.y);
        area.max.x = std::max(area.max.x, grownRect.max.x);
        area.max.y = std::max(area.max.y, grownRect.max.y);
        // Must run before the carving: a sector that lies wholly under the footprint is gone from
        // the grid afterwards and could no longer be found there to be freed.
        CollectSectorsUnderBox(grown, touched, seen);
        std::vector<PathSector*> carved;
        CarveFootprint(rect.min, mask, carved);
        // Comes after CarveFootprint, which overwrites the building lists of the sectors it makes.
        InsertBuilding(building.id, carved);
        for (const PathSector* sector : carved)
        {
            Touch(touched, seen, sector->id);
        }
        if (m_map.RanOutOfIds())
        {
            return false;
        }
    }
    if (anyArea)
    {
        // Waits until the whole group is carved, since a later footprint may take the last cells
        // of a sector that an earlier one left standing.
        FreeVanishedSectors(area, touched);
    }
    FilterIds(touched,
              [this](uint16_t id)
              {
                  const PathSector* sector = m_map.GetSector(id);
                  return id >= PathSectorMap::kFirstId && sector != nullptr && sector->active;
              });
    // All links go before the first rebuild. RebuildSector ends in KillSector, which drops a
    // sector's own lists without telling its neighbours, so they would keep links to a dead id.
    UnlinkSectors(touched);
    std::vector<PathSector*> rebuilt;
    for (const uint16_t id : touched)
    {
        RebuildSector(*m_map.GetSector(id), rebuilt);
        if (m_map.RanOutOfIds())
        {
            return false;
        }
    }
    // Relinking waits until every touched sector is rebuilt, so that the border cells already
    // carry their final ids.
    for (PathSector* sector : rebuilt)
    {
        RelinkSector(sector);
    }
    return true;
}

// Turns the marked cells of the mask into sectors. A first fill sorts them into labelled pieces,
// each size in kSplitSizes then tries to split every piece further, and CreateSubSectors makes
// sectors of the labels that remain. Mask cell (0, 0) is map cell min, which is why the fills are
// given min as their offset.
void PathSectorGen::CarveFootprint(const PathCell& min, LabelBuffer& mask,
                                   std::vector<PathSector*>& out)
{
    LabelSet labels;
    FootprintLabelData data;
    ContinuityAndMatchingSectorSubSectorFloodFill pieces;
    pieces.SetBounds(0, 0, mask.width - 1, mask.height - 1);
    pieces.map = &m_map;
    pieces.host = m_host;
    pieces.mask = &mask;
    pieces.equivalence = &m_host->GetEquivalence();
    pieces.labels = &labels;
    pieces.data = &data;
    pieces.offsetX = min.x;
    pieces.offsetY = min.y;
    FloodFillPackage::FloodFillAll(pieces, m_queue);

    LabelBuffer split;
    for (const int32_t size : kSplitSizes)
    {
        if (labels.empty())
        {
            break;
        }
        // The range is fixed before the pass, so labels added during it lie above hi and wait for
        // the next size. With labels {2, 3}, splitting 2 in two adds 4 and 5; this pass still ends
        // at 3, and the next one runs from 3 to 5.
        const uint32_t lo = *labels.begin();
        const uint32_t hi = *labels.rbegin();
        for (uint32_t c = lo; c <= hi; ++c)
        {
            // Labels can have gaps, since a split piece gives up its number.
            if (labels.count(c) == 0)
            {
                continue;
            }
            split.Assign(mask.width, mask.height);
            // One above the highest label in use, taken afresh for each piece because an earlier
            // split may have added some.
            const uint32_t next = *labels.rbegin() + 1;
            ConnectivityVirtualSubSectorFloodFill fill;
            fill.SetBounds(0, 0, mask.width - 1, mask.height - 1);
            fill.precise = &m_host->GetPreciseMap();
            fill.split = &split;
            fill.mask = &mask;
            fill.data = &data;
            fill.passTypeCount = PassTypeCount();
            fill.offsetX = min.x;
            fill.offsetY = min.y;
            fill.size = size;
            fill.current = next;
            fill.component = c;
            FloodFillPackage::FloodFillAll(fill, m_queue);
            // The fill moves current on by one for each piece it finds, so the difference is their
            // number: from 6 to 9 means the labels 6, 7 and 8.
            const uint32_t n = fill.current - next;
            if (n > 1)
            {
                labels.erase(c);
                for (uint32_t label = next; label < next + n; ++label)
                {
                    labels.insert(label);
                }
                // A zero in split is a cell the fill gave no label; it keeps its old value in the
                // mask.
                for (size_t i = 0; i < split.cells.size(); ++i)
                {
                    if (split.cells[i] != 0)
                    {
                        mask.cells[i] = split.cells[i];
                    }
                }
                // Those cells still carry c, which is no longer in the label set, so they have to
                // be dealt with before sectors are made from the set.
                AbsorbLeftoverCells(c, next, next + n - 1, mask);
            }
            else
            {
                // The piece stays whole and keeps label c. The trial label was not added to the
                // set, so the next piece starts from the same number and would inherit these
                // entries if they stayed.
                for (uint32_t label = next; label < next + n; ++label)
                {
                    data.excluded.erase(label);
                    data.buildings.erase(label);
                }
            }
        }
    }
    std::vector<std::pair<uint32_t, PathSector*>> made;
    CreateSubSectors(labels, min, mask, 0, made);
    for (const auto& [label, sector] : made)
    {
        sector->buildings = data.buildings[label];
        out.push_back(sector);
    }
}

// Keeps each list sorted by falling priority and, within one priority, by rising id. Adding id 5
// of priority 2 to a list holding id 3 (priority 2), id 8 (priority 2) and id 1 (priority 1) puts
// it between 3 and 8. An id already in the list is left where it is.
void PathSectorGen::InsertBuilding(uint32_t entityId, const std::vector<PathSector*>& sectors) const
{
    const int32_t priority = m_host->GetMapPriority(entityId);
    for (PathSector* sector : sectors)
    {
        std::vector<uint32_t>& list = sector->buildings;
        if (std::find(list.begin(), list.end(), entityId) != list.end())
        {
            continue;
        }
        auto at = std::find_if(list.begin(), list.end(),
                               [&](uint32_t other)
                               {
                                   const int32_t p = m_host->GetMapPriority(other);
                                   return p < priority || (p == priority && other > entityId);
                               });
        list.insert(at, entityId);
    }
}

// Clears only this sector's side of the links, so the sector has to be unlinked from its
// neighbours first. The record stays in place, marked inactive, until Compact drops it.
void PathSectorGen::KillSector(PathSector& sector)
{
    m_map.RecycleSectorId(sector.id);
    sector.active = false;
    sector.lists.clear();
}

// Frees the touched sectors that no longer own a cell in the area. One scan of the area notes the
// ids still present, so the cost does not grow with cells times sectors.
void PathSectorGen::FreeVanishedSectors(const CellRect& area, const std::vector<uint16_t>& touched)
{
    std::vector<bool> present(m_map.GetRecordCount(), false);
    for (int32_t y = area.min.y; y <= area.max.y; ++y)
    {
        for (int32_t x = area.min.x; x <= area.max.x; ++x)
        {
            const uint16_t id = m_map.GetCell(x, y);
            if (id < present.size())
            {
                present[id] = true;
            }
        }
    }
    for (const uint16_t id : touched)
    {
        PathSector* sector = m_map.GetSector(id);
        // The presence flag is read last, once the id is known to have a record, because the flags
        // are only as many as the records.
        if (id < PathSectorMap::kFirstId || sector == nullptr || !sector->active || present[id])
        {
            continue;
        }
        // Unlinking needs the lists that KillSector clears, so this order cannot be swapped.
        UnlinkSector(id, *sector);
        KillSector(*sector);
    }
}

// Replaces a sector by new ones, at least one fill for each connected piece of its remaining
// cells, and then retires the old record. The new sectors are appended to out and have yet to be
// linked.
void PathSectorGen::RebuildSector(PathSector& sector, std::vector<PathSector*>& out)
{
    if (!sector.active)
    {
        return;
    }
    CellGrid16& grid = m_map.GetGrid();
    // Clips the sector's box to the grid: x -2 with width 5 covers columns -2 to 2 and is scanned
    // from 0 to 2.
    const int32_t x0 = std::max(sector.x, 0);
    const int32_t y0 = std::max(sector.y, 0);
    const int32_t x1 = std::min(sector.x + sector.width - 1, grid.width - 1);
    const int32_t y1 = std::min(sector.y + sector.height - 1, grid.height - 1);
    // out is shared by the calls of one update, so this marks where the sectors of this call
    // begin.
    const size_t firstMade = out.size();
    // Id and buildings are copied now because they are needed after new records have been added.
    const std::vector<uint32_t> buildings = sector.buildings;
    const uint16_t id = sector.id;
    if (x0 <= x1 && y0 <= y1)
    {
        RebuildSubSectorFloodFill fill;
        fill.SetBounds(x0, y0, x1, y1);
        fill.fillValue = PathSectorMap::kBlobMark;
        fill.matchingId = id;
        fill.grid = &grid;
        int32_t x = x0;
        int32_t y = y0;
        while (FloodFillPackage::FindNextSeed(fill, x, y))
        {
            // The box starts again at the seed, so it ends up around this piece alone and not
            // around the earlier ones.
            fill.box.Reset(x, y);
            if (FloodFillPackage::FloodFill(m_queue, fill, x, y) > 0)
            {
                BuildSubSectors({fill.box.minX, fill.box.minY}, {fill.box.maxX, fill.box.maxY},
                                out);
            }
            if (m_map.RanOutOfIds())
            {
                return;
            }
        }
    }
    // The records may have moved while new ones were appended.
    PathSector& old = *m_map.GetSector(id);
    // The id is given back only now. Freed earlier, it could go to one of the new sectors, whose
    // cells the fill would then match as still waiting.
    KillSector(old);
    if (!buildings.empty())
    {
        // Each new piece inherits the whole building list of the old sector.
        for (size_t i = firstMade; i < out.size(); ++i)
        {
            out[i]->buildings = buildings;
        }
    }
}

// Also sets the number of lists to one per pass type, which a killed sector, with none, does not
// have.
void PathSectorGen::ClearLinks(PathSector& sector) const
{
    sector.lists.assign(PassTypeCount(), SectorLinkList());
}

// Links are kept on both sides, so each neighbour's entry for this id is removed under the same
// pass type before the own lists are emptied. The empty lists remain, which lets a neighbour that
// is relinked later add to them again. RelinkSector adds no link from a sector to itself, so
// RemoveLink does not change the list being walked.
void PathSectorGen::UnlinkSector(uint16_t id, PathSector& sector)
{
    for (size_t k = 0; k < sector.lists.size(); ++k)
    {
        for (const SectorLink& link : sector.lists[k].GetLinks())
        {
            PathSector* other = m_map.GetSector(link.neighbour);
            if (other != nullptr && k < other->lists.size())
            {
                other->lists[k].RemoveLink(id);
            }
        }
        sector.lists[k].Clear();
    }
}

void PathSectorGen::UnlinkSectors(const std::vector<uint16_t>& ids)
{
    for (const uint16_t id : ids)
    {
        PathSector* sector = m_map.GetSector(id);
        if (id >= PathSectorMap::kFirstId && sector != nullptr)
        {
            UnlinkSector(id, *sector);
        }
    }
}

// Rebuilds the links from the grid by looking across every cell border of the sector. Each link is
// written on both sides, so two sectors relinked one after the other end up linked in either
// order.
void PathSectorGen::RelinkSector(PathSector* sector)
{
    if (sector == nullptr || !sector->active)
    {
        return;
    }
    ClearLinks(*sector);
    const CellGrid16& grid = m_map.GetGrid();
    const size_t passTypes = PassTypeCount();
    constexpr int32_t kOffsets[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (int32_t y = sector->y; y < sector->y + sector->height; ++y)
    {
        for (int32_t x = sector->x; x < sector->x + sector->width; ++x)
        {
            // The box may also hold cells of other sectors, so only cells with this id count.
            if (!grid.Contains(x, y) || grid.At(x, y) != sector->id)
            {
                continue;
            }
            for (const auto& offset : kOffsets)
            {
                const int32_t nx = x + offset[0];
                const int32_t ny = y + offset[1];
                if (!grid.Contains(nx, ny))
                {
                    continue;
                }
                const uint16_t n = grid.At(nx, ny);
                PathSector* other = m_map.GetSector(n);
                // Lists that are too short belong to a sector not set up yet; indexing them by
                // pass type would run past the end. Such a neighbour makes the link when its own
                // turn comes.
                if (n == sector->id || n < PathSectorMap::kFirstId || other == nullptr ||
                    !other->active || other->lists.size() < passTypes)
                {
                    continue;
                }
                for (size_t k = 0; k < passTypes; ++k)
                {
                    // A crossing is as wide as its narrower cell: clearance 5 here and 3 across
                    // the border offers a width of 3 to both sides.
                    const uint16_t w = std::min(Clearance(k, nx, ny), Clearance(k, x, y));
                    sector->lists[k].AddLink(n, w);
                    other->lists[k].AddLink(sector->id, w);
                }
            }
        }
    }
}

// Works in two rounds: sectors without buildings first, then those with buildings. The second
// round also takes in neighbours with buildings that were not in ids, and the set makes sure each
// is relinked once.
void PathSectorGen::RelinkSectors(const std::vector<uint16_t>& ids)
{
    std::set<uint16_t> deferred;
    for (const uint16_t id : ids)
    {
        PathSector* sector = m_map.GetSector(id);
        if (id < PathSectorMap::kFirstId || sector == nullptr)
        {
            continue;
        }
        if (!sector->buildings.empty())
        {
            deferred.insert(id);
            continue;
        }
        RelinkSector(sector);
        for (const SectorLinkList& list : sector->lists)
        {
            for (const SectorLink& link : list.GetLinks())
            {
                const PathSector* other = m_map.GetSector(link.neighbour);
                if (other != nullptr && !other->buildings.empty())
                {
                    // Only noted here: relinking the neighbour now would add to the very lists
                    // these loops are walking.
                    deferred.insert(link.neighbour);
                }
            }
        }
    }
    for (const uint16_t id : deferred)
    {
        RelinkSector(m_map.GetSector(id));
    }
}

// Takes the building out of the sector lists and renews the links around it, but does not merge
// the carved sectors back together. It creates no sectors, so it cannot run out of ids and returns
// true on both paths.
bool PathSectorGen::RemoveBuilding(const SectorBuilding& building)
{
    m_host->NotifyRemoveBuilding(building);
    // The maps must show the building gone before the links below are measured again.
    m_host->UpdatePreciseMaps(building.box);
    std::set<uint16_t> carrying;
    ForEachCellUnder(building.box,
                     [&](int32_t x, int32_t y)
                     {
                         const uint16_t id = m_map.GetCell(x, y);
                         const PathSector* sector = m_map.GetSector(id);
                         if (id >= PathSectorMap::kFirstId && sector != nullptr &&
                             sector->HasBuilding(building.id))
                         {
                             carrying.insert(id);
                         }
                     });
    if (carrying.empty())
    {
        return true;
    }
    std::vector<uint16_t> around;
    std::vector<bool> seen;
    CollectSectorsUnderBox(WidenOBB2f(building.box, kUpdateMargin), around, seen);
    FilterIds(around,
              [this](uint16_t id)
              {
                  const PathSector* sector = m_map.GetSector(id);
                  return id >= PathSectorMap::kFirstId && sector != nullptr && sector->active;
              });
    // Needs the filter above, as it uses the record without a null check, and has to run before
    // the id is erased from the lists: afterwards the carrying sectors would pass too and be in
    // both groups.
    FilterIds(around, [&](uint16_t id) { return !m_map.GetSector(id)->HasBuilding(building.id); });
    for (const uint16_t id : carrying)
    {
        std::vector<uint32_t>& list = m_map.GetSector(id)->buildings;
        list.erase(std::remove(list.begin(), list.end(), building.id), list.end());
    }
    UnlinkSectors(around);
    RelinkSectors(std::vector<uint16_t>(carrying.begin(), carrying.end()));
    RelinkSectors(around);
    return true;
}

// Renumbers the live sectors without gaps and frees the dead records. Grid cells, records and
// links are changed through one table, so they stay in step; an id held elsewhere from before the
// call may name another sector afterwards.
void PathSectorGen::Compact()
{
    PerfBlock timer("");
    timer.Start();
    const PathSectorMap& map = m_map;
    const size_t count = map.GetRecordCount();
    const auto report = [&]
    {
        timer.Stop();
        if (Plat::Options::Exist("TimePathfinding"))
        {
            dbTracef("    Compacting Sectors from %d to %d took %f seconds.",
                     static_cast<int>(count), static_cast<int>(map.GetRecordCount()),
                     timer.GetSeconds());
        }
    };
    // A map left settled by the last compaction has nothing to compact.
    if (map.IsSettled())
    {
        report();
        return;
    }
    // When every sector is live and carries its own index the renumbering is the identity:
    // the grid, the records and the links stay as they are, only the free ids are rebuilt.
    bool identity = true;
    for (size_t i = 0; i < count && identity; ++i)
    {
        const PathSector& sector = *map.GetRecords()[i];
        identity = sector.id == i && (i < PathSectorMap::kFirstId || sector.active);
    }
    if (identity)
    {
        m_map.RebuildFreeIds();
        m_map.MarkSettled();
        report();
        return;
    }
    auto& records = m_map.GetRecords();
    std::vector<uint16_t>& newIds = m_compactIds;  // kept between calls: no allocation
    // Dead sectors keep this mark in the table. If the ids from kFirstId on are live, dead, live,
    // the first keeps its id, the second maps to the mark and the third moves down by one.
    newIds.assign(count, PathSectorMap::kBlobMark);
    uint32_t next = PathSectorMap::kFirstId;
    for (size_t i = 0; i < count; ++i)
    {
        if (i < PathSectorMap::kFirstId)
        {
            newIds[i] = static_cast<uint16_t>(i);
        }
        else if (records[i]->active)
        {
            newIds[i] = static_cast<uint16_t>(next++);
        }
    }
    for (uint16_t& cell : m_map.GetGrid().data)
    {
        // Values with no record behind them have no entry in the table and stay as they are.
        if (cell < count)
        {
            cell = newIds[cell];
        }
    }
    // The kept records move down in place, in their order; the others are freed.
    size_t kept = 0;
    // The write position never passes the read position, so a record only moves into a slot
    // already emptied. kept rises in step with the new ids, which makes each id equal its index
    // again. Only the owning pointer moves; the sector itself stays at its address.
    for (size_t i = 0; i < count; ++i)
    {
        if (i >= PathSectorMap::kFirstId && !records[i]->active)
        {
            records[i].reset();
            continue;
        }
        PathSector& sector = *records[i];
        sector.id = newIds[i];
        for (SectorLinkList& list : sector.lists)
        {
            for (SectorLink& link : list.GetLinks())
            {
                link.neighbour = link.neighbour < count ? newIds[link.neighbour] : link.neighbour;
            }
        }
        if (kept != i)
        {
            records[kept] = std::move(records[i]);
        }
        ++kept;
    }
    // Cuts off the tail, whose pointers have all been moved away or reset.
    records.resize(kept);
    m_map.RebuildFreeIds();
    report();
}
