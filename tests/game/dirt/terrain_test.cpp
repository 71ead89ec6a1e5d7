// The terrain object: its slots over a small sloped field with water, the post-load step, the
// reader's version rules and refusals, and the writer with the loaded heights.
#include "game/dirt/terrain.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainfixtures.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terrainsavechunk.h"

// Compression fails while this is set: the zlib entry point that starts a compressor is taken
// over in this test program.
namespace
{
bool g_failCompression = false;
}

// zlib's deflateInit macro expands to a call of this function, so a definition in the test program
// takes the place of the library's for code that starts a compressor through it. The signature
// must match zlib's exactly, and with the flag clear the call goes on unchanged.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int size)
{
    if (g_failCompression)
    {
        // The code zlib itself gives when it has no memory for a compressor, so callers meet a
        // failure they could see in real use.
        return Z_MEM_ERROR;
    }
    using Start = int (*)(z_streamp, int, const char*, int);
    // RTLD_NEXT looks for the symbol after this program in the search order, which finds zlib's
    // own function; calling deflateInit_ by name here would recurse without end. The static keeps
    // the address, so the lookup runs once.
    static const auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "deflateInit_"));
    return real(stream, level, version, size);
}

namespace
{
// The lowest finite float. GetMaxHeight is expected to answer it when no sample lies inside the
// circle, which tells "nothing counted" from a real height of 0.
constexpr float kLowest = -3.4028235e38f;

// 65 x 65 samples in 2 x 2 chunks, the ground rising 0.5 per column (sample column c at
// x = c - 32); water level with the ground in chunk (0, 0), at 100 in chunk (1, 0), none in the
// two others.
Dirt::TerrainData MakeSlope()
{
    // The play area of 60 x 50 is smaller than the 64 x 64 world on purpose, so a test can tell
    // the play size from the world size.
    Dirt::TerrainData data = *Dirt::TerrainData::MakeFlat(65, 65, 60.0f, 50.0f);
    for (uint32_t row = 0; row < 65; ++row)
    {
        for (uint32_t column = 0; column < 65; ++column)
        {
            // Samples lie row by row, and each row has the same slope from 0 to 32. Multiples of
            // 0.5 are exact in a float, which is why many tests can compare heights with
            // EXPECT_EQ.
            data.base.heights[row * 65 + column] = 0.5f * static_cast<float>(column);
        }
    }
    // A chunk has 32 intervals and so 33 samples a side; neighbours share their border samples,
    // and 2 * 32 + 1 gives the 65 of the whole field.
    Dirt::HeightFieldData level = Dirt::HeightFieldData::Flat(33, 33, 1.0f);
    for (uint32_t row = 0; row < 33; ++row)
    {
        for (uint32_t column = 0; column < 33; ++column)
        {
            // Chunk (0, 0) starts at ground column 0, so its local column is also the ground's and
            // the water equals the ground sample for sample.
            level.heights[row * 33 + column] = 0.5f * static_cast<float>(column);
        }
    }
    data.hasWaterHeights = true;
    data.waterChunks[{0, 0}] = level;
    // The key holds the z index first: {0, 1} is the chunk that the tests and At() call (1, 0),
    // covering x from 0 to 32 and z from -32 to 0.
    data.waterChunks[{0, 1}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 100.0f);
    return data;
}

// Writes the terrain to memory and returns a copy of the bytes. With a base the heights written
// are the base's; with null they are the terrain's current ones.
std::vector<uint8_t> Save(const Dirt::Terrain& terrain, const Dirt::HeightFieldData* base)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
    Dirt::SaveTerrain(writer, terrain, base);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Reads a terrain back from bytes made by Save. Exceptions of the reader pass through to the
// caller, which the refusal test depends on. A temporary vector may be passed, since it lives
// until the whole call is done.
std::unique_ptr<Dirt::Terrain> Load(const std::vector<uint8_t>& bytes, float* fog = nullptr)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    return Dirt::LoadTerrain(reader, fog, true);
}

class TerrainTest : public ::testing::Test
{
protected:
    // Built anew for each test, so heights, flags and level sources changed by one test do not
    // reach the next.
    std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildTerrain(MakeSlope());
};

TEST_F(TerrainTest, SurfaceQueriesLetWaterWinOnlyWhenStrictlyHigher)
{
    ASSERT_NE(m_terrain, nullptr);
    const Dirt::Terrain& terrain = *m_terrain;
    struct Case
    {
        const char* name;
        float x, z;
        float height;
        int32_t surface;
        bool up;  // the normal is (0, 1, 0), not the slope's
    };
    // The ground height is (x + 32) * 0.5: x = -22 gives 5, the same as the water there, and the
    // tie goes to the ground. At x = 8 it is 20, under water at 100 in one case and dry in the
    // other. Outside the field the answer is height 0 with an upright normal.
    const Case cases[] = {
        {"water level with the ground", -22.0f, -22.0f, 5.0f, SimTerrain::SK_Ground, false},
        {"water above the ground", 8.0f, -22.0f, 100.0f, SimTerrain::SK_Water, true},
        {"no water", 8.0f, 22.0f, 20.0f, SimTerrain::SK_Ground, false},
        {"before the near edge", -40.0f, 0.0f, 0.0f, SimTerrain::SK_Ground, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terrain.GetSurfaceKind(c.x, c.z), c.surface);
        // The normal and the surface start with values that no answer has, so an output left
        // unwritten fails the checks below.
        Math::Vector3f normal{9.0f, 9.0f, 9.0f};
        int32_t surface = -1;
        EXPECT_EQ(terrain.GetSurfaceHeight(c.x, c.z, normal, &surface), c.height);
        EXPECT_EQ(surface, c.surface);
        // Compares two booleans, so a slope case fails when its normal is upright just as an
        // upright case fails when it leans.
        EXPECT_EQ(normal.x == 0.0f && normal.y == 1.0f, c.up) << normal.x << " " << normal.y;
        surface = -1;
        EXPECT_EQ(terrain.GetSurfaceHeight(c.x, c.z, &surface), c.height);
        EXPECT_EQ(surface, c.surface);
        EXPECT_EQ(terrain.GetSurfaceHeight(c.x, c.z), c.height);
        EXPECT_EQ(terrain.GetSurfaceHeight(c.x, c.z, normal), c.height);
    }
    Math::Vector3f first;
    Math::Vector3f second;
    EXPECT_EQ(terrain.GetHeightAndNormal(-3.3f, 7.1f, first),
              terrain.GetHeightNormal(-3.3f, 7.1f, second));
    EXPECT_EQ(first.x, second.x);
    EXPECT_LT(first.x, 0.0f);  // the ground rises along x
    // No water chunk covers this point, and the answer is then 0, the same number as water at
    // height 0.
    EXPECT_EQ(terrain.GetWaterHeight(8.0f, 22.0f), 0.0f);
    EXPECT_EQ(terrain.GetCentreHeight(), 16.0f);
    EXPECT_EQ(terrain.GetSampleSpacing(), 1.0f);
    EXPECT_EQ(terrain.GetWorldWidth(), 64.0f);
    EXPECT_EQ(terrain.GetWorldLength(), 64.0f);
    EXPECT_EQ(terrain.GetPlayWidth(), 60.0f);
    EXPECT_EQ(terrain.GetPlayLength(), 50.0f);
    const Havok::HeightGrid grid = terrain.GetHeightFieldData();
    ASSERT_NE(grid.heights, nullptr);
    EXPECT_EQ(grid.samplesX, 65);
    EXPECT_EQ(grid.samplesZ, 65);
    // The index is column + row * 65, so this is the last column of row 3, at 64 * 0.5 = 32. An
    // index with the axes swapped would find another height.
    EXPECT_EQ(grid.heights[64 + 3 * 65], 32.0f);
    EXPECT_TRUE(terrain.IsPointAboveGround({0.0f, 16.5f, 0.0f}));
    EXPECT_FALSE(terrain.IsPointAboveGround({0.0f, 15.5f, 0.0f}));
    // x = 40 lies past the edge at 32, where a point is not above ground however high it is.
    EXPECT_FALSE(terrain.IsPointAboveGround({40.0f, 100.0f, 0.0f}));
}

TEST_F(TerrainTest, RaysReportTheirSurfaceAndTheDistanceRule)
{
    const Dirt::Terrain& terrain = *m_terrain;
    const Math::Vector3f down{0.0f, -1.0f, 0.0f};
    struct Case
    {
        const char* name;
        Math::Vector3f origin, direction;
        bool water;
        float maxDistanceSquared;
        bool result;
        int32_t surface;
        float hitY;
    };
    // Surface 1 is the ground, 2 the water and 0 none. At x = 8.5 the ground is at 40.5 * 0.5 =
    // 20.25, so a ray from 50 travels 29.75, whose square is 885.0625: a limit of 886 accepts it
    // and 885 refuses it. The refused ray returns false but still fills in its hit and surface.
    const Case cases[] = {
        {"distance 0 does not limit", {8.5f, 50.0f, 22.5f}, down, false, 0.0f, true, 1, 20.25f},
        {"within the limit", {8.5f, 50.0f, 22.5f}, down, false, 886.0f, true, 1, 20.25f},
        {"beyond the limit keeps the hit",
         {8.5f, 50.0f, 22.5f},
         down,
         false,
         885.0f,
         false,
         1,
         20.25f},
        {"water when asked", {8.5f, 150.0f, -22.5f}, down, true, 0.0f, true, 2, 100.0f},
        {"ground without water", {8.5f, 150.0f, -22.5f}, down, false, 0.0f, true, 1, 20.25f},
        {"a miss", {8.5f, 50.0f, 22.5f}, {0.0f, 1.0f, 0.0f}, true, 0.0f, false, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A miss has to overwrite these sevens, as the last case expects hit.y to be 0.
        Math::Vector3f hit{7.0f, 7.0f, 7.0f};
        Math::Vector3f normal;
        int32_t surface = -1;
        EXPECT_EQ(terrain.IntersectRay(c.origin, c.direction, hit, normal, &surface, c.water,
                                       c.maxDistanceSquared),
                  c.result);
        EXPECT_EQ(surface, c.surface);
        EXPECT_NEAR(hit.y, c.hitY, 1e-3f);
        // The record form answers the surface whatever the distance; 0 after a miss.
        const SimTerrainRayResult record =
            terrain.IntersectRay(c.origin, c.direction, c.water, c.maxDistanceSquared);
        EXPECT_EQ(record.surface, c.surface);
        EXPECT_NEAR(record.hit.y, c.hitY, 1e-3f);
    }
    Math::Vector3f hit{7.0f, 7.0f, 7.0f};
    Math::Vector3f normal;
    int32_t surface = -1;
    // The sphere's centre lies on the ground, at height 16 for x = 0, and still the query reports
    // no hit, with surface 0 and a zeroed hit point.
    EXPECT_FALSE(
        terrain.IntersectSphere({{0.0f, 16.0f, 0.0f}, 5.0f}, hit, normal, &surface, true, 0.0f));
    EXPECT_EQ(surface, 0);
    EXPECT_EQ(hit.x, 0.0f);
}

TEST_F(TerrainTest, MaxHeightCountsSamplesStrictlyInsideTheCircle)
{
    const Dirt::Terrain& terrain = *m_terrain;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float x, z, radius;
        float expected;
    };
    // At (-21.5, -21.5) the nearest sample is about 0.71 away, outside 0.25. Around (-22, -22)
    // radius 1 counts only the centre, 5, while 1.01 also takes the next column, 5.5. The huge
    // circle answers 32 and not 100, so water is not counted. 1e30 squared exceeds a float, and
    // 1e20 or NaN cannot become a sample index, so such input must be handled before any
    // conversion to an integer.
    const Case cases[] = {
        {"radius 0 is the height there", 0.3f, 0.7f, 0.0f, terrain.GetHeight(0.3f, 0.7f)},
        {"negative radius", 0.3f, 0.7f, -1.0f, terrain.GetHeight(0.3f, 0.7f)},
        {"between samples, no sample inside", -21.5f, -21.5f, 0.25f, kLowest},
        {"the samples at distance 1 are not inside", -22.0f, -22.0f, 1.0f, 5.0f},
        {"just beyond 1", -22.0f, -22.0f, 1.01f, 5.5f},
        {"a circle past the edge", 31.5f, 0.0f, 2.0f, 32.0f},
        {"a huge circle covers the whole field", 0.0f, 0.0f, 1e30f, 32.0f},
        {"a NaN position counts nothing", nan, 0.0f, 2.0f, kLowest},
        {"a huge position", 1e20f, -1e20f, 2.0f, kLowest},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(terrain.GetMaxHeight(c.x, c.z, c.radius), c.expected) << c.name;
    }
}

TEST_F(TerrainTest, AccessorPairsBoundsAndFlags)
{
    Dirt::Terrain& terrain = *m_terrain;
    // Calls through this const reference pick the const overloads, which must answer the same
    // objects as the others.
    const Dirt::Terrain& view = terrain;
    EXPECT_EQ(view.GetGrass(), terrain.GetGrass());
    EXPECT_EQ(view.GetSplats(), terrain.GetSplats());
    EXPECT_EQ(view.GetOverlay(), terrain.GetOverlay());
    EXPECT_EQ(view.GetWaterReflection(), terrain.GetWaterReflection());
    EXPECT_EQ(view.GetStrips(), terrain.GetStrips());
    EXPECT_EQ(view.GetTiles(), terrain.GetTiles());
    ASSERT_NE(terrain.GetMaterial(), nullptr);  // made by the post-load step over the play area
    EXPECT_EQ(view.GetMaterial(), terrain.GetMaterial());
    EXPECT_EQ(terrain.GetMaterial()->GetMaterialAt(0.0f, 0.0f),
              TerrainMaterialInterface::kNoMaterial);
    ASSERT_NE(terrain.GetDeformation(), nullptr);

    // The ground rises from 0 to 32; the water of chunk (1, 0) reaches 100.
    Math::AABBf bounds;
    terrain.GetBounds(bounds);
    EXPECT_EQ(bounds.minimum.x, -32.0f);
    EXPECT_EQ(bounds.maximum.z, 32.0f);
    EXPECT_EQ(bounds.minimum.y, 0.0f);
    EXPECT_EQ(bounds.maximum.y, 100.0f);
    const Dirt::ChunkHeightBounds& chunk = terrain.GetCore().chunkHeightBounds.At(1, 0);
    // The chunk spans columns 32 to 64, both borders included, hence 16 to 32.
    EXPECT_EQ(chunk.groundMin, 16.0f);
    EXPECT_EQ(chunk.groundMax, 32.0f);
    EXPECT_EQ(chunk.waterMin, 100.0f);

    const Dirt::SampleRect empty{0, -1, 0, -1};  // no overlay texels yet
    EXPECT_EQ(terrain.GetSimState().overlayTexelRect, empty);
    EXPECT_FALSE(terrain.GetDebugOverlay());
    terrain.SetDebugOverlay(true);
    EXPECT_TRUE(terrain.GetDebugOverlay());
    const SimTerrainDebugOverlaySource source;
    terrain.SetDebugOverlaySource(&source);
    EXPECT_EQ(terrain.GetCore().debugOverlaySource, &source);
    terrain.SetViewFlag(true);
    EXPECT_TRUE(terrain.GetViewFlag());
}

TEST_F(TerrainTest, SavesTheLoadedHeightsAndKeepsTheRest)
{
    Dirt::Terrain& terrain = *m_terrain;
    // A copy, taken before the edit below, so that it keeps the loaded 1.5 at column 3.
    const Dirt::HeightFieldData loaded = *terrain.GetCore().heightManager->GetBaseData();
    terrain.GetCore().heightManager->GetCurrentHeightField()->SetHeightAt(3, 4, -7.0f);
    terrain.SetViewFlag(true);

    for (const bool withBase : {true, false})
    {
        SCOPED_TRACE(withBase);
        float fog = 3.0f;
        const std::unique_ptr<Dirt::Terrain> read =
            Load(Save(terrain, withBase ? &loaded : nullptr), &fog);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(fog, 3.0f);  // only a TERR of version 2011 holds one
        // Subtracting 32 turns a sample index into a world position. The saved base gives 3 * 0.5
        // = 1.5; without it the edited -7 is written.
        EXPECT_EQ(read->GetHeight(3.0f - 32.0f, 4.0f - 32.0f), withBase ? 1.5f : -7.0f);
        EXPECT_TRUE(read->GetViewFlag());
        EXPECT_TRUE(read->GetCore().lodPropagated);
        EXPECT_EQ(read->GetWaterHeight(8.0f, -22.0f), 100.0f);
        EXPECT_EQ(*read->GetCore().deformationMask, *terrain.GetCore().deformationMask);
    }
}

// The level bytes saved are the drawing's (the mirror's field, whose levels the ground's levels
// of detail write) while it is attached; else, or when its size differs, those read.
TEST_F(TerrainTest, SavesTheDrawingsLevelBytesWhenItHasThem)
{
    Dirt::Terrain& terrain = *m_terrain;
    Dirt::HeightMirror mirror(terrain);
    Dirt::HeightFieldInterface& drawn = *mirror.GetHeightField();
    // Only the mirror's field gets these levels. The terrain's own field keeps its values, so the
    // level read back shows which of the two was saved.
    drawn.SetLevel(5, 6, 3);
    drawn.SetLevel(64, 64, 7);
    Dirt::HeightFieldData small = Dirt::HeightFieldData::Flat(33, 33, 1.0f);
    Dirt::HeightFieldFlatImp smallField(&small);
    const Dirt::HeightFieldInterface& read =
        *terrain.GetCore().heightManager->GetCurrentHeightField();
    const int32_t readLevel = read.GetLevel(5, 6);
    // If the terrain's own level here were 3 as well, the cases below could not tell the two
    // sources apart.
    ASSERT_NE(readLevel, 3);

    struct Case
    {
        const Dirt::HeightFieldInterface* source;
        int32_t level56;
        int32_t level6464;
    };
    for (const Case& c : {Case{&drawn, 3, 7}, Case{nullptr, readLevel, read.GetLevel(64, 64)},
                          Case{&smallField, readLevel, read.GetLevel(64, 64)}})
    {
        terrain.GetCore().levelSource = c.source;
        const std::unique_ptr<Dirt::Terrain> loaded = Load(Save(terrain, nullptr));
        ASSERT_NE(loaded, nullptr);
        const Dirt::HeightFieldInterface& field =
            *loaded->GetCore().heightManager->GetCurrentHeightField();
        EXPECT_EQ(field.GetLevel(5, 6), c.level56);
        EXPECT_EQ(field.GetLevel(64, 64), c.level6464);
        // The level source supplies levels only; the heights come from the terrain's current field
        // in all three cases.
        EXPECT_EQ(field.GetHeightAt(5, 6), read.GetHeightAt(5, 6));
    }
    // The mirror and the small field end with this test, before the fixture destroys the terrain,
    // so no pointer to them may stay behind.
    terrain.GetCore().levelSource = nullptr;
}

// A chunk's mesh indexes its samples with 16 bits: the builder and the reader refuse chunks of
// more than 256 samples along a side.
// A mask of another size than the grid would let deformation read past its rows.
TEST(TerrainFinishLoad, MakesAMaskOfTheGridsSize)
{
    Dirt::TerrainData data = MakeSlope();
    // 70 bits take three words a row, so nine words fill three rows. All bits are set, so a mask
    // taken over from here would fail the unmasked checks below.
    data.deformationMask = {70, 3, std::vector<uint32_t>(9, 0xFFFFFFFFu)};
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildTerrain(data);
    ASSERT_NE(terrain, nullptr);
    const Dirt::DeformationMask& mask = *terrain->GetCore().deformationMask;
    EXPECT_EQ(mask.width, 65u);
    EXPECT_EQ(mask.rows, 65u);
    // 65 columns need three 32-bit words, since two hold only 64.
    ASSERT_EQ(mask.words.size(), size_t{3} * 65);
    // Water level with the ground is no shore; that of chunk (1, 0) (columns 33 to 64 below
    // row 33, the border column 32 taking chunk (0, 0)'s) is, within three samples.
    EXPECT_TRUE(Dirt::IsSampleMasked(mask, 40, 35));
    // The water's last row is 32, so row 35 is three away and row 36 four. Likewise its first
    // column is 33, which puts column 30 inside the shore and column 29 outside.
    EXPECT_FALSE(Dirt::IsSampleMasked(mask, 40, 36));
    EXPECT_TRUE(Dirt::IsSampleMasked(mask, 30, 10));
    EXPECT_FALSE(Dirt::IsSampleMasked(mask, 29, 10));
    EXPECT_FALSE(Dirt::IsSampleMasked(mask, 40, 40));
    EXPECT_FALSE(Dirt::IsSampleMasked(mask, 10, 10));
}

TEST(TerrainReader, RefusesChunksOfMoreThan256Samples)
{
    struct Case
    {
        uint32_t width, chunks;
        bool refused;
    };
    // A chunk has (width - 1) / chunks + 1 samples along x: 513 in 2 chunks gives 257, one too
    // many, while 513 in 4, 257 in 2 and 8193 in 64 each give 129. The limit is 256 because 256 *
    // 256 = 65536 is as many samples as 16 bits can number.
    const Case cases[] = {{513, 1, true}, {513, 2, true},  {513, 4, false},
                          {257, 1, true}, {257, 2, false}, {8193, 64, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " / " + std::to_string(c.chunks));
        Dirt::TerrainData data = *Dirt::TerrainData::MakeFlat(c.width, 2, 10.0f, 1.0f);
        data.chunksX = c.chunks;
        data.chunkRecords.clear();
        const std::unique_ptr<Dirt::Terrain> built = Dirt::BuildTerrain(data);
        EXPECT_EQ(built == nullptr, c.refused);
        if (built != nullptr)
        {
            EXPECT_NE(Load(Save(*built, nullptr)), nullptr);
            continue;
        }
        // A file that says so: the counts of a terrain that can be built, patched.
        data.chunksX = Dirt::TerrainData::DefaultChunkCount(c.width);
        terraintest::Bytes bytes = Save(*Dirt::BuildTerrain(data), nullptr);
        // The count of chunks along x lies 24 bytes into the INFO payload; only that number
        // changes, so the rest of the file still describes a terrain that can be built.
        terraintest::PatchU32(bytes, terraintest::PayloadOf(bytes, "INFO") + 24, c.chunks);
        // The message is checked and not just the throw, because a patched file refused for
        // another reason would throw the same type.
        try
        {
            Load(bytes);
            ADD_FAILURE() << "read";
        }
        catch (const fs::Chunky::Exception& error)
        {
            EXPECT_NE(std::string(error.what()).find("more than 256 samples"), std::string::npos)
                << error.what();
        }
    }
}

TEST(TerrainWriter, CompressorFailureFailsTheSave)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildTerrain(MakeSlope());
    ASSERT_NE(terrain, nullptr);
    // The flag is global to the program. EXPECT_THROW carries on after a failure, so the reset
    // below is reached; an ASSERT there could return early and leave compression failing for later
    // tests.
    g_failCompression = true;
    EXPECT_THROW(Save(*terrain, nullptr), fs::Chunky::Exception);
    g_failCompression = false;
    // The same terrain is saved again, which shows that the failed save left it fit for use.
    EXPECT_NE(Load(Save(*terrain, nullptr)), nullptr);
}
}  // namespace
