// The path sector map: generation, its ids, the building updates, compaction, the saved
// chunk, the look-ups on the map and the properties that must hold on any map.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "sectortestworld.h"

namespace
{
using Cells = std::vector<PathCell>;

// The cells of every id.
std::map<uint16_t, Cells> CellsById(const PathSectorMap& map)
{
    std::map<uint16_t, Cells> cells;
    for (int32_t y = 0; y < map.GetHeight(); ++y)
    {
        for (int32_t x = 0; x < map.GetWidth(); ++x)
        {
            cells[map.GetCell(x, y)].push_back({x, y});
        }
    }
    return cells;
}

// Every cell holds a live id of at least 2; each sector is at most 100 cells inside its box
// (and the box at most 16 x 16 when `smallBoxes`); links name live sectors only.
void ExpectSoundMap(const PathSectorMap& map, bool smallBoxes)
{
    for (const auto& [id, cells] : CellsById(map))
    {
        ASSERT_GE(id, 2);
        const PathSector* sector = map.GetSector(id);
        ASSERT_NE(sector, nullptr) << id;
        ASSERT_TRUE(sector->active) << id;
        EXPECT_LE(cells.size(), 100u) << id;
        for (const PathCell& c : cells)
        {
            EXPECT_TRUE(c.x >= sector->x && c.x < sector->x + sector->width && c.y >= sector->y &&
                        c.y < sector->y + sector->height)
                << id;
        }
        if (smallBoxes)
        {
            EXPECT_LE(sector->width, 16) << id;
            EXPECT_LE(sector->height, 16) << id;
        }
    }
    for (size_t id = 2; id < map.GetRecordCount(); ++id)
    {
        const PathSector* sector = map.GetSector(static_cast<uint32_t>(id));
        for (const SectorLinkList& list : sector->lists)
        {
            for (const SectorLink& link : list.GetLinks())
            {
                const PathSector* other = map.GetSector(link.neighbour);
                ASSERT_NE(other, nullptr);
                EXPECT_TRUE(other->active) << id << " -> " << link.neighbour;
            }
        }
    }
}

// Every live sector's links per pass type are exactly the brute-force widths over its
// 4-adjacent cell pairs.
void ExpectLinksMatchTheCells(SectorTestWorld& world)
{
    const PathSectorMap& map = world.Map();
    const PreciseMap& precise = world.GetPreciseMap();
    for (size_t k = 0; k < precise.GetLayerCount(); ++k)
    {
        std::map<std::pair<uint16_t, uint16_t>, int32_t> widths;
        for (int32_t y = 0; y < map.GetHeight(); ++y)
        {
            for (int32_t x = 0; x < map.GetWidth(); ++x)
            {
                for (const PathCell& n : {PathCell{x + 1, y}, PathCell{x, y + 1}})
                {
                    const uint16_t a = map.GetCell(x, y);
                    const uint16_t b = map.GetCell(n.x, n.y);
                    if (n.x >= map.GetWidth() || n.y >= map.GetHeight() || a == b)
                    {
                        continue;
                    }
                    const int32_t w =
                        std::min(precise.GetCell(k, x, y), precise.GetCell(k, n.x, n.y));
                    for (const auto& key : {std::make_pair(a, b), std::make_pair(b, a)})
                    {
                        auto [at, fresh] = widths.emplace(key, w);
                        at->second = std::max(at->second, w);
                    }
                }
            }
        }
        std::map<std::pair<uint16_t, uint16_t>, int32_t> linked;
        for (size_t id = 2; id < map.GetRecordCount(); ++id)
        {
            const PathSector* sector = map.GetSector(static_cast<uint32_t>(id));
            if (!sector->active)
            {
                continue;
            }
            int32_t largest = 0;
            for (const SectorLink& link : sector->lists[k].GetLinks())
            {
                linked[{static_cast<uint16_t>(id), link.neighbour}] = link.width;
                largest = std::max<int32_t>(largest, link.width);
            }
            EXPECT_EQ(sector->lists[k].GetLargestWidth(), largest);
        }
        EXPECT_EQ(linked, widths) << "pass type " << k;
    }
}

// Per pass type, the component of every passable cell through links of width 1 or more,
// named by its first cell; -1 for a cell that is not passable.
std::vector<int32_t> Components(SectorTestWorld& world, size_t k)
{
    const PathSectorMap& map = world.Map();
    std::vector<uint32_t> parent(map.GetRecordCount());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto find = [&](uint32_t s)
    {
        while (parent[s] != s)
        {
            s = parent[s] = parent[parent[s]];
        }
        return s;
    };
    for (size_t id = 2; id < map.GetRecordCount(); ++id)
    {
        const PathSector* sector = map.GetSector(static_cast<uint32_t>(id));
        if (sector->active)
        {
            for (const SectorLink& link : sector->lists[k].GetLinks())
            {
                if (link.width >= 1)
                {
                    parent[find(static_cast<uint32_t>(id))] = find(link.neighbour);
                }
            }
        }
    }
    std::vector<int32_t> result;
    std::map<uint32_t, int32_t> names;
    for (int32_t y = 0; y < map.GetHeight(); ++y)
    {
        for (int32_t x = 0; x < map.GetWidth(); ++x)
        {
            if (world.GetPreciseMap().GetCell(k, x, y) == 0)
            {
                result.push_back(-1);
                continue;
            }
            const uint32_t root = find(map.GetCell(x, y));
            result.push_back(names.emplace(root, y * map.GetWidth() + x).first->second);
        }
    }
    return result;
}

std::vector<uint8_t> SaveMap(const PathSectorMap& map)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        map.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// A "PASM" chunk of a version with the given payload, and a chunk "NEXT" after it.
std::vector<uint8_t> Chunk(uint32_t version, const std::vector<uint8_t>& payload)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("PASM", version, fs::Chunky::kAnyReader, "Path Sector Map");
        for (const uint8_t byte : payload)
        {
            chunky.GetAdapter().WriteUInt8(byte);
        }
        chunky.PopChunk();
        chunky.WriteDataChunk("NEXT", 1);
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The payload of a saved map.
std::vector<uint8_t> Payload(const PathSectorMap& map)
{
    const std::vector<uint8_t> bytes = SaveMap(map);
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    fs::Chunky::ChunkHeader header;
    chunky.PeekNextChunk(header);
    return {bytes.end() - header.GetSize(), bytes.end()};
}

// Loads a chunk into `map`; also checks that the chunk after it can be read.
bool Load(PathSectorMap& map, const std::vector<uint8_t>& bytes, int32_t w, int32_t h)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    const bool loaded = map.Load(chunky, w, h, 2);
    fs::Chunky::ChunkHeader next;
    EXPECT_TRUE(chunky.PeekNextChunk(next) && next.GetId() == fs::ChunkId("NEXT"));
    return loaded;
}

TEST(PathSectorIds, HandedOutInOrderRecycledAndRebuilt)
{
    PathSectorMap map;
    map.ResetSectorIds();
    EXPECT_EQ(map.AllocateSectorId(), 2);
    EXPECT_EQ(map.AllocateSectorId(), 3);
    // Drain the rest; the recycled ids then become the free list.
    for (uint32_t id = 4; id <= PathSectorMap::kLastId; ++id)
    {
        ASSERT_EQ(map.AllocateSectorId(), id);
    }
    map.RecycleSectorId(9);
    map.RecycleSectorId(5);
    EXPECT_EQ(map.AllocateSectorId(), 9);
    EXPECT_EQ(map.AllocateSectorId(), 5);
    EXPECT_FALSE(map.RanOutOfIds());
    EXPECT_EQ(map.AllocateSectorId(), 0);  // nothing left: the caller stops
    EXPECT_TRUE(map.RanOutOfIds());

    // Rebuilt: the dead records' ids first, then every id from the record count up.
    SectorTestWorld world(12, 12);
    ASSERT_TRUE(world.Generate());
    PathSectorMap& generated = world.Map();
    const size_t count = generated.GetRecordCount();
    ASSERT_GE(count, 4u);
    generated.GetSector(3)->active = false;
    generated.RebuildFreeIds();
    const std::vector<uint16_t> free = generated.CopyFreeIds();
    EXPECT_EQ(free.front(), 3);
    EXPECT_EQ(free[1], count);
    EXPECT_EQ(free.back(), PathSectorMap::kLastId);
    EXPECT_EQ(free.size(), PathSectorMap::kLastId + 1 - count + 1);
    EXPECT_EQ(generated.AllocateSectorId(), 3);
    EXPECT_EQ(generated.AllocateSectorId(), count);
}

TEST(PathSectorGeneration, OneClassGivesSmallSectorsNumberedInOrder)
{
    SectorTestWorld world(40, 40);
    ASSERT_TRUE(world.Generate());
    const PathSectorMap& map = world.Map();
    ExpectSoundMap(map, true);
    ExpectLinksMatchTheCells(world);
    EXPECT_EQ(map.GetCell(0, 0), 2);
    EXPECT_EQ(map.GetRecordCount(), map.GetActiveCount() + 2);
    // Record i holds id i, and ids grow in the order the sectors' first cells are met.
    int32_t lastFirst = -1;
    for (size_t id = 0; id < map.GetRecordCount(); ++id)
    {
        EXPECT_EQ(map.GetSector(static_cast<uint32_t>(id))->id, id);
    }
    for (const auto& [id, cells] : CellsById(map))
    {
        const int32_t first = cells.front().y * 40 + cells.front().x;
        EXPECT_GT(first, lastFirst) << id;
        lastFirst = first;
    }
}

TEST(PathSectorGeneration, NonEquivalentNeighboursNeverShareASector)
{
    SectorTestWorld world(60, 50);
    world.Randomise(7, 0.2, 0.3);
    for (int32_t y = 0; y < 50; y += 3)
    {
        world.SetTerrain(5, y, 0x01);  // bars pass type 0 only
    }
    ASSERT_TRUE(world.Generate());
    ExpectSoundMap(world.Map(), true);
    for (const auto& [id, cells] : CellsById(world.Map()))
    {
        for (const PathCell& c : cells)
        {
            EXPECT_EQ(world.GetImpass(c), world.GetImpass(cells.front())) << id;
            EXPECT_EQ(world.GetCoverType(c), world.GetCoverType(cells.front())) << id;
        }
    }
    ExpectLinksMatchTheCells(world);
}

TEST(PathSectorGeneration, TwoIslandsOfSizeSevenSplitAndTheJoinGoesRightFirst)
{
    // A row of cover 1 from x = 5 to 16 on open land; a rock at (10, 10) leaves clearance 3
    // on x = 8 .. 12 of the row, 5 on x = 7 and 13, 7 elsewhere.
    SectorTestWorld world(24, 17);
    for (int32_t x = 5; x <= 16; ++x)
    {
        world.SetCover(x, 8, 1);
    }
    world.SetTerrain(10, 10, SectorTestWorld::kBlocked);
    ASSERT_TRUE(world.Generate());
    ASSERT_EQ(world.GetPreciseMap().GetCell(0, 9, 8), 3);
    ASSERT_EQ(world.GetPreciseMap().GetCell(0, 7, 8), 5);
    ASSERT_EQ(world.GetPreciseMap().GetCell(0, 6, 8), 7);
    const PathSectorMap& map = world.Map();
    const uint16_t left = map.GetCell(5, 8);
    const uint16_t right = map.GetCell(16, 8);
    EXPECT_NE(left, right);
    for (int32_t x = 5; x <= 16; ++x)
    {
        // Absorbed one cell per pass from both islands; the middle cell takes its right
        // neighbour's label.
        EXPECT_EQ(map.GetCell(x, 8), x <= 9 ? left : right) << x;
    }
    ExpectLinksMatchTheCells(world);
}

TEST(PathSectorGeneration, OnlyTheLabelsOfTheLastSplitAreSplitByTheNextSize)
{
    // A row of cover 1 over x = 4 .. 19 whose clearances three rocks shape. Size 7 splits it
    // between its islands (x 4 .. 5 and x 19) into x 4 .. 11 and x 12 .. 19; size 5 splits
    // only the right part, into x 12 .. 14 and x 15 .. 19; size 3 then looks at those two
    // alone, so the left part stays whole although its cells of clearance 3 or more form two
    // runs (x 4 .. 7 and x 11).
    SectorTestWorld world(24, 20);
    for (int32_t x = 4; x <= 19; ++x)
    {
        world.SetCover(x, 10, 1);
    }
    for (const auto& [x, y] : {std::pair{9, 11}, std::pair{15, 12}, std::pair{16, 14}})
    {
        world.SetTerrain(x, y, SectorTestWorld::kBlocked);
    }
    ASSERT_TRUE(world.Generate());
    const int32_t clearances[] = {7, 7, 5, 3, 1, 1, 1, 3, 5, 3, 3, 3, 3, 3, 5, 7};
    for (int32_t x = 4; x <= 19; ++x)
    {
        ASSERT_EQ(world.GetPreciseMap().GetCell(0, x, 10), clearances[x - 4]) << x;
    }
    const PathSectorMap& map = world.Map();
    const uint16_t left = map.GetCell(4, 10);
    const uint16_t middle = map.GetCell(12, 10);
    const uint16_t right = map.GetCell(15, 10);
    EXPECT_NE(left, middle);
    EXPECT_NE(middle, right);
    EXPECT_NE(left, right);
    for (int32_t x = 4; x <= 19; ++x)
    {
        EXPECT_EQ(map.GetCell(x, 10), x <= 11 ? left : x <= 14 ? middle : right) << x;
    }
    ExpectLinksMatchTheCells(world);
}

TEST(PathSectorGeneration, CentresOfThinAndBentSectors)
{
    struct Case
    {
        std::vector<PathCell> cells;  // of cover 1
        PathCell centre;
    };
    const Case cases[] = {
        // One cell wide: the top-left cell without a search.
        {{{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}, {3, 2}},
        {{{1, 4}, {2, 4}, {3, 4}}, {1, 4}},
        // An L whose box middle (5, 4) is outside: the scans start at the box's left and top
        // edges, so the left arm's cell on the middle row wins.
        {{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {2, 3}, {2, 4}, {2, 5}}, {2, 4}},
        // The middle inside.
        {{{4, 4}, {5, 4}, {4, 5}, {5, 5}}, {5, 5}},
    };
    for (const Case& c : cases)
    {
        SectorTestWorld world(12, 12);
        for (const PathCell& cell : c.cells)
        {
            world.SetCover(cell.x, cell.y, 1);
        }
        ASSERT_TRUE(world.Generate());
        const PathSector* sector = world.Map().GetSectorAt(c.cells[0].x, c.cells[0].y);
        ASSERT_NE(sector, nullptr);
        EXPECT_EQ((PathCell{sector->centreX, sector->centreY}), c.centre) << c.cells.size();
        PathCell centre{-1, -1};
        EXPECT_TRUE(GetSectorCentreCell(sector->id, centre, world.Holder()));
        EXPECT_EQ(centre, c.centre);
    }
}

TEST(PathSectorGeneration, LinksAcrossBlockedCellsHaveWidthZero)
{
    auto world = SectorTestWorld::FromRows({
        "..........",
        "..........",
        "....##....",
        "....##....",
        "....aa....",
        "..........",
    });
    ASSERT_TRUE(world->Generate());
    const PathSectorMap& map = world->Map();
    const PathSector* rock = map.GetSectorAt(4, 2);
    const PathSector* barred = map.GetSectorAt(4, 4);
    const uint16_t open = map.GetCell(4, 5);
    ASSERT_NE(rock, barred);
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(rock->lists[k].FindWidth(open), 0) << k;
        EXPECT_EQ(rock->lists[k].GetLargestWidth(), 0) << k;
    }
    // 'a' bars pass type 0 only.
    EXPECT_EQ(barred->lists[0].FindWidth(open), 0);
    EXPECT_GE(barred->lists[1].FindWidth(open), 1);
    ExpectLinksMatchTheCells(*world);
}

TEST(PathSectorGeneration, ACombNeedingMoreThan255LabelsIsNeverWrapped)
{
    // A comb of cover 1 (teeth on every other column, joined by a spine at y = 15) under one
    // building: the footprint falls into 306 pieces, one tooth or gap each, and every piece
    // gets a sector of its own that lists the building.
    SectorTestWorld world(320, 40);
    for (int32_t x = 5; x <= 310; ++x)
    {
        for (int32_t y = 5; y <= 15; ++y)
        {
            world.SetCover(x, y, (x % 2 == 1 || y == 15) ? 1 : 0);
        }
    }
    ASSERT_TRUE(world.Generate());
    SectorBuilding comb = world.Building(42, 5, 5, 310, 14);
    ASSERT_TRUE(world.Gen().AddBuilding(comb));
    std::set<uint16_t> ids;
    for (int32_t y = 5; y <= 14; ++y)
    {
        for (int32_t x = 5; x <= 310; ++x)
        {
            const PathSector* sector = world.Map().GetSectorAt(x, y);
            ASSERT_NE(sector, nullptr);
            EXPECT_TRUE(sector->HasBuilding(42)) << x << "," << y;
            ids.insert(sector->id);
        }
    }
    EXPECT_GE(ids.size(), 306u);
    ExpectSoundMap(world.Map(), false);
    ExpectLinksMatchTheCells(world);
}

TEST(PathSectorUpdates, ABuildingIsCarvedIntoItsOwnSectorsAndRemovalRestoresTheLinks)
{
    SectorTestWorld world(40, 40);
    ASSERT_TRUE(world.Generate());
    const int32_t regenerations = world.regenerated;
    const SectorBuilding house = world.Building(77, 18, 18, 21, 21);
    ASSERT_TRUE(world.Gen().AddBuilding(house));
    EXPECT_EQ(world.constructed, 1);
    EXPECT_EQ(world.regenerated, regenerations);  // one building: a local update only
    const PathSectorMap& map = world.Map();
    for (const auto& [id, cells] : CellsById(map))
    {
        const bool under = std::all_of(
            cells.begin(), cells.end(),
            [](const PathCell& c) { return c.x >= 18 && c.x <= 21 && c.y >= 18 && c.y <= 21; });
        EXPECT_EQ(map.GetSector(id)->HasBuilding(77), under) << id;
        if (under)
        {
            EXPECT_EQ(map.GetSector(id)->lists[0].GetLargestWidth(), 0);
        }
    }
    ExpectSoundMap(map, false);
    ExpectLinksMatchTheCells(world);

    ASSERT_TRUE(world.Gen().RemoveBuilding(house));
    EXPECT_EQ(world.removed, 1);
    const PathSector* under = map.GetSectorAt(19, 19);
    EXPECT_FALSE(under->HasBuilding(77));
    EXPECT_GE(under->lists[0].GetLargestWidth(), 1);
    EXPECT_EQ(Components(world, 0),
              std::vector<int32_t>(size_t{40} * 40, 0));  // one open area again
    ExpectSoundMap(map, false);
    ExpectLinksMatchTheCells(world);

    // A building no sector lists changes nothing in the sectors.
    const std::vector<uint8_t> before = SaveMap(map);
    ASSERT_TRUE(world.Gen().RemoveBuilding(house));
    EXPECT_EQ(SaveMap(map), before);
}

TEST(PathSectorUpdates, BatchOrderAndBuildingListsFollowThePriorities)
{
    SectorTestWorld world(30, 30);
    ASSERT_TRUE(world.Generate());
    const int32_t regenerations = world.regenerated;
    const SectorBuilding low = world.Building(5, 10, 10, 12, 12, 1);
    const SectorBuilding high = world.Building(9, 10, 10, 12, 12, 3);
    const SectorBuilding alsoLow = world.Building(7, 10, 10, 12, 12, 1);
    ASSERT_TRUE(world.Gen().AddBuilding(low));
    ASSERT_TRUE(world.Gen().AddBuilding(high));
    ASSERT_TRUE(world.Gen().AddBuilding(alsoLow));
    EXPECT_EQ(world.Map().GetSectorAt(11, 11)->buildings, (std::vector<uint32_t>{9, 5, 7}));

    // A batch: one regeneration of the precise maps, every building stamped once.
    const SectorBuilding a = world.Building(20, 20, 3, 22, 5, 2);
    const SectorBuilding b = world.Building(21, 3, 20, 5, 22, 2);
    ASSERT_TRUE(world.Gen().AddBuildings({a, b, a}));
    EXPECT_EQ(world.regenerated, regenerations + 1);
    EXPECT_EQ(world.constructed, 5);
    EXPECT_TRUE(world.Map().GetSectorAt(21, 4)->HasBuilding(20));
    EXPECT_TRUE(world.Map().GetSectorAt(4, 21)->HasBuilding(21));
    ExpectSoundMap(world.Map(), false);
    ExpectLinksMatchTheCells(world);
}

TEST(PathSectorUpdates, ABatchRunsByAscendingPriorityThenDescendingIdOnceEach)
{
    // Ids 4 and 8 share a priority and a footprint; 6 is lower, 3 higher, each on its own.
    SectorTestWorld world(30, 30);
    ASSERT_TRUE(world.Generate());
    const SectorBuilding four = world.Building(4, 10, 10, 12, 12, 2);
    const SectorBuilding eight = world.Building(8, 10, 10, 12, 12, 2);
    const SectorBuilding six = world.Building(6, 20, 4, 22, 6, 1);
    const SectorBuilding three = world.Building(3, 4, 20, 6, 22, 3);
    ASSERT_TRUE(world.Gen().AddBuildings({four, six, eight, three, eight}));
    EXPECT_EQ(world.constructedIds, (std::vector<uint32_t>{6, 8, 4, 3}));
    // 8 was carved first; 4, carved over it, goes before it (equal priority, lower id).
    EXPECT_EQ(world.Map().GetSectorAt(11, 11)->buildings, (std::vector<uint32_t>{4, 8}));
    EXPECT_EQ(world.Map().GetSectorAt(21, 5)->buildings, (std::vector<uint32_t>{6}));
    EXPECT_EQ(world.Map().GetSectorAt(5, 21)->buildings, (std::vector<uint32_t>{3}));
    ExpectSoundMap(world.Map(), false);
    ExpectLinksMatchTheCells(world);
}

TEST(PathSectorCompaction, IdsRunFromTwoAndLinksFollow)
{
    SectorTestWorld world(50, 50);
    world.Randomise(11, 0.1, 0.0);
    ASSERT_TRUE(world.Generate());
    for (int32_t x = 0; x < 50; ++x)
    {
        for (int32_t y = 20; y < 26; ++y)
        {
            world.SetTerrain(x, y, 0);
        }
    }
    world.RegeneratePreciseMaps();
    ASSERT_TRUE(world.Generate());
    ASSERT_TRUE(world.Gen().AddBuilding(world.Building(3, 10, 21, 14, 24)));
    const auto before = Components(world, 0);
    ASSERT_GT(world.Map().GetRecordCount(), world.Map().GetActiveCount() + 2);  // dead records
    world.Gen().Compact();
    const PathSectorMap& map = world.Map();
    EXPECT_EQ(map.GetRecordCount(), map.GetActiveCount() + 2);
    for (size_t id = 0; id < map.GetRecordCount(); ++id)
    {
        EXPECT_EQ(map.GetSector(static_cast<uint32_t>(id))->id, id);
    }
    EXPECT_EQ(map.CopyFreeIds().front(), map.GetRecordCount());
    ExpectSoundMap(map, false);
    ExpectLinksMatchTheCells(world);
    EXPECT_EQ(Components(world, 0), before);
}

// A compaction that finds nothing to do leaves the map settled, and the next one skips it;
// whatever could give compaction work unsettles it.
TEST(PathSectorCompaction, ASettledMapStaysAsItIsUntilChanged)
{
    SectorTestWorld world(12, 12);
    ASSERT_TRUE(world.Generate());
    PathSectorMap& map = world.Map();
    world.Gen().Compact();
    world.Gen().Compact();
    ASSERT_TRUE(map.IsSettled());
    const std::vector<uint16_t> free = map.CopyFreeIds();
    world.Gen().Compact();
    EXPECT_TRUE(map.IsSettled());
    EXPECT_EQ(map.CopyFreeIds(), free);
    const struct
    {
        const char* name;
        void (*change)(PathSectorMap&);
    } changes[] = {
        {"an id handed out", [](PathSectorMap& m) { m.AllocateSectorId(); }},
        {"an id recycled", [](PathSectorMap& m) { m.RecycleSectorId(3); }},
        {"the ids reset", [](PathSectorMap& m) { m.ResetSectorIds(); }},
        {"the free ids rebuilt", [](PathSectorMap& m) { m.RebuildFreeIds(); }},
        {"a record handed out", [](PathSectorMap& m) { m.GetSector(3); }},
        {"the records handed out", [](PathSectorMap& m) { m.GetRecords(); }},
    };
    for (const auto& c : changes)
    {
        map.MarkSettled();
        c.change(map);
        EXPECT_FALSE(map.IsSettled()) << c.name;
    }
    // A sector dead since (its cells left as they are): compacted away, not skipped.
    map.GetSector(3)->active = false;
    const size_t records = map.GetRecordCount();
    world.Gen().Compact();
    EXPECT_EQ(map.GetRecordCount(), records - 1);
    EXPECT_FALSE(map.IsSettled());
}

TEST(PathSectorMapChunk, SaveLoadSaveGivesTheSameBytes)
{
    SectorTestWorld world(30, 24);
    world.Randomise(5, 0.15, 0.2);
    ASSERT_TRUE(world.Generate());
    ASSERT_TRUE(world.Gen().AddBuilding(world.Building(12, 3, 3, 6, 5)));
    const std::vector<uint8_t> saved = SaveMap(world.Map());
    PathSectorMap loaded;
    ASSERT_TRUE(Load(loaded, Chunk(2030, Payload(world.Map())), 30, 24));
    EXPECT_TRUE(loaded.IsLoaded());
    EXPECT_EQ(loaded.GetGrid().data, world.Map().GetGrid().data);
    ASSERT_EQ(loaded.GetRecordCount(), world.Map().GetRecordCount());
    for (size_t id = 0; id < loaded.GetRecordCount(); ++id)
    {
        EXPECT_EQ(*loaded.GetSector(static_cast<uint32_t>(id)),
                  *world.Map().GetSector(static_cast<uint32_t>(id)));
    }
    EXPECT_EQ(SaveMap(loaded), saved);
    // The dead records' ids are handed out first.
    std::vector<uint16_t> dead;
    for (size_t id = 2; id < loaded.GetRecordCount(); ++id)
    {
        if (!loaded.GetSector(static_cast<uint32_t>(id))->active)
        {
            dead.push_back(static_cast<uint16_t>(id));
        }
    }
    ASSERT_FALSE(dead.empty());
    const std::vector<uint16_t> free = loaded.CopyFreeIds();
    EXPECT_EQ(std::vector<uint16_t>(free.begin(), free.begin() + static_cast<long>(dead.size())),
              dead);
    EXPECT_EQ(free.back(), PathSectorMap::kLastId);
}

TEST(PathSectorMapChunk, OtherVersionsAndHostileInputAreRefused)
{
    // A 4 x 4 map, cover 1 on the right half: sectors 2 and 3 linked.
    SectorTestWorld world(4, 4);
    for (int32_t y = 0; y < 4; ++y)
    {
        world.SetCover(2, y, 1);
        world.SetCover(3, y, 1);
    }
    ASSERT_TRUE(world.Generate());
    ASSERT_EQ(world.Map().GetRecordCount(), 4u);
    const std::vector<uint8_t> good = Payload(world.Map());
    const size_t records = 12 + 2 * 16;  // the record count's offset
    const size_t record2 = records + 4 + size_t{2} * 47;
    const size_t link = record2 + 41;  // the first link's neighbour of record 2
    ASSERT_EQ(good[link], 3);

    const auto with = [&](size_t at, std::vector<uint8_t> bytes)
    {
        std::vector<uint8_t> payload = good;
        std::copy(bytes.begin(), bytes.end(), payload.begin() + static_cast<long>(at));
        return payload;
    };
    struct Case
    {
        const char* what;
        uint32_t version;
        std::vector<uint8_t> payload;
        int32_t width;
    };
    std::vector<Case> cases = {
        {"older version", 2029, good, 4},
        {"newer version", 2031, good, 4},
        {"another grid size", 2030, good, 5},
        {"stored width", 2030, with(4, {5, 0, 0, 0}), 4},
        {"huge record count", 2030, with(records, {0xFF, 0xFF, 0xFF, 0xFF}), 4},
        {"record count past the bytes", 2030, with(records, {9, 0, 0, 0}), 4},
        {"a record whose id is not its index", 2030, with(record2 + 1, {3, 0}), 4},
        {"a link to no record", 2030, with(link, {4, 0}), 4},
        {"a link to a filler record", 2030, with(link, {1, 0}), 4},
        {"a box wider than the grid", 2030, with(record2 + 11, {0xFF, 0xFF, 0xFF, 0x7F}), 4},
        {"a box past the grid's edge", 2030, with(record2 + 3, {0xF0, 0xFF, 0xFF, 0x7F}), 4},
        {"a box of no height", 2030, with(record2 + 15, {0, 0, 0, 0}), 4},
        {"a centre off the grid", 2030, with(record2 + 19, {9, 0, 0, 0}), 4},
        {"a cell of an unknown id", 2030, with(12, {0, 1}), 4},
        {"a NaN cell size", 2030, with(0, {0, 0, 0xC0, 0x7F}), 4},
        {"a trailing byte", 2030, good, 4},
        {"empty", 2030, {}, 4},
    };
    cases[15].payload.push_back(0);
    for (size_t cut = 1; cut < good.size(); cut += 13)
    {
        cases.push_back(
            {"cut short", 2030, {good.begin(), good.begin() + static_cast<long>(cut)}, 4});
    }
    for (const Case& c : cases)
    {
        PathSectorMap map;
        EXPECT_FALSE(Load(map, Chunk(c.version, c.payload), c.width, 4)) << c.what;
        EXPECT_FALSE(map.IsLoaded()) << c.what;
        EXPECT_EQ(map.GetRecordCount(), 0u) << c.what;
    }
    PathSectorMap map;
    EXPECT_TRUE(Load(map, Chunk(2030, good), 4, 4));
}

TEST(PathSectorLookups, PositionsMajorSectorsAndBuildings)
{
    SectorTestWorld world(256, 40);
    ASSERT_TRUE(world.Generate());
    // (0, 0) is in the cell of column W / 2, row H / 2; x = -0.5 in column 127.
    EXPECT_EQ(GetSectorIDAtPosition(world.Holder(), 0.0f, 0.0f), world.Map().GetCell(128, 20));
    EXPECT_EQ(GetSectorIDAtPosition(world.Holder(), -0.5f, 0.0f), world.Map().GetCell(127, 20));
    EXPECT_EQ(GetSectorIDAtPosition(world.Holder(), 1e9f, 0.0f), 0);
    EXPECT_EQ(CopySectorList(world.Holder()).size(), world.Map().GetRecordCount());
    PathCell cell{-7, -7};
    EXPECT_FALSE(GetSectorCentreCell(static_cast<uint16_t>(world.Map().GetRecordCount()), cell,
                                     world.Holder()));
    EXPECT_EQ(cell, (PathCell{-7, -7}));

    // Three sectors in a row: A - B open, B - C across a barred strip (width 0).
    auto row = SectorTestWorld::FromRows({"111111222222aaaa333333"});
    ASSERT_TRUE(row->Generate());
    const uint16_t a = row->Map().GetCell(0, 0);
    const uint16_t b = row->Map().GetCell(6, 0);
    const uint16_t barred = row->Map().GetCell(12, 0);
    const uint16_t c = row->Map().GetCell(16, 0);
    std::vector<uint16_t> parents;
    CalcMajorSector(row->Holder(), 0, 1, a, parents);
    EXPECT_EQ(parents.size(), row->Map().GetRecordCount());
    EXPECT_EQ(parents[a], a);
    EXPECT_EQ(parents[b], a);
    EXPECT_EQ(parents[barred], 0);  // width 0 is skipped with a minimum of 1
    EXPECT_EQ(parents[c], 0);
    CalcMajorSector(row->Holder(), 0, 0, a, parents);
    EXPECT_EQ(parents[barred], b);
    EXPECT_EQ(parents[c], barred);
    CalcMajorSector(row->Holder(), 0, 1, barred, parents);  // no qualifying links
    EXPECT_EQ(std::count(parents.begin(), parents.end(), 0), static_cast<long>(parents.size()) - 1);
    EXPECT_EQ(parents[barred], barred);

    ASSERT_TRUE(world.Gen().AddBuilding(world.Building(31, 100, 10, 102, 12)));
    EXPECT_TRUE(SectorHasEntityID(31, *world.Map().GetSectorAt(101, 11)));
    EXPECT_FALSE(SectorHasEntityID(32, *world.Map().GetSectorAt(101, 11)));
}

// Random terrain, then random buildings on open ground added and removed with compaction in
// between: the map stays sound and agrees with a full regeneration on what is connected.
void RunProperty(int32_t width, int32_t height, uint32_t seed)
{
    SectorTestWorld world(width, height);
    world.Randomise(seed, 0.12, 0.15);
    ASSERT_TRUE(world.Generate());
    ExpectSoundMap(world.Map(), true);
    ExpectLinksMatchTheCells(world);

    std::mt19937 random(seed);
    std::vector<SectorBuilding> standing;
    std::vector<uint8_t> occupied(static_cast<size_t>(width) * height, 0);
    uint32_t nextId = 100;
    for (int32_t step = 0; step < 24; ++step)
    {
        if (standing.size() < 4 || random() % 3 != 0)
        {
            const int32_t w = 1 + static_cast<int32_t>(random() % 7);
            const int32_t h = 1 + static_cast<int32_t>(random() % 7);
            const int32_t x0 =
                2 + static_cast<int32_t>(random() % static_cast<uint32_t>(width - w - 4));
            const int32_t y0 =
                2 + static_cast<int32_t>(random() % static_cast<uint32_t>(height - h - 4));
            bool free = true;
            for (int32_t y = y0; y < y0 + h; ++y)
            {
                for (int32_t x = x0; x < x0 + w; ++x)
                {
                    free = free && world.GetByte(x, y) == 0 && occupied[y * width + x] == 0;
                }
            }
            if (!free)
            {
                continue;
            }
            for (int32_t y = y0; y < y0 + h; ++y)
            {
                for (int32_t x = x0; x < x0 + w; ++x)
                {
                    occupied[y * width + x] = 1;
                }
            }
            standing.push_back(world.Building(nextId++, x0, y0, x0 + w - 1, y0 + h - 1,
                                              static_cast<int32_t>(random() % 3)));
            ASSERT_TRUE(world.Gen().AddBuilding(standing.back()));
        }
        else
        {
            const size_t which = random() % standing.size();
            const SectorBuilding gone = standing[which];
            standing.erase(standing.begin() + static_cast<long>(which));
            ASSERT_TRUE(world.Gen().RemoveBuilding(gone));
            const CellRect rect = world.Gen().BoxToCellRect(gone.box);
            for (int32_t y = rect.min.y + 1; y < rect.max.y; ++y)
            {
                for (int32_t x = rect.min.x + 1; x < rect.max.x; ++x)
                {
                    occupied[y * width + x] = 0;
                }
            }
        }
        ExpectSoundMap(world.Map(), false);
        if (step % 5 == 4)
        {
            world.Gen().Compact();
        }
    }
    world.Gen().Compact();
    const PathSectorMap& map = world.Map();
    EXPECT_EQ(map.GetRecordCount(), map.GetActiveCount() + 2);
    ExpectSoundMap(map, false);
    ExpectLinksMatchTheCells(world);
    const auto updated0 = Components(world, 0);
    const auto updated1 = Components(world, 1);
    ASSERT_TRUE(world.Generate());
    EXPECT_EQ(Components(world, 0), updated0);
    EXPECT_EQ(Components(world, 1), updated1);
}

// One case a map (the large ones take some 15 seconds under the sanitizers), run side by side.
struct PropertyMap
{
    int32_t width;
    int32_t height;
    uint32_t seed;
};

void PrintTo(const PropertyMap& map, std::ostream* out)
{
    *out << map.width << "x" << map.height << ", seed " << map.seed;
}

class PathSectorProperties : public ::testing::TestWithParam<PropertyMap>
{
};

TEST_P(PathSectorProperties, UpdatesAgreeWithRegenerationOnEvenAndOddMaps)
{
    RunProperty(GetParam().width, GetParam().height, GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, PathSectorProperties,
    ::testing::Values(PropertyMap{100, 100, 1}, PropertyMap{256, 256, 2}, PropertyMap{255, 255, 3}),
    [](const ::testing::TestParamInfo<PropertyMap>& info)
    { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });
}  // namespace
