/*
 * Lists the steps an A* search may take from one cell of the precise grid. The Expand functions
 * only choose a kind of cell test and whether narrow cells cost more; the shared Generate does the
 * work. It narrows the eight directions to a bit mask by map edge and parent step, strikes out
 * those behind blocked neighbours, then prices the rest and appends them to the caller's vector
 * without clearing it. Test results pass through a memo when the context has one, and the search
 * must call Begin on it first or it reads answers of the search before.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"

#include <algorithm>
#include <cstdlib>

#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"

namespace
{
// Neighbour offsets of the blocking checks, in check order, and the directions each removes.
struct BlockCheck
{
    int32_t dx;
    int32_t dy;
    uint8_t removes;
};
// The first entry looks at N and removes 0x83, bits 0, 1 and 7: N, NE and NW. Straight neighbours
// come first, so a blocked N already clears bit 1 and the later test of NE is skipped.
constexpr BlockCheck kChecks[8] = {
    {0, 1, 0x83}, {0, -1, 0x38}, {1, 0, 0x0E},  {-1, 0, 0xE0},
    {1, 1, 0x02}, {1, -1, 0x08}, {-1, 1, 0x80}, {-1, -1, 0x20},
};

// kNone must stay first: IsBlocked subtracts one from the others to get the memo kinds 0 to 2.
enum class Check
{
    kNone,
    kSparseMode1,
    kSparseMode0,
    kClearanceOnly,
};

// The clearance-only test compares with the unit size directly, so ignoreClearance has no effect
// there.
int32_t Threshold(const SuccessorContext& context)
{
    return context.ignoreClearance ? 0 : context.params.size;
}

bool TestBlocked(const SuccessorContext& context, const PathCell& cell, Check check)
{
    if (check == Check::kClearanceOnly)
    {
        return context.cells->GetClearance(context.params.layer, cell) < context.params.size;
    }
    bool unitsOnly = false;
    const bool free = check == Check::kSparseMode1
                          ? TestPreciseCellMode1(context, cell, Threshold(context), unitsOnly)
                          : TestPreciseCellMode0(context, cell, Threshold(context), unitsOnly);
    // Too little clearance leaves unitsOnly false and so counts as blocked; a cell held only by
    // units does not.
    return !free && !unitsOnly;
}

bool IsBlocked(const SuccessorContext& context, const PathCell& cell, Check check)
{
    if (context.memo == nullptr)
    {
        return TestBlocked(context, cell, check);
    }
    const auto kind = static_cast<uint32_t>(check) - 1;
    const int32_t known = context.memo->Lookup(cell, kind);
    if (known >= 0)
    {
        return known == 1;
    }
    const bool blocked = TestBlocked(context, cell, check);
    context.memo->Store(cell, kind, blocked);
    return blocked;
}

void Generate(const SuccessorContext& context, const PathCell& cell, const PathCell* parent,
              Check check, bool shortfall, std::vector<AStarSuccessor>& out)
{
    const IPathCells& cells = *context.cells;
    if (!cells.Contains(cell))
    {
        return;
    }
    uint8_t mask = PathSuccessors::DirectionMask(cells, cell, parent);
    if (check != Check::kNone)
    {
        for (const BlockCheck& c : kChecks)
        {
            // The edge mask has already removed directions that leave the map, so a neighbour
            // tested here lies inside it.
            if ((mask & c.removes) != 0 &&
                IsBlocked(context, PathCell{cell.x + c.dx, cell.y + c.dy}, check))
            {
                mask = static_cast<uint8_t>(mask & ~c.removes);
            }
        }
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        if ((mask >> i & 1) == 0)
        {
            continue;
        }
        const PathCell next{cell.x + PathSuccessors::kDirX[i], cell.y + PathSuccessors::kDirY[i]};
        // Odd directions are the diagonals.
        const float base =
            (i & 1) != 0 ? PathSuccessors::kDiagonalCost : PathSuccessors::kStraightCost;
        float cost = context.cost->GetCost(next, base);
        if (shortfall)
        {
            const int32_t clearance =
                cells.GetEffectiveClearance(context.params.layer, context.params.blockMask, next);
            // Added after the cost functor, so the functor does not scale it. A wanted clearance
            // of 5 and an actual 3 add 0.2; an actual 7 would give -0.2 and is ignored, so wide
            // cells are not made cheaper.
            const float extra = static_cast<float>(context.wideClearance - clearance) * 0.1f;
            if (extra > 0.0f)
            {
                cost += extra;
            }
        }
        out.push_back(AStarSuccessor{next, cost});
    }
}
}  // namespace

// Also forgets every answer. A negative size counts as 0, and then no cell is held and each lookup
// misses.
void BlockedCellMemo::Resize(int32_t width, int32_t height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_stamps.assign(cells, 0);
    m_answers.assign(cells, 0);
    m_stamp = 0;
}

// Moving to a new stamp makes all older answers stale at once, without clearing the arrays.
void BlockedCellMemo::Begin()
{
    if (++m_stamp == 0)
    {
        // The stamp wrapped: old stamps could match again.
        std::fill(m_stamps.begin(), m_stamps.end(), 0u);
        m_stamp = 1;
    }
}

int32_t BlockedCellMemo::Lookup(const PathCell& cell, uint32_t kind) const
{
    if (!Holds(cell) || kind >= kKinds)
    {
        return -1;
    }
    const size_t i = IndexOf(cell);
    // An answer counts only if it was stored under the current stamp and its known bit is set.
    // Kind 1 uses bits 2 and 3, so 0x0C reads as known and blocked.
    if (m_stamps[i] != m_stamp || (m_answers[i] >> (2 * kind) & 1u) == 0)
    {
        return -1;
    }
    return static_cast<int32_t>(m_answers[i] >> (2 * kind + 1) & 1u);
}

void BlockedCellMemo::Store(const PathCell& cell, uint32_t kind, bool blocked)
{
    if (!Holds(cell) || kind >= kKinds)
    {
        return;
    }
    const size_t i = IndexOf(cell);
    // The first answer for a cell in a search wipes those of earlier searches; later ones of other
    // kinds are added beside it.
    if (m_stamps[i] != m_stamp)
    {
        m_stamps[i] = m_stamp;
        m_answers[i] = 0;
    }
    // Kind 2 and blocked gives 3 << 4, which is 0x30; kind 2 and free gives 0x10.
    const auto bits = static_cast<uint8_t>((1u | (blocked ? 2u : 0u)) << (2 * kind));
    m_answers[i] = static_cast<uint8_t>(m_answers[i] | bits);
}

namespace PathSuccessors
{
uint8_t PruningMask(int32_t dx, int32_t dy)
{
    // Indexed by (dy + 1) * 3 + (dx + 1).
    static constexpr uint8_t kMasks[9] = {0xF8, 0x7C, 0x3E, 0xF1, 0xFF, 0x1F, 0xE3, 0xC7, 0x8F};
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
    {
        return 0xFF;
    }
    // A step of (1, 0) has index 5 and gives 0x1F, directions N to S by way of E. No step at all
    // is index 4 and allows all eight.
    return kMasks[(dy + 1) * 3 + (dx + 1)];
}

uint8_t DirectionMask(const IPathCells& cells, const PathCell& cell, const PathCell* parent)
{
    uint8_t mask = 0xFF;
    // Each edge clears the three directions that would cross it: at x = 0 those are bits 5 to 7,
    // SW, W and NW. In a corner both masks apply.
    if (cell.x == 0)
    {
        mask &= 0x1F;
    }
    if (cell.x == cells.GetWidth() - 1)
    {
        mask &= 0xF1;
    }
    if (cell.y == 0)
    {
        mask &= 0xC7;
    }
    if (cell.y == cells.GetHeight() - 1)
    {
        mask &= 0x7C;
    }
    if (parent != nullptr)
    {
        // The difference is taken in 64 bits so that a far-off parent cannot overflow it; the
        // casts below are reached only with values from -1 to 1.
        const int64_t dx = int64_t{cell.x} - parent->x;
        const int64_t dy = int64_t{cell.y} - parent->y;
        if (std::llabs(dx) <= 1 && std::llabs(dy) <= 1)
        {
            mask &= PruningMask(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
        }
    }
    return mask;
}
}  // namespace PathSuccessors

namespace
{
bool TestPreciseCell(const SuccessorContext& context, const PathCell& cell, int32_t threshold,
                     uint32_t mode, bool& unitsOnly)
{
    unitsOnly = false;
    const IPathCells& cells = *context.cells;
    if (cells.GetClearance(context.params.layer, cell) < threshold)
    {
        return false;
    }
    if (!cells.HasSparseGrid())
    {
        return true;
    }
    // The sparse grid is given the real unit size, not the threshold, so ignoreClearance does not
    // shrink the unit here.
    const int32_t answer = cells.TestSparseCell(
        cell, context.params.size, context.params.movementClass, context.params.blockMask, mode);
    unitsOnly = answer == IPathCells::kUnitsOnly;
    return answer == IPathCells::kFree;
}
}  // namespace

bool TestPreciseCellMode1(const SuccessorContext& context, const PathCell& cell, int32_t threshold,
                          bool& unitsOnly)
{
    return TestPreciseCell(context, cell, threshold, 1, unitsOnly);
}

bool TestPreciseCellMode0(const SuccessorContext& context, const PathCell& cell, int32_t threshold,
                          bool& unitsOnly)
{
    return TestPreciseCell(context, cell, threshold, 0, unitsOnly);
}

void ExpandPreciseCellUnchecked(const SuccessorContext& context, const PathCell& cell,
                                const PathCell* parent, std::vector<AStarSuccessor>& out)
{
    Generate(context, cell, parent, Check::kNone, false, out);
}

void ExpandPreciseCellChecked(const SuccessorContext& context, const PathCell& cell,
                              const PathCell* parent, std::vector<AStarSuccessor>& out)
{
    Generate(context, cell, parent, Check::kSparseMode1, false, out);
}

void ExpandPreciseCellCheckedAlt(const SuccessorContext& context, const PathCell& cell,
                                 const PathCell* parent, std::vector<AStarSuccessor>& out)
{
    Generate(context, cell, parent, Check::kSparseMode0, false, out);
}

void ExpandPreciseCellWithShortfallCost(const SuccessorContext& context, const PathCell& cell,
                                        const PathCell* parent, std::vector<AStarSuccessor>& out)
{
    Generate(context, cell, parent, Check::kSparseMode1, true, out);
}

void ExpandPreciseCellClearanceOnly(const SuccessorContext& context, const PathCell& cell,
                                    const PathCell* parent, std::vector<AStarSuccessor>& out)
{
    Generate(context, cell, parent, Check::kClearanceOnly, false, out);
}
