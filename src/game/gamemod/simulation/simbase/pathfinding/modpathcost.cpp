/*
 * Turns the cover type of a cell into a path cost, a speed factor or a likeness test. Make derives
 * the per-type numbers once; Init folds the weights into them and finds the smallest factor, and
 * GetCost then needs one map read and one table lookup per cell. Costs and the heuristic
 * multiplier share Factor, so a change to the formula reaches both. The table is held by pointer
 * and the heuristic is cached, so Init must run again after the table changes.
 */
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"

#include <algorithm>

#include "engine/math/scalar.h"
#include "engine/util/crc/synccheck.h"

CoverCostTable CoverCostTable::Make(const std::vector<std::pair<float, float>>& safetyAndSpeed)
{
    CoverCostTable table;
    float largest = 0.0f;
    float smallest = Math::kMaxFloat;
    for (const auto& [safety, speed] : safetyAndSpeed)
    {
        // Speed 0.5 gives slowness 1, speed 1 gives 0 and speed 2 gives -0.5, so with a positive
        // weight slow ground adds cost and fast ground takes some off.
        table.types.push_back(Entry{safety, speed, 1.0f / speed - 1.0f});
        largest = std::max(largest, speed);
        smallest = std::min(smallest, speed);
    }
    // Speeds 0.5 and 2 have ratio 4 and give 2.5 / 4 = 0.625; up to a ratio of 2.5 the result
    // stays 1.
    table.searchMultForSpeed = !safetyAndSpeed.empty() && largest > smallest
                                   ? std::min(1.0f, 2.5f / (largest / smallest))
                                   : 1.0f;
    return table;
}

ModPathCost::ModPathCost(const CoverCostTable* table, const ICellBytes* coverMap, float pathWeight)
    : m_table(table), m_coverMap(coverMap), m_pathWeight(pathWeight)
{
    // Zero weights make each factor 1, so GetCost returns the base cost until Init gets other
    // weights.
    Init(0.0f, 0.0f);
}

void ModPathCost::Init(float safety, float speed)
{
    m_safetyMultiplier = safety;
    m_speedMultiplier = speed;
    m_searchMultForSpeed = m_table != nullptr ? m_table->searchMultForSpeed : 1.0f;
    // Both products must be ready before the loop below, because Factor reads them.
    m_speedMultTimesPathWeight = m_searchMultForSpeed * m_pathWeight * speed;
    m_safetyMultTimesPathWeight = m_pathWeight * safety;
    if (m_table == nullptr)
    {
        m_heuristicMultiplier = 1.0f;
        return;
    }
    // Starting at the largest float lets the first factor replace it; factors 1.5, 0.8 and 1 end
    // as 0.8.
    m_heuristicMultiplier = Math::kMaxFloat;
    for (const CoverCostTable::Entry& entry : m_table->types)
    {
        m_heuristicMultiplier = std::min(m_heuristicMultiplier, Factor(entry));
    }
}

// With weighted speed 2 and weighted safety 0.5, an entry of slowness 1 and safety 1 gives 1 + 2 -
// 0.5 = 2.5.
float ModPathCost::Factor(const CoverCostTable::Entry& entry) const
{
    return 1.0f + m_speedMultTimesPathWeight * entry.slowness -
           m_safetyMultTimesPathWeight * entry.safetyValue;
}

void ModPathCost::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: ModPathCost");
    static const Dictionary::Key s_safety = keyedCRCEntry::s_dictionary.GetKey("safetyMultiplier");
    static const Dictionary::Key s_speed = keyedCRCEntry::s_dictionary.GetKey("speedMultiplier");
    static const Dictionary::Key s_search =
        keyedCRCEntry::s_dictionary.GetKey("searchMultForSpeed");
    static const Dictionary::Key s_safetyWeight =
        keyedCRCEntry::s_dictionary.GetKey("safetyMultTimesPathWeight");
    static const Dictionary::Key s_speedWeight =
        keyedCRCEntry::s_dictionary.GetKey("speedMultTimesPathWeight");
    static const Dictionary::Key s_heuristic =
        keyedCRCEntry::s_dictionary.GetKey("heuristicMultiplier");

    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_safety, m_safetyMultiplier},
                 CRCField{s_speed, m_speedMultiplier}, CRCField{s_search, m_searchMultForSpeed},
                 CRCField{s_safetyWeight, m_safetyMultTimesPathWeight},
                 CRCField{s_speedWeight, m_speedMultTimesPathWeight},
                 CRCField{s_heuristic, m_heuristicMultiplier});
    PopCRCSection(block);
}

float ModPathCost::GetCost(const PathCell& cell, float baseCost) const
{
    if (m_table == nullptr)
    {
        return baseCost;
    }
    // Without a cover map the cell takes entry 0 of the table, which need not be neutral.
    const size_t type = m_coverMap != nullptr ? m_coverMap->GetCellByte(cell) : 0u;
    // A cover type beyond the table costs as one without cover data.
    const CoverCostTable::Entry entry =
        type < m_table->types.size() ? m_table->types[type] : CoverCostTable::Entry{};
    return baseCost * Factor(entry);
}

ModSpeedMultiplier::ModSpeedMultiplier(const CoverCostTable* table, const ICellBytes* coverMap)
    : m_table(table), m_coverMap(coverMap)
{
}

float ModSpeedMultiplier::GetCellMultiplier(int32_t cellX, int32_t cellZ) const
{
    if (m_table == nullptr)
    {
        return 1.0f;
    }
    const size_t type =
        m_coverMap != nullptr ? m_coverMap->GetCellByte(PathCell{cellX, cellZ}) : 0u;
    return type < m_table->types.size() ? m_table->types[type].speedMultiplier : 1.0f;
}

ModIsEquivalent::ModIsEquivalent(const ICellBytes& impassMap, const ICellBytes& coverMap)
    : m_impassMap(impassMap), m_coverMap(coverMap)
{
}

// Keeps both bytes, so Equivalent reads just the candidate cell; call it first, as the reference
// starts as 0 and 0.
uint8_t ModIsEquivalent::SetReference(const PathCell& cell)
{
    m_referenceImpass = m_impassMap.GetCellByte(cell);
    m_referenceCover = m_coverMap.GetCellByte(cell);
    return m_referenceCover;
}

bool ModIsEquivalent::Equivalent(const PathCell& cell) const
{
    return m_impassMap.GetCellByte(cell) == m_referenceImpass &&
           m_coverMap.GetCellByte(cell) == m_referenceCover;
}
