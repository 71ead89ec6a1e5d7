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

#include "game/gamemod/simulation/simbase/pathfinding/isequivalent.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"

// The cover type of each precise cell (the terrain cover map answers it).
class ICoverTypeCells
{
public:
    virtual ~ICoverTypeCells() = default;
    virtual uint8_t GetCoverType(const PathCell& cell) const = 0;
};

// The impass byte of each precise cell (the world's impass map answers it).
class IImpassCells
{
public:
    virtual ~IImpassCells() = default;
    virtual uint8_t GetImpass(const PathCell& cell) const = 0;
};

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
    ModPathCost(const CoverCostTable* table, const ICoverTypeCells* coverMap, float pathWeight);
    void Init(float safety, float speed);

    float GetCost(const PathCell& cell, float baseCost) const override;
    float AdjustEstimate(float estimate) const override { return m_heuristicMultiplier * estimate; }

    float GetSafetyMultiplier() const { return m_safetyMultiplier; }
    float GetSpeedMultiplier() const { return m_speedMultiplier; }
    float GetSearchMultForSpeed() const { return m_searchMultForSpeed; }
    float GetSafetyMultTimesPathWeight() const { return m_safetyMultTimesPathWeight; }
    float GetSpeedMultTimesPathWeight() const { return m_speedMultTimesPathWeight; }
    float GetHeuristicMultiplier() const { return m_heuristicMultiplier; }

private:
    float Factor(const CoverCostTable::Entry& entry) const;

    const CoverCostTable* m_table;
    const ICoverTypeCells* m_coverMap;
    float m_pathWeight;
    float m_safetyMultiplier = 0.0f;
    float m_speedMultiplier = 0.0f;
    float m_searchMultForSpeed = 1.0f;
    float m_safetyMultTimesPathWeight = 0.0f;
    float m_speedMultTimesPathWeight = 0.0f;
    float m_heuristicMultiplier = 1.0f;
};

// Two cells are equivalent when their impass bytes and their terrain cover types are equal.
// Either map may be null (its byte counts as 0 everywhere).
class ModIsEquivalent final : public pathmap::IsEquivalent
{
public:
    ModIsEquivalent(const IImpassCells* impassMap, const ICoverTypeCells* coverMap)
        : m_impassMap(impassMap), m_coverMap(coverMap)
    {
    }
    // Remembers the cell's bytes; answers its cover type.
    uint8_t SetReference(const PathCell& cell) override;
    bool Test(const PathCell& cell) const override;

private:
    uint8_t Impass(const PathCell& cell) const;
    uint8_t Cover(const PathCell& cell) const;

    const IImpassCells* m_impassMap;
    const ICoverTypeCells* m_coverMap;
    uint8_t m_referenceImpass = 0;
    uint8_t m_referenceCover = 0;
};
