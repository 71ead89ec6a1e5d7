#pragma once

// Optimal assignment by the Munkres form of the Hungarian method: each row (a squad) is given
// one column (a destination) so that the sum of the costs is smallest. Square problems of at
// most 15 x 15; a larger problem is solved for its first 15 rows and columns only, which the
// trace says. The working state belongs to each call, so calls on different threads are safe.

#include <cstdint>
#include <utility>
#include <vector>

namespace MathAlgo
{
class HungarianMethod
{
public:
    static constexpr uint32_t kMaxSize = 15;

    // The problem, supplied by the caller.
    class CostFunction
    {
    public:
        // The cost of assigning the row to the column.
        virtual float Cost(uint32_t row, uint32_t column) const = 0;
        // The number of rows and columns.
        virtual uint32_t Size() const = 0;
        virtual ~CostFunction() = default;
    };

    using Assignment = std::vector<std::pair<uint32_t, uint32_t>>;

    // Appends the chosen (row, column) pairs in row order. False, with nothing appended and a
    // traced warning, when a cost is not finite.
    static bool Solve(const CostFunction& costs, Assignment& out);

    // The trace of the cost matrix after every step; off at start.
    static void SetTraceEnabled(bool enabled);
    static bool IsTraceEnabled();
};
}  // namespace MathAlgo
