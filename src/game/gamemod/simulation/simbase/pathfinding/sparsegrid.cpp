/*
 * Records which columns of each row are occupied, as doubly linked lists of spans, one list per
 * row in each vertical strip of the map. Insert files an entry's spans under the strip of its
 * centre column only, so queries for a cell also look into a neighbouring strip when the cell is
 * near its edge. FirstSpanAt finds where to start in a list, and TestStrip and StripClearance walk
 * on from there. The grid owns just the sentinels; the linked spans belong to their entries, which
 * must be unlinked before they go away.
 */
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Lies left of every column a span can have, so a backward walk stops at the head and a forward
// search steps past it.
constexpr int32_t kHeadColumn = -666;
// 100 below the largest int32, so that column arithmetic near it cannot overflow.
constexpr int32_t kTailColumn = 2147483547;
// Columns added on either side of a footprint, and extra rows kept above and below the map, so
// that spans reaching past the edge still have a list.
constexpr int32_t kMargin = 3;

// The answer of a cell from its own strip's (not hard) and the neighbour strip's: the
// neighbour's when the own strip is free, else soft. A soft blocker at home answers 1 even with
// a hard one next door (the neighbour strip still collected its soft blockers).
int32_t CombineStrips(int32_t own, int32_t neighbour)
{
    return own == SparseGrid::kFree ? neighbour : SparseGrid::kSoftBlocked;
}

void AddOnce(SparseGrid::EntityList& group, Entity* entity)
{
    // The group may already hold the entity from the other strip, another row or an earlier call.
    if (std::find(group.begin(), group.end(), entity) == group.end())
    {
        group.push_back(entity);
    }
}
}  // namespace

// Which spans a test passes over.
struct SparseGrid::Skip
{
    uint32_t flags = 0;
    const Entity* self = nullptr;
    const EntityList* ignore = nullptr;

    bool Skips(const SparseGridEntry& entry, int32_t priorityLimit) const
    {
        // The null test matters: without it a call that names no self would pass over entries that
        // have no entity, which TestStrip treats as hard blockers.
        if (self != nullptr && entry.entity == self)
        {
            return true;
        }
        // The low-priority flag passes over exactly those entries that could give a soft answer,
        // so with it set a test yields free or hard.
        if (((flags & kSkipSkippable) != 0 && entry.skippable) ||
            ((flags & kSkipLowPriority) != 0 && entry.priority < priorityLimit))
        {
            return true;
        }
        return ignore != nullptr && entry.entity != nullptr &&
               std::find(ignore->begin(), ignore->end(), entry.entity) != ignore->end();
    }
};

SparseGrid::SparseGrid(int32_t height, int32_t width)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    // Rounded up, so a last partial strip counts; a map of width 0 has no strips.
    const int32_t strips = (m_width + kStripWidth - 1) / kStripWidth;
    const auto rows = static_cast<size_t>(m_height) + static_cast<size_t>(2 * kMargin);
    m_strips.resize(static_cast<size_t>(strips));
    for (Strip& strip : m_strips)
    {
        // Sized once, before any linking: the nodes point at each other, and a later reallocation
        // would leave those pointers dangling.
        strip.heads.resize(rows);
        strip.tails.resize(rows);
        for (size_t r = 0; r < rows; ++r)
        {
            SparseGridSpan& head = strip.heads[r];
            SparseGridSpan& tail = strip.tails[r];
            head.startColumn = head.endColumn = kHeadColumn;
            tail.startColumn = tail.endColumn = kTailColumn;
            // Index 0 stands for row -3, which is why the lookups add the margin to y.
            head.row = tail.row = static_cast<int32_t>(r) - kMargin;
            head.next = &tail;
            tail.prev = &head;
        }
    }
}

SparseGrid::~SparseGrid()
{
    // Entries still linked keep pointers into the sentinels: cut them loose.
    for (Strip& strip : m_strips)
    {
        for (size_t r = 0; r < strip.heads.size(); ++r)
        {
            for (SparseGridSpan* span = strip.heads[r].next; span != &strip.tails[r];)
            {
                // Read before the links are cleared. With inGrid false, a later Unlink of the
                // entry does nothing.
                SparseGridSpan* next = span->next;
                span->entry->inGrid = false;
                span->next = span->prev = nullptr;
                span = next;
            }
        }
    }
}

int32_t SparseGrid::StripOf(int32_t x) const
{
    // Columns outside the map fall to the first or last strip; the inner max keeps the clamp range
    // valid for a width of 0.
    return std::clamp(x, 0, std::max(m_width - 1, 0)) / kStripWidth;
}

int32_t SparseGrid::GetNeighbourStrip(int32_t x) const
{
    const int32_t strip = StripOf(x);
    // The column within the strip. Up to 13 the strip to the left matters, from 18 on the one to
    // the right (31 - 18 = 13), and 14 to 17 need no neighbour.
    const int32_t k = x - kStripWidth * strip;
    if (strip > 0 && k <= 13)
    {
        return strip - 1;
    }
    if (strip < GetStripCount() - 1 && std::abs(k - 31) <= 13)
    {
        return strip + 1;
    }
    return -1;
}

void SparseGrid::Insert(const PathCell& cell, SparseGridEntry& entry)
{
    // A refusal is silent; the caller can tell by inGrid, which stays false if it was false
    // before.
    if (entry.inGrid || entry.spans.empty() || m_strips.empty())
    {
        return;
    }
    const auto half = static_cast<int32_t>(entry.size - 1) / 2;
    // The whole footprint must lie on the map: size 5 has half 2, so columns 2 to width - 3 are
    // accepted.
    if (cell.x < half || cell.x >= m_width - half || cell.y < half || cell.y >= m_height - half)
    {
        return;
    }
    Strip& strip = m_strips[static_cast<size_t>(StripOf(cell.x))];
    // Size 3 at column 10 has half 1: the footprint is 9 to 11 and the stored span 6 to 14.
    const int32_t start = cell.x - half - kMargin;
    const int32_t end = cell.x + half + kMargin;
    for (int32_t i = 0; i < entry.spanCount; ++i)
    {
        SparseGridSpan* span = entry.spans[static_cast<size_t>(i)];
        span->startColumn = start;
        span->endColumn = end;
        // Rows are spread evenly about the centre: five spans at y = 20 take rows 18 to 22. Unlink
        // walks all of entry.spans, so spanCount must equal their number.
        span->row = cell.y + i - (entry.spanCount - 1) / 2;
        const int32_t rowIndex = span->row + kMargin;
        SparseGridSpan* before = &strip.heads[static_cast<size_t>(rowIndex)];
        // Lists are sorted by start column, then by end column. The walks depend on the first key
        // to know when they may stop, and the tail's huge start column ends this loop.
        while (before->next->startColumn < start)
        {
            before = before->next;
        }
        while (before->next->startColumn == start && before->next->endColumn < end)
        {
            before = before->next;
        }
        span->prev = before;
        span->next = before->next;
        before->next->prev = span;
        before->next = span;
    }
    entry.inGrid = true;
}

void SparseGrid::Unlink(SparseGridEntry& entry)
{
    if (!entry.inGrid)
    {
        return;
    }
    for (SparseGridSpan* span : entry.spans)
    {
        span->prev->next = span->next;
        span->next->prev = span->prev;
        // Cleared so that a removed span keeps no pointer into the list.
        span->next = span->prev = nullptr;
    }
    entry.inGrid = false;
}

const SparseGridSpan* SparseGrid::FirstSpanAt(int32_t strip, int32_t x, int32_t y) const
{
    const Strip& s = m_strips[static_cast<size_t>(strip)];
    const int32_t rowIndex = y + kMargin;
    const auto row = static_cast<size_t>(rowIndex);
    const SparseGridSpan* span = nullptr;
    // Cells in the right part of a strip are reached from the tail, to shorten the walk.
    if (x > kStripWidth * strip + 16)
    {
        span = &s.tails[row];
        // Steps back past spans that start at x - 12 or later. One that starts earlier ends before
        // x as long as spans are at most 13 columns wide, which is a half of 3 with the margin on
        // both sides; wider ones could be missed.
        while (span->startColumn >= x - 12)
        {
            span = span->prev;
        }
    }
    else
    {
        span = &s.heads[row];
    }
    // Goes forward to the first span that does not end before x; the tail stops it at the latest.
    while (span->endColumn < x)
    {
        span = span->next;
    }
    return span;
}

int32_t SparseGrid::TestStrip(int32_t strip, const PathCell& cell, int32_t requiredClearance,
                              int32_t priorityLimit, uint32_t layerMask, const Skip& skip,
                              EntityList* collect) const
{
    int32_t result = kFree;
    for (const SparseGridSpan* span = FirstSpanAt(strip, cell.x, cell.y);
         span->startColumn <= cell.x; span = span->next)
    {
        // Lists are ordered by start, so a short span that ends before the cell can still follow a
        // longer one that covers it.
        if (span->endColumn < cell.x || span->entry == nullptr)
        {
            continue;
        }
        const SparseGridEntry& entry = *span->entry;
        // A span that leaves enough clearance at this column does not block.
        if (skip.Skips(entry, priorityLimit) ||
            SparseGridEntry::SpanClearance(layerMask, *span, cell.x) >= requiredClearance)
        {
            continue;
        }
        // An entry without an entity, or one at or above the priority limit, settles the answer at
        // once. Entities collected before it stay in the list.
        if (entry.entity == nullptr || entry.priority >= priorityLimit)
        {
            return kHardBlocked;
        }
        // The walk goes on after a soft blocker, since a hard one may follow and more entities may
        // need collecting.
        result = kSoftBlocked;
        if (collect != nullptr)
        {
            AddOnce(*collect, entry.entity);
        }
    }
    return result;
}

int32_t SparseGrid::TestCell(const PathCell& cell, int32_t requiredClearance, int32_t priorityLimit,
                             uint32_t layerMask, uint32_t flags, const Entity* self,
                             EntityList* collect) const
{
    if (cell.x < 0 || cell.y < 0 || cell.x >= m_width || cell.y >= m_height)
    {
        return kHardBlocked;
    }
    Skip skip;
    skip.flags = flags;
    skip.self = self;
    const int32_t own = TestStrip(StripOf(cell.x), cell, requiredClearance, priorityLimit,
                                  layerMask, skip, collect);
    // A hard blocker at home ends the test, so the neighbour strip's entities are then not
    // collected.
    if (own == kHardBlocked)
    {
        return own;
    }
    const int32_t neighbour = GetNeighbourStrip(cell.x);
    if (neighbour < 0)
    {
        return own;
    }
    const int32_t next =
        TestStrip(neighbour, cell, requiredClearance, priorityLimit, layerMask, skip, collect);
    return CombineStrips(own, next);
}

int32_t SparseGrid::TestCellIgnoring(const PathCell& cell, int32_t requiredClearance,
                                     uint32_t layerMask, const EntityList& ignore) const
{
    if (cell.x < 0 || cell.y < 0 || cell.x >= m_width || cell.y >= m_height)
    {
        return kHardBlocked;
    }
    Skip skip;
    skip.flags = kSkipSkippable;
    skip.ignore = &ignore;
    // With a priority limit of 0, an entry of priority 0 or more that is not passed over blocks
    // hard.
    const int32_t own =
        TestStrip(StripOf(cell.x), cell, requiredClearance, 0, layerMask, skip, nullptr);
    const int32_t neighbour = GetNeighbourStrip(cell.x);
    if (own == kHardBlocked || neighbour < 0)
    {
        return own;
    }
    return CombineStrips(
        own, TestStrip(neighbour, cell, requiredClearance, 0, layerMask, skip, nullptr));
}

int32_t SparseGrid::StripClearance(int32_t strip, int32_t x, int32_t y, uint32_t layerMask) const
{
    // Starts from the free value and takes the minimum over the covering spans. Priorities and
    // skip rules play no part here.
    int32_t least = SparseGridEntry::kFree;
    for (const SparseGridSpan* span = FirstSpanAt(strip, x, y); span->startColumn <= x;
         span = span->next)
    {
        if (span->entry != nullptr && span->endColumn >= x)
        {
            least = std::min(least, SparseGridEntry::SpanClearance(layerMask, *span, x));
        }
    }
    return least;
}

int32_t SparseGrid::GetCellClearance(int32_t x, int32_t y, uint32_t layerMask) const
{
    // Only the row is checked; a column off the map is answered from the nearest strip, so callers
    // that care must test it first.
    if (m_strips.empty() || !HasRow(y))
    {
        return SparseGridEntry::kFree;
    }
    const int32_t own = StripClearance(StripOf(x), x, y, layerMask);
    const int32_t neighbour = GetNeighbourStrip(x);
    if (neighbour < 0)
    {
        return own;
    }
    return std::min(own, StripClearance(neighbour, x, y, layerMask));
}

void SparseGrid::CollectInRect(const PathCell& from, const PathCell& to, int32_t priorityLimit,
                               uint32_t layerMask, EntityList& group) const
{
    if (m_strips.empty())
    {
        return;
    }
    // Searches the strip of the left edge and the ones beside it. Entries centred further right
    // are not found, so the rectangle must stay narrow enough for these strips.
    const int32_t own = StripOf(from.x);
    int32_t strips[3] = {own, -1, -1};
    if (from.x >= kStripWidth && own > 0)
    {
        strips[1] = own - 1;
    }
    if (own < GetStripCount() - 1)
    {
        strips[2] = own + 1;
    }
    // Clipped to the rows that have lists, the margin rows included, so that the index below stays
    // valid.
    const int32_t firstRow = std::max(from.y, -kMargin);
    const int32_t lastRow = std::min(to.y, m_height + kMargin - 1);
    for (const int32_t strip : strips)
    {
        if (strip < 0)
        {
            continue;
        }
        const Strip& s = m_strips[static_cast<size_t>(strip)];
        for (int32_t y = firstRow; y <= lastRow; ++y)
        {
            const int32_t rowIndex = y + kMargin;
            const SparseGridSpan* span = s.heads[static_cast<size_t>(rowIndex)].next;
            while (span->endColumn < from.x)
            {
                span = span->next;
            }
            // Adding the margin gives the footprint's left edge. A span stored as 6 to 14 has its
            // footprint at 9 to 11, so a rectangle ending at column 8 stops here, and later spans
            // start no further left.
            for (; span->entry != nullptr && to.x >= span->startColumn + kMargin; span = span->next)
            {
                const SparseGridEntry& entry = *span->entry;
                // Compares the footprint's right edge and takes only spans of clearance 0, so
                // merely touching the margin does not count. A negative limit turns the priority
                // test off.
                if (span->endColumn - kMargin >= from.x && span->clearance == 0 &&
                    entry.entity != nullptr && (entry.layerMask & layerMask) != 0 &&
                    (priorityLimit < 0 || entry.priority < priorityLimit))
                {
                    AddOnce(group, entry.entity);
                }
            }
        }
    }
}

void SparseGrid::CollectCoreEntitiesInRect(const PathCell& from, const PathCell& to,
                                           int32_t priorityLimit, uint32_t layerMask,
                                           EntityList& group) const
{
    CollectInRect(from, to, priorityLimit, layerMask, group);
}

void SparseGrid::CollectPredictedEntitiesInRect(const PathCell& from, const PathCell& to,
                                                EntityList& group) const
{
    CollectInRect(from, to, -1, 2, group);
}

size_t SparseGrid::GetMemoryUse() const
{
    size_t bytes = sizeof(*this);
    for (const Strip& strip : m_strips)
    {
        // Counts the sentinels alone, because the linked spans are the entries' memory.
        bytes += (strip.heads.capacity() + strip.tails.capacity()) * sizeof(SparseGridSpan);
    }
    return bytes;
}

bool AnyEntityInCellRect(const PathCell& minCell, const PathCell& maxCell,
                         SparseGrid::EntityList& group, const SparseGrid* occupancy,
                         uint32_t layerMask)
{
    if (occupancy != nullptr)
    {
        occupancy->CollectCoreEntitiesInRect(minCell, maxCell, -1, layerMask, group);
    }
    // Entities already in the group count as well, so pass an empty one to learn about this
    // rectangle only.
    return !group.empty();
}
