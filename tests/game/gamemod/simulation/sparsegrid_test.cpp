/*
 * Tests the sparse grid with small hand-placed scenes that have exact expected numbers, and with a
 * random run compared against a plain recomputation. The Dense helpers do that recomputation: they
 * walk a list of entries for one cell and use no spans, so a mistake in the grid's linked rows
 * shows up as a difference. Clearance is 0 on a footprint, 1, 3 and 5 in the margin around it and
 * 7 beyond; a cell blocks when its clearance is below the required one. The grid links to entries
 * the tests own, so either the entries are removed first or the grid is destroyed first.
 */
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/debug/fatalhandler.h"

namespace
{
// What a dense array of every cell would say, entry by entry.
struct Placed
{
    // Held by pointer so the entry keeps its address when the Placed is moved or the vector grows;
    // the grid's spans point back at it.
    std::unique_ptr<SparseGridEntry> entry;
    // The cell last asked for, stored even when Insert refuses it, so it means something only
    // while the entry's inGrid is true.
    PathCell centre;
};

// Works out row and column clearance separately for an entry and takes the larger. For a size 3
// entry at (10, 10) and the cell (13, 10), half is 1, the row gives 0 and the column 2 * (3 - 1) -
// 1 = 3, so the answer is 3.
int32_t DenseClearance(const std::vector<Placed>& placed, int32_t x, int32_t y, uint32_t layers,
                       const Entity* self)
{
    int32_t least = SparseGridEntry::kFree;
    for (const Placed& p : placed)
    {
        const SparseGridEntry& e = *p.entry;
        // The null check on self matters: obstacles have a null entity, and without the check a
        // call with no self would match and drop them.
        if (!e.inGrid || (self != nullptr && e.entity == self) || (e.layerMask & layers) == 0)
        {
            continue;
        }
        const int32_t half = static_cast<int32_t>(e.size - 1) / 2;
        const int32_t rowOff = std::abs(y - p.centre.y);
        const int32_t colOff = std::abs(x - p.centre.x);
        // The margin is three cells deep. A fourth cell would come to 2 * 4 - 1 = 7, the same as
        // free, so the cut-off and the formula agree at the edge.
        if (rowOff > half + 3 || colOff > half + 3)
        {
            continue;
        }
        const int32_t rowClearance = rowOff <= half ? 0 : 2 * (rowOff - half) - 1;
        const int32_t colClearance = colOff <= half ? 0 : 2 * (colOff - half) - 1;
        // Within an entry the larger offset counts, as a cell far off in one direction is clear;
        // between entries the nearest one wins.
        least = std::min(least, std::max(rowClearance, colClearance));
    }
    return least;
}

// One strip's answer: the entries whose centre column lies in that strip.
int32_t DenseStripTest(const std::vector<Placed>& placed, int32_t strip, int32_t width, int32_t x,
                       int32_t y, int32_t required, int32_t limit, const Entity* self)
{
    // 0 is free, 1 soft and 2 hard, the same numbers TestCell returns, so the results can be
    // compared directly.
    int32_t result = 0;
    for (const Placed& p : placed)
    {
        // An entry counts for the strip of its centre alone, even where its margin crosses the
        // border: centred at column 31 it belongs to strip 0, also when the cell asked about is in
        // column 33.
        if (!p.entry->inGrid || std::clamp(p.centre.x, 0, width - 1) / 32 != strip)
        {
            continue;
        }
        const SparseGridEntry& e = *p.entry;
        if (self != nullptr && e.entity == self)
        {
            continue;
        }
        const int32_t half = static_cast<int32_t>(e.size - 1) / 2;
        const int32_t rowOff = std::abs(y - p.centre.y);
        const int32_t colOff = std::abs(x - p.centre.x);
        if (rowOff > half + 3 || colOff > half + 3)
        {
            continue;
        }
        const int32_t rowClearance = rowOff <= half ? 0 : 2 * (rowOff - half) - 1;
        const int32_t colClearance = colOff <= half ? 0 : 2 * (colOff - half) - 1;
        // Equality passes: a clearance of 3 satisfies a required 3 but not 5. Layers are not
        // tested here, which holds as long as the callers leave the entries on their default mask
        // and ask the grid for layer 2.
        if (std::max(rowClearance, colClearance) >= required)
        {
            continue;
        }
        // Keeping the larger value lets a hard entry outweigh a soft one in whatever order they
        // come. A priority equal to the limit is already hard: with limit 3, priority 2 gives 1
        // and priority 3 gives 2.
        result = std::max(result, e.entity == nullptr || e.priority >= limit ? 2 : 1);
    }
    return result;
}

// The cell's answer: its own strip's, and only when that is free the neighbour strip's.
int32_t DenseTest(const SparseGrid& grid, const std::vector<Placed>& placed, int32_t x, int32_t y,
                  int32_t required, int32_t limit, const Entity* self)
{
    const int32_t width = grid.GetWidth();
    const int32_t own = DenseStripTest(placed, x / 32, width, x, y, required, limit, self);
    const int32_t neighbour = grid.GetNeighbourStrip(x);
    // This is not the maximum of both strips: a soft 1 at home hides a hard 2 next door. A
    // negative neighbour means the column has no second strip to ask.
    if (own != 0 || neighbour < 0)
    {
        return own;
    }
    return DenseStripTest(placed, neighbour, width, x, y, required, limit, self);
}

TEST(SparseGridEntryTest, SpansCarryTheMarginClearances)
{
    SparseGridEntry one(1);
    std::vector<int32_t> values;
    for (const SparseGridSpan* span : one.spans)
    {
        values.push_back(span->clearance);
        EXPECT_EQ(span->entry, &one);
    }
    // Size 1 has one core row with three margin rows on either side, so seven spans, ordered by
    // row.
    EXPECT_EQ(values, (std::vector<int32_t>{5, 3, 1, 0, 1, 3, 5}));
    SparseGridEntry seven(7);
    // Seven core rows and 2 * 3 margin rows.
    EXPECT_EQ(seven.spanCount, 13);
    EXPECT_EQ(std::count_if(seven.spans.begin(), seven.spans.end(),
                            [](const SparseGridSpan* s) { return s->clearance == 0; }),
              7);
}

TEST(SparseGridTest, NeighbourStripsOfTheColumns)
{
    // The height comes first and the width second: 128 columns in strips of 32 make 4.
    SparseGrid grid(64, 128);
    EXPECT_EQ(grid.GetStripCount(), 4);
    EXPECT_EQ(grid.GetNeighbourStrip(40), 0);    // strip 1, k = 8
    EXPECT_EQ(grid.GetNeighbourStrip(50), 2);    // k = 18
    EXPECT_EQ(grid.GetNeighbourStrip(47), -1);   // k = 15
    EXPECT_EQ(grid.GetNeighbourStrip(5), -1);    // no strip left of the first
    EXPECT_EQ(grid.GetNeighbourStrip(127), -1);  // nor right of the last
}

TEST(SparseGridTest, SizeThreeEntryAtTenTen)
{
    Entity unit(1, nullptr);
    SparseGrid grid(32, 32);
    SparseGridEntry entry(3);
    entry.entity = &unit;
    entry.priority = 1;
    grid.Insert({10, 10}, entry);
    ASSERT_TRUE(entry.inGrid);
    // The first row is 10 - 1 - 3 = 6 and the last 10 + 1 + 3 = 14: half the footprint, then the
    // margin. The columns follow the same sum.
    EXPECT_EQ(entry.spans.front()->row, 6);
    EXPECT_EQ(entry.spans.back()->row, 14);
    EXPECT_EQ(entry.spans.front()->startColumn, 6);
    EXPECT_EQ(entry.spans.front()->endColumn, 14);
    for (int32_t y = 9; y <= 11; ++y)
    {
        for (int32_t x = 9; x <= 11; ++x)
        {
            EXPECT_EQ(grid.GetCellClearance(x, y, 2), 0);
        }
    }
    EXPECT_EQ(grid.GetCellClearance(13, 10, 2), 3);
    // Four off in both directions gives 2 * (4 - 1) - 1 = 5 either way, so the margin is square
    // and its corners count as well.
    EXPECT_EQ(grid.GetCellClearance(14, 14, 2), 5);
    EXPECT_EQ(grid.GetCellClearance(15, 10, 2), 7);
    EXPECT_EQ(grid.GetCellClearance(13, 10, 4), 7);  // another layer
    // After the cell come the required clearance, priority limit, layer mask, skip flags, the
    // entity to leave out and the list for soft blockers. The clearance of 3 is below 5 and
    // priority 1 is below limit 3, so the block is soft.
    EXPECT_EQ(grid.TestCell({13, 10}, 5, 3, 2, 0, nullptr, nullptr), SparseGrid::kSoftBlocked);
    EXPECT_EQ(grid.TestCell({13, 10}, 3, 3, 2, 0, nullptr, nullptr), SparseGrid::kFree);
    EXPECT_EQ(grid.TestCell({13, 10}, 5, 3, 2, 0, &unit, nullptr), SparseGrid::kFree);
    // With the limit at 1 the entry's priority 1 reaches it, which turns the same block hard.
    EXPECT_EQ(grid.TestCell({13, 10}, 5, 1, 2, 0, nullptr, nullptr), SparseGrid::kHardBlocked);
    EXPECT_EQ(grid.TestCell({-1, 10}, 1, 3, 2, 0, nullptr, nullptr), SparseGrid::kHardBlocked);
    grid.Remove(entry);
    EXPECT_FALSE(entry.inGrid);
    EXPECT_EQ(grid.GetCellClearance(10, 10, 2), 7);
}

TEST(SparseGridTest, FootprintsThatDoNotFitStayOut)
{
    SparseGrid grid(20, 20);
    SparseGridEntry wide(7);
    // A size 7 footprint reaches three cells from its centre: centre 2 would need column -1, and
    // centre 17 column 20 in a grid that ends at 19. A refused entry stays usable, so the same one
    // is tried again.
    for (const PathCell cell :
         {PathCell{2, 10}, PathCell{17, 10}, PathCell{10, 2}, PathCell{10, 17}})
    {
        grid.Insert(cell, wide);
        EXPECT_FALSE(wide.inGrid) << cell.x << "," << cell.y;
    }
    // The core covers 0 to 6 and just fits; the margin may hang over the edge.
    grid.Insert({3, 3}, wide);
    EXPECT_TRUE(wide.inGrid);
    grid.Remove(wide);
}

TEST(SparseGridTest, CollectsSoftBlockersOnceAndStopsAtHardOnes)
{
    Entity soft(1, nullptr);
    Entity hard(2, nullptr);
    SparseGrid grid(64, 64);
    SparseGridEntry softEntry(5);
    softEntry.entity = &soft;
    softEntry.priority = 1;
    grid.Insert({20, 20}, softEntry);
    SparseGrid::EntityList collected;
    // Several of its spans cover the cell (every row has one), it is listed once.
    EXPECT_EQ(grid.TestCell({20, 20}, 1, 3, 2, 0, nullptr, &collected), SparseGrid::kSoftBlocked);
    // The list still holds the entity from the call before, so this also checks that no duplicate
    // is added across calls.
    EXPECT_EQ(grid.TestCell({21, 20}, 1, 3, 2, 0, nullptr, &collected), SparseGrid::kSoftBlocked);
    EXPECT_EQ(collected, SparseGrid::EntityList{&soft});
    // Skipped by its flag or its low priority.
    softEntry.skippable = true;
    EXPECT_EQ(grid.TestCell({20, 20}, 1, 3, 2, SparseGrid::kSkipSkippable, nullptr, nullptr), 0);
    EXPECT_EQ(grid.TestCell({20, 20}, 1, 3, 2, SparseGrid::kSkipLowPriority, nullptr, nullptr), 0);
    EXPECT_EQ(grid.TestCellIgnoring({20, 20}, 1, 2, {}), 0);
    softEntry.skippable = false;
    // This test takes no limit and measures against 0, so priority 1 blocks hard here although
    // TestCell with limit 3 called it soft.
    EXPECT_EQ(grid.TestCellIgnoring({20, 20}, 1, 2, {}), SparseGrid::kHardBlocked);
    EXPECT_EQ(grid.TestCellIgnoring({20, 20}, 1, 2, {&soft}), SparseGrid::kFree);

    SparseGridEntry hardEntry(1);
    hardEntry.entity = &hard;
    hardEntry.priority = 5;
    // The cell lies inside the soft entry's core, columns and rows 18 to 22; Insert does not
    // refuse an overlap.
    grid.Insert({21, 21}, hardEntry);
    collected.clear();
    EXPECT_EQ(grid.TestCell({21, 21}, 1, 3, 2, 0, nullptr, &collected), SparseGrid::kHardBlocked);
    // A hard stop ends the walk without clearing the list, so the soft entity is there or not
    // depending on which span was met first. Either is accepted.
    EXPECT_TRUE(collected.empty() || collected == SparseGrid::EntityList{&soft});
    // An entry without an entity always blocks hard.
    SparseGridEntry obstacle(1);
    grid.Insert({40, 40}, obstacle);
    EXPECT_EQ(grid.TestCell({40, 40}, 1, 100, 2, 0, nullptr, nullptr), SparseGrid::kHardBlocked);
    // The entries are declared after the grid and so destroyed before it; left inside, their
    // destructors would stop fatally.
    grid.Remove(softEntry);
    grid.Remove(hardEntry);
    grid.Remove(obstacle);
}

// Column 33 (strip 1, k = 1) also asks strip 0: an entry centred at 34 lives in strip 1, one
// at 31 in strip 0, and both cover the cell. The own strip's answer comes first.
TEST(SparseGridTest, TheOwnStripDecidesBeforeTheNeighbourStrip)
{
    Entity home(1, nullptr);
    Entity next(2, nullptr);
    struct Case
    {
        const char* name;
        int32_t homePriority, nextPriority;  // -1: no entry there; 9 blocks hard
        int32_t result;
        SparseGrid::EntityList collected;
    };
    // The cell is one column from 34 and two from 31, clearances 1 and 3, so both entries block at
    // a required 5. In the case with both soft, the neighbour strip is still asked so that its
    // blocker is listed too.
    const Case cases[] = {
        {"soft at home, hard next door", 1, 9, SparseGrid::kSoftBlocked, {&home}},
        {"soft at home, soft next door", 1, 1, SparseGrid::kSoftBlocked, {&home, &next}},
        {"hard at home stops before next door", 9, 1, SparseGrid::kHardBlocked, {}},
        {"free at home, hard next door", -1, 9, SparseGrid::kHardBlocked, {}},
        {"free at home, soft next door", -1, 1, SparseGrid::kSoftBlocked, {&next}},
    };
    for (const Case& c : cases)
    {
        SparseGrid grid(40, 64);
        SparseGridEntry homeEntry(1);
        homeEntry.entity = &home;
        homeEntry.priority = c.homePriority;
        SparseGridEntry nextEntry(1);
        nextEntry.entity = &next;
        nextEntry.priority = c.nextPriority;
        if (c.homePriority >= 0)
        {
            grid.Insert({34, 10}, homeEntry);
        }
        grid.Insert({31, 10}, nextEntry);
        SparseGrid::EntityList collected;
        EXPECT_EQ(grid.TestCell({33, 10}, 5, 3, 2, 0, nullptr, &collected), c.result) << c.name;
        EXPECT_EQ(collected, c.collected) << c.name;
        // The ignoring test combines the strips the same way (priority limit 0: a negative
        // priority is soft).
        homeEntry.priority = c.homePriority == 1 ? -1 : c.homePriority;
        // Against limit 0 a priority of -1 is soft and 9 stays hard, so the expected results of
        // the table hold unchanged.
        nextEntry.priority = c.nextPriority == 1 ? -1 : c.nextPriority;
        EXPECT_EQ(grid.TestCellIgnoring({33, 10}, 5, 2, {}), c.result) << c.name;
        // In the cases that are free at home this entry was never inserted, so Remove must accept
        // an entry that is not in the grid.
        grid.Remove(homeEntry);
        grid.Remove(nextEntry);
    }
}

// A new span goes after the spans that start left of it and, among equal starts, after those
// that end left of it: in front of older spans with the same start and end.
TEST(SparseGridTest, InsertKeepsStartThenEndOrderNewestFirstOnTies)
{
    Entity older(1, nullptr);
    Entity newer(2, nullptr);
    Entity wider(3, nullptr);
    Entity left(4, nullptr);
    SparseGrid grid(32, 32);
    SparseGridEntry olderEntry(1);  // columns 7..13
    SparseGridEntry newerEntry(1);  // columns 7..13, inserted later
    SparseGridEntry widerEntry(3);  // centred at 11: columns 7..15
    SparseGridEntry leftEntry(1);   // columns 5..11
    const std::pair<SparseGridEntry*, Entity*> order[] = {
        {&widerEntry, &wider}, {&olderEntry, &older}, {&leftEntry, &left}, {&newerEntry, &newer}};
    for (const auto& [entry, entity] : order)
    {
        entry->entity = entity;
        entry->priority = 1;
    }
    // The order of insertion is chosen so that neither plain appending nor plain prepending would
    // give the row expected below.
    grid.Insert({11, 10}, widerEntry);
    grid.Insert({10, 10}, olderEntry);
    grid.Insert({8, 10}, leftEntry);
    grid.Insert({10, 10}, newerEntry);
    // Row 10 from its head: left, newer, older, wider.
    const SparseGridSpan* first = leftEntry.spans[3];
    ASSERT_EQ(first->row, 10);
    // A row is closed off by a marker node at each end, told here by its start column. No real
    // span starts this low: cores begin at column 0 or later and the margin reaches three further.
    EXPECT_EQ(first->prev->startColumn, -666);
    EXPECT_EQ(first->next, newerEntry.spans[3]);
    EXPECT_EQ(newerEntry.spans[3]->next, olderEntry.spans[3]);
    EXPECT_EQ(olderEntry.spans[3]->next, widerEntry.spans[4]);
    EXPECT_EQ(widerEntry.spans[4]->next->startColumn, 2147483547);
    // Soft blockers are collected in that row order (clearance 7: every covering span blocks).
    SparseGrid::EntityList collected;
    EXPECT_EQ(grid.TestCell({10, 10}, 7, 3, 2, 0, nullptr, &collected), SparseGrid::kSoftBlocked);
    EXPECT_EQ(collected, (SparseGrid::EntityList{&left, &newer, &older, &wider}));
    for (SparseGridEntry* entry : {&olderEntry, &newerEntry, &widerEntry, &leftEntry})
    {
        grid.Remove(*entry);
    }
}

TEST(SparseGridTest, WidthsThatAreNoMultipleOf32)
{
    Entity unit(1, nullptr);
    SparseGrid grid(10, 45);
    EXPECT_EQ(grid.GetStripCount(), 2);
    SparseGridEntry entry(1);
    entry.entity = &unit;
    entry.priority = 1;
    grid.Insert({44, 5}, entry);
    ASSERT_TRUE(entry.inGrid);
    EXPECT_EQ(grid.GetCellClearance(44, 5, 2), 0);
    EXPECT_EQ(grid.GetCellClearance(41, 5, 2), 5);
    // Column 45 would still divide into the second strip, 45 / 32 = 1, so it is the width and not
    // the end of the strip that bounds the grid.
    EXPECT_EQ(grid.TestCell({45, 5}, 1, 3, 2, 0, nullptr, nullptr), SparseGrid::kHardBlocked);
    SparseGrid::EntityList core;
    // Both corners belong to the rectangle, and a limit of -1 lets any priority through.
    grid.CollectCoreEntitiesInRect({40, 0}, {44, 9}, -1, 2, core);
    EXPECT_EQ(core, SparseGrid::EntityList{&unit});
    grid.Remove(entry);
}

TEST(SparseGridTest, CollectsCoreEntitiesInARectangle)
{
    Entity a(1, nullptr);
    Entity b(2, nullptr);
    SparseGrid grid(64, 64);
    SparseGridEntry ea(3);
    ea.entity = &a;
    ea.priority = 1;
    SparseGridEntry eb(1);
    eb.entity = &b;
    eb.priority = 4;
    eb.layerMask = 4;
    grid.Insert({10, 10}, ea);
    grid.Insert({14, 10}, eb);
    SparseGrid::EntityList group;
    // The core of ea covers columns 9 to 11 and that of eb column 14, so 12 and 13 touch neither.
    // Mask 6 asks for layers 2 and 4 together.
    grid.CollectCoreEntitiesInRect({12, 8}, {13, 12}, -1, 6, group);  // a's margin only
    EXPECT_TRUE(group.empty());
    // One more column on each side now reaches the edge of both cores.
    grid.CollectCoreEntitiesInRect({11, 8}, {14, 12}, -1, 6, group);
    EXPECT_EQ(group, (SparseGrid::EntityList{&a, &b}));
    group.clear();
    grid.CollectCoreEntitiesInRect({11, 8}, {14, 12}, 3, 6, group);  // b's priority is too high
    EXPECT_EQ(group, SparseGrid::EntityList{&a});
    group.clear();
    grid.CollectPredictedEntitiesInRect({0, 0}, {20, 20}, group);  // layer 2 only
    EXPECT_EQ(group, SparseGrid::EntityList{&a});

    // Any entity in a rectangle of the occupancy grid: no priority limit, the layer mask decides.
    group.clear();
    EXPECT_TRUE(AnyEntityInCellRect({14, 10}, {14, 10}, group, &grid, 4));
    EXPECT_EQ(group, SparseGrid::EntityList{&b});
    group.clear();
    EXPECT_FALSE(AnyEntityInCellRect({14, 10}, {14, 10}, group, &grid, 2));
    EXPECT_FALSE(AnyEntityInCellRect({12, 8}, {13, 12}, group, &grid, 6));  // margins only
    EXPECT_FALSE(AnyEntityInCellRect({0, 0}, {20, 20}, group, nullptr, 6));
    grid.Remove(ea);
    grid.Remove(eb);
}

TEST(SparseGridTest, DestroyingAnEntryStillInTheGridIsFatal)
{
    dbFatal::ScopedThrowingHandler fatal;
    // Storage that outlives the entry, as the grid still points into it after the stop; the
    // stop leaves the entry's spans to the grid, and they are given back once it is gone.
    alignas(SparseGridEntry) unsigned char storage[sizeof(SparseGridEntry)];
    std::vector<SparseGridSpan*> spans;
    {
        SparseGrid grid(20, 20);
        // Built in place so that the destructor runs where the test calls it and not a second time
        // at the end of the scope.
        auto* entry = new (storage) SparseGridEntry(1);
        grid.Insert({10, 10}, *entry);
        // Copied beforehand, because the entry's own container must not be read once its
        // destructor has run.
        spans.assign(entry->spans.begin(), entry->spans.end());
        try
        {
            entry->~SparseGridEntry();
            ADD_FAILURE() << "no fatal stop";
        }
        catch (const dbFatal::FatalException& stop)
        {
            EXPECT_NE(
                std::string(stop.what())
                    .find("PATH -- Entity must be removed from the SparseGrid before destruction"),
                std::string::npos);
        }
    }
    for (SparseGridSpan* span : spans)
    {
        delete span;
    }
}

TEST(SparseGridTest, GridTornDownWithEntriesInsideLeavesThemOut)
{
    // Declared outside the block so that it outlives the grid. The grid's teardown has to clear
    // inGrid, or this entry's own destructor would stop fatally at the end of the test.
    SparseGridEntry entry(3);
    {
        SparseGrid grid(20, 20);
        grid.Insert({10, 10}, entry);
        ASSERT_TRUE(entry.inGrid);
    }
    EXPECT_FALSE(entry.inGrid);
}

// Random inserts and removes against the dense reference, on widths that are and are not a
// multiple of the strip width.
TEST(SparseGridTest, AgreesWithADenseArray)
{
    // The generator's sequence is fixed by the standard, so a failure comes back at the same step
    // and cell.
    std::mt19937 random(2024);
    // 96 columns are three full strips; 77 are two full ones and a last one of 13 columns.
    for (const int32_t width : {96, 77})
    {
        const int32_t height = 40;
        SparseGrid grid(height, width);
        std::vector<std::unique_ptr<Entity>> entities;
        std::vector<Placed> placed;
        for (int32_t i = 0; i < 40; ++i)
        {
            entities.push_back(std::make_unique<Entity>(static_cast<uint32_t>(i + 1), nullptr));
            Placed p;
            p.entry = std::make_unique<SparseGridEntry>(1 + 2 * (random() % 4));
            // Entries 0, 7, 14 and so on are obstacles without an entity. Priorities run from 0 to
            // 4 against a limit of 3, so both soft and hard blockers occur.
            p.entry->entity = i % 7 == 0 ? nullptr : entities.back().get();
            p.entry->priority = static_cast<int32_t>(random() % 5);
            placed.push_back(std::move(p));
        }
        for (int32_t step = 0; step < 400; ++step)
        {
            Placed& p = placed[random() % placed.size()];
            if (p.entry->inGrid)
            {
                grid.Remove(*p.entry);
            }
            else
            {
                p.centre = {static_cast<int32_t>(random() % static_cast<uint32_t>(width)),
                            static_cast<int32_t>(random() % static_cast<uint32_t>(height))};
                // Near an edge the insert may be refused; inGrid then stays false, the reference
                // skips the entry, and its next turn draws a new cell.
                grid.Insert(p.centre, *p.entry);
            }
            // A comparison visits the whole grid, so it runs after every twentieth step: 19, 39
            // and on to 399.
            if (step % 20 != 19)
            {
                continue;
            }
            // This may pick the entity of an obstacle's index, which no entry refers to; then
            // nothing is left out of the test.
            const Entity* self = entities[random() % entities.size()].get();
            for (int32_t y = 0; y < height; ++y)
            {
                for (int32_t x = 0; x < width; ++x)
                {
                    ASSERT_EQ(grid.GetCellClearance(x, y, 2),
                              DenseClearance(placed, x, y, 2, nullptr))
                        << width << " step " << step << " cell " << x << "," << y;
                    // Runs from 1, where the core alone blocks, to 7, where the whole margin does.
                    const auto required = static_cast<int32_t>(1 + (x + y) % 7);
                    ASSERT_EQ(grid.TestCell({x, y}, required, 3, 2, 0, self, nullptr),
                              DenseTest(grid, placed, x, y, required, 3, self))
                        << width << " step " << step << " cell " << x << "," << y;
                }
            }
        }
        for (Placed& p : placed)
        {
            grid.Remove(*p.entry);
        }
    }
}
}  // namespace
