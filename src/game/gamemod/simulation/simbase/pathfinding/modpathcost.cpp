#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"

#include <algorithm>

#include "engine/math/scalar.h"

CoverCostTable CoverCostTable::Make(const std::vector<std::pair<float, float>>& safetyAndSpeed)
{
    CoverCostTable table;
    float largest = 0.0f;
    float smallest = Math::kMaxFloat;
    for (const auto& [safety, speed] : safetyAndSpeed)
    {
        table.types.push_back(Entry{safety, speed, 1.0f / speed - 1.0f});
        largest = std::max(largest, speed);
        smallest = std::min(smallest, speed);
    }
    table.searchMultForSpeed = !safetyAndSpeed.empty() && largest > smallest
                                   ? std::min(1.0f, 2.5f / (largest / smallest))
                                   : 1.0f;
    return table;
}

ModPathCost::ModPathCost(const CoverCostTable* table, const ICoverTypeCells* coverMap,
                         float pathWeight)
    : m_table(table), m_coverMap(coverMap), m_pathWeight(pathWeight)
{
    Init(0.0f, 0.0f);
}

void ModPathCost::Init(float safety, float speed)
{
    m_safetyMultiplier = safety;
    m_speedMultiplier = speed;
    m_searchMultForSpeed = m_table != nullptr ? m_table->searchMultForSpeed : 1.0f;
    m_speedMultTimesPathWeight = m_searchMultForSpeed * m_pathWeight * speed;
    m_safetyMultTimesPathWeight = m_pathWeight * safety;
    if (m_table == nullptr)
    {
        m_heuristicMultiplier = 1.0f;
        return;
    }
    m_heuristicMultiplier = Math::kMaxFloat;
    for (const CoverCostTable::Entry& entry : m_table->types)
    {
        m_heuristicMultiplier = std::min(m_heuristicMultiplier, Factor(entry));
    }
}

float ModPathCost::Factor(const CoverCostTable::Entry& entry) const
{
    return 1.0f + m_speedMultTimesPathWeight * entry.slowness -
           m_safetyMultTimesPathWeight * entry.safetyValue;
}

float ModPathCost::GetCost(const PathCell& cell, float baseCost) const
{
    if (m_table == nullptr)
    {
        return baseCost;
    }
    const size_t type = m_coverMap != nullptr ? m_coverMap->GetCoverType(cell) : 0u;
    // A cover type beyond the table costs as one without cover data.
    const CoverCostTable::Entry entry =
        type < m_table->types.size() ? m_table->types[type] : CoverCostTable::Entry{};
    return baseCost * Factor(entry);
}

uint8_t ModIsEquivalent::Impass(const PathCell& cell) const
{
    return m_impassMap != nullptr ? m_impassMap->GetImpass(cell) : 0;
}

uint8_t ModIsEquivalent::Cover(const PathCell& cell) const
{
    return m_coverMap != nullptr ? m_coverMap->GetCoverType(cell) : 0;
}

uint8_t ModIsEquivalent::SetReference(const PathCell& cell)
{
    m_referenceImpass = Impass(cell);
    m_referenceCover = Cover(cell);
    return m_referenceCover;
}

bool ModIsEquivalent::Test(const PathCell& cell) const
{
    return Impass(cell) == m_referenceImpass && Cover(cell) == m_referenceCover;
}
