#pragma once

// One entity's presence in a sparse occupancy grid (sparsegrid.h): size + 6 row spans around its
// footprint (three margin rows above and below, three margin columns each side), each with the
// clearance it leaves: 5, 3, 1 in the margin rows from the outside in, 0 in the footprint's rows.
// The owner keeps the entry and must take it out of the grid before destroying it (a fatal
// stop otherwise). Spans and their list take recycled blocks: every unit made makes an entry.
// Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/util/recycledblocks.h"

class Entity;
class SparseGridEntry;

struct SparseGridSpan
{
    AFL2_RECYCLED_ALLOCATION

    int32_t startColumn = 0;  // inclusive
    int32_t endColumn = 0;    // inclusive
    SparseGridSpan* next = nullptr;
    SparseGridSpan* prev = nullptr;
    int32_t row = 0;
    int32_t clearance = 0;
    SparseGridEntry* entry = nullptr;
};

class SparseGridEntry
{
public:
    // Clearance of a cell no span restricts.
    static constexpr int32_t kFree = 7;

    SparseGridEntry() = default;
    explicit SparseGridEntry(uint32_t size) { SetSize(size); }
    // A fatal stop (which may throw under a test handler) when still in a grid.
    ~SparseGridEntry() noexcept(false);
    SparseGridEntry(const SparseGridEntry&) = delete;
    SparseGridEntry& operator=(const SparseGridEntry&) = delete;

    // New spans for an odd footprint of `size` cells (at most 7); the entry must not be in a grid.
    void SetSize(uint32_t size);
    void FreeSpans();

    // The clearance one span of an entry imposes at a column of its row for the layers asked:
    // kFree when the entry blocks none of them.
    static int32_t SpanClearance(uint32_t layers, const SparseGridSpan& span, int32_t column);

    Entity* entity = nullptr;
    bool inGrid = false;  // set and cleared by the grid
    uint32_t size = 0;
    int32_t spanCount = 0;
    int32_t priority = 0;
    bool skippable = false;
    uint32_t layerMask = 2;
    std::vector<SparseGridSpan*, RecyclingAllocator<SparseGridSpan*>> spans;  // index 0: top margin
};
