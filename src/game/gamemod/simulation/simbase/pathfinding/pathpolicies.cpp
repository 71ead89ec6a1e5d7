/*
 * Supplies the sector goal test and the successor steps of the target and sector searches; both
 * policies pass their own wide flag to one shared helper, so a change in that helper alters the
 * two kinds of search alike.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathpolicies.h"

#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"

namespace
{
// The successors of the target and sector engines: with the wide preference the clearance
// generator, else the pruned one.
void TargetSuccessors(const SuccessorContext& context, bool wide, const PathCell& cell,
                      const PathCell* parent, std::vector<AStarSuccessor>& out)
{
    if (wide)
    {
        ExpandPreciseCellWithShortfallCost(context, cell, parent, out);
    }
    else
    {
        ExpandPreciseCellChecked(context, cell, parent, out);
    }
}
}  // namespace

void TargetPathPolicy::Successors(const PathCell& cell, const PathCell* parent,
                                  std::vector<AStarSuccessor>& out)
{
    TargetSuccessors(m_context, m_wide, cell, parent, out);
}

bool SectorPathPolicy::IsGoal(const PathCell& cell)
{
    // Any cell carrying the sector id ends the search, so it can stop at the sector's edge, before
    // the reference cell.
    return m_sectors.GetCell(cell.x, cell.y) == m_sector;
}

void SectorPathPolicy::Successors(const PathCell& cell, const PathCell* parent,
                                  std::vector<AStarSuccessor>& out)
{
    TargetSuccessors(m_context, m_wide, cell, parent, out);
}
