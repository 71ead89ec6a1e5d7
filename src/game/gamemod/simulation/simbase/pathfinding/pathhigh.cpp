/*
 * Lets the grid engine search a graph of sectors by passing each sector id as a cell and supplying
 * the goal test, estimate and links through Policy. FindPath first copies the request and looks up
 * the start and goal sectors into members; Policy, IsSectorGoal and FindGoalCellInSector read them
 * from there, so their answers belong to the latest search. The goal test also leaves the cell it
 * accepted in m_foundCell, which FindPath hands out after the run. Because of this shared state,
 * one object serves one search at a time.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"

#include <algorithm>
#include <cmath>

#include "engine/debug/trace.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

namespace
{
// The estimate for an id without a sector, large so that such a node sorts behind real ones.
constexpr float kUnknownSector = 999999.0f;

// Sector ids ride in the engine's cells as (id, 0).
PathCell AsCell(uint16_t id)
{
    return {id, 0};
}

// The distance from a cell to a sector's box along each axis (0 inside its extent).
void BoxDistance(const PathSector& sector, const PathCell& cell, float& dx, float& dy)
{
    // The last column and row are inclusive: a sector with x = 8 and width 4 ends at 11, so cell
    // 14 is 3 away, cell 5 is 3 away and cell 10 is 0 away.
    const int32_t x1 = sector.x + sector.width - 1;
    const int32_t y1 = sector.y + sector.height - 1;
    dx = static_cast<float>(cell.x < sector.x ? sector.x - cell.x : cell.x > x1 ? cell.x - x1 : 0);
    dy = static_cast<float>(cell.y < sector.y ? sector.y - cell.y : cell.y > y1 ? cell.y - y1 : 0);
}

float Distance(const PathCell& a, const PathCell& b)
{
    const auto dx = static_cast<float>(a.x - b.x);
    const auto dy = static_cast<float>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

// The sector variant's policies over the request of the search that runs.
class PathHigh::Policy final : public IAStarPolicy
{
public:
    explicit Policy(PathHigh& owner) : m_owner(owner) {}

    bool IsGoal(const PathCell& cell) override
    {
        return m_owner.IsSectorGoal(static_cast<uint16_t>(cell.x));
    }
    // The second argument is ignored because it holds the goal's sector id, not a map position;
    // the goal cell comes from the request. The estimate is the octile distance from that cell to
    // the sector's box, so offsets of 6 and 2 give about 6 + 0.414 x 2 = 6.83.
    float Heuristic(const PathCell& cell, const PathCell&) override
    {
        const PathSector* sector = m_owner.m_sectors.GetSector(static_cast<uint32_t>(cell.x));
        if (sector == nullptr)
        {
            return kUnknownSector;
        }
        float dx = 0.0f;
        float dy = 0.0f;
        BoxDistance(*sector, m_owner.m_request.goal, dx, dy);
        return std::max(dx, dy) + PathHeuristics::Sqrt2Minus1() * std::min(dx, dy);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override
    {
        const Request& request = m_owner.m_request;
        const auto id = static_cast<uint16_t>(cell.x);
        const PathSector* sector = m_owner.m_sectors.GetSector(id);
        // A pass type without a link list makes the sector a dead end instead of reading past the
        // lists.
        if (sector == nullptr || request.passType >= sector->lists.size())
        {
            return;
        }
        const bool fromStart = id == m_owner.m_startSector;
        // Zero clearance under the start cell means no link width could be met fairly from there,
        // so the width test is waived for leaving this sector.
        const bool startBlocked =
            fromStart &&
            m_owner.m_precise.GetCell(request.passType, request.start.x, request.start.y) == 0;
        const PathCell from =
            fromStart ? request.start : PathCell{sector->centreX, sector->centreY};
        for (const SectorLink& link : sector->lists[request.passType].GetLinks())
        {
            const PathSector* next = m_owner.m_sectors.GetSector(link.neighbour);
            // Skips the step straight back to the parent, and links to sectors that are absent or
            // inactive.
            if ((parent != nullptr && link.neighbour == parent->x) || next == nullptr ||
                !next->active)
            {
                continue;
            }
            const bool toTarget =
                request.targetEntity != 0 && next->HasBuilding(request.targetEntity);
            if (link.width < request.footprint && !startBlocked && !toTarget)
            {
                continue;
            }
            const PathCell to{next->centreX, next->centreY};
            const float d = Distance(from, to);
            float cost = d;
            if (request.cost != nullptr)
            {
                // Each end is charged for half the way: with d = 10, the cost at `from` is taken
                // over 5 and the cost at `to` over the other 5.
                cost = request.cost->GetCost(from, d * 0.5f) + request.cost->GetCost(to, d * 0.5f);
            }
            // A tenth of the distance is added per missing cell of width: desired 5, link 3 and d
            // = 10 add 2. This only makes a link less attractive; the footprint test above is what
            // excludes it.
            if (link.width < request.desiredWidth)
            {
                cost += static_cast<float>(request.desiredWidth - link.width) * d * 0.1f;
            }
            out.push_back({AsCell(link.neighbour), cost});
        }
    }

private:
    PathHigh& m_owner;
};

// The engine is built on the workspace, so m_workspace must stay declared before m_engine in the
// class.
PathHigh::PathHigh(const PathSectorMap& sectors, const PreciseMap& precise)
    : m_sectors(sectors), m_precise(precise), m_workspace("SIM-HighAstar"), m_engine(m_workspace)
{
}

PathHigh::~PathHigh()
{
    m_engine.Reset();
}

bool PathHigh::IsSectorGoal(uint16_t id)
{
    const PathSector* sector = m_sectors.GetSector(id);
    if (sector == nullptr || !sector->active)
    {
        return false;
    }
    const Request& request = m_request;
    // A range below 1 counts as no range: only the exact sector or one with the target's building
    // will do. No cell is recorded on this path, so FindPath chooses one afterwards.
    if (request.range < 1.0f)
    {
        return request.targetEntity != 0 ? sector->HasBuilding(request.targetEntity)
                                         : id == m_goalSector;
    }
    // The goal sector itself is never the goal of a target entity with a range.
    if (request.targetEntity != 0 && id == m_goalSector)
    {
        return false;
    }
    // Without a wanted cell the goal's own sector is accepted at once; with one, it must still
    // pass the cell search below.
    if (request.targetEntity == 0 && id == m_goalSector && !request.wantGoalCell)
    {
        return true;
    }
    float dx = 0.0f;
    float dy = 0.0f;
    BoxDistance(*sector, request.goal, dx, dy);
    // Squares are compared to avoid a root: offsets 3 and 4 give 25, which is still accepted for a
    // range of 5.
    if (dx * dx + dy * dy > request.range * request.range)
    {
        return false;
    }
    if (!request.wantGoalCell)
    {
        return true;
    }
    // The box may be in range while no cell of the sector is both in range and wide enough, so a
    // real cell has to be found before the sector is accepted.
    PathCell cell;
    if (!FindGoalCellInSector(id, cell))
    {
        return false;
    }
    m_foundCell = cell;
    return true;
}

// Scans the sector's whole box and keeps the cell with the smallest squared distance to the goal
// cell. `cell` is left untouched when none qualifies.
bool PathHigh::FindGoalCellInSector(uint16_t id, PathCell& cell) const
{
    const PathSector* sector = m_sectors.GetSector(id);
    if (sector == nullptr)
    {
        return false;
    }
    const Request& request = m_request;
    const float rangeSq = request.range * request.range;
    bool found = false;
    int64_t best = 0;
    for (int32_t y = sector->y; y < sector->y + sector->height; ++y)
    {
        for (int32_t x = sector->x; x < sector->x + sector->width; ++x)
        {
            // The box can also cover cells of other sectors, so ownership is checked per cell
            // along with the clearance.
            if (m_sectors.GetCell(x, y) != id ||
                m_precise.GetCell(request.passType, x, y) < request.footprint)
            {
                continue;
            }
            const int64_t dx = x - request.goal.x;
            const int64_t dy = y - request.goal.y;
            const int64_t d = dx * dx + dy * dy;
            // With a range of 5, an offset of (3, 4) gives 25 and stays, while (4, 4) gives 32 and
            // is dropped. Below 1 there is no limit.
            if (request.range >= 1.0f && static_cast<float>(d) > rangeSq)
            {
                continue;
            }
            // The strict comparison keeps the first of equally near cells in row order, so the
            // choice is repeatable.
            if (!found || d < best)
            {
                found = true;
                best = d;
                cell = {x, y};
            }
        }
    }
    return found;
}

bool PathHigh::FindPath(const Request& request, std::vector<uint16_t>& route, Result& result,
                        PathCell* goalCellOut)
{
    const int32_t width = m_sectors.GetWidth();
    const int32_t height = m_sectors.GetHeight();
    const auto inside = [&](const PathCell& c)
    { return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height; };
    // Tested before anything is stored, so a refused request leaves `route`, `result` and the
    // members unchanged.
    if (!inside(request.start) || !inside(request.goal))
    {
        dbTracef("PathHigh::FindPath( { %d , %d } , { %d , %d } )",
                 static_cast<int>(request.start.x), static_cast<int>(request.start.y),
                 static_cast<int>(request.goal.x), static_cast<int>(request.goal.y));
        dbTracef("    mapSize( %d , %d )", static_cast<int>(width), static_cast<int>(height));
        return false;
    }
    m_request = request;
    // Derived from the pointer, overriding whatever the caller put in the request.
    m_request.wantGoalCell = goalCellOut != nullptr;
    m_startSector = m_sectors.GetCell(request.start.x, request.start.y);
    m_goalSector = m_sectors.GetCell(request.goal.x, request.goal.y);
    // (-1, -1) means that no cell was recorded; resetting it keeps an earlier search's cell from
    // being handed out.
    m_foundCell = {-1, -1};

    // One node per sector record, sized again for each run because the record count may differ
    // from the last one.
    m_workspace.GetTable().Resize(1, static_cast<int32_t>(m_sectors.GetRecordCount()));
    Policy policy(*this);
    const GridAStar::Result found =
        m_engine.Run({AsCell(m_startSector)}, AsCell(m_goalSector), policy, request.budget);
    result.pathType = found == GridAStar::kReached ? 1 : found == GridAStar::kPartial ? 4 : 0;
    result.numSearched = m_engine.GetClosedCount();
    result.fullSearch = m_engine.GetClosedCount() == request.budget;
    if (found == GridAStar::kNoPath)
    {
        m_engine.Reset();
        return false;
    }
    // The chain runs from the last sector back to the start, hence the reverse walk. It points at
    // the engine's nodes, so the ids must be copied before Reset.
    const std::vector<const AStarNode*>& chain = m_engine.GetPath();
    const size_t first = route.size();
    for (auto node = chain.rbegin(); node != chain.rend(); ++node)
    {
        route.push_back(static_cast<uint16_t>((*node)->cell.x));
    }
    m_engine.Reset();
    if (goalCellOut == nullptr)
    {
        return true;
    }
    // Counted from `first` because `route` may already hold entries. When the route never leaves
    // the start sector, the cell is looked up afresh there, with the goal cell as fallback.
    if (route.size() - first == 1)
    {
        PathCell cell;
        m_foundCell = FindGoalCellInSector(route.back(), cell) ? cell : request.goal;
    }
    // Reached by longer routes whose goal test recorded nothing, such as a partial route or a
    // range below 1.
    if (m_foundCell.x == -1 && m_foundCell.y == -1)
    {
        m_foundCell = request.goal;
    }
    *goalCellOut = m_foundCell;
    return true;
}
