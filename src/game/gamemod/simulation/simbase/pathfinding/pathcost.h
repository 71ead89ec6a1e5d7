#pragma once

// The path-cost functors of the precise searches: the cost of stepping onto a cell and the
// scaling of a heuristic estimate.
// - BasicPathCost: the step cost and the estimate unchanged (the world keeps one instance);
// - MeleeCostFunctor: the wrapped functor's cost, plus 6 when the cell centre lies within the
//   inner radius of the melee target; the estimate unchanged.

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace pathmap
{
class GetPathCost
{
public:
    virtual ~GetPathCost() = default;
    virtual float GetCost(const PathCell& cell, float stepCost) const = 0;
    virtual float AdjustEstimate(float estimate) const = 0;
};
}  // namespace pathmap

class BasicPathCost final : public pathmap::GetPathCost
{
public:
    float GetCost(const PathCell&, float stepCost) const override { return stepCost; }
    float AdjustEstimate(float estimate) const override { return estimate; }
    // The shared instance.
    static const BasicPathCost& Get();
};

class MeleeCostFunctor final : public pathmap::GetPathCost
{
public:
    static constexpr float kPenalty = 6.0f;

    // Cell centres are (cell + 0.5 - offset) in world units.
    MeleeCostFunctor(const pathmap::GetPathCost& wrapped, float offsetX, float offsetY,
                     const Math::Vector2f& target, float innerRadiusSq);
    float GetCost(const PathCell& cell, float stepCost) const override;
    float AdjustEstimate(float estimate) const override { return estimate; }

private:
    const pathmap::GetPathCost* m_wrapped;
    float m_offsetX;
    float m_offsetY;
    Math::Vector2f m_target;
    float m_innerRadiusSq;
};
