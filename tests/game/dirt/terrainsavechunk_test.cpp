/*
 * Saves terrain to a chunked container in memory, reads it back and compares both the fields and
 * the bytes. The sample terrain from the fixtures is the start for the layout, round trip, water
 * and damage tests, which go through SaveToBytes and LoadFromBytes. Older versions can't be made
 * that way, so WriteOldFormat writes their chunks by hand and leaves out what each version lacks.
 * Damaged input is made from a good save, by patching one value at an offset from PayloadOf or by
 * cutting the bytes short.
 */
#include "game/dirt/terrainsavechunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/heightfieldio.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainfixtures.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terraintextureload.h"

namespace
{
using terraintest::Bytes;
using terraintest::LoadFromBytes;
using terraintest::MakeSampleTerrain;
using terraintest::PatchU32;
using terraintest::PayloadOf;
using terraintest::SaveToBytes;

// The tree of a container down to `depth` levels: one line per chunk, "ID version" indented
// by level, with the name of named chunks.
void DumpTree(fs::Chunky& reader, size_t depth, size_t level, std::string& out)
{
    fs::Chunky::ChunkHeader header;
    // The loop ends when the current folder has no further chunk. A peek doesn't move the reader,
    // so both branches below must consume the chunk, or the same header would come back forever.
    while (reader.PeekNextChunk(header))
    {
        out += std::string(level * 2, ' ') + header.GetId().ToString() + " " +
               std::to_string(header.GetVersion());
        out += header.GetName().empty() ? "\n" : " \"" + header.GetName() + "\"\n";
        // With a depth of 3, levels 0, 1 and 2 are printed. A folder at level 2 gets its line but
        // is skipped whole, since 2 + 1 is not below 3.
        if (header.IsFolder() && level + 1 < depth)
        {
            // Entering with the version just peeked accepts whatever version the file holds, as
            // this dump reports versions and doesn't judge them. The PopChunk after the recursion
            // goes back to the parent, so that the next peek finds the sibling.
            reader.ReadFolderChunk(header.GetId(), header.GetVersion());
            DumpTree(reader, depth, level + 1, out);
            reader.PopChunk();
        }
        else
        {
            reader.SkipNextChunk();
        }
    }
}

std::string Tree(const Bytes& bytes, size_t depth)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    std::string out;
    DumpTree(reader, depth, 0, out);
    return out;
}

TEST(TerrainSaveChunk, WritesTheWholeTreeInOrder)
{
    const Bytes bytes = SaveToBytes(MakeSampleTerrain());
    // The text fixes the order, the nesting and the versions together, so a chunk that moves or
    // gets a new version fails here. Folders on the third level, such as HITE, show without their
    // contents.
    EXPECT_EQ(Tree(bytes, 3),
              "TERR 2012 \"Terrain\"\n"
              "  INFO 2008\n"
              "  HMAN 1000\n"
              "    HITE 1000\n"
              "    H2OH 1001\n"
              "  TCHM 2000\n"
              "    DATA 2000\n"
              "    CHNK 2000\n"
              "  GMGR 2001\n"
              "    INFO 2002\n"
              "  TTEX 2002\n"
              "    DATA 2001\n"
              "    COMP 2001 \"CompositeChunks\"\n"
              "  TMAT 2000\n"
              "    MATS 2000\n"
              "    GRID 2000\n"
              "  DMSK 1000\n"
              "    PLAN 1000\n");
    // The INFO spacing is always 1; the ground texture's compositor holds its three parts.
    float spacing = 0.0f;
    // Two 32-bit sizes come before the spacing in INFO, hence the 8 bytes. The copy avoids reading
    // a float through a byte pointer that may not be aligned.
    std::memcpy(&spacing, &bytes[PayloadOf(bytes, "INFO") + 8], 4);
    EXPECT_EQ(spacing, 1.0f);
    const std::string tree = Tree(bytes, 6);
    for (const char* part : {"RCNG 1000", "RCTI 3001", "RCSP 2000", "RCST 2001", "WCNK 1001",
                             "GRAS 2002", "TCHK 2001", "ALLC 1000", "HVAL 2000", "LVAL 2000"})
    {
        // A plain text search: it shows that the chunk occurs somewhere in the six levels, but not
        // under which parent.
        EXPECT_NE(tree.find(part), std::string::npos) << part;
    }
}

// Equal fields show that the reader loses nothing the comparison covers, and equal bytes after a
// second save show that the writer gives the same output for what was read.
TEST(TerrainSaveChunk, SaveLoadSaveKeepsEveryFieldAndByte)
{
    const Dirt::TerrainData terrain = MakeSampleTerrain();
    const Bytes first = SaveToBytes(terrain);
    const std::unique_ptr<Dirt::TerrainData> read = LoadFromBytes(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, terrain);
    // The sample is 65 samples wide, so it has 64 cells and log2(64) = 6 levels.
    EXPECT_EQ(read->base.levelCount, 6u);
    EXPECT_EQ(read->base.GetLevel(0, 0), 3);
    EXPECT_EQ(read->base.GetLevel(1, 0), -1);
    EXPECT_EQ(SaveToBytes(*read), first);

    // Values stored most significant byte first read back alike.
    const Bytes swapped = SaveToBytes(terrain, fs::Chunky::kPlatformSwapped);
    // Without this check the swapped round trip would also pass if the platform setting had no
    // effect on the bytes.
    EXPECT_NE(swapped, first);
    const std::unique_ptr<Dirt::TerrainData> readSwapped =
        LoadFromBytes(swapped, true, fs::Chunky::kPlatformSwapped);
    ASSERT_NE(readSwapped, nullptr);
    EXPECT_EQ(*readSwapped, terrain);
}

// The 64 cells are split into 2 chunks per side, 32 cells each, and neighbours share their border
// samples. Sample 32 is therefore both local 32 of one chunk and local 0 of the next, and the
// order in which the chunks are tried decides the answer.
TEST(TerrainSaveChunk, WaterHeightsComeFromTheFirstChunkWithWater)
{
    const Dirt::TerrainData terrain = MakeSampleTerrain();
    struct Case
    {
        uint32_t column, row;
        float expected;
    };
    const Case cases[] = {
        {10, 10, 0.0f},  // chunk (0, 0) has none
        {32, 10, 7.0f},  // on the border of (0, 0) and (1, 0): local (0, 10) of (1, 0)
        {40, 10, 4.0f}, {10, 40, -2.0f},
        {32, 32, 4.0f},                 // a corner of four chunks: (1, 0) comes before (0, 1)
        {40, 40, 0.0f},                 // chunk (1, 1) has none
        {64, 64, 0.0f}, {65, 0, 0.0f},  // outside the grid
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(terrain.GetWaterHeightAtSample(c.column, c.row), c.expected)
            << c.column << ", " << c.row;
    }
    // Read without water: no water heights, every query 0, the rest as saved.
    const std::unique_ptr<Dirt::TerrainData> dry = LoadFromBytes(SaveToBytes(terrain), false);
    ASSERT_NE(dry, nullptr);
    EXPECT_FALSE(dry->hasWaterHeights);
    EXPECT_TRUE(dry->waterChunks.empty());
    EXPECT_EQ(dry->GetWaterHeightAtSample(32, 10), 0.0f);
    // The chunk records come after the water in the file. That they match shows that leaving the
    // water out still puts the reader at the right place for what follows.
    EXPECT_EQ(dry->chunkRecords, terrain.chunkRecords);
    EXPECT_EQ(dry->base, terrain.base);
}

// The terrain is looked for among the chunks at the top level. When it is found, the reader ends
// behind it, and here nothing follows; when it isn't, the reader is back at ZZZZ, so that a caller
// can go on with the chunks as if no search had been made.
TEST(TerrainSaveChunk, FindsTerrainAfterOtherChunksAndNothingWithoutOne)
{
    for (const bool withTerrain : {true, false})
    {
        fs::RamStream stream;
        stream.Open(0);
        {
            fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
            writer.WriteDataChunk("ZZZZ", 1);
            writer.GetAdapter().WriteUInt32(5);
            writer.PopChunk();
            if (withTerrain)
            {
                terraintest::SaveRecord(writer, MakeSampleTerrain());
            }
        }
        // Writing left the position at the end of the stream, and the reader starts from the
        // current position. The block above has already ended the writer, so the two never work on
        // the stream at once.
        stream.Seek(0);
        fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
        const std::unique_ptr<Dirt::Terrain> read = Dirt::LoadTerrain(reader, nullptr, true);
        EXPECT_EQ(read != nullptr, withTerrain);
        fs::Chunky::ChunkHeader next;
        // Without a terrain nothing was passed over.
        EXPECT_EQ(reader.PeekNextChunk(next), !withTerrain);
    }
}

// The tree as older writers wrote it, over a flat grid: the versions decide which fields and
// chunks are present.
struct OldFormat
{
    uint32_t terrainVersion = 2012;
    uint32_t infoVersion = 2008;
    uint32_t waterVersion = 1001;
    uint32_t width = 65;
    uint32_t chunks = 2;  // per side; 0 as older files store it
    float fog = 12.5f;
};

// Writes the fields one by one in the order the reader expects. A folder or data chunk stays open
// until its PopChunk, so the pops must mirror the writes, and each version test must sit exactly
// where its field belongs.
Bytes WriteOldFormat(const OldFormat& format)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunkName("TERR", format.terrainVersion, "Terrain");
    writer.WriteDataChunk("INFO", format.infoVersion);
    out.WriteUInt32(format.width);
    out.WriteUInt32(format.width);
    out.WriteFloat(1.0f);
    out.WriteUInt32(0);
    out.WriteFloat(64.0f);
    out.WriteFloat(64.0f);
    out.WriteUInt32(format.chunks);
    out.WriteUInt32(format.chunks);
    out.WriteString("n");
    out.WriteString("c");
    out.WriteFloat(1.0f);
    out.WriteFloat(2.0f);
    out.WriteString("f");
    // The flags were added one at a time: INFO 2006 ends before both, 2007 has the first and 2008
    // has both.
    if (format.infoVersion >= 2007)
    {
        out.WriteBool(true);
    }
    if (format.infoVersion >= 2008)
    {
        out.WriteBool(false);  // unlike the view flag, so that their order shows
    }
    writer.PopChunk();
    writer.WriteFolderChunk("HMAN", 1000);
    Dirt::WriteHeightField(writer, Dirt::HeightFieldData::Flat(format.width, format.width, 1.0f));
    writer.WriteFolderChunk("H2OH", format.waterVersion);
    writer.WriteDataChunk("DATA", 1000, 1000);
    // The byte stands before the chunk counts, so a reader that got this version wrong would take
    // both counts from shifted bytes.
    if (format.waterVersion > 1000)
    {
        out.WriteBool(true);
    }
    // Just INFO stores the 0; the other chunks need the real count. 513 samples are 512 cells, and
    // 512 / 16 gives the same 32 cells per chunk as 64 / 2 in the default grid.
    const uint32_t chunks = format.chunks == 0 ? 16 : format.chunks;
    out.WriteUInt32(chunks);
    out.WriteUInt32(chunks);
    writer.PopChunk();
    writer.WriteFolderChunk("ALLC", 1000);
    writer.WriteFolderChunk("CHNK", 1000);
    writer.WriteDataChunk("COOR", 1000, 1000);
    out.WriteUInt32(1);  // column
    out.WriteUInt32(0);  // row
    writer.PopChunk();
    Dirt::WriteHeightField(writer, Dirt::HeightFieldData::Flat(2, 2, 1.0f, 9.0f));
    writer.PopChunk();
    writer.PopChunk();
    writer.PopChunk();  // H2OH
    writer.PopChunk();  // HMAN
    writer.WriteFolderChunk("TCHM", 2000);
    writer.WriteDataChunk("DATA", 2000);
    for (const uint32_t value : {chunks, chunks, format.width, format.width})
    {
        out.WriteUInt32(value);
    }
    out.WriteFloat(1.0f);
    writer.PopChunk();
    writer.WriteFolderChunk("CHNK", 2000);
    // One entry per chunk, 4 for the default grid and 256 for 16 per side, each saying that no
    // record follows. This is why the test expects the records to be empty.
    for (uint32_t i = 0; i < chunks * chunks; ++i)
    {
        writer.WriteDataChunk("EXST", 2000);
        out.WriteBool(false);
        writer.PopChunk();
    }
    writer.PopChunk();
    writer.PopChunk();
    writer.WriteFolderChunk("GMGR", 2001);
    writer.PopChunk();
    Dirt::TerrainTextureLoad::Create(format.width, format.width, chunks, chunks)->Save(writer);
    Dirt::TerrainMaterial(64.0f, 64.0f).Save(writer);
    if (format.terrainVersion >= 2007)
    {
        writer.WriteFolderChunk("DMSK", 1000);
        writer.WriteDataChunk("PLAN", 1000);
        out.WriteUInt32(format.width);
        out.WriteUInt32(format.width);
        // Each row is padded to whole 32-bit words: 65 samples take (65 + 31) / 32 = 3 words, so
        // the mask has 3 * 65 = 195. The 0xF0 in the first word sets samples 4 to 7 of row 0, a
        // mark that shows the stored mask was read.
        for (uint32_t word = 0; word < (format.width + 31) / 32 * format.width; ++word)
        {
            out.WriteUInt32(word == 0 ? 0xF0u : 0u);
        }
        writer.PopChunk();
        writer.PopChunk();
    }
    // An exact match, not a lower bound: 2010 doesn't have this chunk yet and 2012 no longer has
    // it.
    if (format.terrainVersion == 2011)
    {
        writer.WriteFolderChunk("FOGC", 1000);
        writer.WriteDataChunk("FDAT", 1000);
        out.WriteFloat(format.fog);
        writer.PopChunk();
        writer.PopChunk();
    }
    writer.PopChunk();
    // The braces copy the buffer's range into the result, which must happen before the local
    // stream goes away.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

TEST(TerrainSaveChunk, ReadsOlderVersionsByTheirFields)
{
    struct Case
    {
        const char* name;
        // Each case names the members it changes; the rest keep the defaults of OldFormat, so a
        // failure points at one version or size.
        OldFormat format;
        bool viewFlag, mask;
        std::optional<float> fog;
        uint32_t chunks;
    };
    const Case cases[] = {
        {"current", {}, true, true, {}, 2},
        {"TERR 2006 has no deformation mask", {.terrainVersion = 2006}, true, false, {}, 2},
        {"INFO 2006 has no flags", {.infoVersion = 2006}, false, true, {}, 2},
        {"INFO 2007 has the view flag only", {.infoVersion = 2007}, true, true, {}, 2},
        {"TERR 2011 has the fog height", {.terrainVersion = 2011}, true, true, 12.5f, 2},
        {"TERR 2010 has none", {.terrainVersion = 2010}, true, true, {}, 2},
        {"H2OH 1000 has no present byte", {.waterVersion = 1000}, true, true, {}, 2},
        {"no chunk count: 513 samples give 16 chunks of 33",
         {.width = 513, .chunks = 0},
         true,
         true,
         {},
         16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = WriteOldFormat(c.format);
        const std::unique_ptr<Dirt::TerrainData> read = LoadFromBytes(bytes);
        ASSERT_NE(read, nullptr);
        {
            // The terrain object: the level-of-detail bounds are stored from TERR 2009 on.
            fs::RamStream stream;
            stream.Attach(bytes.data(), bytes.size());
            fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
            // -1 is a mark that no case stores. It must still be there after loading a terrain
            // without a fog height, so LoadTerrain may write through the pointer only when the
            // file has one.
            float fog = -1.0f;
            const std::unique_ptr<Dirt::Terrain> terrain = Dirt::LoadTerrain(reader, &fog, true);
            ASSERT_NE(terrain, nullptr);
            EXPECT_EQ(terrain->GetCore().lodPropagated, c.format.terrainVersion >= 2009);
            EXPECT_EQ(fog, c.fog.value_or(-1.0f));
        }
        EXPECT_EQ(read->viewFlag, c.viewFlag);
        EXPECT_FALSE(read->water.enabled);
        // Without a stored mask the terrain makes one: the water chunk (1, 0) of 2 x 2 samples
        // over dry ground is a shore, and no sample near it may be deformed.
        const Dirt::DeformationMask& mask = read->deformationMask;
        ASSERT_EQ(mask.words.size(), size_t{(c.format.width + 31) / 32 * c.format.width});
        if (c.mask)
        {
            EXPECT_EQ(mask.words[0], 0xF0u);
        }
        // Finds the row's first word, then the word within the row, then the bit counted from the
        // lowest. At width 65, sample (36, 4) is word 4 * 3 + 36 / 32 = 13, bit 4.
        const auto bit = [&mask](uint32_t x, uint32_t z)
        { return (mask.words[z * ((mask.width + 31) / 32) + x / 32] >> (x % 32)) & 1u; };
        // A stored mask has bits in word 0 alone, and the four samples probed below lie in later
        // words, so they read 0 there. The samples mark the edge of the generated area: column 36
        // and row 4 are inside, column 37 and row 5 outside.
        const uint32_t shoreline = c.mask ? 0u : 1u;
        EXPECT_EQ(bit(30, 2), shoreline);
        EXPECT_EQ(bit(36, 4), shoreline);
        EXPECT_EQ(bit(37, 2), 0u);
        EXPECT_EQ(bit(30, 5), 0u);
        EXPECT_EQ(read->fogLayerBaseHeight, c.fog);
        EXPECT_EQ(read->chunksX, c.chunks);
        EXPECT_EQ(read->chunksZ, c.chunks);
        EXPECT_EQ(read->GetChunkSamples() + 1, 33u);
        ASSERT_TRUE(read->hasWaterHeights);
        ASSERT_NE(read->GetWaterChunk(1, 0), nullptr);
        EXPECT_EQ(read->GetWaterChunk(1, 0)->GetHeightAt(1, 1), 9.0f);
        EXPECT_TRUE(read->chunkRecords.empty());
    }
}

TEST(TerrainSaveChunk, RefusesMalformedTerrainCleanly)
{
    const Bytes sample = SaveToBytes(MakeSampleTerrain());
    struct Case
    {
        const char* name;
        void (*patch)(Bytes&);
        const char* message;  // part of the reason, empty for the container's own
    };
    // PayloadOf gives the start of a chunk's payload. Stepping back 31 bytes and on 8 reaches the
    // version in the header of TERR. In INFO, six 4-byte fields come before the chunk columns,
    // hence 24; 65 columns are one too many for 64 cells. The byte count case gives 65 * 65 * 4 +
    // 4 = 16904 where 16900 is right.
    const Case cases[] = {
        {"newer TERR", [](Bytes& b) { PatchU32(b, PayloadOf(b, "TERR") - 31 + 8, 2013); },
         "unknown version 2013"},
        {"grid above the limits", [](Bytes& b) { PatchU32(b, PayloadOf(b, "INFO"), 9000); },
         "grid of 9000 x 65"},
        {"more chunks than cells", [](Bytes& b) { PatchU32(b, PayloadOf(b, "INFO") + 24, 65); },
         "65 x 2 chunks"},
        {"base heights of another size", [](Bytes& b) { PatchU32(b, PayloadOf(b, "DATA", 0), 64); },
         "HVAL of 65 x 65"},
        {"byte count beside the size",
         [](Bytes& b) { PatchU32(b, PayloadOf(b, "HEAD", 0) + 8, 65 * 65 * 4 + 4); },
         "16904 bytes"},
        {"garbage values", [](Bytes& b) { std::memset(&b[PayloadOf(b, "VALS", 0)], 0xFF, 8); },
         "do not expand"},
        {"values cut short", [](Bytes& b) { PatchU32(b, PayloadOf(b, "HEAD", 0) + 4, 64); },
         "HVAL of 65 x 64"},
        {"water chunk outside the grid", [](Bytes& b) { PatchU32(b, PayloadOf(b, "COOR"), 2); },
         "water chunk (2, 0) outside"},
        {"chunk record naming another position",
         [](Bytes& b) { PatchU32(b, PayloadOf(b, "TCHK") + 24, 1); },
         "chunk record at (0, 0) names (1, 0)"},
        {"chunk records beyond the bytes",
         [](Bytes& b) { PatchU32(b, PayloadOf(b, "DATA", 4) + 4, 0xFFFFFFFFu); },
         "2 x 4294967295 chunk records"},
        {"deformation mask beyond the bytes",
         [](Bytes& b) { PatchU32(b, PayloadOf(b, "PLAN"), 0xFFFFFFFFu); },
         "deformation mask of 4294967295 x 65"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the patches from adding up.
        Bytes bytes = sample;
        c.patch(bytes);
        try
        {
            LoadFromBytes(bytes);
            // Reached only when the load returns, with a terrain or with null. Both are failures
            // here, as every patch must end in the container's exception.
            ADD_FAILURE() << "read";
        }
        catch (const fs::Chunky::Exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }

    // A water chunk larger than a chunk, which the writer does not check.
    Dirt::TerrainData large = MakeSampleTerrain();
    // A chunk of 32 cells has at most 33 samples per side, so 34 is the smallest width that must
    // be refused.
    large.waterChunks[{0, 0}] = Dirt::HeightFieldData::Flat(34, 33, 1.0f);
    EXPECT_THROW(LoadFromBytes(SaveToBytes(large)), fs::Chunky::Exception);

    // Cut anywhere, the terrain is refused or not found, never read.
    for (size_t size = 0; size < sample.size(); size += 7)
    {
        const Bytes cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(size));
        try
        {
            EXPECT_EQ(LoadFromBytes(cut), nullptr) << size;
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
    }
}

// The logarithm is taken of the cells, one fewer than the samples: 513 gives log2(512) = 9. Width
// 4 shows the rounding, as log2(3) is about 1.58 and becomes 2 where cutting off would give 1.
TEST(TerrainSaveChunk, LevelCountIsTheRoundedLogarithm)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{513, 9}, {257, 8}, {65, 6}, {2, 0},
                                                   {3, 1},   {4, 2},   {5, 2},  {8193, 13}};
    for (const auto& [width, expected] : cases)
    {
        EXPECT_EQ(Dirt::HeightFieldData::LevelCountFor(width), expected) << width;
    }
}
}  // namespace
