/*
 * Shortens a path by dropping corners that a straight line can cut. Manipulate keeps an anchor,
 * the last kept point, and asks TestSmootherLine whether the line from it to a later point is
 * free; the visitor judges that line cell by cell. SegmentCost then decides whether the shortcut
 * pays. Lines are tested in cell space, which is the position plus the cells' offset, while the
 * points themselves keep their path coordinates.
 */
#include "game/gamemod/simulation/dynamics/pathsmoother.h"

#include "engine/math/vector2helpers.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/simbase/pathfinding/linedrawusepathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"

namespace
{
float DistanceSq(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Direct lines and single legs are both priced by this same cell walk, so their costs can be
// compared.
float SegmentCost(const pathmap::GetPathCost& cost, const Math::Vector2f& from,
                  const Math::Vector2f& to)
{
    LineDrawUsePathCost visitor(cost);
    GroundDynamicsUtils::DoLineDraw(visitor, from, to);
    return visitor.GetTotalCost();
}
}  // namespace

LineDrawSmootherTestAllCells::LineDrawSmootherTestAllCells(const PathingParams& params,
                                                           const Math::Vector2f& pathStart,
                                                           const Math::Vector2f& pathEnd,
                                                           const IPathCells& cells,
                                                           const Entity* self)
    : m_params(params), m_pathStart(pathStart), m_pathEnd(pathEnd), m_cells(cells), m_self(self)
{
}

void LineDrawSmootherTestAllCells::Visit(const PathCell& cell, float)
{
    // The first blocked cell settles the line; later cells must not overwrite the result with a
    // free one.
    if (m_blocked)
    {
        return;
    }
    // This comes before the clearance and grid lookups, so those are asked only about cells inside
    // the map.
    if (!m_cells.Contains(cell))
    {
        m_blocked = true;
        return;
    }
    if (m_cells.HasPreciseMap() && m_cells.GetClearance(m_params.layer, cell) < m_params.size)
    {
        m_blocked = true;
        return;
    }
    // Without an occupancy grid the clearance test alone decides.
    if (!m_cells.HasSparseGrid())
    {
        return;
    }
    const Math::Vector2f centre{static_cast<float>(cell.x) + 0.5f,
                                static_cast<float>(cell.y) + 0.5f};
    // With the start at (0.5, 0.5) and a far end, the cell (5, 0) lies at squared distance 25 and
    // counts as near. The cell (7, 0) lies at exactly 49 and already gets the far flags.
    const bool nearStart = DistanceSq(centre, m_pathStart) < kNearStartSq &&
                           DistanceSq(centre, m_pathEnd) > kNearEndSq;
    const uint32_t flags = nearStart ? kNearStartFlags : kFarFlags;
    m_blocked = m_cells.TestSparseCellFor(cell, m_params.size, m_params.movementClass,
                                          m_params.blockMask, flags, m_self) != IPathCells::kFree;
}

bool PathSmoother::TestSmootherLine(const Math::Vector2f& from, const Math::Vector2f& to,
                                    const Math::Vector2f& pathStart, const Math::Vector2f& pathEnd,
                                    const SPMData& context)
{
    if (context.cells == nullptr)
    {
        return false;
    }
    LineDrawSmootherTestAllCells visitor(context.params, pathStart, pathEnd, *context.cells,
                                         context.entity);
    GroundDynamicsUtils::DoLineDraw(visitor, from, to);
    return !visitor.IsBlocked();
}

void PathSmoother::Manipulate(SimPath& path, const SPMData& context)
{
    const size_t count = path.GetSize();
    if (count < 3 || context.cells == nullptr)
    {
        return;
    }
    const Math::Vector2f offset{context.cells->GetOffsetX(), context.cells->GetOffsetY()};
    const auto cellSpace = [&](size_t i) { return path[i].position + offset; };
    const pathmap::GetPathCost& cost =
        context.pathCost != nullptr ? *context.pathCost : BasicPathCost::Get();
    const Math::Vector2f pathStart = cellSpace(0);
    const Math::Vector2f pathEnd = cellSpace(count - 1);

    // The kept points in a lent list: every search of every unit passes here.
    ScratchVector<SimPathPoint> lease;
    // The list is borrowed from the lease, so the lease must outlive the last use of it in
    // ReplacePoints.
    std::vector<SimPathPoint>& kept = lease.Get();
    kept.push_back(path[0]);
    size_t anchor = 0;
    // Holds the cost of going from the anchor to the point before k, either along one leg or by
    // the shortcut accepted so far.
    float accumulated = SegmentCost(cost, cellSpace(0), cellSpace(1));
    for (size_t k = 2; k < count; ++k)
    {
        const float legCost = SegmentCost(cost, cellSpace(k - 1), cellSpace(k));
        if (TestSmootherLine(cellSpace(anchor), cellSpace(k), pathStart, pathEnd, context))
        {
            const float direct = SegmentCost(cost, cellSpace(anchor), cellSpace(k));
            // With 5 accumulated, a leg of 5 and a direct cost of 7, the corner goes and 7 is
            // carried on. Equal costs keep the corner.
            if (direct < legCost + accumulated)
            {
                accumulated = direct;
                continue;
            }
        }
        // The shortcut failed, so the point before k stays and becomes the anchor. The cost
        // restarts with the leg from it to k.
        kept.push_back(path[k - 1]);
        anchor = k - 1;
        accumulated = legCost;
    }
    kept.push_back(path[count - 1]);

    for (size_t i = 1; i < kept.size(); ++i)
    {
        const Math::Vector2f segment = kept[i].position - kept[i - 1].position;
        // Two kept points at the same place give no direction, so the later one keeps the
        // direction it had.
        if (segment.x != 0.0f || segment.y != 0.0f)
        {
            Math::Vector2NormalizeSafe(segment, kept[i].direction);
        }
    }
    ReplacePoints(path, kept);
}
