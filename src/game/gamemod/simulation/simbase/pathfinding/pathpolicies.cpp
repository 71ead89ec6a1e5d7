#include "game/gamemod/simulation/simbase/pathfinding/pathpolicies.h"

void TargetPathPolicy::Successors(const PathCell& cell, const PathCell* parent,
                                  std::vector<AStarSuccessor>& out)
{
    if (m_wide)
    {
        GenerateSuccessorsClearance(m_context, cell, parent, out);
    }
    else
    {
        GenerateSuccessorsPruned(m_context, cell, parent, out);
    }
}
