#pragma once

// A line visitor over the grid line walk (GroundDynamicsUtils::DoLineDraw): the sum of the path
// cost of each cell crossed for the length of the line in it; a line that leaves the map costs
// the largest float.

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace pathmap
{
class GetPathCost;
}

class LineDrawUsePathCost final : public ILineDrawUse
{
public:
    // The functor must outlive the visitor.
    explicit LineDrawUsePathCost(const pathmap::GetPathCost& pathCost) : m_pathCost(pathCost) {}
    void Visit(const PathCell& cell, float length) override;
    bool IsDone() const override { return false; }
    void SetReachedDistance(float) override {}
    void OnOutOfMap() override;
    float GetTotalCost() const { return m_totalCost; }

private:
    const pathmap::GetPathCost& m_pathCost;
    float m_totalCost = 0.0f;
};
