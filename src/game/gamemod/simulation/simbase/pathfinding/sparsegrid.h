#pragma once

// Where moving entities stand on the precise map's cells, without a dense per-cell array: the
// grid is cut into strips of 32 columns (the last one may be narrower: any width works), each
// strip keeps per row (three margin rows beyond each edge included) a list of spans sorted by
// start and then end column, between a head and a tail sentinel. An entry (sparsegridentry.h)
// adds one span per row it touches; a cell's clearance for a set of layers is the least that
// the spans covering it impose (7 when none does). Cells near a strip edge also ask the
// neighbour strip, as spans reach up to 6 columns past their centre's strip. Simulation thread.
//
// Test results: 0 free, 1 blocked only by entities that may be asked to move, 2 blocked by
// something that will not move, or outside the grid. A cell's own strip decides first: hard
// there answers 2, soft there answers 1 whatever the neighbour strip holds; only a free own
// strip takes the neighbour's answer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegridentry.h"

class Entity;

class SparseGrid
{
public:
    static constexpr int32_t kStripWidth = 32;
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kSoftBlocked = 1;
    static constexpr int32_t kHardBlocked = 2;
    // Test flags
    static constexpr uint32_t kSkipSkippable = 1;
    static constexpr uint32_t kSkipLowPriority = 4;

    using EntityList = std::vector<Entity*>;

    SparseGrid(int32_t height, int32_t width);
    ~SparseGrid();
    SparseGrid(const SparseGrid&) = delete;
    SparseGrid& operator=(const SparseGrid&) = delete;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetStripCount() const { return static_cast<int32_t>(m_strips.size()); }

    // Links the entry's spans around the centre cell; nothing when it is in a grid already or
    // its footprint does not fit between the centre and the grid's edges.
    void Insert(const PathCell& cell, SparseGridEntry& entry);
    void Remove(SparseGridEntry& entry) { Unlink(entry); }
    // Takes an entry out of whichever grid holds it (that grid must still exist).
    static void Unlink(SparseGridEntry& entry);

    // See the header comment for the result. `self` is never in its own way; `collect` (when
    // given) gets every soft blocker once.
    int32_t TestCell(const PathCell& cell, int32_t requiredClearance, int32_t priorityLimit,
                     uint32_t layerMask, uint32_t flags, const Entity* self,
                     EntityList* collect) const;
    // As TestCell with kSkipSkippable and priority limit 0, skipping the entities of the group.
    int32_t TestCellIgnoring(const PathCell& cell, int32_t requiredClearance, uint32_t layerMask,
                             const EntityList& ignore) const;
    // The least clearance the spans at the cell impose for the layers; 7 when none does.
    int32_t GetCellClearance(int32_t x, int32_t y, uint32_t layerMask) const;
    // The entities whose footprint (core) cells meet the rectangle from..to (inclusive), once
    // each, that block a layer of the mask and, with a priority limit not below 0, have a
    // priority below it.
    void CollectCoreEntitiesInRect(const PathCell& from, const PathCell& to, int32_t priorityLimit,
                                   uint32_t layerMask, EntityList& group) const;
    // The same over the entries of layer 2, whatever their priority.
    void CollectPredictedEntitiesInRect(const PathCell& from, const PathCell& to,
                                        EntityList& group) const;

    size_t GetMemoryUse() const;
    // The strip a cell of column x also asks besides its own (columns up to 13 into a strip ask
    // the left one, from 18 on the right one); -1 for none.
    int32_t GetNeighbourStrip(int32_t x) const;

private:
    struct Strip
    {
        std::vector<SparseGridSpan> heads;
        std::vector<SparseGridSpan> tails;
    };
    struct Skip;

    int32_t StripOf(int32_t x) const;
    bool HasRow(int32_t y) const { return y >= -3 && y < m_height + 3; }
    const SparseGridSpan* FirstSpanAt(int32_t strip, int32_t x, int32_t y) const;
    int32_t TestStrip(int32_t strip, const PathCell& cell, int32_t requiredClearance,
                      int32_t priorityLimit, uint32_t layerMask, const Skip& skip,
                      EntityList* collect) const;
    int32_t StripClearance(int32_t strip, int32_t x, int32_t y, uint32_t layerMask) const;
    void CollectInRect(const PathCell& from, const PathCell& to, int32_t priorityLimit,
                       uint32_t layerMask, EntityList& group) const;

    int32_t m_width;
    int32_t m_height;
    std::vector<Strip> m_strips;
};

// Collects into the group the entities of the world pathfinder's occupancy grid whose core cells
// meet the cell rectangle (minimum and maximum column and row, inclusive) and block a layer of the
// mask, whatever their priority; true when the group is not empty afterwards. Without a grid (no
// maps yet) nothing is collected.
bool AnyEntityInCellRect(const PathCell& minCell, const PathCell& maxCell,
                         SparseGrid::EntityList& group, const SparseGrid* occupancy,
                         uint32_t layerMask);
