#include "game/gamemod/mod/terraincovermap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "game/gamemod/simulation/simbase/pathfinding/discspans.h"
#include "support/tracecapture.h"

namespace
{
std::vector<uint8_t> Save(const TerrainCoverMap& map)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        map.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void Load(TerrainCoverMap& map, const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    map.Load(chunky, width, height);
}

std::vector<std::tuple<std::string, uint32_t>> Entries(const TerrainCoverMap& map, bool detailed)
{
    CRCBlock block;
    map.GetSyncToken(block, detailed);
    std::vector<std::tuple<std::string, uint32_t>> entries;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            entries.emplace_back(keyed->GetName(), 0);
        }
    }
    return entries;
}

TEST(DiscSpansTest, RadiiAndClipping)
{
    std::vector<std::tuple<int32_t, int32_t, int32_t>> spans;
    const auto keep = [&](int32_t first, int32_t row, int32_t count)
    { spans.emplace_back(first, row, count); };
    // Radius 0 is painted as 1: a plus.
    RasteriseDiscSpans(0, 5, 5, 20, 20, keep);
    EXPECT_EQ(spans, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{
                         {5, 4, 1}, {4, 5, 3}, {5, 6, 1}}));
    // A disc at the corner gives only the rows and columns inside the grid.
    spans.clear();
    RasteriseDiscSpans(3, 0, 0, 20, 20, keep);
    ASSERT_EQ(spans.size(), 4u);
    for (const auto& [first, row, count] : spans)
    {
        EXPECT_EQ(first, 0);
        EXPECT_GE(row, 0);
        EXPECT_GE(count, 1);
    }
    EXPECT_EQ(std::get<2>(spans.front()), 4);  // the centre row: columns 0..3
    // A disc wholly beside or above the grid paints nothing: clamping its rows would put a
    // cell of the edge column in every row.
    for (const auto& [column, row] : {std::pair(-10, 5), std::pair(30, 5), std::pair(5, -10)})
    {
        spans.clear();
        RasteriseDiscSpans(3, column, row, 20, 20, keep);
        EXPECT_TRUE(spans.empty()) << column << " " << row;
    }
    // Radii beyond 127 are painted as 127.
    spans.clear();
    RasteriseDiscSpans(1000, 200, 200, 400, 400, keep);
    EXPECT_EQ(spans.size(), 255u);
    EXPECT_EQ(std::get<2>(spans[127]), 255);
}

TEST(TerrainCoverMapTest, PaintsDiscsAndAnswersOffTheMap)
{
    TerrainCoverMap map;
    map.SetCoverTypes(0, 6);
    map.Generate(20, 20);
    std::vector<std::tuple<int32_t, int32_t, uint8_t>> changed;
    map.SetCellChanged([&](int32_t x, int32_t y, uint8_t type)
                       { changed.emplace_back(x, y, type); });
    // A radius of 0.5 is one cell: the plus around the centre's cell.
    map.PaintDisc({0.5f, 0.5f}, 0.5f, 3);
    EXPECT_EQ(changed.size(), 5u);
    EXPECT_EQ(map.GetCoverType({0.5f, 0.5f}), 3);
    EXPECT_EQ(map.GetCoverType({1.5f, 0.5f}), 3);
    EXPECT_EQ(map.GetCoverType({1.5f, 1.5f}), 0);
    // Painting it again changes nothing; no radius paints nothing.
    changed.clear();
    map.PaintDisc({0.5f, 0.5f}, 0.5f, 3);
    map.PaintDisc({5.5f, 5.5f}, 0.0f, 3);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(map.GetCoverType({10.0f, 0.0f}), TerrainCoverMap::kNone);
    EXPECT_EQ(map.GetCoverType({0.0f, -10.5f}), TerrainCoverMap::kNone);

    // The changed cells of a row are told before the row is written: each call still sees the
    // whole row as it was.
    std::vector<uint8_t> seen;
    map.SetCellChanged(
        [&](int32_t, int32_t y, uint8_t)
        {
            for (float x = -9.5f; x < 10.0f; x += 1.0f)
            {
                seen.push_back(map.GetCoverType({x, static_cast<float>(y) - 9.5f}));
            }
        });
    map.PaintDisc({-4.5f, -4.5f}, 2.0f, 5);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](uint8_t type) { return type == 5; }));
    EXPECT_EQ(map.GetCoverType({-4.5f, -4.5f}), 5);

    // A deformation kind's cover: a kind of 0 .. 254 paints, -1 and 255 and beyond do not.
    map.SetCellChanged({});
    for (const int32_t kind : {-1, 255, 300})
    {
        map.PaintCover({6.5f, 6.5f}, 1.0f, kind);
    }
    EXPECT_EQ(map.GetCoverType({6.5f, 6.5f}), 0);
    map.PaintCover({6.5f, 6.5f}, 1.0f, 4);
    EXPECT_EQ(map.GetCoverType({6.5f, 6.5f}), 4);
}

TEST(TerrainCoverMapTest, SavesLoadsAndRemapsVanishedTypes)
{
    TerrainCoverMap saved;
    saved.SetCoverTypes(1, 12);
    saved.Generate(8, 6);
    saved.PaintDisc({0.5f, 0.5f}, 1.0f, 11);
    saved.PaintDisc({-3.5f, -2.5f}, 0.5f, 9);
    const std::vector<uint8_t> bytes = Save(saved);

    TerrainCoverMap same;
    same.SetCoverTypes(1, 12);
    Load(same, bytes, 8, 6);
    ASSERT_TRUE(same.IsLoaded());
    EXPECT_EQ(same.GetGrid(), saved.GetGrid());
    EXPECT_EQ(Save(same), bytes);

    // Ten types now: 10 and 11 become the default, 0..9 stay.
    TerrainCoverMap fewer;
    fewer.SetCoverTypes(2, 10);
    Load(fewer, bytes, 8, 6);
    ASSERT_TRUE(fewer.IsLoaded());
    EXPECT_EQ(fewer.GetCoverType({0.5f, 0.5f}), 2);
    EXPECT_EQ(fewer.GetCoverType({-3.5f, -2.5f}), 9);
    EXPECT_EQ(fewer.GetCoverType({3.5f, 2.5f}), 1);
    EXPECT_EQ(fewer.GetSecondary().Get(4, 3), 1);

    // Another size is refused; so is version 2002 (left for the caller to pass over).
    TerrainCoverMap other;
    Load(other, bytes, 8, 7);
    EXPECT_FALSE(other.IsBuilt());
    fs::RamStream stream;
    stream.Open(64);
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("TCVR", 2002);
        chunky.GetAdapter().WriteUInt32(12);
        chunky.PopChunk();
    }
    testsupport::TraceCapture trace;
    Load(other, {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()}, 8, 6);
    EXPECT_FALSE(other.IsBuilt());
    EXPECT_EQ(trace.Count("Terrain Cover Map is an unsupported version"), 1u);
    // Cut short: an error or a refusal, never a map.
    for (size_t cut = 20; cut < bytes.size(); cut += 9)
    {
        TerrainCoverMap damaged;
        try
        {
            Load(damaged,
                 std::vector<uint8_t>(bytes.begin(),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(cut)),
                 8, 6);
        }
        catch (const fs::Chunky::Exception&)
        {
        }
        EXPECT_FALSE(damaged.IsLoaded()) << cut;
    }
}

TEST(TerrainCoverMapTest, TheChecksumFoldsTheSizesAndInDetailTheCells)
{
    TerrainCoverMap map;
    map.SetCoverTypes(0, 4);
    map.Generate(512, 512);
    CRC expected;
    const uint32_t side = 512;
    CRC::AddUInt32(&side, expected);
    CRC::AddUInt32(&side, expected);
    CRCBlock block;
    map.GetSyncToken(block, false);
    CRCBlock again;
    TerrainCoverMap twin;
    twin.SetCoverTypes(0, 4);
    twin.Generate(512, 512);
    twin.GetSyncToken(again, false);
    EXPECT_EQ(block.GetCRCValue(), again.GetCRCValue());
    EXPECT_EQ(Entries(map, false).size(), 2u);
    EXPECT_EQ(expected.byteCount, 8u);
    // A painted cell shows only in the detailed check (the sizes did not change).
    twin.PaintDisc({0.0f, 0.0f}, 2.0f, 3);
    CRCBlock painted;
    twin.GetSyncToken(painted, false);
    EXPECT_EQ(painted.GetCRCValue(), block.GetCRCValue());
    CRCBlock detailed;
    CRCBlock detailedPainted;
    map.GetSyncToken(detailed, true);
    twin.GetSyncToken(detailedPainted, true);
    EXPECT_EQ(Entries(map, true).size(), 3u);
    EXPECT_NE(detailed.GetCRCValue(), detailedPainted.GetCRCValue());
}
}  // namespace
