/*
 * Builds the sector map from the precise map in two stages: the grid is cut into sectors, then
 * touching sectors are linked. Each flood-filled blob of equivalent cells carries a temporary mark
 * in the grid while it is labelled in a local buffer, split where clearance narrows, and given its
 * final ids. Those ids must be in the grid before a sector record is made, because the centre
 * search reads them, and all sectors must exist before the links are mapped. Running out of ids
 * stops the build with false before any linking.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorgen.h"

#include <algorithm>
#include <memory>

#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "engine/util/perfblock.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

namespace
{
// Tried from widest to narrowest, so the parts of a component split at 7 can be split again at 5
// and then at 3.
constexpr int32_t kSplitSizes[] = {7, 5, 3};
// One pass reaches one cell further, so 100 passes absorb cells up to 100 steps from a region.
constexpr int32_t kAbsorbPasses = 100;

bool TimePathfinding()
{
    return Plat::Options::Exist("TimePathfinding");
}
}  // namespace

// The limit of 64 matches the uint64_t mask of excluded pass types, which has one bit per type.
// The same count sizes each sector's lists and bounds the loops that index them, so all of them
// must go through this method.
size_t PathSectorGen::PassTypeCount() const
{
    return std::min<size_t>(m_host->GetPreciseMap().GetLayerCount(), 64);
}

uint16_t PathSectorGen::Clearance(size_t passType, int32_t x, int32_t y) const
{
    return m_host->GetPreciseMap().GetCell(passType, x, y);
}

bool PathSectorGen::Generate()
{
    m_map.SetCellSize(1.0f);
    dbTracef("Generating PathSectorMap...");
    PerfBlock timer("");
    timer.Start();
    const bool made = GenerateSubSectors();
    timer.Stop();
    if (TimePathfinding())
    {
        dbTracef("    SubSector generation took %f seconds.", timer.GetSeconds());
    }
    // Without a full set of sectors the adjacency pass is skipped, so the map is left without
    // links.
    if (!made)
    {
        return false;
    }
    timer.Start();
    MapAdjacency();
    timer.Stop();
    if (TimePathfinding())
    {
        dbTracef("    Map adjacency took %f seconds.", timer.GetSeconds());
    }
    return true;
}

// Seeds one blob after another until no unassigned cell is left. BuildSubSectors replaces the mark
// of a blob before the next is filled; blobs can have overlapping boxes, and a leftover mark would
// be taken for part of the next one.
bool PathSectorGen::GenerateSubSectors()
{
    m_map.Clear();
    m_map.ResetSectorIds();
    // Ids 0 and 1 get records first so that a record's index equals its id. Their box is a single
    // cell, so CreateSector does not consult the grid, which is sized further down.
    CreateSector({0, 0}, {0, 0}, 0);
    CreateSector({0, 0}, {0, 0}, 1);
    const PreciseMap& precise = m_host->GetPreciseMap();
    CellGrid16& grid = m_map.GetGrid();
    ResizeCellGrid16(precise.GetWidth(), grid, precise.GetHeight());
    std::fill(grid.data.begin(), grid.data.end(), PathSectorMap::kNoSector);

    pathmap::IsEquivalent& equivalence = m_host->GetEquivalence();
    GenerateSubSectorFloodFill fill;
    fill.SetBounds(0, 0, grid.width - 1, grid.height - 1);
    fill.equivalence = &equivalence;
    fill.grid = &grid;
    std::vector<PathSector*> made;
    int32_t x = 0;
    int32_t y = 0;
    while (FloodFillPackage::FindNextSeed(fill, x, y))
    {
        fill.box.Reset(x, y);
        // The fill compares cells with this reference, so it has to be set to the new seed before
        // each fill.
        equivalence.SetReference({x, y});
        fill.fillValue = PathSectorMap::kBlobMark;
        if (FloodFillPackage::FloodFill(m_queue, fill, x, y) > 0)
        {
            BuildSubSectors({fill.box.minX, fill.box.minY}, {fill.box.maxX, fill.box.maxY}, made);
        }
        // BuildSubSectors returns nothing, so exhausted ids are noticed here, after each blob.
        if (m_map.RanOutOfIds())
        {
            return false;
        }
    }
    return true;
}

// Turns the marked blob inside the inclusive box into one or more sectors. The work is done in a
// buffer indexed from `min`: map cell (12, 7) with min (10, 5) is buffer cell (2, 2). In the
// buffer 0 is outside the blob and 1 is a blob cell not yet labelled, which is why component
// labels start at 2.
void PathSectorGen::BuildSubSectors(const PathCell& min, const PathCell& max,
                                    std::vector<PathSector*>& out)
{
    CellGrid16& grid = m_map.GetGrid();
    LabelBuffer blob;
    blob.Assign(max.x - min.x + 1, max.y - min.y + 1);
    for (int32_t y = 0; y < blob.height; ++y)
    {
        for (int32_t x = 0; x < blob.width; ++x)
        {
            blob.At(x, y) = grid.At(x + min.x, y + min.y) == PathSectorMap::kBlobMark ? 1 : 0;
        }
    }
    // Has to run while the cells still carry the mark, since it looks for a marked cell.
    const uint64_t excluded = ComputeExcludedPassTypes(min, max);

    LabelSet labels;
    ContinuitySubSectorFloodFill continuity;
    continuity.SetBounds(0, 0, blob.width - 1, blob.height - 1);
    continuity.blob = &blob;
    continuity.equivalence = &m_host->GetEquivalence();
    continuity.labels = &labels;
    continuity.offsetX = min.x;
    continuity.offsetY = min.y;
    FloodFillPackage::FloodFillAll(continuity, m_queue);

    const uint32_t count =
        labels.empty() ? 0 : RefineBySize(labels, 2, continuity.last, blob, excluded, min);
    if (count < 2)
    {
        // One sector for the whole blob; no id is taken for an empty one.
        bool any = false;
        for (int32_t y = min.y; y <= max.y && !any; ++y)
        {
            for (int32_t x = min.x; x <= max.x && !any; ++x)
            {
                any = grid.At(x, y) == PathSectorMap::kBlobMark;
            }
        }
        if (!any)
        {
            return;
        }
        const uint16_t id = m_map.AllocateSectorId();
        if (id == PathSectorMap::kNoSector)
        {
            return;
        }
        for (int32_t y = min.y; y <= max.y; ++y)
        {
            for (int32_t x = min.x; x <= max.x; ++x)
            {
                if (grid.At(x, y) == PathSectorMap::kBlobMark)
                {
                    grid.At(x, y) = id;
                }
            }
        }
        out.push_back(CreateSector(min, max, id));
        return;
    }
    std::vector<std::pair<uint32_t, PathSector*>> made;
    CreateSubSectors(labels, min, blob, PathSectorMap::kBlobMark, made);
    for (const auto& [label, sector] : made)
    {
        out.push_back(sector);
    }
}

// Bit k is set when pass type k cannot enter the blob, buildings left aside; types 0 and 2 blocked
// give 5. The first marked cell answers for the whole blob, as its cells were filled as
// equivalents. A box without a marked cell gives 0.
uint64_t PathSectorGen::ComputeExcludedPassTypes(const PathCell& min, const PathCell& max) const
{
    const CellGrid16& grid = m_map.GetGrid();
    for (int32_t y = min.y; y <= max.y; ++y)
    {
        for (int32_t x = min.x; x <= max.x; ++x)
        {
            if (grid.At(x, y) != PathSectorMap::kBlobMark)
            {
                continue;
            }
            uint64_t bits = 0;
            for (size_t k = 0; k < PassTypeCount(); ++k)
            {
                if (!m_host->IsPassableIgnoringBuildings(k, {x, y}))
                {
                    bits |= uint64_t{1} << k;
                }
            }
            return bits;
        }
    }
    return 0;
}

// Splits the components labelled first to last by clearance and returns how many there are
// afterwards. For labels 2 and 3, if size 7 cuts 2 into three regions, these become 4, 5 and 6,
// label 2 is dropped, the count goes from 2 to 4, and size 5 continues with 4 to 6. When a size
// splits nothing, the next size tries the same range.
uint32_t PathSectorGen::RefineBySize(LabelSet& labels, uint32_t first, uint32_t last,
                                     LabelBuffer& blob, uint64_t excluded, const PathCell& min)
{
    uint32_t count = last - first + 1;
    LabelBuffer split;
    for (const int32_t size : kSplitSizes)
    {
        const uint32_t oldLast = last;
        uint32_t next = last + 1;
        uint32_t added = 0;
        for (uint32_t c = first; c <= oldLast; ++c)
        {
            if (FitsEverywhereOrNowhere(size, c, blob, excluded, min))
            {
                continue;  // one region or none: nothing to split
            }
            // A fresh buffer per component, because a nonzero cell in it is read below as
            // belonging to a region.
            split.Assign(blob.width, blob.height);
            const uint32_t n = SplitComponent(size, c, next, blob, split, excluded, min);
            // A single region divides nothing, so the result is dropped; `next` has not moved and
            // its labels are used again.
            if (n < 2)
            {
                continue;
            }
            labels.erase(c);
            for (uint32_t label = next; label < next + n; ++label)
            {
                labels.insert(label);
            }
            for (size_t i = 0; i < blob.cells.size(); ++i)
            {
                if (split.cells[i] != 0 && blob.cells[i] == c)
                {
                    blob.cells[i] = split.cells[i];
                }
            }
            // Cells too narrow for this size still carry label c, which has just left the set.
            // They must join a new region here, or they would get no sector.
            AbsorbLeftoverCells(c, next, next + n - 1, blob);
            added += n;
            next += n;
            count += n - 1;
        }
        if (added > 0)
        {
            first = oldLast + 1;
            last = oldLast + added;
        }
    }
    return count;
}

// True when the size would not divide the component: all of its cells fit, none does, or it has no
// cells. This spares the flood fill, and the scan ends as soon as it has seen both a cell that
// fits and one that does not.
bool PathSectorGen::FitsEverywhereOrNowhere(int32_t size, uint32_t component,
                                            const LabelBuffer& blob, uint64_t excluded,
                                            const PathCell& min) const
{
    const PreciseMap& precise = m_host->GetPreciseMap();
    const size_t passTypes = PassTypeCount();
    bool some = false;
    bool all = true;
    for (int32_t y = 0; y < blob.height; ++y)
    {
        for (int32_t x = 0; x < blob.width; ++x)
        {
            if (blob.At(x, y) == component)
            {
                const bool fits =
                    ClearanceFits(precise, passTypes, excluded, x + min.x, y + min.y, size);
                some = some || fits;
                all = all && fits;
                if (some && !all)
                {
                    return false;
                }
            }
        }
    }
    return true;
}

// Labels the connected regions of one component at the given size in `split`, leaving `blob` as it
// is. The regions get `next`, `next` + 1 and so on, and their number is returned. The fill runs in
// map cells while both buffers are indexed from `min`, so the offsets must equal the lower bounds.
uint32_t PathSectorGen::SplitComponent(int32_t size, uint32_t component, uint32_t next,
                                       const LabelBuffer& blob, LabelBuffer& split,
                                       uint64_t excluded, const PathCell& min)
{
    ConnectivitySubSectorFloodFill fill;
    fill.SetBounds(min.x, min.y, min.x + blob.width - 1, min.y + blob.height - 1);
    fill.size = size;
    fill.current = next;
    fill.component = component;
    fill.passTypeCount = PassTypeCount();
    fill.precise = &m_host->GetPreciseMap();
    fill.split = &split;
    fill.blob = &blob;
    fill.excluded = excluded;
    fill.offsetX = min.x;
    fill.offsetY = min.y;
    uint32_t regions = 0;
    for (int32_t y = fill.GetMinY(); y <= fill.GetMaxY(); ++y)
    {
        for (int32_t x = fill.GetMinX(); x <= fill.GetMaxX(); ++x)
        {
            if (fill.CanFill(x, y) && FloodFillPackage::FloodFill(m_queue, fill, x, y) > 0)
            {
                // The label advances after a fill that took cells, which keeps the labels without
                // gaps as RefineBySize expects.
                ++regions;
                ++fill.current;
            }
        }
    }
    return regions;
}

// Grows the regions lo to hi over the cells still labelled `component`, one ring per pass. In a
// row 4 c c c 5, the first pass gives 4 4 c 5 5; in the second the middle cell looks right before
// left and becomes 5.
void PathSectorGen::AbsorbLeftoverCells(uint32_t component, uint32_t lo, uint32_t hi,
                                        LabelBuffer& labels)
{
    constexpr int32_t kOffsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    LabelBuffer taken;
    for (int32_t pass = 1;; ++pass)
    {
        // New labels are collected apart and copied after the scan. Written directly, a label
        // would run on along the scan direction within one pass and the first region met would
        // take nearly everything.
        taken.Assign(labels.width, labels.height);
        int32_t left = 0;
        for (int32_t y = 0; y < labels.height; ++y)
        {
            for (int32_t x = 0; x < labels.width; ++x)
            {
                if (labels.At(x, y) != component)
                {
                    continue;
                }
                bool found = false;
                for (const auto& offset : kOffsets)
                {
                    const int32_t nx = x + offset[0];
                    const int32_t ny = y + offset[1];
                    if (nx < 0 || ny < 0 || nx >= labels.width || ny >= labels.height)
                    {
                        continue;
                    }
                    const uint32_t label = labels.At(nx, ny);
                    if (label >= lo && label <= hi)
                    {
                        taken.At(x, y) = label;
                        found = true;
                        break;
                    }
                }
                left += found ? 0 : 1;
            }
        }
        for (size_t i = 0; i < taken.cells.size(); ++i)
        {
            if (taken.cells[i] != 0)
            {
                labels.cells[i] = taken.cells[i];
            }
        }
        if (left == 0)
        {
            return;
        }
        // A cell with no path to a region would keep `left` above 0 for good, so the number of
        // passes is bounded.
        if (pass >= kAbsorbPasses)
        {
            dbTracef(
                "Error: bad level geometry.  A building is being removed that spans multiple "
                "disjoint regions.  FIX IT!\n");
            // The cells no region reached join the first one, so every cell keeps a sector.
            for (uint32_t& label : labels.cells)
            {
                label = label == component ? lo : label;
            }
            return;
        }
    }
}

// Makes one sector per label that still has cells, with a box drawn tightly around them. A nonzero
// `filter` also requires the grid cell to hold that value, so cells of other sectors inside the
// box are left alone.
void PathSectorGen::CreateSubSectors(const LabelSet& labels, const PathCell& min,
                                     const LabelBuffer& buffer, uint16_t filter,
                                     std::vector<std::pair<uint32_t, PathSector*>>& out)
{
    CellGrid16& grid = m_map.GetGrid();
    for (const uint32_t label : labels)
    {
        const auto matches = [&](int32_t x, int32_t y) {
            return buffer.At(x, y) == label &&
                   (filter == 0 || grid.At(x + min.x, y + min.y) == filter);
        };
        FillBox box;
        bool any = false;
        for (int32_t y = 0; y < buffer.height; ++y)
        {
            for (int32_t x = 0; x < buffer.width; ++x)
            {
                if (matches(x, y))
                {
                    any ? box.Widen(x, y) : box.Reset(x, y);
                    any = true;
                }
            }
        }
        if (!any)
        {
            continue;
        }
        const uint16_t id = m_map.AllocateSectorId();
        // Sectors made so far stay, and the cells of the remaining labels keep their old grid
        // value.
        if (id == PathSectorMap::kNoSector)
        {
            return;
        }
        for (int32_t y = box.minY; y <= box.maxY; ++y)
        {
            for (int32_t x = box.minX; x <= box.maxX; ++x)
            {
                if (matches(x, y))
                {
                    grid.At(x + min.x, y + min.y) = id;
                }
            }
        }
        PathSector* sector = CreateSector({box.minX + min.x, box.minY + min.y},
                                          {box.maxX + min.x, box.maxY + min.y}, id);
        out.emplace_back(label, sector);
    }
}

// Stores a live record for an inclusive box and returns it. The grid cells must already carry
// `id`, or the centre is not found. Records are held by pointer, so the returned address stays
// valid while the list grows, and an existing record is overwritten in place.
PathSector* PathSectorGen::CreateSector(const PathCell& min, const PathCell& max, uint16_t id)
{
    PathSector values;
    values.x = min.x;
    values.y = min.y;
    values.width = max.x - min.x + 1;
    values.height = max.y - min.y + 1;
    // The lowest corner is the default centre. In a tight box one cell wide or high that corner
    // belongs to the sector, so no search is needed.
    values.centreX = min.x;
    values.centreY = min.y;
    values.id = id;
    values.active = true;
    values.lists.assign(PassTypeCount(), SectorLinkList());
    if (values.width > 1 && values.height > 1)
    {
        PathCell centre;
        if (FindSectorCenter(min.x, min.y, values.width, values.height, id, centre))
        {
            values.centreX = centre.x;
            values.centreY = centre.y;
        }
        else
        {
            dbPrintf("Sector center isn't inside the subsector\n");
        }
    }
    auto& records = m_map.GetRecords();
    while (records.size() < id)
    {
        // Never met while ids are handed out in order; keeps the records indexed by id.
        auto filler = std::make_unique<PathSector>();
        filler->id = static_cast<uint16_t>(records.size());
        filler->active = false;
        records.push_back(std::move(filler));
    }
    if (id >= records.size())
    {
        records.push_back(std::make_unique<PathSector>(std::move(values)));
    }
    else
    {
        *records[id] = std::move(values);
    }
    return records[id].get();
}

// Looks for a cell of the sector on the middle row and column of its box, as the middle itself may
// lie outside an L- or ring-shaped sector. A box at x0 10 with width 5 has its middle column at
// 12. When false, `centre` is unchanged.
bool PathSectorGen::FindSectorCenter(int32_t x0, int32_t y0, int32_t w, int32_t h, uint16_t id,
                                     PathCell& centre) const
{
    const CellGrid16& grid = m_map.GetGrid();
    const int32_t cx = x0 + w / 2;
    const int32_t cy = y0 + h / 2;
    if (grid.Contains(cx, cy) && grid.At(cx, cy) == id)
    {
        centre = {cx, cy};
        return true;
    }
    int32_t best = 999999;
    bool found = false;
    // From `start` by `step` over `steps` + 1 cells along a row (horizontal) or a column.
    const auto scan = [&](int32_t start, int32_t step, int32_t steps, bool horizontal)
    {
        int32_t count = 0;
        for (int32_t i = 0; i <= steps; ++i)
        {
            const int32_t x = horizontal ? start + i * step : cx;
            const int32_t y = horizontal ? cy : start + i * step;
            if (!grid.Contains(x, y))
            {
                continue;
            }
            if (grid.At(x, y) == id)
            {
                // `count` is the number of grid cells passed before the hit. On a tie the earlier
                // scan keeps its cell, so the row is preferred to the column.
                if (count < best)
                {
                    best = count;
                    centre = {x, y};
                    found = true;
                }
                return;
            }
            ++count;
        }
    };
    scan(x0, -1, w, true);
    scan(x0, 1, w, true);
    scan(y0, -1, h, false);
    scan(y0, 1, h, false);
    return found;
}

// Links sectors that share a cell edge, for each pass type and in both directions. Every cell
// looks just right and down, so each touching pair of cells is met once.
void PathSectorGen::MapAdjacency()
{
    const CellGrid16& grid = m_map.GetGrid();
    const size_t passTypes = PassTypeCount();
    const auto link = [&](int32_t x, int32_t y, int32_t nx, int32_t ny)
    {
        const uint16_t a = grid.At(x, y);
        const uint16_t b = grid.At(nx, ny);
        // Cells of the same sector, reserved ids and leftover marks give no link; the caller has
        // tested `a` for the last two.
        if (b == a || b < PathSectorMap::kFirstId || b == PathSectorMap::kBlobMark)
        {
            return;
        }
        PathSector* sa = m_map.GetSector(a);
        PathSector* sb = m_map.GetSector(b);
        if (sa == nullptr || sb == nullptr)
        {
            return;
        }
        for (size_t k = 0; k < passTypes; ++k)
        {
            // A crossing is as wide as the tighter of its two cells: clearances 5 and 3 give 3. A
            // long border calls AddLink once per pair of cells for the same neighbour.
            const uint16_t w = std::min(Clearance(k, nx, ny), Clearance(k, x, y));
            sa->lists[k].AddLink(b, w);
            sb->lists[k].AddLink(a, w);
        }
    };
    for (int32_t y = 0; y < grid.height; ++y)
    {
        for (int32_t x = 0; x < grid.width; ++x)
        {
            const uint16_t a = grid.At(x, y);
            if (a < PathSectorMap::kFirstId || a == PathSectorMap::kBlobMark)
            {
                continue;
            }
            if (x + 1 < grid.width)
            {
                link(x, y, x + 1, y);
            }
            if (y + 1 < grid.height)
            {
                link(x, y, x, y + 1);
            }
        }
    }
}

// The inclusive range of cells around a rotated box, widened by half a unit on each side. On a map
// 100 wide with cell size 1, a box centred at x 0 reaching 2 to either side spans -2.5 to 2.5,
// which is cells 47 to 52.
CellRect PathSectorGen::BoxToCellRect(const Math::OBB2f& box) const
{
    // Half the width of the upright box that encloses the rotated one: extents 2 and 1 turned by
    // 45 degrees give about 2.12.
    const float rx =
        std::abs(box.axes[0].x * box.extents[0]) + std::abs(box.axes[1].x * box.extents[1]);
    const float ry =
        std::abs(box.axes[0].y * box.extents[0]) + std::abs(box.axes[1].y * box.extents[1]);
    const float s = m_map.GetCellSize() > 0.0f ? m_map.GetCellSize() : 1.0f;
    const float halfW = static_cast<float>(m_map.GetWidth()) * 0.5f;
    const float halfH = static_cast<float>(m_map.GetHeight()) * 0.5f;
    PathCell min = GroundDynamicsUtils::WorldToCell((box.centre.x - rx - 0.5f) / s,
                                                    (box.centre.y - ry - 0.5f) / s, halfW, halfH);
    PathCell max = GroundDynamicsUtils::WorldToCell((box.centre.x + rx + 0.5f) / s,
                                                    (box.centre.y + ry + 0.5f) / s, halfW, halfH);
    // A box beyond the map collapses onto its border cells, so the result is not empty and does
    // not tell that case apart. The inner max keeps the upper limit at 0 or more on an empty map,
    // as std::clamp needs.
    const auto clampCell = [&](PathCell& c)
    {
        c.x = std::clamp(c.x, 0, std::max(m_map.GetWidth() - 1, 0));
        c.y = std::clamp(c.y, 0, std::max(m_map.GetHeight() - 1, 0));
    };
    clampCell(min);
    clampCell(max);
    return {min, max};
}
