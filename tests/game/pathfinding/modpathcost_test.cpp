/*
 * Checks how a cell's cover type changes the cost of a path step, and the speed and equivalence
 * lookups that read the same kind of byte maps. A CoverCostTable holds a safety value and a speed
 * multiplier for each type, and an ICellBytes map tells which type a cell has. ModPathCost
 * combines both with the weights given to Init, so Init comes before the costs are read. The small
 * maps defined here stand in for the game's, which lets a test choose a type by choosing a cell.
 */
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/valuecrcentry.h"

namespace
{
// Cover type = the cell's column.
class ColumnTypes final : public ICellBytes
{
public:
    uint8_t GetCellByte(const PathCell& cell) const override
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
    // The speed weight takes in the search multiplier, 0.5 x 0.625 x 1 = 0.3125. The safety weight
    // does not, 0.5 x 1 = 0.5.
    EXPECT_FLOAT_EQ(cost.GetSpeedMultTimesPathWeight(), 0.3125f);
    EXPECT_FLOAT_EQ(cost.GetSafetyMultTimesPathWeight(), 0.5f);
    struct Case
    {
        int32_t type;
        float factor;
    };
    // The factor is 1 + speed weight x slowness - safety weight x safety, where slowness is 1 /
    // speed - 1: speed 0.5 gives 1 and speed 2 gives -0.5.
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
    // The smallest factor is 0.84375, so an estimate of 4 becomes 3.375. An estimate scaled by
    // more could exceed the true cost over fast cells, and an A* search could then miss the
    // cheapest path.
    EXPECT_FLOAT_EQ(cost.AdjustEstimate(4.0f), 4.0f * (1.0f - 0.3125f * 0.5f));
}

TEST(ModPathCost, WithoutATableItIsTheBasicCost)
{
    const ColumnTypes types;
    // The path weight of 2 must have no effect here, because without a table there is nothing to
    // weigh.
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

namespace
{
// Lists the block's entries in their order, so a comparison checks names, values and sequence.
// Keyed entries that hold no float are listed with 0, and other entries are skipped.
std::vector<std::pair<std::string, float>> FloatEntries(const CRCBlock& block)
{
    std::vector<std::pair<std::string, float>> entries;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        if (const auto* value = dynamic_cast<const valueCRCEntry<float>*>(entry))
        {
            entries.emplace_back(value->GetName(), value->GetValue());
        }
        else if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            entries.emplace_back(keyed->GetName(), 0.0f);
        }
    }
    return entries;
}

// A byte map given row by row, bottom row first.
class Bytes final : public ICellBytes
{
public:
    explicit Bytes(std::vector<std::vector<uint8_t>> rows) : m_rows(std::move(rows)) {}
    uint8_t GetCellByte(const PathCell& cell) const override
    {
        // Row first, then column, without a range check, so tests may only ask for cells inside
        // the rows.
        return m_rows[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)];
    }

private:
    std::vector<std::vector<uint8_t>> m_rows;
};

TEST(ModPathCost, SyncTokenNamesItsSixWeights)
{
    const CoverCostTable table = CoverCostTable::Make({{0.5f, 0.5f}, {0.0f, 2.0f}});
    const ColumnTypes types;
    ModPathCost cost(&table, &types, 1.0f);
    cost.Init(0.5f, 0.5f);
    CRCBlock block;
    cost.GetSyncToken(block);
    const std::vector<std::pair<std::string, float>> expected = {
        {"Type: ModPathCost", 0.0f},
        {"safetyMultiplier", 0.5f},
        {"speedMultiplier", 0.5f},
        {"searchMultForSpeed", 0.625f},
        {"safetyMultTimesPathWeight", 0.5f},
        {"speedMultTimesPathWeight", 0.3125f},
        {"heuristicMultiplier", 1.0f - 0.3125f * 0.5f},
    };
    // Floats are compared exactly. That works because these values, such as 0.3125 and 0.84375,
    // are exact in binary.
    EXPECT_EQ(FloatEntries(block), expected);
    CRCBlock other;
    // Init may run again on the same object. Changing one weight has to change the checksum.
    cost.Init(0.0f, 0.5f);
    cost.GetSyncToken(other);
    EXPECT_NE(other.GetCRCValue(), block.GetCRCValue());
}

TEST(ModPathCost, SpeedMultiplierAndEquivalence)
{
    const CoverCostTable table = CoverCostTable::Make({{0.5f, 0.5f}, {0.0f, 2.0f}});
    const ColumnTypes types;
    const ModSpeedMultiplier speed(&table, &types);
    EXPECT_EQ(speed.GetCellMultiplier(0, 3), 0.5f);
    EXPECT_EQ(speed.GetCellMultiplier(1, 3), 2.0f);
    EXPECT_EQ(speed.GetCellMultiplier(5, 3), 1.0f);  // beyond the table
    EXPECT_EQ(ModSpeedMultiplier(nullptr, &types).GetCellMultiplier(0, 0), 1.0f);
    // Without a cover map each cell counts as type 0, so column 1 gives 0.5 and not 2.
    EXPECT_EQ(ModSpeedMultiplier(&table, nullptr).GetCellMultiplier(1, 0), 0.5f);  // type 0

    const Bytes impass({{0x1E, 0x1E, 0x9E}, {0x1E, 0xBE, 0x1E}});
    const Bytes cover({{4, 5, 4}, {4, 4, 4}});
    // Two cells are equivalent only if both maps agree: (1, 0) shares the impass byte 0x1E but has
    // cover 5, and (1, 1) shares cover 4 but has 0xBE.
    ModIsEquivalent equivalent(impass, cover);
    EXPECT_EQ(equivalent.SetReference({0, 0}), 4);
    const std::vector<std::pair<PathCell, bool>> cases = {
        {{0, 0}, true},  {{0, 1}, true},   // same bytes
        {{1, 0}, false},                   // another cover type
        {{2, 0}, false}, {{1, 1}, false},  // other impass bits
        {{2, 1}, true},
    };
    for (const auto& [cell, same] : cases)
    {
        EXPECT_EQ(equivalent.Equivalent(cell), same) << cell.x << "," << cell.y;
    }
    // SetReference returns the cover type of the new reference and replaces the old one, so (0, 0)
    // no longer matches.
    EXPECT_EQ(equivalent.SetReference({1, 0}), 5);
    EXPECT_TRUE(equivalent.Equivalent({1, 0}));
    EXPECT_FALSE(equivalent.Equivalent({0, 0}));
}
}  // namespace
