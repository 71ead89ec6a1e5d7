#pragma once

// The game's path cost: each precise cell carries a terrain cover type; per cover type the
// entity's cover table gives a safety value (positive is safer) and a speed multiplier. A cell
// costs base x (1 + speed weight x (1 / speed - 1) - safety weight x safety), both weights
// scaled by the tuning's path weighting multiplier and the speed weight also by the table's
// search multiplier for speed (min(1, 2.5 / (largest / smallest speed multiplier))). The
// heuristic multiplier is the smallest factor over the table's cover types, so the scaled
// heuristic never overestimates. Without a table the cost is the base cost and the multiplier 1.

#include <cstdint>
#include <utility>
#include <vector>

class CRCBlock;

#include "game/gamemod/simulation/dynamics/getspeedmultiplier.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellbytes.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"

// The path-cost part of an entity blueprint's cover table, one entry per cover type.
struct CoverCostTable
{
    struct Entry
    {
        float safetyValue = 0.0f;
        float speedMultiplier = 1.0f;
        float slowness = 0.0f;  // 1 / speedMultiplier - 1
    };
    std::vector<Entry> types;
    float searchMultForSpeed = 1.0f;

    // Fills slowness and the search multiplier from (safety, speed multiplier) pairs.
    static CoverCostTable Make(const std::vector<std::pair<float, float>>& safetyAndSpeed);
};

class ModPathCost final : public pathmap::GetPathCost
{
public:
    // Either may be null (no table: the basic cost; no cover map: cover type 0 everywhere).
    ModPathCost(const CoverCostTable* table, const ICellBytes* coverMap, float pathWeight);
    void Init(float safety, float speed);

    float GetCost(const PathCell& cell, float baseCost) const override;
    float AdjustEstimate(float estimate) const override { return m_heuristicMultiplier * estimate; }
    // "Type: ModPathCost": "safetyMultiplier", "speedMultiplier", "searchMultForSpeed",
    // "safetyMultTimesPathWeight", "speedMultTimesPathWeight", "heuristicMultiplier".
    void GetSyncToken(CRCBlock& block) const;

    float GetSafetyMultiplier() const { return m_safetyMultiplier; }
    float GetSpeedMultiplier() const { return m_speedMultiplier; }
    float GetSearchMultForSpeed() const { return m_searchMultForSpeed; }
    float GetSafetyMultTimesPathWeight() const { return m_safetyMultTimesPathWeight; }
    float GetSpeedMultTimesPathWeight() const { return m_speedMultTimesPathWeight; }
    float GetHeuristicMultiplier() const { return m_heuristicMultiplier; }

private:
    float Factor(const CoverCostTable::Entry& entry) const;

    const CoverCostTable* m_table;
    const ICellBytes* m_coverMap;
    float m_pathWeight;
    float m_safetyMultiplier = 0.0f;
    float m_speedMultiplier = 0.0f;
    float m_searchMultForSpeed = 1.0f;
    float m_safetyMultTimesPathWeight = 0.0f;
    float m_speedMultTimesPathWeight = 0.0f;
    float m_heuristicMultiplier = 1.0f;
};

// The speed factor of the ground: the cover table's speed multiplier of the cell's cover type;
// 1 without a table and for a type beyond it.
class ModSpeedMultiplier final : public pathmap::GetSpeedMultiplier
{
public:
    // Either may be null (no cover map: cover type 0 everywhere). Both must outlive it.
    ModSpeedMultiplier(const CoverCostTable* table, const ICellBytes* coverMap);
    float GetCellMultiplier(int32_t cellX, int32_t cellZ) const override;

private:
    const CoverCostTable* m_table;
    const ICellBytes* m_coverMap;
};

namespace pathmap
{
// Whether a cell may join the cells of a reference cell (the path sectors are made of such).
class IsEquivalent
{
public:
    virtual ~IsEquivalent() = default;
    // Remembers what the cell is like; returns its cover byte.
    virtual uint8_t SetReference(const PathCell& cell) = 0;
    // The cell is like the reference (the class's name question; C++ keeps the class name for
    // its constructor).
    virtual bool Equivalent(const PathCell& cell) const = 0;
};
}  // namespace pathmap

// Two cells are equivalent when both their impass bytes and their cover types are equal.
class ModIsEquivalent final : public pathmap::IsEquivalent
{
public:
    // The maps must outlive it.
    ModIsEquivalent(const ICellBytes& impassMap, const ICellBytes& coverMap);
    uint8_t SetReference(const PathCell& cell) override;
    bool Equivalent(const PathCell& cell) const override;

private:
    const ICellBytes& m_impassMap;
    const ICellBytes& m_coverMap;
    uint8_t m_referenceImpass = 0;
    uint8_t m_referenceCover = 0;
};
