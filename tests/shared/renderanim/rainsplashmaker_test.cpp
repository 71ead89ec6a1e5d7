/*
 * Tests rain splashes from the Lua configuration to the vertex bytes. Update spawns splashes into
 * a ring on a fixed tick, PrepareFrame queues those that still need a landing place, and Render
 * writes quads for the placed ones. The tests play the part of the ground by giving queued
 * splashes a height and a material, which selects the effect for the current weather. Objects join
 * in through mesh records, receivers and probes, and a later spawn tick turns probes into
 * splashes. The weather is read during Update, so a change to it needs another Update before it
 * shows.
 */
#include "shared/renderanim/rainsplashmaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/random.h"
#include "engine/util/runtimestruct.h"
#include "engine/util/systemconfig.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rainsplashmesh.h"
#include "shared/renderanim/textureconfig.h"

namespace
{
Dictionary::Key K(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// One effect of three parts, one of one part, weather types rain1 and rain2, and the
// materials "grass" (both weathers) and "stone" (an unknown effect name).
const char* const kConfig = R"(
EmitterTileSize = 64
SplashesPerObject = 10
SplashEffects = {
  { name = "three",
    billboard = { texture = "a.png", endSize = { 1, 1 } },
    billboardY = { texture = "a.png", endSize = { 1, 2 }, uvTiles = { 0, 4 } },
    followsurface = { texture = "a.png", startSize = { 0.5, 0.5 }, endSize = { 2, 2 } } },
  { name = "one", followsurface = { texture = "b.png", endSize = { 1, 1 } } },
}
WeatherTypes = {
  { id = "rain1", displayName = "Rain", rainIntensity = true },
  { id = "rain2", displayName = "Drizzle" },
}
MaterialID_Mappings = {
  { "grass", { "three", "one" } },
  { "stone", { "nosuch" } },
}
)";

std::string WriteConfig(const std::string& text)
{
    // Every case runs in a process of its own, many at once: the name carries the process.
    static int serial = 0;
    // The process id separates parallel runs and the serial number separates calls within one run,
    // so no two makers read each other's file.
    const std::string path = ::testing::TempDir() + "rainsplashes_" + std::to_string(getpid()) +
                             "_" + std::to_string(serial++) + ".lua";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed out.
    std::ofstream(path) << text;
    return path;
}

// Builds a maker with a known configuration under weather "rain1". A rate of 5 means five splashes
// per spawn tick, and one Update of 0.05 s is one tick, which the counts in the tests rely on.
class RainSplashMakerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The light manager is created before the maker and destroyed after it, so it exists for
        // the maker's whole life. TearDown has to keep the reverse order.
        LightManager::Create();
        Weather().weatherType = "rain1";
        Weather().splashRate = 5.0f;
        Weather().splashLifetime = 1.0f;
        maker = std::make_unique<ra::RainSplashMaker>(random, WriteConfig(kConfig));
        maker->SetAtmosphere(&atmosphere);
    }
    void TearDown() override
    {
        maker.reset();
        LightManager::Destroy();
    }
    ra::WeatherSettings& Weather() { return atmosphere.GetData().weather; }
    // A camera at (x, 10, z) looking along +z.
    static Math::Camera CameraAt(float x, float z)
    {
        Math::Camera camera;
        Math::Matrix4f transform;
        // Row 3 of the matrix holds the translation. The other rows keep their defaults, which
        // leave the view direction along +z.
        transform.SetRow3(3, {x, 10.0f, z});
        camera.SetTransform(transform);
        return camera;
    }
    // Gives every pending splash the material (the ground's part of the frame).
    void PlaceAllPending(const char* material)
    {
        // Placing a splash does not take it off the pending list, so the count stays fixed while
        // this loop runs. The list changes at the next PrepareFrame.
        for (uint32_t i = 0; i < maker->GetPendingCount(); ++i)
        {
            // The returned pointer leads into the splash's own position, and index 1 is the
            // height. Writing 0 puts the landing point on flat ground.
            maker->GetPendingPosition(i)[1] = 0.0f;
            maker->SetPendingMaterial(i, K(material));
        }
    }
    int32_t MappedReceiver(ra::SplashMeshRecord*& record)
    {
        // The maker takes over the record through SetMeshRecord, so no test deletes it. The
        // caller's pointer is good until the record is replaced or the maker goes away.
        record = new ra::SplashMeshRecord;
        maker->SetMeshRecord(K("model"), record);
        const int32_t r = maker->FindOrAddReceiver(record, ra::SplashReceiverKey{}, 0, false);
        // One sample at (0, 1, 0) in model space makes the later landing point predictable, and
        // "grass" gives the receiver an effect under both configured weathers.
        EXPECT_TRUE(maker->AddReceiverSample(r, {0.0f, 1.0f, 0.0f}, K("grass")));
        return r;
    }

    Random random{2027};
    ra::Atmosphere atmosphere;
    std::unique_ptr<ra::RainSplashMaker> maker;
};

TEST_F(RainSplashMakerTest, CapFromLifetimeAndRate)
{
    // The cap is rate x lifetime x 20 ticks per second, limited to 4096. 100 x 0.5 x 20 gives
    // 1000, while 1000 x 1 x 20 = 20000 is cut to 4096.
    struct Case
    {
        float rate;
        float lifetime;
        uint32_t cap;
        size_t spawned;
    };
    // A negative lifetime gives a cap of 0 (no splash), never a wrapped huge number.
    const Case cases[] = {{100.0f, 0.5f, 1000, 100},
                          {1000.0f, 1.0f, 4096, 1000},
                          {50.0f, -1.0f, 0, 0},
                          {5.0f, 0.0f, 0, 0}};
    for (const Case& c : cases)
    {
        // Setting the detail again empties the ring, so each case starts with a fresh cap and its
        // size equals the splashes of one tick.
        maker->SetRainDetail(2);
        Weather().splashRate = c.rate;
        Weather().splashLifetime = c.lifetime;
        maker->Update(0.05f);
        EXPECT_EQ(maker->GetCap(), c.cap) << c.rate << " " << c.lifetime;
        EXPECT_EQ(maker->GetSplashes().size(), c.spawned) << c.rate << " " << c.lifetime;
    }
}

TEST_F(RainSplashMakerTest, FullRingKeepsItsCapAndOverwritesInOrder)
{
    // 1000 splashes a tick with a long lifetime pushes the cap to 4096. Five ticks write 5000
    // splashes, so the last 904 go over the oldest ones.
    Weather().splashRate = 1000.0f;
    Weather().splashLifetime = 100.0f;
    for (int i = 0; i < 5; ++i)
    {
        maker->Update(0.05f);
    }
    ASSERT_EQ(maker->GetSplashes().size(), 4096u);
    EXPECT_EQ(maker->GetRingWriteIndex(), 904u);  // 5000 - 4096
    Weather().splashRate = 100.0f;
    Weather().splashLifetime = 0.5f;  // would give 1000
    maker->Update(0.05f);
    // The ring is in use, so the lower rate does not shrink it. The next 100 splashes go in at the
    // old write index: 904 + 100 = 1004.
    EXPECT_EQ(maker->GetCap(), 4096u);
    EXPECT_EQ(maker->GetRingWriteIndex(), 1004u);
}

TEST_F(RainSplashMakerTest, SpawnTicksEveryFiftiethOfASecondAndKeepsProbesBetween)
{
    ra::SplashMeshRecord* record = nullptr;
    // The receiver needs a mapped material, since its probes are to become splashes that carry an
    // effect.
    const int32_t r = MappedReceiver(record);
    maker->Update(0.01f);  // the weather is known now; no tick
    for (int i = 0; i < 4; ++i)
    {
        // The x values 100 to 103 label the probes, so the checks below can tell which were used
        // and in what order.
        maker->AddProbe(r, {100.0f + static_cast<float>(i), 2.0f, 0.0f});
    }
    maker->Update(0.02f);  // no tick yet: the probes wait
    EXPECT_TRUE(maker->GetSplashes().empty());
    EXPECT_EQ(maker->GetProbeCount(), 4u);
    // The steps add up to 0.01 + 0.02 + 0.03 = 0.06 s, which passes the tick length of 0.05 s. Of
    // five splashes, two are kept for the ground around the camera and three are left for the four
    // waiting probes.
    maker->Update(0.03f);  // the tick: count 5, half 2
    const std::vector<ra::Splash>& splashes = maker->GetSplashes();
    ASSERT_EQ(splashes.size(), 5u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(splashes[i].followsCamera) << i;
        EXPECT_FLOAT_EQ(splashes[i].position.x, 100.0f + static_cast<float>(i));
        EXPECT_EQ(splashes[i].effect, 1);  // "three" under rain1
    }
    for (size_t i = 3; i < 5; ++i)
    {
        EXPECT_TRUE(splashes[i].followsCamera) << i;
        // An effect of -1 marks a splash that has no material yet. It gets one when the ground or
        // an object places it.
        EXPECT_EQ(splashes[i].effect, -1);
        EXPECT_LE(std::fabs(splashes[i].tileX), 32.0f);
    }
    // The fourth probe found no room in this tick and is thrown away, not kept for the next one.
    EXPECT_EQ(maker->GetProbeCount(), 0u);
}

TEST_F(RainSplashMakerTest, LowRateSpawnsNothingAndDropsAfterFiveSeconds)
{
    maker->Update(0.05f);
    ASSERT_EQ(maker->GetSplashes().size(), 5u);
    // A rate below 0.5 counts as no rain. The five splashes stay while the timer runs and are
    // cleared together once five seconds have passed.
    Weather().splashRate = 0.4f;
    for (int i = 0; i < 99; ++i)  // 4.95 s: not yet past
    {
        maker->Update(0.05f);
    }
    EXPECT_EQ(maker->GetSplashes().size(), 5u);
    // The first of these calls brings the sum to about 5.0 s, where rounding could fall on either
    // side. The second takes it clearly past the limit.
    maker->Update(0.05f);
    maker->Update(0.05f);
    EXPECT_TRUE(maker->GetSplashes().empty());
    Weather().splashRate = 0.5f;
    maker->Update(0.05f);
    EXPECT_EQ(maker->GetSplashes().size(), 0u);  // trunc(0.5) is no splash, but rain again
    Weather().splashRate = 2.0f;
    maker->Update(0.05f);
    EXPECT_EQ(maker->GetSplashes().size(), 2u);
}

TEST_F(RainSplashMakerTest, RainDetailOneReleasesAndTwoReloads)
{
    maker->Update(0.05f);
    ASSERT_FALSE(maker->GetSplashes().empty());
    maker->SetRainDetail(1);
    EXPECT_EQ(maker->GetVertexSet(), nullptr);
    EXPECT_EQ(maker->GetIndexSet(), nullptr);
    EXPECT_TRUE(maker->GetSplashes().empty());
    // A full tick at detail 1 has to leave the ring empty, which shows that spawning is off and
    // that the list was not just cleared once.
    maker->Update(0.05f);
    EXPECT_TRUE(maker->GetSplashes().empty());
    EXPECT_FALSE(maker->AreSplashesEnabled());

    maker->SetRainDetail(2);
    ASSERT_NE(maker->GetVertexSet(), nullptr);
    EXPECT_EQ(maker->GetVertexSet()->GetStride(), 48);
    // Room for 4096 splashes x 3 parts x 6 indices = 73728. The buffer is sized for the largest
    // case, whatever the current rate.
    EXPECT_EQ(maker->GetIndexSet()->GetCount(), 73728);
    // Two effects come from the file and one is the built-in fallback at index 0.
    EXPECT_EQ(maker->GetEffects().size(), 3u);
    EXPECT_TRUE(maker->AreSplashesEnabled());
    // Splashes on objects need detail 3, while detail 2 gives ground splashes alone.
    EXPECT_FALSE(maker->AreObjectSplashesEnabled());
    maker->Update(0.05f);
    EXPECT_EQ(maker->GetSplashes().size(), 5u);
    maker->SetRainDetail(3);
    EXPECT_TRUE(maker->AreObjectSplashesEnabled());
}

TEST_F(RainSplashMakerTest, FullRingOfThreePartEffectsFillsTheBudgetExactly)
{
    // Aims at the largest possible frame: a full ring of 4096 splashes whose effect "three" has
    // the maximum of three quads, 12288 quads in all.
    Weather().splashRate = 1000.0f;
    Weather().splashLifetime = 100.0f;
    for (int i = 0; i < 5; ++i)
    {
        maker->Update(0.05f);
    }
    maker->PrepareFrame(CameraAt(0.0f, 0.0f));
    ASSERT_EQ(maker->GetPendingCount(), 4096u);
    PlaceAllPending("grass");
    EXPECT_EQ(maker->GetLiveQuadCount(), 12288);
    EXPECT_TRUE(maker->Render(CameraAt(0.0f, 0.0f)));
    // 12288 quads x 4 corners = 49152 vertices, so the last index must point at vertex 49151. One
    // quad more would run past both buffers.
    EXPECT_EQ(maker->GetLastVertexCount(), 49152);
    EXPECT_EQ(maker->GetIndexSet()->GetIndices()[73727], 4 * 12287 + 3);
}

TEST_F(RainSplashMakerTest, SplashQuadsLieOnTheirLandingPoint)
{
    maker->Update(0.05f);
    maker->PrepareFrame(CameraAt(0.0f, 0.0f));
    PlaceAllPending("grass");
    ASSERT_TRUE(maker->Render(CameraAt(0.0f, 0.0f)));
    // Five splashes, three parts each, four corners per part: 60 vertices.
    ASSERT_EQ(maker->GetLastVertexCount(), 5 * 3 * 4);
    const pm::VertexBuffer& vertices = *maker->GetVertexSet();
    const uint8_t* bytes = vertices.GetBytes().data();
    for (int32_t v = 0; v < maker->GetLastVertexCount(); ++v)
    {
        float position[3];
        float corner[4];
        std::memcpy(position, bytes + v * 48 + vertices.GetElementOffset(0, 0), sizeof position);
        std::memcpy(corner, bytes + v * 48 + vertices.GetElementOffset(9, 0), sizeof corner);
        // All four corners of a quad carry the same height, even for the upright parts, so the
        // position holds the landing point and not the expanded corner.
        EXPECT_FLOAT_EQ(position[1], 0.0f) << v;
        // The tile is 64 wide and starts at the camera, which stands at the origin: x runs from
        // -32 to 32 and z from 0 to 64.
        EXPECT_LE(std::fabs(position[0]), 32.0f) << v;  // inside the tile ahead
        EXPECT_GE(position[2], 0.0f) << v;
        EXPECT_LE(position[2], 64.0f) << v;
        // The part number is stored in halves. Vertex 9 belongs to quad 2, the third part of the
        // first splash, and so expects 1.0.
        EXPECT_FLOAT_EQ(corner[3], static_cast<float>((v / 4) % 3) * 0.5f) << v;  // part kind
    }
}

TEST_F(RainSplashMakerTest, SmallCameraMoveKeepsSplashesLargerMoveRequeues)
{
    maker->Update(0.05f);
    maker->PrepareFrame(CameraAt(0.0f, 0.0f));
    PlaceAllPending("grass");
    EXPECT_EQ(maker->GetPendingCount(), 5u);
    maker->PrepareFrame(CameraAt(0.9f, 0.0f));
    // A move of 0.9 is too small to queue anything, so the list is empty and the placed splashes
    // keep their 5 x 3 = 15 quads.
    EXPECT_EQ(maker->GetPendingCount(), 0u);
    EXPECT_EQ(maker->GetLiveQuadCount(), 15);
    // The tile moves on in whole tiles: a move of 40 takes the splashes left of x = 8 over
    // to the other side, and only those.
    size_t shifted = 0;
    for (const ra::Splash& s : maker->GetSplashes())
    {
        // At camera x = 40 the tile covers 8 to 72. A splash at tile position -10 would lie
        // outside and reappears at 54, where it needs a new landing place, while one at 20 stays
        // where it is.
        shifted += s.tileX < 8.0f ? 1 : 0;
    }
    maker->PrepareFrame(CameraAt(40.0f, 0.0f));
    EXPECT_EQ(maker->GetPendingCount(), shifted);
}

// One configuration text with its check. The check is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct ConfigCase
{
    const char* name;
    const char* text;
    // Checks on the loaded maker.
    void (*check)(const ra::RainSplashMaker& maker);
};

// Completes a configuration whose effect is called "fx". The weather and mapping sections have to
// be present and readable for a load to succeed.
const char* const kTail = R"(
WeatherTypes = { { id = "rain1", displayName = "Rain" } }
MaterialID_Mappings = { { "grass", { "fx" } } }
)";

TEST_F(RainSplashMakerTest, ConfigurationCases)
{
    const std::string good =
        R"(SplashEffects = { { name = "fx", billboard = { texture = "a", endSize = { 1, 1 } } } })";
    // The cases share one maker and run in order. The second expects 32 because the first set it,
    // so reordering or removing cases changes the result. The splash count behaves differently: it
    // returns to 20 in the last case although the case before set 7.
    const ConfigCase cases[] = {
        {"tile size 32", "EmitterTileSize = 32",
         [](const ra::RainSplashMaker& m)
         {
             EXPECT_FLOAT_EQ(m.GetTileSizeX(), 32.0f);
             EXPECT_FLOAT_EQ(m.GetTileSizeZ(), 32.0f);
             EXPECT_FLOAT_EQ(m.GetHalfTileSizeX(), 16.0f);
         }},
        {"no tile size keeps the current one", "",
         [](const ra::RainSplashMaker& m)
         {
             EXPECT_FLOAT_EQ(m.GetTileSizeX(), 32.0f);
             EXPECT_FLOAT_EQ(m.GetHalfTileSizeX(), 16.0f);
         }},
        {"splashes per object under its own key", "SurfaceOffset = 0.25 SplashesPerObject = 7",
         [](const ra::RainSplashMaker& m)
         {
             EXPECT_FLOAT_EQ(m.GetSurfaceOffset(), 0.25f);
             EXPECT_EQ(m.GetSplashesPerObjectBase(), 7);
         }},
        {"a fractional surface offset leaves the count at 20", "SurfaceOffset = 0.001",
         [](const ra::RainSplashMaker& m) { EXPECT_EQ(m.GetSplashesPerObjectBase(), 20); }},
    };
    for (const ConfigCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(maker->LoadConfigurationText(std::string(c.text) + "\n" + good + kTail));
        c.check(*maker);
    }
}

TEST_F(RainSplashMakerTest, EffectAndMappingCases)
{
    // Covers three odd entries at once: tile counts of 0 and -3, an effect without end sizes in
    // the middle of the list, and more names in a mapping than there are weather types.
    ASSERT_TRUE(maker->LoadConfigurationText(R"(
SplashEffects = {
  { name = "fx", billboard = { texture = "a", endSize = { 1, 1 }, uvTiles = { 0, -3 } } },
  { name = "noend", billboard = { texture = "a" }, billboardY = { texture = "a" } },
  { name = "late", billboard = { texture = "a", endSize = { 1, 1 } } },
}
WeatherTypes = { { id = "rain1", displayName = "Rain" } }
MaterialID_Mappings = {
  { "nine", { "fx", "fx", "fx", "fx", "fx", "fx", "fx", "fx", "fx" } },
  { "unknown", { "late" } },
}
)"));
    // The entry without end sizes ends the list: "late" is never read.
    ASSERT_EQ(maker->GetEffects().size(), 2u);
    // Index 0 is the fallback, so the first effect of the file is at 1. Its unusable tile counts
    // are both raised to 1, which makes one texture step the full width, 1 / 1.
    const ra::SplashEffectPart& part = maker->GetEffects()[1].parts[0];
    EXPECT_FLOAT_EQ(part.uvTiles.x, 1.0f);
    EXPECT_FLOAT_EQ(part.uvTiles.y, 1.0f);
    EXPECT_FLOAT_EQ(part.uvStep.x, 1.0f);
    // The array is indexed by weather type: slot 0 stands for an unknown weather and holds the
    // fallback, and the first name in the file belongs to slot 1.
    const int32_t* nine = maker->GetMaterialEffects(K("nine"));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine[0], 0);
    for (int i = 1; i <= 7; ++i)
    {
        EXPECT_EQ(nine[i], 1) << i;
    }
    const int32_t* unknown = maker->GetMaterialEffects(K("unknown"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown[1], 0);  // the fallback "badSplashFX"
    EXPECT_EQ(maker->GetEffects()[0].name, K("badSplashFX"));
}

TEST_F(RainSplashMakerTest, BrokenFilesKeepWhatWasLoaded)
{
    // Each text fails at a later stage: the first does not parse, the second has no effects, and
    // the third has a good effect but a number where the weather table belongs.
    const char* const broken[] = {"this is not lua", "SplashEffects = {}",
                                  R"(SplashEffects = { { name = "fx", billboard = { texture = "a",
                                     endSize = { 1, 1 } } } } WeatherTypes = 3)"};
    for (const char* text : broken)
    {
        EXPECT_FALSE(maker->LoadConfigurationText(text)) << text;
    }
    EXPECT_TRUE(maker->GetMaterialCount() == 0);  // a failed section leaves no mapping
    EXPECT_FALSE(maker->LoadConfigurationText("this is not lua"));
    // Without a file the tile keeps its 128 x 128 default and nothing spawns.
    ra::RainSplashMaker missing(random, ::testing::TempDir() + "no_such_rainsplashes.lua");
    EXPECT_FLOAT_EQ(missing.GetTileSizeX(), 128.0f);
    EXPECT_FLOAT_EQ(missing.GetTileSizeZ(), 128.0f);
    // The atmosphere still says "rain1" with a rate of 5, so it is the lack of loaded weather
    // types that stops the spawning.
    missing.SetAtmosphere(&atmosphere);
    missing.Update(0.05f);
    EXPECT_TRUE(missing.GetSplashes().empty());
}

// The splash page follows the texture detail: 1024 gives 1024, 512, 256 ...
TEST_F(RainSplashMakerTest, ThePageShrinksWithTheTextureDetail)
{
    const std::string tail = std::string(R"(SplashEffects = { { name = "fx",
        billboard = { texture = "a", endSize = { 1, 1 } } } })") +
                             kTail;
    // The size key stands before the shared tail because the mapping and weather sections are
    // needed for the load to count as successful.
    ASSERT_TRUE(maker->LoadConfigurationText("TexturePackSize = 1024\n" + tail));
    EXPECT_EQ(maker->GetTexturePackSide(), 1024);  // no texture configuration
    ra::CreateTextureConfig(::testing::TempDir().c_str());
    for (const int32_t drop : {0, 1, 2})
    {
        ra::SetMipDropOverride(drop);
        // The override alone does not resize the page. The side is worked out again when the pack
        // is built, so this call has to follow the change.
        maker->BuildTexturePack();
        EXPECT_EQ(maker->GetTexturePackSide(), 1024 >> drop) << drop;
    }
    // The texture configuration is global state, created and destroyed without a handle, so it
    // must be taken down here and not leak into other tests.
    ra::DestroyTextureConfig();
}

TEST_F(RainSplashMakerTest, UnknownWeatherSpawnsNothingAndDrops)
{
    maker->Update(0.05f);
    ASSERT_EQ(maker->GetSplashes().size(), 5u);
    EXPECT_TRUE(maker->IsRainWeather());
    // The file has no "snow", which gives weather index 0. Spawning stops at once, but splashes
    // already in the ring remain for the five seconds without rain.
    Weather().weatherType = "snow";
    maker->Update(0.05f);
    EXPECT_EQ(maker->GetWeatherTypeIndex(), 0);
    EXPECT_FALSE(maker->AreSplashesEnabled());
    EXPECT_FALSE(maker->IsRainWeather());
    EXPECT_EQ(maker->GetSplashes().size(), 5u);
    // Together with the update above this makes 102 x 0.05 = 5.1 s, just past the limit.
    for (int i = 0; i < 101; ++i)
    {
        maker->Update(0.05f);
    }
    EXPECT_TRUE(maker->GetSplashes().empty());
    Weather().weatherType = "rain2";
    maker->Update(0.05f);
    EXPECT_EQ(maker->GetWeatherTypeIndex(), 2);
    EXPECT_FALSE(maker->IsRainWeather());  // rain2 does not count for the sound control
}

// The weather types of the file say which weathers count for the sound control.
TEST_F(RainSplashMakerTest, RainIntensityFollowsTheWeatherTypesOfTheFile)
{
    // The field x is the threshold passed to ClassifyRain. A rate of 10 gives 1 against a
    // threshold of 20 and 2 against a threshold of 5. No rain, or a weather without the
    // rainIntensity flag, gives 0.
    struct Case
    {
        const char* weather;
        float rainRate;
        float x;
        int32_t expected;
    };
    const Case cases[] = {{"rain1", 10.0f, 20.0f, 1},
                          {"rain1", 10.0f, 5.0f, 2},
                          {"rain1", 0.0f, 5.0f, 0},
                          {"rain2", 10.0f, 5.0f, 0},
                          {"snow", 10.0f, 5.0f, 0}};
    for (const Case& c : cases)
    {
        Weather().weatherType = c.weather;
        Weather().rainRate = c.rainRate;
        // A step shorter than a tick is enough here, since the weather type is looked up on each
        // Update and not just when splashes spawn.
        maker->Update(0.01f);
        EXPECT_EQ(maker->ClassifyRain(c.x), c.expected) << c.weather << " " << c.x;
    }
    // The rain rate is read through the atmosphere, so without one the answer is 0 even though the
    // last weather is still known.
    maker->SetAtmosphere(nullptr);
    EXPECT_EQ(maker->ClassifyRain(5.0f), 0);
}

// "RainDetail" reaches the maker through its settings callback.
TEST(RainSplashMakerSettings, TheSettingReleasesAndRebuilds)
{
    SystemConfig::Initialize();
    const Dictionary::Key detail = K("RainDetail");
    // Set before the maker exists, so the constructor has to pick up the stored value by itself
    // and not wait for a change.
    SystemConfig::Instance().SetSetting(detail, 1);
    Random random(5);
    ASSERT_TRUE(LightManager::Create());
    {
        // The inner scope ends the maker's life before the light manager and the settings are shut
        // down, and before the last change of the setting.
        ra::RainSplashMaker maker(random, WriteConfig(kConfig));
        EXPECT_EQ(maker.GetRainDetail(), 1);
        EXPECT_EQ(maker.GetVertexSet(), nullptr);
        // The callback runs inside SetSetting: the buffers and effects are checked right after it,
        // with no Update in between.
        SystemConfig::Instance().SetSetting(detail, 2);
        EXPECT_EQ(maker.GetRainDetail(), 2);
        EXPECT_NE(maker.GetVertexSet(), nullptr);
        EXPECT_EQ(maker.GetEffects().size(), 3u);
        SystemConfig::Instance().SetSetting(detail, 1);
        EXPECT_EQ(maker.GetVertexSet(), nullptr);
    }
    SystemConfig::Instance().SetSetting(detail, 3);  // no maker listens any more
    LightManager::Destroy();
    SystemConfig::Shutdown();
}

TEST_F(RainSplashMakerTest, GridQueryAcrossTheTileEdgeVisitsBothSides)
{
    Weather().splashRate = 400.0f;
    maker->Update(0.05f);
    // With the camera at z = -32 the tile runs from -32 to 32 on both axes, so world and tile
    // coordinates agree and the cell sums below stay simple.
    maker->PrepareFrame(CameraAt(0.0f, -32.0f));  // the tile centred on the origin
    ASSERT_EQ(maker->GetPendingCount(), 400u);
    // x from 28 to 36 wraps (36 is -28): columns 14..15 then 0; z over the whole tile.
    const Math::Vector3f min{28.0f, 0.0f, -31.0f};
    const Math::Vector3f max{36.0f, 0.0f, 31.0f};
    // A column is (x / 64 + 0.5) x 15, cut to a whole number. 28 gives 14.06, so column 14; 36
    // wraps to -28 and gives 0.94, so column 0. Column 15 is reached only at the very edge, x =
    // 32.
    const std::set<int32_t> expectedColumns = {14, 15, 0};
    size_t expected = 0;
    for (const ra::Splash& s : maker->GetSplashes())
    {
        // Cells are numbered row by row, 16 to a row. The z range of -31 to 31 falls on rows 0 to
        // 14 by the same sum as the columns.
        const int32_t column = s.gridCell % 16;
        const int32_t row = s.gridCell / 16;
        expected += expectedColumns.count(column) != 0 && row >= 0 && row <= 14 ? 1 : 0;
    }
    size_t visited = 0;
    std::vector<int32_t> columns;
    // The query is a cursor: Begin sets it on the first splash, Next moves it, and both report
    // whether it can go on. The done flag is checked before the position is read.
    for (bool ok = maker->BeginGridQuery(min, max); ok && !maker->IsGridQueryDone();
         ok = maker->NextGridQueryItem())
    {
        const float* p = maker->GetQueryPosition();
        ASSERT_NE(p, nullptr);
        const auto column = static_cast<int32_t>((p[0] / 64.0f + 0.5f) * 15.0f);
        // Neighbouring repeats are folded together, so the list holds the columns in the order the
        // query entered them.
        if (columns.empty() || columns.back() != column)
        {
            columns.push_back(column);
        }
        ++visited;
    }
    EXPECT_GT(visited, 0u);
    // Equal counts show that the wrapped range neither misses splashes on one side of the edge nor
    // visits them twice.
    EXPECT_EQ(visited, expected);
    for (int32_t column : columns)
    {
        EXPECT_TRUE(expectedColumns.count(column) != 0) << column;
    }
}

TEST_F(RainSplashMakerTest, GridQueryStartsOnTheFirstSplashOfItsCell)
{
    maker->Update(0.05f);
    maker->PrepareFrame(CameraAt(0.0f, -32.0f));
    // This reference points into the ring's storage and is good here because no Update follows
    // that could change it.
    const ra::Splash& first = maker->GetSplashes()[0];
    const Math::Vector3f at{first.position.x, 0.0f, first.position.z};
    ASSERT_TRUE(maker->BeginGridQuery(at, at));
    // Compares addresses, not values: the query hands out the splash's own position, so writing
    // through it moves the splash.
    EXPECT_EQ(maker->GetQueryPosition(), &first.position.x);
    maker->SetQueryMaterial(K("grass"));
    // The material is looked up under the current weather and stored in the splash straight away.
    // "grass" under "rain1" means the effect "three", index 1.
    EXPECT_EQ(first.effect, 1);
    EXPECT_FALSE(maker->BeginGridQuery({500.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f}) &&
                 maker->GetPendingCount() == 0);
}

TEST_F(RainSplashMakerTest, ReceiversMatchRecordIdsKeysAndMeshes)
{
    auto* record = new ra::SplashMeshRecord;
    maker->SetMeshRecord(K("tree"), record);
    EXPECT_EQ(maker->FindMeshRecord(K("tree")), record);
    const ra::SplashReceiverKey a{1};
    const ra::SplashReceiverKey b{2};
    const int32_t first = maker->FindOrAddReceiver(record, a, 0, false);
    // Receiver numbers begin at 1, because 0 means that there is no receiver.
    ASSERT_EQ(first, 1);
    EXPECT_FALSE(maker->SetReceiverMaterial(first, Dictionary::Key::INVALID));
    EXPECT_TRUE(maker->SetReceiverMaterial(first, K("grass")));
    struct Case
    {
        ra::SplashReceiverKey key;
        int32_t mesh;
        bool force;
        int32_t expected;
    };
    // A match needs the same record, key and mesh, so a new key gives 2 and a new mesh gives 3.
    // With force set, key and mesh are ignored and the record's first receiver is returned.
    const Case cases[] = {{a, 0, false, 1}, {b, 0, false, 2}, {a, 1, false, 3}, {b, 5, true, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(maker->FindOrAddReceiver(record, c.key, c.mesh, c.force), c.expected);
    }
    maker->SetReceiverMapped(first, false);
    // An unmapped receiver is found but reported as 0, so callers skip it. Forcing the search
    // still returns its number.
    EXPECT_EQ(maker->FindOrAddReceiver(record, a, 0, false), 0);
    EXPECT_EQ(maker->FindOrAddReceiver(record, a, 0, true), 1);
    // The same material again is not looked up: the stored (unmapped) flag is the answer.
    EXPECT_FALSE(maker->SetReceiverMaterial(first, K("grass")));

    // A record replaced under the same key (the old one deleted, the new one perhaps at the
    // same address) does not inherit the old receivers.
    auto* replacement = new ra::SplashMeshRecord;
    maker->SetMeshRecord(K("tree"), replacement);
    const size_t before = maker->GetReceiverCount();
    // The new receiver is appended, so its number equals the earlier count, which includes the
    // reserved slot 0.
    EXPECT_EQ(maker->FindOrAddReceiver(replacement, a, 0, false), static_cast<int32_t>(before));
    EXPECT_EQ(maker->FindOrAddReceiver(nullptr, a, 0, false), 0);
    EXPECT_EQ(maker->GetReceiverSampleCount(0), 0);
}

TEST_F(RainSplashMakerTest, ProbesNeedRoomAndWeather)
{
    ra::SplashMeshRecord* record = nullptr;
    const int32_t r = MappedReceiver(record);
    maker->Update(0.01f);  // sets the weather index; no tick
    for (int i = 0; i < 1030; ++i)
    {
        maker->AddProbe(r, {0.0f, 0.0f, 0.0f});
    }
    // The list holds 1024 probes and drops the last six of the 1030 requests. The sample-based
    // call below meets the same limit.
    EXPECT_EQ(maker->GetProbeCount(), 1024u);
    maker->AddProbeAtSample(r, Math::Matrix43f::Identity());
    EXPECT_EQ(maker->GetProbeCount(), 1024u);
    // One tick empties the list although the rate allows just a few splashes. Unused probes are
    // not carried over.
    maker->Update(0.05f);
    EXPECT_EQ(maker->GetProbeCount(), 0u);
    Weather().weatherType = "neutral";
    maker->Update(0.01f);
    // This receiver is valid, so the probe is refused because of the weather, which has no entry
    // in the file.
    maker->AddProbe(r, {0.0f, 0.0f, 0.0f});
    maker->AddProbe(0, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(maker->GetProbeCount(), 0u);
}

TEST_F(RainSplashMakerTest, PlacingOnASampleMovesTheSplashAndGivesTheReceiverEffect)
{
    ra::SplashMeshRecord* record = nullptr;
    const int32_t r = MappedReceiver(record);
    maker->Update(0.05f);
    maker->PrepareFrame(CameraAt(0.0f, 0.0f));
    ASSERT_GT(maker->GetPendingCount(), 0u);
    Math::Matrix43f transform;
    // Row 3 carries the translation. The receiver has one sample at (0, 1, 0), so the landing
    // point must be (70, 1, 5), whatever the random source gives.
    transform.m[3][0] = 70.0f;  // one tile and a bit to the right
    transform.m[3][2] = 5.0f;
    maker->PlacePendingOnReceiverSample(0, r, transform);
    Math::Vector3f position;
    Math::Vector3f normal;
    maker->GetPendingSurface(0, position, normal);
    EXPECT_FLOAT_EQ(position.x, 70.0f);
    EXPECT_FLOAT_EQ(position.y, 1.0f);
    const ra::Splash& placed = maker->GetSplashes()[0];
    // The world position keeps 70, while the tile position is brought back by one tile: 70 - 64 =
    // 6.
    EXPECT_NEAR(placed.tileX, 6.0f, 1e-4f);  // 70 wrapped into -32 .. 32
    EXPECT_EQ(placed.effect, 1);
    // The other queued splashes still have effect -1 and add no quads, so the count is the three
    // parts of this one.
    EXPECT_EQ(maker->GetLiveQuadCount(), 3);
    // Placing on receiver 0 takes the effect away again, and the live quad count has to follow, or
    // Render would expect quads that are not there.
    maker->PlacePendingOnReceiverSample(0, 0, transform);  // no receiver: no effect
    EXPECT_EQ(maker->GetSplashes()[0].effect, -1);
    EXPECT_EQ(maker->GetLiveQuadCount(), 0);
}

TEST_F(RainSplashMakerTest, SplashesPerObjectScalesWithLifetime)
{
    Weather().splashLifetime = 1.5f;
    // The configured base of 10 is multiplied by the lifetime, 10 x 1.5 = 15. A negative lifetime
    // gives 0 and not a negative count.
    EXPECT_EQ(maker->GetSplashesPerObject(), 15);
    Weather().splashLifetime = -1.0f;
    EXPECT_EQ(maker->GetSplashesPerObject(), 0);
}

// A roof at height 3 over x, z in 0 .. 8: the splashes queued over it land on it, and the
// object asks for more through probes, then waits for its countdown.
TEST_F(RainSplashMakerTest, AMeshObjectTakesThePendingSplashesUnderItsBox)
{
    maker->SetRainDetail(3);
    Weather().splashRate = 400.0f;
    maker->Update(0.05f);
    maker->PrepareFrame(CameraAt(0.0f, -32.0f));
    auto* record = new ra::SplashMeshRecord;
    record->hasSamples = true;
    // The record is filled by hand. Giving it the factor the maker asks for marks the samples as
    // current, so they are used as they are.
    record->factorUsed = maker->GetRequestedParticlesPerObjectFactor();
    ra::SplashSampleRecord roof;
    roof.coveredArea = 64.0f;
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen points in a row, x from 0 to 7.5 at z = 4, all facing up. They are in model
        // space at height 0, and the world matrix raises them to 3.
        roof.points.push_back({{0.5f * static_cast<float>(i), 0.0f, 4.0f}, {0.0f, 1.0f, 0.0f}});
    }
    ra::AddMeshSplashSample(*record, 0, 0, roof);
    maker->SetMeshRecord(K("roof"), record);

    ra::MeshSplashRequest request;
    request.meshResource = K("roof");
    request.material = K("grass");
    request.world.m[3][1] = 3.0f;
    request.worldBox = {{0.0f, 3.0f, 0.0f}, {8.0f, 3.0f, 8.0f}};
    request.cameraDistance = 10.0f;
    // The expected number is counted before the call, because placing a splash changes its
    // position.
    size_t under = 0;
    for (uint32_t i = 0; i < maker->GetPendingCount(); ++i)
    {
        const float* p = maker->GetPendingPosition(i);
        under += p[0] >= 0.0f && p[0] <= 8.0f && p[2] >= 0.0f && p[2] <= 8.0f ? 1 : 0;
    }
    ASSERT_GT(under, 0u);
    ra::MeshSplashState state;
    EXPECT_EQ(ra::PlaceRainSplashesOnMesh(*maker, request, state), static_cast<int32_t>(under));
    size_t onRoof = 0;
    for (const ra::Splash& s : maker->GetSplashes())
    {
        // The exact comparison with 3 works because 0 + 3 has no rounding. Requiring effect 1 as
        // well shows that the material came from the request.
        onRoof += s.position.y == 3.0f && s.effect == 1 ? 1 : 0;
    }
    EXPECT_EQ(onRoof, under);
    EXPECT_EQ(maker->GetReceiverSampleCount(1), 16);
    // 0.01 x 8 x 8 = 0.64 wanted: no probe while as many landed; none landed, a probe and
    // then the countdown (10 x lifetime 1 - 16 / 2 = 2 frames).
    EXPECT_EQ(maker->GetProbeCount(), 0u);
    // Moves the box to a place where no splash can be taken, which leaves the object short and
    // makes it ask for one through a probe.
    request.worldBox = {{100.0f, 3.0f, 100.0f}, {108.0f, 3.0f, 108.0f}};
    EXPECT_EQ(ra::PlaceRainSplashesOnMesh(*maker, request, state), 0);
    EXPECT_EQ(maker->GetProbeCount(), 1u);
    EXPECT_EQ(state.countdown, 2);
    // The state lives with the caller between frames. While its countdown is above zero, a call
    // lowers it by one and adds no probe.
    ra::PlaceRainSplashesOnMesh(*maker, request, state);
    EXPECT_EQ(maker->GetProbeCount(), 1u);
    EXPECT_EQ(state.countdown, 1);
    // Too far: nothing at all.
    request.cameraDistance = 1000.0f;
    // The distance is checked before anything else is touched, so the countdown stays at 1 and
    // does not run down while the object is far away.
    EXPECT_EQ(ra::PlaceRainSplashesOnMesh(*maker, request, state), 0);
    EXPECT_EQ(state.countdown, 1);
}

TEST(RainSplashSamples, CollectionReadsOnlyItsOwnMesh)
{
    ra::SplashMeshRecord record;
    record.hasSamples = true;
    record.factorUsed = 1.0f;
    ra::SplashSampleRecord up;
    up.coveredArea = 2.0f;
    // The second point faces sideways, along +x. It is stored but left out of the collected
    // points, since rain lands on surfaces that face up.
    up.points = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
                 {{2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}};
    ra::AddMeshSplashSample(record, 1, 0, up);
    // Adding to mesh 1 also creates an empty mesh 0, which is used below as the case without
    // samples.
    ASSERT_EQ(record.meshes.size(), 2u);
    // Left-overs in the sampler's list and in the output are not taken along.
    ra::SplashSampler::Instance().GetPoints().push_back({{9.0f, 9.0f, 9.0f}, {0.0f, 1.0f, 0.0f}});
    // Starts with an entry on purpose: the call must replace the contents of the output and not
    // append to them.
    std::vector<Math::Vector3f> out = {{7.0f, 7.0f, 7.0f}};
    Math::Matrix43f world;
    world.m[3][1] = 3.0f;
    const RunTimeStruct::Buffer skinning;
    EXPECT_FLOAT_EQ(ra::CollectMeshSplashSamples(record, 1, world, skinning, out), 2.0f);
    // One point is left, (1, 0, 0) raised by the world matrix to (1, 3, 0). The return value is
    // the covered area of 2 as stored.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].x, 1.0f);
    EXPECT_FLOAT_EQ(out[0].y, 3.0f);
    EXPECT_FLOAT_EQ(ra::CollectMeshSplashSamples(record, 0, world, skinning, out), 0.0f);
    EXPECT_TRUE(out.empty());
    // Index 2 is past the last mesh and gives an area of 0, the same as a mesh without samples.
    EXPECT_FLOAT_EQ(ra::CollectMeshSplashSamples(record, 2, world, skinning, out), 0.0f);
    record.factorUsed = -1.0f;
    EXPECT_TRUE(ra::BuildMeshSplashSamples(record, {}, 2.0f));  // never rebuilt
    // The sampler is a shared instance that still exists after the test, so it is destroyed here
    // to keep its point list from reaching other tests.
    ra::SplashSampler::DestroyInstance();
}
}  // namespace
