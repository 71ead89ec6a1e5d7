#include "engine/math/hungarianmethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

#include "engine/math/mathtesthelpers.h"

namespace
{
using MathAlgo::HungarianMethod;
using Assignment = HungarianMethod::Assignment;

class MatrixCosts : public HungarianMethod::CostFunction
{
public:
    MatrixCosts(uint32_t n, std::vector<float> costs) : m_n(n), m_costs(std::move(costs)) {}
    float Cost(uint32_t row, uint32_t column) const override { return m_costs[row * m_n + column]; }
    uint32_t Size() const override { return m_n; }

private:
    uint32_t m_n;
    std::vector<float> m_costs;
};

Assignment Solved(const MatrixCosts& costs)
{
    Assignment out;
    EXPECT_TRUE(HungarianMethod::Solve(costs, out));
    return out;
}

TEST(HungarianMethod, SmallProblems)
{
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_TRUE(Solved(MatrixCosts(0, {})).empty());
    EXPECT_EQ(Solved(MatrixCosts(2, {1, 2, 2, 1})), (Assignment{P{0, 0}, P{1, 1}}));
    EXPECT_EQ(Solved(MatrixCosts(2, {2, 1, 1, 2})), (Assignment{P{0, 1}, P{1, 0}}));
    // Equal costs: step 3 stars the first free zero of each row, the diagonal.
    EXPECT_EQ(Solved(MatrixCosts(3, std::vector<float>(9, 5.0f))),
              (Assignment{P{0, 0}, P{1, 1}, P{2, 2}}));
    // Negative costs, all at most 0: solved, not an endless adjustment.
    EXPECT_EQ(Solved(MatrixCosts(2, {-1, 0, -1, 0})), (Assignment{P{0, 0}, P{1, 1}}));
    EXPECT_EQ(Solved(MatrixCosts(2, {-5, -1, -2, -9})), (Assignment{P{0, 0}, P{1, 1}}));
}

// The cost of the cheapest assignment, over all permutations.
float BruteForceMinimum(const std::vector<float>& costs, uint32_t n)
{
    std::vector<uint32_t> columns(n);
    std::iota(columns.begin(), columns.end(), 0u);
    float best = std::numeric_limits<float>::max();
    do
    {
        float sum = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            sum += costs[i * n + columns[i]];
        }
        best = std::min(best, sum);
    } while (std::next_permutation(columns.begin(), columns.end()));
    return best;
}

TEST(HungarianMethod, MatchesBruteForceOnRandomSixBySix)
{
    mathtest::Random random(6);
    for (int problem = 0; problem < 300; ++problem)
    {
        constexpr uint32_t n = 6;
        std::vector<float> costs(n * n);
        for (float& c : costs)
        {
            // Squared distances of whole units (exact sums), some negative problems, many ties.
            c = problem % 3 == 0
                    ? static_cast<float>(random.Integer(-20, 20))
                    : static_cast<float>(random.Integer(0, 40) * random.Integer(0, 40));
        }
        const Assignment a = Solved(MatrixCosts(n, costs));
        ASSERT_EQ(a.size(), n) << problem;
        std::vector<bool> rowUsed(n);
        std::vector<bool> columnUsed(n);
        float sum = 0.0f;
        for (const auto& [row, column] : a)
        {
            ASSERT_LT(row, n);
            ASSERT_LT(column, n);
            EXPECT_FALSE(rowUsed[row] || columnUsed[column]) << problem;
            rowUsed[row] = columnUsed[column] = true;
            sum += costs[row * n + column];
        }
        EXPECT_EQ(sum, BruteForceMinimum(costs, n)) << problem;
        EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    }
}

TEST(HungarianMethod, LargeProblemsAreCutTo15AndSaySo)
{
    mathtest::TraceCapture trace;
    std::vector<float> costs(20 * 20);
    for (uint32_t i = 0; i < 20; ++i)
    {
        for (uint32_t j = 0; j < 20; ++j)
        {
            costs[i * 20 + j] = static_cast<float>((i + 20 - j) % 20);  // 0 on the diagonal
        }
    }
    const Assignment a = Solved(MatrixCosts(20, costs));
    ASSERT_EQ(a.size(), 15u);
    for (uint32_t i = 0; i < 15; ++i)
    {
        EXPECT_EQ(a[i], std::make_pair(i, i));
    }
    EXPECT_EQ(trace.Count("HungarianMethod::Solve - warning, a problem of size 20"), 1u);
}

TEST(HungarianMethod, NonFiniteCostsAreRefused)
{
    mathtest::TraceCapture trace;
    Assignment out{{9, 9}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(HungarianMethod::Solve(MatrixCosts(2, {1, nan, 2, 3}), out));
    EXPECT_FALSE(HungarianMethod::Solve(MatrixCosts(2, {1, 2, inf, 3}), out));
    EXPECT_EQ(out, (Assignment{{9, 9}}));
    EXPECT_EQ(trace.Count("is not finite"), 2u);
    // Costs at the edge of the float range overflow while adjusting: refused, not looping.
    const float big = 3e38f;
    EXPECT_FALSE(
        HungarianMethod::Solve(MatrixCosts(3, {0, big, big, big, 0, big, -big, -big, big}), out));
    EXPECT_EQ(out.size(), 1u);
}

TEST(HungarianMethod, TraceSwitchWritesTheMatrixAfterEveryStep)
{
    mathtest::TraceCapture trace;
    HungarianMethod::SetTraceEnabled(true);
    Solved(MatrixCosts(2, {1, 2, 2, 1}));
    HungarianMethod::SetTraceEnabled(false);
    EXPECT_GE(trace.Count("** Cost Matrix size 2"), 4u);
    EXPECT_GE(trace.Count("** Row 1: 1\t0\t"), 1u);
    const size_t lines = trace.Count("");
    Solved(MatrixCosts(2, {1, 2, 2, 1}));
    EXPECT_EQ(trace.Count(""), lines);
}
}  // namespace
