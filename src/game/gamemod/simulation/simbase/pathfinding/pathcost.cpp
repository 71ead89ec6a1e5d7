/*
 * Adds a fixed penalty around a melee target to another functor's cost, and keeps the shared plain
 * functor.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"

const BasicPathCost& BasicPathCost::Get()
{
    static const BasicPathCost instance;
    return instance;
}

// Only the address of the wrapped functor is kept, so it must outlive this one.
MeleeCostFunctor::MeleeCostFunctor(const pathmap::GetPathCost& wrapped, float offsetX,
                                   float offsetY, const Math::Vector2f& target, float innerRadiusSq)
    : m_wrapped(&wrapped),
      m_offsetX(offsetX),
      m_offsetY(offsetY),
      m_target(target),
      m_innerRadiusSq(innerRadiusSq)
{
}

float MeleeCostFunctor::GetCost(const PathCell& cell, float stepCost) const
{
    float cost = m_wrapped->GetCost(cell, stepCost);
    const float dx = static_cast<float>(cell.x) + 0.5f - m_offsetX - m_target.x;
    const float dy = static_cast<float>(cell.y) + 0.5f - m_offsetY - m_target.y;
    // The negated test also charges a centre exactly on the radius and a distance that is not a
    // number.
    if (!(dx * dx + dy * dy > m_innerRadiusSq))
    {
        cost += kPenalty;
    }
    return cost;
}
