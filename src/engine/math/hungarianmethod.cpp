/*
 * Finds the cheapest one-to-one assignment by reducing a copy of the cost matrix until every
 * column holds a chosen zero that shares its row with no other. Solve limits the size, then calls
 * Read, Run and Collect on a local Solver, so out is touched only after success. Run is a state
 * machine in which each step returns the number of the next: 2 and 3 prepare, 4 tests for
 * completion, 5 looks for a better choice, and 6 or 7 leads back to 4 or 5. The steps communicate
 * through the marks, the covers and the path start; only the trace flag is shared between calls.
 */
#include "engine/math/hungarianmethod.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/debug/trace.h"
#include "engine/math/scalar.h"  // kMaxFloat

namespace MathAlgo
{
namespace
{
constexpr uint32_t kMax = HungarianMethod::kMaxSize;

std::atomic<bool> g_traceEnabled{false};

// A star is a zero chosen for the assignment, at most one per row and column between steps. A
// prime is a candidate zero that may replace a star in Augment.
enum Mark : int32_t
{
    kNone = 0,
    kStar = 1,
    kPrime = 2,
};

// The state of one solution: the steps of the method, each returning the next one (0: done).
class Solver
{
public:
    // n must not exceed kMax, since every array has that fixed size; Solve clamps it first.
    explicit Solver(uint32_t n) : m_n(n) {}

    bool Read(const HungarianMethod::CostFunction& costs);
    // False when the values overflowed (costs near the largest float).
    bool Run();
    void Collect(HungarianMethod::Assignment& out) const;

private:
    int ReduceRows();
    int StarZeros();
    int CoverStarredColumns();
    int PrimeZeros();
    int Augment();
    int Adjust();
    void ClearCovers();
    void TraceMatrix() const;
    // The last column of a mark in the row, or -1.
    int FindInRow(uint32_t row, int32_t mark) const;
    // The last row of a mark in the column, or -1.
    int FindInColumn(uint32_t column, int32_t mark) const;

    // Reduced in place, so after the first step these are no longer the caller's costs.
    float m_cost[kMax][kMax] = {};
    int32_t m_mask[kMax][kMax] = {};
    bool m_rowCovered[kMax] = {};
    bool m_columnCovered[kMax] = {};
    uint32_t m_n;
    // The handover from PrimeZeros to Augment, valid only when step 6 follows step 5.
    uint32_t m_pathRow = 0;
    uint32_t m_pathColumn = 0;
};

bool Solver::Read(const HungarianMethod::CostFunction& costs)
{
    for (uint32_t i = 0; i < m_n; ++i)
    {
        for (uint32_t j = 0; j < m_n; ++j)
        {
            const float c = costs.Cost(i, j);
            if (!std::isfinite(c))
            {
                dbTracef(
                    "MathAlgo::HungarianMethod::Solve - warning, the cost of row %u and "
                    "column %u is not finite (%g); nothing is assigned",
                    i, j, static_cast<double>(c));
                return false;
            }
            m_cost[i][j] = c;
        }
    }
    return true;
}

bool Solver::Run()
{
    if (g_traceEnabled.load(std::memory_order_relaxed))
    {
        TraceMatrix();  // after reading
    }
    int step = 2;
    // Both 0 (done) and -1 (overflow) end the loop. It cannot cycle for ever between 4 and 6,
    // because each Augment adds one star and n stars finish the work.
    while (step > 0)
    {
        switch (step)
        {
            case 2:
                step = ReduceRows();
                break;
            case 3:
                step = StarZeros();
                break;
            case 4:
                step = CoverStarredColumns();
                break;
            case 5:
                step = PrimeZeros();
                break;
            case 6:
                step = Augment();
                break;
            default:
                step = Adjust();
                break;
        }
        if (g_traceEnabled.load(std::memory_order_relaxed))
        {
            TraceMatrix();
        }
    }
    return step == 0;
}

void Solver::Collect(HungarianMethod::Assignment& out) const
{
    for (uint32_t i = 0; i < m_n; ++i)
    {
        for (uint32_t j = 0; j < m_n; ++j)
        {
            if (m_mask[i][j] == kStar)
            {
                out.emplace_back(i, j);
            }
        }
    }
}

// Every assignment takes one cell from each row, so subtracting a constant from a row changes all
// totals alike and keeps the best choice. A row 4, 2, 7 becomes 2, 0, 5; the minimum minus itself
// is exactly 0, which the later == 0.0f tests rely on.
int Solver::ReduceRows()
{
    for (uint32_t i = 0; i < m_n; ++i)
    {
        float smallest = m_cost[i][0];
        for (uint32_t j = 1; j < m_n; ++j)
        {
            smallest = m_cost[i][j] < smallest ? m_cost[i][j] : smallest;
        }
        for (uint32_t j = 0; j < m_n; ++j)
        {
            m_cost[i][j] -= smallest;
        }
    }
    return 3;
}

// A greedy first choice, with the covers borrowed to mean "already has a star". They must be
// cleared before step 4, which gives them their real meaning.
int Solver::StarZeros()
{
    for (uint32_t i = 0; i < m_n; ++i)
    {
        for (uint32_t j = 0; j < m_n; ++j)
        {
            if (m_cost[i][j] == 0.0f && !m_rowCovered[i] && !m_columnCovered[j])
            {
                m_mask[i][j] = kStar;
                m_rowCovered[i] = true;
                m_columnCovered[j] = true;
            }
        }
    }
    ClearCovers();
    return 4;
}

// Expects cleared covers, as StarZeros and Augment leave them. Stars never share a row, so n
// covered columns mean a complete assignment.
int Solver::CoverStarredColumns()
{
    uint32_t covered = 0;
    for (uint32_t j = 0; j < m_n; ++j)
    {
        if (FindInColumn(j, kStar) >= 0)
        {
            m_columnCovered[j] = true;
        }
        covered += m_columnCovered[j] ? 1 : 0;
    }
    return covered >= m_n ? 0 : 5;
}

int Solver::PrimeZeros()
{
    for (;;)
    {
        int row = -1;
        int column = -1;
        for (uint32_t i = 0; i < m_n && row < 0; ++i)
        {
            if (m_rowCovered[i])
            {
                continue;
            }
            for (uint32_t j = 0; j < m_n; ++j)
            {
                if (m_cost[i][j] == 0.0f && !m_columnCovered[j])
                {
                    // The scan goes on to the end of the row, so the last uncovered zero of the
                    // first suitable row is taken.
                    row = static_cast<int>(i);
                    column = static_cast<int>(j);
                }
            }
        }
        if (row < 0)
        {
            return 7;
        }
        const auto r = static_cast<uint32_t>(row);
        m_mask[r][column] = kPrime;
        const int starColumn = FindInRow(r, kStar);
        if (starColumn < 0)
        {
            m_pathRow = r;
            m_pathColumn = static_cast<uint32_t>(column);
            return 6;
        }
        // Swapping the column cover for a row cover keeps the star covered but exposes the other
        // cells of its column. Each pass covers one more row, so the loop ends.
        m_rowCovered[r] = true;
        m_columnCovered[starColumn] = false;
    }
}

int Solver::Augment()
{
    // Alternating primes and stars, from the last prime found; at most one cell per row and
    // column of each kind, so the path is at most 2n long.
    uint32_t pathRows[2 * kMax];
    uint32_t pathColumns[2 * kMax];
    uint32_t length = 1;
    pathRows[0] = m_pathRow;
    pathColumns[0] = m_pathColumn;
    for (;;)
    {
        const int starRow = FindInColumn(pathColumns[length - 1], kStar);
        // The length runs 1, 3, 5 and so on, up to 29 for n = 15, which fits the 30 entries.
        if (starRow < 0 || length + 2 > 2 * kMax)
        {
            break;
        }
        // The star's row was covered for the prime found in it, so the prime exists.
        const int primeColumn = FindInRow(static_cast<uint32_t>(starRow), kPrime);
        if (primeColumn < 0)
        {
            break;
        }
        pathRows[length] = static_cast<uint32_t>(starRow);
        pathColumns[length] = pathColumns[length - 1];
        pathRows[length + 1] = static_cast<uint32_t>(starRow);
        pathColumns[length + 1] = static_cast<uint32_t>(primeColumn);
        length += 2;
    }
    // The marks are flipped only after the walk, because the searches above need the old ones.
    // With a star at (0, 0) and primes at (0, 1) and (1, 0), the path (1, 0), (0, 0), (0, 1)
    // leaves stars at (1, 0) and (0, 1): one more than before.
    for (uint32_t k = 0; k < length; ++k)
    {
        int32_t& mark = m_mask[pathRows[k]][pathColumns[k]];
        mark = mark == kStar ? kNone : kStar;
    }
    ClearCovers();
    // Leftover primes belong to the old stars and would mislead a later path search.
    for (uint32_t i = 0; i < m_n; ++i)
    {
        for (uint32_t j = 0; j < m_n; ++j)
        {
            if (m_mask[i][j] == kPrime)
            {
                m_mask[i][j] = kNone;
            }
        }
    }
    return 4;
}

int Solver::Adjust()
{
    // The smallest uncovered value. The search starts from the largest float: every value stays
    // non-negative, so this is the true minimum, greater than 0, and each adjustment makes a new
    // zero (a start from the largest cost would make no progress once that is 0 or less).
    float smallest = Math::kMaxFloat;
    for (uint32_t i = 0; i < m_n; ++i)
    {
        for (uint32_t j = 0; j < m_n; ++j)
        {
            if (!m_rowCovered[i] && !m_columnCovered[j] && m_cost[i][j] < smallest)
            {
                smallest = m_cost[i][j];
            }
        }
    }
    bool finite = smallest < Math::kMaxFloat;
    for (uint32_t i = 0; i < m_n; ++i)
    {
        for (uint32_t j = 0; j < m_n; ++j)
        {
            // Cells covered twice gain the value, uncovered cells lose it, and cells covered once
            // keep theirs. With a smallest of 2, an uncovered 5 becomes 3 and a doubly covered 1
            // becomes 3. Starred and primed zeros are covered once and stay exactly 0, so step 5
            // resumes with its marks and covers intact.
            if (m_rowCovered[i])
            {
                m_cost[i][j] += smallest;
            }
            if (!m_columnCovered[j])
            {
                m_cost[i][j] -= smallest;
            }
            finite = finite && std::isfinite(m_cost[i][j]);
        }
    }
    return finite ? 5 : -1;
}

void Solver::ClearCovers()
{
    for (uint32_t k = 0; k < kMax; ++k)
    {
        m_rowCovered[k] = false;
        m_columnCovered[k] = false;
    }
}

// A row has at most one star, and at most one prime because priming covers it, so the last match
// is the only one.
int Solver::FindInRow(uint32_t row, int32_t mark) const
{
    int found = -1;
    for (uint32_t j = 0; j < m_n; ++j)
    {
        if (m_mask[row][j] == mark)
        {
            found = static_cast<int>(j);
        }
    }
    return found;
}

int Solver::FindInColumn(uint32_t column, int32_t mark) const
{
    int found = -1;
    for (uint32_t i = 0; i < m_n; ++i)
    {
        if (m_mask[i][column] == mark)
        {
            found = static_cast<int>(i);
        }
    }
    return found;
}

void Solver::TraceMatrix() const
{
    dbTracef("** Cost Matrix size %d", static_cast<int>(m_n));
    for (uint32_t i = 0; i < m_n; ++i)
    {
        std::string line = "** Row " + std::to_string(i) + ": ";
        for (uint32_t j = 0; j < m_n; ++j)
        {
            char value[64];
            // Rounded to whole numbers: a traced 0 may be a cost such as 0.4 that the steps do not
            // treat as zero.
            std::snprintf(value, sizeof value, "%.0f\t", static_cast<double>(m_cost[i][j]));
            line += value;
        }
        dbTracef("%s", line.c_str());
    }
}
}  // namespace

bool HungarianMethod::Solve(const CostFunction& costs, Assignment& out)
{
    const uint32_t size = costs.Size();
    if (size > kMaxSize)
    {
        dbTracef(
            "MathAlgo::HungarianMethod::Solve - warning, a problem of size %u: only its "
            "first %u rows and columns are assigned",
            size, kMaxSize);
    }
    const uint32_t n = size < kMaxSize ? size : kMaxSize;
    if (n == 0)
    {
        return true;
    }
    Solver solver(n);
    if (!solver.Read(costs))
    {
        return false;
    }
    if (!solver.Run())
    {
        dbTracef(
            "MathAlgo::HungarianMethod::Solve - warning, the costs overflowed the float "
            "range; nothing is assigned");
        return false;
    }
    // Run succeeded, so there is exactly one star per row and n pairs are appended after whatever
    // out already held.
    solver.Collect(out);
    return true;
}

void HungarianMethod::SetTraceEnabled(bool enabled)
{
    // Run reads the flag after each step, so a change can also affect a solution in progress.
    // Relaxed order is enough because the flag guards no other data.
    g_traceEnabled.store(enabled, std::memory_order_relaxed);
}

bool HungarianMethod::IsTraceEnabled()
{
    return g_traceEnabled.load(std::memory_order_relaxed);
}
}  // namespace MathAlgo
