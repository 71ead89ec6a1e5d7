#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"

#include <gtest/gtest.h>

namespace
{
// Cover type = the cell's column.
class ColumnTypes final : public ICoverTypeCells
{
public:
    uint8_t GetCoverType(const PathCell& cell) const override
    {
        return static_cast<uint8_t>(cell.x);
    }
};

TEST(ModPathCost, CoverWeighsSafetyAgainstSpeed)
{
    // Speed multipliers 0.5 to 2: search multiplier min(1, 2.5 / 4) = 0.625.
    const CoverCostTable table = CoverCostTable::Make({{0.5f, 0.5f}, {0.0f, 2.0f}, {0.0f, 1.0f}});
    EXPECT_FLOAT_EQ(table.searchMultForSpeed, 0.625f);
    const ColumnTypes types;
    ModPathCost cost(&table, &types, 1.0f);
    cost.Init(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(cost.GetSpeedMultTimesPathWeight(), 0.3125f);
    EXPECT_FLOAT_EQ(cost.GetSafetyMultTimesPathWeight(), 0.5f);
    struct Case
    {
        int32_t type;
        float factor;
    };
    const Case cases[] = {
        {0, 1.0625f},                // 1 + 0.3125 x 1 - 0.5 x 0.5
        {1, 1.0f - 0.3125f * 0.5f},  // slowness -0.5
        {2, 1.0f},                   // neutral
        {7, 1.0f},                   // beyond the table: no cover data
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(cost.GetCost(PathCell{c.type, 0}, 2.0f), 2.0f * c.factor) << c.type;
    }
    // The heuristic multiplier is the smallest factor over the table's types.
    EXPECT_FLOAT_EQ(cost.GetHeuristicMultiplier(), 1.0f - 0.3125f * 0.5f);
    EXPECT_FLOAT_EQ(cost.AdjustEstimate(4.0f), 4.0f * (1.0f - 0.3125f * 0.5f));
}

TEST(ModPathCost, WithoutATableItIsTheBasicCost)
{
    const ColumnTypes types;
    ModPathCost cost(nullptr, &types, 2.0f);
    cost.Init(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(cost.GetCost(PathCell{0, 0}, 1.4142135f), 1.4142135f);
    EXPECT_FLOAT_EQ(cost.GetHeuristicMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(cost.GetSearchMultForSpeed(), 1.0f);
    // One speed everywhere: the search multiplier stays 1.
    const CoverCostTable flat = CoverCostTable::Make({{0.0f, 1.5f}, {0.0f, 1.5f}});
    EXPECT_FLOAT_EQ(flat.searchMultForSpeed, 1.0f);
}
}  // namespace
