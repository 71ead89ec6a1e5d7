/*
 * Checks a map that gives each cell of each movement layer a number from 0, blocked, up to 7,
 * growing by 2 with each step away from a border or a blocked cell. Small passability grids are
 * fed in and the cells are compared with a formula. Area updates are compared byte for byte with a
 * fresh generation over the same grids, so the full generation serves as the reference. Saving and
 * loading go through an in-memory chunk stream, where a wrong size, another version or a cut
 * stream must leave the map ungenerated.
 */
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "pathfindinggrids.h"

namespace
{
using pathtest::GridPassable;

std::vector<uint8_t> LayerBytes(const PreciseMap& map, size_t layer)
{
    return map.GetLayer(layer).GetCells();
}

// The chunky's scope ends before the buffer is read, so anything it still writes while being
// destroyed is part of the result. The bytes are copied out because the stream dies with this
// call.
std::vector<uint8_t> SaveMap(const PreciseMap& map)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        map.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Width and height are the size the caller expects, and a map saved at another size is refused.
// The stream is attached to the caller's bytes and is used only during this call.
bool LoadMap(PreciseMap& map, const std::vector<uint8_t>& bytes, int32_t width, int32_t height)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    return map.Load(chunky, width, height);
}

// The ring of a cell on a w x h map: its distance to the nearest border, counted from 0.
int32_t Ring(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // On a 20 x 20 map the cell (2, 5) gives min(2, 5, 17, 14) = 2.
    return std::min({x, y, w - 1 - x, h - 1 - y});
}

TEST(PreciseMapTest, OpenFieldGivesTheRingPattern)
{
    // Even and odd sizes: the border ring 1, then 3, then 5, the inner block 7.
    for (const int32_t side : {20, 21})
    {
        GridPassable open(side, side, true);
        PreciseMap map;
        map.Generate({&open}, side, side);
        ASSERT_TRUE(map.IsGenerated());
        for (int32_t y = 0; y < side; ++y)
        {
            for (int32_t x = 0; x < side; ++x)
            {
                // Rings 0, 1, 2 and 3 give 1, 3, 5 and 7. Ring 4 would give 9 and is held at 7,
                // the largest value.
                const int32_t expected = std::min(2 * Ring(x, y, side, side) + 1, 7);
                ASSERT_EQ(map.GetCell(0, x, y), expected) << side << ": " << x << "," << y;
            }
        }
    }
}

TEST(PreciseMapTest, OneBlockedCellAndABlockedLayer)
{
    GridPassable field(30, 30, true);
    field.Set(15, 15, false);
    GridPassable closed(30, 30, false);
    PreciseMap map;
    map.Generate({&field, &closed}, 30, 30);
    ASSERT_EQ(map.GetLayerCount(), 2u);
    EXPECT_EQ(map.GetCell(0, 15, 15), 0);
    // The window reaches 7 cells to each side of the blocked cell. Its cells lie at least 7 away
    // from the border, so the border would allow 7 everywhere and the blocked cell alone decides.
    // Distances 1, 2, 3 and 4 give 1, 3, 5 and 7.
    for (int32_t y = 8; y <= 22; ++y)
    {
        for (int32_t x = 8; x <= 22; ++x)
        {
            const int32_t around = std::max(std::abs(x - 15), std::abs(y - 15));
            if (around > 0)
            {
                EXPECT_EQ(map.GetCell(0, x, y), std::min(2 * around - 1, 7)) << x << "," << y;
            }
        }
    }
    const std::vector<uint8_t> blocked = LayerBytes(map, 1);
    EXPECT_TRUE(std::all_of(blocked.begin(), blocked.end(), [](uint8_t b) { return b == 0; }));
    // Outside the map and past the layers: blocked.
    EXPECT_EQ(map.GetCell(0, -1, 3), 0);
    // Columns run from 0 to 29, so 30 is the first one outside.
    EXPECT_EQ(map.GetCell(0, 30, 3), 0);
    EXPECT_EQ(map.GetCell(2, 3, 3), 0);
}

TEST(PreciseMapTest, SetSizeZeroesTheLayers)
{
    PreciseMap map;
    map.SetLayerCount(2);
    // The layer count is set first and the size then gives both layers their 9 * 5 = 45 cells. The
    // half sizes keep their fraction, and sizing alone does not make the map count as generated.
    map.SetSize(9, 5);
    EXPECT_EQ(map.GetHalfWidth(), 4.5f);
    EXPECT_EQ(map.GetHalfHeight(), 2.5f);
    for (size_t layer = 0; layer < 2; ++layer)
    {
        const std::vector<uint8_t> bytes = LayerBytes(map, layer);
        ASSERT_EQ(bytes.size(), 45u);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 45);
    }
    EXPECT_FALSE(map.IsGenerated());
}

// Buildings added and removed one by one: each update gives the bytes of a full generation.
TEST(PreciseMapTest, UpdatesMatchAFullGenerationOnEvenAndOddMaps)
{
    // The fixed seed repeats the same sequence of boxes, so the step number in a failure message
    // can be reached again.
    std::mt19937 random(77);
    const std::pair<int32_t, int32_t> sizes[] = {{48, 40}, {45, 39}};
    for (const auto& size : sizes)
    {
        const int32_t width = size.first;
        const int32_t height = size.second;
        const float hw = static_cast<float>(width) * 0.5f;
        const float hh = static_cast<float>(height) * 0.5f;
        GridPassable land(width, height, true);
        GridPassable crusher(width, height, true);
        // Counts how many standing boxes cover each cell. Without the count, removing one of two
        // overlapping boxes would free cells that the other still blocks.
        std::vector<int32_t> stamps(static_cast<size_t>(width * height), 0);
        PreciseMap updated;
        updated.Generate({&land, &crusher}, width, height);
        std::vector<Math::OBB2f> standing;
        for (int32_t step = 0; step < 120; ++step)
        {
            // The first step has to add, as there is nothing to remove. After that about two steps
            // in three add a box, so the map fills up while still seeing removals.
            const bool add = standing.empty() || random() % 3 != 0;
            Math::OBB2f box;
            int32_t change = 1;
            if (add)
            {
                box = pathtest::RandomBox(random, hw, hh);
                standing.push_back(box);
            }
            else
            {
                const size_t which = random() % standing.size();
                box = standing[which];
                standing.erase(standing.begin() + static_cast<std::ptrdiff_t>(which));
                change = -1;
            }
            // The grids must be changed before the update reads them. A removed box is walked with
            // the same values it was added with, so it takes back exactly the cells it stamped.
            ForEachCellRowInBox(
                box, hw, hh, width, height,
                [&](int32_t y, int32_t x0, int32_t x1)
                {
                    for (int32_t x = x0; x <= x1; ++x)
                    {
                        int32_t& count =
                            stamps[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                   static_cast<size_t>(x)];
                        count += change;
                        // One box blocks a cell for the first layer, while the second stays open
                        // until two boxes overlap there. The layers therefore differ, and an
                        // update that mixed them up would show.
                        land.Set(x, y, count == 0);
                        crusher.Set(x, y, count < 2);
                    }
                });
            updated.UpdateArea(box, {&land, &crusher});
            PreciseMap full;
            full.Generate({&land, &crusher}, width, height);
            ASSERT_EQ(LayerBytes(updated, 0), LayerBytes(full, 0)) << width << " step " << step;
            ASSERT_EQ(LayerBytes(updated, 1), LayerBytes(full, 1)) << width << " step " << step;
        }
    }
}

TEST(PreciseMapTest, AnUpdateChangesOnlyCellsInsideTheMap)
{
    GridPassable land(20, 20, true);
    PreciseMap map;
    map.Generate({&land}, 20, 20);
    Math::OBB2f corner;
    // The map runs from -10 to 10 in both directions, so this box is centred on a corner and most
    // of it hangs outside. The two cells blocked below lie in the part that is inside.
    corner.centre = {-10.0f, 10.0f};
    corner.extents[0] = corner.extents[1] = 3.0f;
    land.Set(0, 19, false);
    land.Set(1, 18, false);
    map.UpdateArea(corner, {&land});
    PreciseMap full;
    full.Generate({&land}, 20, 20);
    EXPECT_EQ(LayerBytes(map, 0), LayerBytes(full, 0));
    PreciseMap empty;
    // A map that was not generated has no cells to update and must stay without layers.
    empty.UpdateArea(corner, {&land});
    EXPECT_EQ(empty.GetLayerCount(), 0u);
}

TEST(PreciseMapTest, SavesAndLoadsEveryByte)
{
    GridPassable land(25, 23, true);
    land.Set(4, 7, false);
    GridPassable closed(25, 23, false);
    PreciseMap map;
    map.Generate({&land, &closed}, 25, 23);
    const std::vector<uint8_t> bytes = SaveMap(map);
    PreciseMap loaded;
    ASSERT_TRUE(LoadMap(loaded, bytes, 25, 23));
    EXPECT_TRUE(loaded.IsGenerated());
    EXPECT_EQ(loaded.GetWidth(), 25);
    EXPECT_EQ(loaded.GetHeight(), 23);
    EXPECT_EQ(loaded.GetHalfWidth(), 12.5f);
    EXPECT_EQ(loaded.GetCellSize(), 1.0f);
    EXPECT_EQ(loaded.GetMaxFootprint(), 7);
    ASSERT_EQ(loaded.GetLayerCount(), 2u);
    EXPECT_EQ(LayerBytes(loaded, 0), LayerBytes(map, 0));
    EXPECT_EQ(LayerBytes(loaded, 1), LayerBytes(map, 1));
    // Saving the loaded map again also compares whatever the getters above do not show.
    EXPECT_EQ(SaveMap(loaded), bytes);
    // A map of another size is not taken.
    PreciseMap other;
    // The height is off by one. The load answers false and leaves the map ungenerated.
    EXPECT_FALSE(LoadMap(other, bytes, 25, 24));
    EXPECT_FALSE(other.IsGenerated());
}

TEST(PreciseMapTest, RefusesOtherVersionsAndDamagedChunks)
{
    GridPassable land(10, 10, true);
    PreciseMap map;
    map.Generate({&land}, 10, 10);
    std::vector<uint8_t> bytes = SaveMap(map);
    // The version sits after the container header and the chunk's type and id.
    fs::RamStream stream;
    stream.Open(64);
    {
        fs::Chunky chunky(stream);
        // A hand-made chunk with 2031 as its version and a single integer as its content, which
        // the load must refuse without an exception.
        chunky.WriteDataChunk("PRMP", 2031);
        chunky.GetAdapter().WriteInt32(10);
        chunky.PopChunk();
    }
    const std::vector<uint8_t> old(stream.GetBuffer(),
                                   stream.GetBuffer() + stream.GetBufferLength());
    PreciseMap loaded;
    EXPECT_FALSE(LoadMap(loaded, old, 10, 10));
    EXPECT_FALSE(loaded.IsGenerated());
    // Cut short anywhere inside the chunk, the load throws and keeps nothing.
    for (size_t cut = bytes.size() - 1; cut > bytes.size() - 130; cut -= 7)
    {
        const std::vector<uint8_t> shorter(bytes.begin(),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        PreciseMap damaged;
        // Either a false answer or the chunk exception is accepted. An exception of another type
        // would fail the test.
        try
        {
            EXPECT_FALSE(LoadMap(damaged, shorter, 10, 10)) << cut;
        }
        catch (const fs::Chunky::Exception&)
        {
        }
        EXPECT_FALSE(damaged.IsGenerated()) << cut;
    }
}
}  // namespace
