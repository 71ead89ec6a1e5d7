/*
 * Sums the cost of visited cells; leaving the map overwrites the sum with the largest float
 * instead of adding to it.
 */
#include "game/gamemod/simulation/simbase/pathfinding/linedrawusepathcost.h"

#include "engine/math/scalar.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"

void LineDrawUsePathCost::Visit(const PathCell& cell, float length)
{
    m_totalCost += m_pathCost.GetCost(cell, length);
}

void LineDrawUsePathCost::OnOutOfMap()
{
    m_totalCost = Math::kMaxFloat;
}
