/*
 * Checks that grass data survives saving and loading exactly, and that broken bytes are refused
 * with an exception. Two sample builders supply a manager record and a cell grid, which the tests
 * write to bytes, read back, compare as values and then write again to compare the bytes. A
 * hand-written older cell layout stands beside the current one, so the reader is held to both. The
 * last test puts the same chunks into a whole terrain and follows them through two saves, where
 * they have to pass through unparsed.
 */
#include "game/dirt/grasssave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainfixtures.h"
#include "game/dirt/terrainsavechunk.h"

namespace
{
using terraintest::Bytes;

using terraintest::Read;
using terraintest::Write;

// Each field gets a value of its own, with a negative number, mixed case and an underscore among
// them, so a swapped, dropped or normalised field breaks the equality checks.
Dirt::GrassManagerRecord SampleRecord()
{
    Dirt::GrassManagerRecord record;
    record.enabled = true;
    record.bounds = {-32.0f, 32.0f, -16.5f, 16.5f};
    record.extra = {-7, 123456};
    record.typeNames = {"ash_grass", "Dry_Reeds", "moss"};
    return record;
}

// 3 x 2 cells of every type byte the table can hold, 33 and 84 among them.
Dirt::GrassCellGrid SampleGrid()
{
    Dirt::GrassCellGrid grid;
    grid.seed = 0xDEADBEEF;
    grid.width = 3;
    grid.height = 2;
    const uint8_t types[] = {1, 2, 33, 84, 0, 200};
    for (uint8_t i = 0; i < 6; ++i)
    {
        // Everything but the type follows from the index, so a misplaced cell or field shows up.
        // Index 4, which is cell (1, 1), gets slopes 1.0 and -2.0, height 7.0, type 0, variant 4,
        // density 160 and flags 0x84. The floats are exact in binary, so the tests can compare
        // with ==, and 40 * 5 = 200 still fits a byte.
        const auto f = static_cast<float>(i);
        grid.cells.push_back({0.25f * f, -0.5f * f, 3.0f + f, types[i], static_cast<uint8_t>(i % 8),
                              static_cast<uint8_t>(40 * i), static_cast<uint8_t>(0x80 | i)});
    }
    return grid;
}

TEST(GrassSave, ManagerRecordRoundTripsExactly)
{
    // The default record takes the disabled path, whose layout is shorter than that of the filled
    // one.
    for (const Dirt::GrassManagerRecord& record : {SampleRecord(), Dirt::GrassManagerRecord{}})
    {
        const Bytes bytes = Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, record); });
        Dirt::GrassManagerRecord read;
        Read(bytes, [&](fs::Chunky& r) { read = Dirt::ReadGrassManagerRecord(r); });
        EXPECT_EQ(read, record);
        // Equal records alone would not prove a stable format, so writing the read record again
        // has to give the same bytes.
        EXPECT_EQ(Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, read); }), bytes);
    }
    // Off, the record is the enabled byte alone: GMGR holds INFO of one byte and no TYPS.
    const Bytes off =
        Write([](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, Dirt::GrassManagerRecord{}); });
    const size_t info = terraintest::PayloadOf(off, "INFO");
    // INFO's payload starts at this offset and the save ends one byte later, so no chunk can
    // follow it.
    EXPECT_EQ(off.size(), info + 1);
    EXPECT_EQ(off[info], 0);
}

TEST(GrassSave, CellsRoundTripExactlyAndKeepEveryType)
{
    const Dirt::GrassCellGrid grid = SampleGrid();
    const Bytes bytes = Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, &grid); });
    std::unique_ptr<Dirt::GrassCellGrid> read;
    // The last argument is the longest side the reader accepts, and 3 x 2 lies well below it.
    Read(bytes, [&](fs::Chunky& r) { read = Dirt::ReadGrassCells(r, 32); });
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, grid);
    // Types past 32 stay as stored: the table holds up to 84 types.
    EXPECT_EQ(read->At(2, 0).type, 33);
    EXPECT_EQ(read->At(0, 1).type, 84);
    EXPECT_EQ(Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, read.get()); }), bytes);

    // The cells lie little-endian, field by field: 3 floats, type, variant, density, flags.
    const size_t seed = terraintest::PayloadOf(bytes, "SEED");
    // The payload opens with seed, width and height, 12 bytes in all, and each cell takes 16.
    // Cells run row by row, so (1, 1) is index 1 + 1 * 3 = 4 and starts 76 bytes into the payload.
    const size_t cell = seed + 12 + size_t{16} * 4;  // cell (1, 1)
    float height = 0.0f;
    // Height is the third float, 8 bytes into the cell. Copying the bytes avoids reading a float
    // through a pointer that may be misaligned.
    std::memcpy(&height, &bytes[cell + 8], 4);
    EXPECT_EQ(height, 7.0f);
    EXPECT_EQ(bytes[cell + 12], 0);
    EXPECT_EQ(bytes[cell + 13], 4);
    EXPECT_EQ(bytes[cell + 14], 160);
    EXPECT_EQ(bytes[cell + 15], 0x84);

    // No grid: EXST 0 and nothing else.
    const Bytes none = Write([](fs::Chunky& w) { Dirt::WriteGrassCells(w, nullptr); });
    // The pointer still holds the grid read above, so a null afterwards can only come from this
    // call.
    Read(none, [&](fs::Chunky& r) { read = Dirt::ReadGrassCells(r, 32); });
    EXPECT_EQ(read, nullptr);
}

// A GRAS of version 2001 as an older writer made it: no EXST, the grid follows at once.
Bytes OldCells(const Dirt::GrassCellGrid& grid)
{
    // Written field by field rather than through WriteGrassCells, which puts an EXST in front of
    // the grid and would not give this layout.
    return Write(
        [&](fs::Chunky& w)
        {
            w.WriteFolderChunk("GRAS", 2001);
            w.WriteDataChunk("SEED", 2002);
            fs::ByteStreamAdapter& out = w.GetAdapter();
            out.WriteUInt32(grid.seed);
            out.WriteUInt32(grid.width);
            out.WriteUInt32(grid.height);
            for (const Dirt::GrassCell& c : grid.cells)
            {
                out.WriteFloat(c.slopeX);
                out.WriteFloat(c.slopeZ);
                out.WriteFloat(c.height);
                for (const uint8_t b : {c.type, c.variant, c.density, c.flags})
                {
                    out.WriteUInt8(b);
                }
            }
            // The chunks close in reverse order of opening, SEED first and then the GRAS folder
            // around it.
            w.PopChunk();
            w.PopChunk();
        });
}

TEST(GrassSave, OlderCellFolderAlwaysHoldsAGrid)
{
    const Dirt::GrassCellGrid grid = SampleGrid();
    std::unique_ptr<Dirt::GrassCellGrid> read;
    Read(OldCells(grid), [&](fs::Chunky& r) { read = Dirt::ReadGrassCells(r, 32); });
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, grid);
}

// Each case damages a copy of a valid save in one way and expects the chunk reader's own exception
// type; any other exception, or none, fails the case.
TEST(GrassSave, RefusesMalformedChunksCleanly)
{
    const Dirt::GrassCellGrid grid = SampleGrid();
    const Bytes cells = Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, &grid); });
    const Dirt::GrassManagerRecord record = SampleRecord();
    const Bytes manager = Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, record); });
    struct Case
    {
        const char* name;
        bool cells;  // else the manager
        std::function<void(Bytes&)> patch;
        // Handed to ReadGrassCells as its side limit; the manager cases leave it at 0 because
        // their reader takes no limit.
        uint32_t maxSide;
    };
    // The offsets follow the layouts: in SEED the width is at 4 and the height at 8, and in INFO
    // the type count comes after the enabled byte, four floats and two integers, 1 + 16 + 8 = 25.
    // A height of 3 stays within the limit of 32 but needs 12 + 9 * 16 = 156 bytes where the
    // payload has 108, so only the size check can refuse it.
    const Case cases[] = {
        {"grid wider than the chunk", true,
         [](Bytes& b) { terraintest::PatchU32(b, terraintest::PayloadOf(b, "SEED") + 4, 33); }, 32},
        {"grid taller than the chunk", true,
         [](Bytes& b) { terraintest::PatchU32(b, terraintest::PayloadOf(b, "SEED") + 8, 40); }, 32},
        {"grid larger than its bytes", true,
         [](Bytes& b) { terraintest::PatchU32(b, terraintest::PayloadOf(b, "SEED") + 8, 3); }, 32},
        {"huge grid", true,
         [](Bytes& b)
         {
             // With the limit raised to the same value, the side check lets this grid through. Its
             // cell count would wrap to 1 in 32 bits and seem to fit, so the size check has to
             // work without overflow.
             terraintest::PatchU32(b, terraintest::PayloadOf(b, "SEED") + 4, 0xFFFFFFFF);
             terraintest::PatchU32(b, terraintest::PayloadOf(b, "SEED") + 8, 0xFFFFFFFF);
         },
         0xFFFFFFFF},
        {"cells cut short", true, [](Bytes& b) { b.resize(b.size() - 5); }, 32},
        {"newer GRAS", true,
         [](Bytes& b) { terraintest::PatchU32(b, terraintest::PayloadOf(b, "GRAS") - 16, 2003); },
         32},
        {"more types than bytes", false,
         [](Bytes& b) { terraintest::PatchU32(b, terraintest::PayloadOf(b, "INFO") + 25, 1000); },
         0},
        {"names cut short", false, [](Bytes& b) { b.resize(b.size() - 3); }, 0},
        {"garbage", false, [](Bytes& b) { std::memset(&b[b.size() / 2], 0xA5, b.size() / 2); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for every case keeps one patch from leaking into the next.
        Bytes bytes = c.cells ? cells : manager;
        c.patch(bytes);
        EXPECT_THROW(Read(bytes,
                          [&](fs::Chunky& r)
                          {
                              if (c.cells)
                              {
                                  Dirt::ReadGrassCells(r, c.maxSide);
                              }
                              else
                              {
                                  Dirt::ReadGrassManagerRecord(r);
                              }
                          }),
                     fs::Chunky::Exception);
    }
}

// A terrain without its drawing writes back the grass chunks it read, byte for byte.
TEST(GrassSave, TerrainWithoutDrawingWritesGrassBackAsRead)
{
    const Bytes plain = terraintest::SaveToBytes(terraintest::MakeSampleTerrain());
    const Dirt::GrassManagerRecord record = SampleRecord();
    const Dirt::GrassCellGrid grid = SampleGrid();
    const Bytes manager = Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, record); });
    const Bytes cells = Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, &grid); });

    // The sample's terrain with grass in GMGR and in chunk (1, 0).
    std::unique_ptr<Dirt::Terrain> terrain;
    Read(plain, [&](fs::Chunky& r) { terrain = Dirt::LoadTerrain(r, nullptr, true); });
    ASSERT_NE(terrain, nullptr);
    Dirt::GrassChunks& grass = *terrain->GetCore().grassChunks;
    Read(manager, [&](fs::Chunky& r) { grass.LoadManager(r); });
    Read(cells, [&](fs::Chunky& r) { grass.LoadCells(r, 1, 0); });
    // Chunk (0, 1) as an older writer left it.
    const Bytes old = OldCells(grid);
    // The version 2001 layout goes in so that the save can show whether a chunk is carried as it
    // is or rewritten in the current form.
    Read(old, [&](fs::Chunky& r) { grass.LoadCells(r, 0, 1); });
    const Bytes first = Write([&](fs::Chunky& w) { Dirt::SaveTerrain(w, *terrain); });
    // Both stand in the save as they were read, byte for byte.
    const auto contains = [&first](const Bytes& chunk)
    {
        // Those 16 bytes open each separate byte buffer and do not recur inside the terrain's
        // save. The chunk's own header stays in the comparison, so its version has to match too.
        const Bytes body(chunk.begin() + 16, chunk.end());  // without the container header
        return std::search(first.begin(), first.end(), body.begin(), body.end()) != first.end();
    };
    // This fails if saving upgrades the old chunk, since the current writer would add an EXST.
    EXPECT_TRUE(contains(old));
    EXPECT_TRUE(contains(cells));
    EXPECT_TRUE(contains(manager));

    std::unique_ptr<Dirt::Terrain> again;
    Read(first, [&](fs::Chunky& r) { again = Dirt::LoadTerrain(r, nullptr, true); });
    ASSERT_NE(again, nullptr);
    // Loading the save and saving again has to change nothing, so repeated saves do not drift.
    EXPECT_EQ(Write([&](fs::Chunky& w) { Dirt::SaveTerrain(w, *again); }), first);
    const Dirt::CarriedChunk* carried = again->GetCore().grassChunks->GetCells(1, 0);
    ASSERT_NE(carried, nullptr);
    std::unique_ptr<Dirt::GrassCellGrid> read;
    // The carried bytes are parsed only here, which shows that they are still a readable chunk and
    // not just an equal run of bytes.
    Dirt::ReadFromCarried(*carried, [&](fs::Chunky& r) { read = Dirt::ReadGrassCells(r, 32); });
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, grid);
    Dirt::GrassManagerRecord readRecord;
    Dirt::ReadFromCarried(*again->GetCore().grassChunks->GetManager(),
                          [&](fs::Chunky& r) { readRecord = Dirt::ReadGrassManagerRecord(r); });
    EXPECT_EQ(readRecord, record);
    // A chunk without grass keeps its GRAS without a grid.
    const Dirt::CarriedChunk* empty = again->GetCore().grassChunks->GetCells(0, 0);
    ASSERT_NE(empty, nullptr);
    Dirt::ReadFromCarried(*empty, [&](fs::Chunky& r) { read = Dirt::ReadGrassCells(r, 32); });
    EXPECT_EQ(read, nullptr);
}
}  // namespace
