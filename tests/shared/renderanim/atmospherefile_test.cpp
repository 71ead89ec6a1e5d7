/*
 * Tests the atmosphere file format by writing atmospheres into memory and reading them back
 * through the chunk code. A typical test fills one atmosphere, turns it into bytes with FileBytes
 * and reads them with ReadFile into a second one, whose fields are then compared. The tests of
 * older layouts and of bad counts write their chunks by hand instead. ReadFile passes false as the
 * reader's last argument, and the test that looks for values in the shader globals calls the
 * reader with true. The light manager and the shader globals outlive a single atmosphere, so the
 * fixture resets both around each test.
 */
#include "shared/renderanim/atmospherefile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "atmospherefiletestsupport.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/shaderglobals.h"
#include "shared/renderanim/lightgridimpl.h"
#include "shared/renderanim/lightmanager.h"

using atmospheretest::MakeGrid;
using atmospheretest::ReadBack;
using atmospheretest::Written;

namespace
{
namespace bit = ra::atmosphereblock;

// Every block away from its defaults, the leading flags false, a 2 x 3 grid with a light map
// and two probes.
void FillAtmosphere(ra::Atmosphere& atmosphere)
{
    ra::AtmosphereData& data = atmosphere.GetData();
    // The pitch of 55 lies above the reader's minimum of 40, so it comes back unchanged and can be
    // compared directly. The soldier light below takes 5 on purpose, to show that no such minimum
    // applies to it.
    data.sun = {false, 30.5f, 55.0f, 0xFF102030u, 1.5f, 0.25f};
    data.soldierLight = {12.0f, 5.0f, 0xFFA0B0C0u, 0.75f, 0.5f};
    data.ambient.enabled = false;
    // Two lights with different values in each number, so a reader that swaps fields or loses its
    // place after the first name gives a visible mismatch in the second light.
    data.ambient.lights = {{"key", 0xFF00FF00u, 1.0f, 2.0f, true},
                           {"fill", 0x80FFFFFFu, 3.0f, 0.5f, true}};
    data.ambient.coefficients.assign(9, Math::Vector3f{0.1f, 0.2f, 0.3f});
    data.ambient.scale = 2.0f;
    data.fog.enabled = false;
    data.fog.start = 50.0f;
    data.fog.end = 300.0f;
    data.fog.layerDepth = 4.0f;
    data.fog.contrast = 0.5f;
    data.fog.skyBlendHeight = 250.0f;
    data.fog.colours = {{0.0f, 0xFF8090A0u}, {0.5f, 0xFF607080u}, {1.0f, 0xFF405060u}};
    data.fog.premultiplied = true;
    data.exposure = {false, 0.1f, 0.9f};
    data.sky = {false, true, "art/sky/test_sky", 0.5f, 2.0f, 0.1f};
    data.wind = {45.0f, 50.0f, 10.0f, 3.0f, 2.0f};
    data.environmentMap = {false, false, "envmap", 0.3f};
    data.effectLight = {2.0f, 0.2f, 0.4f};
    data.weather.rainSwitch = 1.0f;
    data.weather.rainRate = 7.0f;
    data.weather.turbulence = 12.0f;
    data.weather.rainTexture = "streaks";
    data.weather.splashRate = 50.0f;
    data.weather.weatherType = "rain1";
    data.weather.extra[1] = 9.0f;
    data.fogLayerBaseHeight = 3.5f;
    auto grid = MakeGrid(2, 3);
    const uint32_t pixels[] = {0xFFFF0000u, 0xFF0000FFu};
    // A fatal assertion needs a function that returns void, and it leaves this helper without
    // ending the calling test. If the image were refused, the caller would go on with an
    // atmosphere that has no grid.
    ASSERT_TRUE(grid->SetLightMapImage(pm::EncodePNG(pixels, 2, 1)));
    grid->AddEnvironmentProbe({1, 2, 3});
    grid->AddEnvironmentProbe({4, 5, 6});
    atmosphere.SetLightGrid(std::move(grid));
}

std::vector<uint8_t> FileBytes(const ra::Atmosphere& atmosphere,
                               const ra::AtmosphereWorldVisuals* visuals = nullptr)
{
    // WriteAtmosphere adds its own folder inside this one. The outer "APRE" folder is what the
    // whole-file reader expects around it, and the pop here closes that outer folder alone.
    return Written(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("APRE", 1001);
            ra::WriteAtmosphere(chunky, atmosphere, visuals);
            chunky.PopChunk();
        });
}

void ReadFile(const std::vector<uint8_t>& bytes, ra::Atmosphere& into,
              ra::AtmosphereLoadMask mask = bit::kAll,
              ra::AtmosphereWorldVisuals* visuals = nullptr)
{
    // The visuals come before the target in this call but last in the helper, so that tests
    // without visuals can leave them out. A read that fails throws out of the helper, which
    // catches nothing.
    ra::ReadAtmosphereFileBytes(bytes.data(), bytes.size(), visuals, into, mask, false);
}

// An "ATMO" folder of the version, its chunks written by `body`.
std::vector<uint8_t> FolderBytes(uint32_t version, const std::function<void(fs::Chunky&)>& body)
{
    return Written(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("APRE", 1001);
            // The inner folder carries the version under test, while the outer one stays at 1001.
            // The two pops after the body close the inner folder first, so the body must close
            // each chunk it opens.
            chunky.WriteFolderChunkName("ATMO", version, "Atmosphere");
            body(chunky);
            chunky.PopChunk();
            chunky.PopChunk();
        });
}

// The nine block chunks and the grid at the atmosphere's values.
void WriteBlocks(fs::Chunky& chunky, const ra::AtmosphereData& data)
{
    // The order matches the folder written by hand in OlderChunkVersionsReadTheirOwnFields, where
    // the weather follows the grid. Weather, world visuals and fog base height are left out here,
    // which is what makes the result a folder of version 2002.
    ra::WriteSunChunk(chunky, data.sun);
    ra::WriteSoldierLightChunk(chunky, data.soldierLight);
    ra::WriteAmbientChunk(chunky, data.ambient);
    ra::WriteFogChunk(chunky, data.fog);
    ra::WriteExposureChunk(chunky, data.exposure);
    ra::WriteSkyChunk(chunky, data.sky);
    ra::WriteWindChunk(chunky, data.wind);
    ra::WriteEnvironmentMapChunk(chunky, data.environmentMap);
    ra::WriteEffectLightChunk(chunky, data.effectLight);
    // The grid is passed as a plain pointer and may be null, in which case an empty grid chunk is
    // written.
    ra::WriteLightGridChunk(chunky, data.lightGrid.get());
}

// Stands in for the world's visual settings with one integer as the payload. It counts the reads
// it is asked for and can be told to refuse, so a test can tell a skipped folder from a refused
// one.
class Visuals : public ra::AtmosphereWorldVisuals
{
public:
    bool ReadVisualSettings(fs::Chunky& chunky) override
    {
        // Counted before anything can fail, so a refused read still shows up as one read.
        ++reads;
        chunky.ReadFolderChunk("VIZW", 1000);
        if (refuse)
        {
            return false;  // leaves the folder open: the caller passes it over
        }
        chunky.ReadDataChunk("MAPA", 1000);
        value = chunky.GetAdapter().ReadInt32();
        chunky.PopChunk();
        chunky.PopChunk();
        return true;
    }
    // Opens no folder, unlike the read: the caller already has the "VIZW" folder open around this
    // call. Opening it here as well would nest it twice, and the read would then find a folder
    // where it looks for "MAPA".
    bool WriteVisualSettings(fs::Chunky& chunky) const override
    {
        chunky.WriteDataChunk("MAPA", 1000);
        chunky.GetAdapter().WriteInt32(value);
        chunky.PopChunk();
        return true;
    }
    int32_t value = 0;
    int reads = 0;
    bool refuse = false;
};

// Gives each test a fresh light manager and cleared shader globals. Atmospheres are locals of the
// test bodies, so they are destroyed, and give up their share of the sun light, before TearDown
// takes the manager away.
class AtmosphereFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::ShaderGlobals::Reset();
        // A failure here skips the test body, which matters because the tests use the manager's
        // instance without checking it for null. TearDown runs even then.
        ASSERT_TRUE(LightManager::Create());
    }
    void TearDown() override
    {
        LightManager::Destroy();
        pm::ShaderGlobals::Reset();
    }
};
}  // namespace

TEST_F(AtmosphereFileTest, WrittenAtmosphereReadsBackButForTheFlags)
{
    ra::Atmosphere written;
    FillAtmosphere(written);
    const std::vector<uint8_t> bytes = FileBytes(written);
    ra::Atmosphere read;
    ReadFile(bytes, read);
    const ra::AtmosphereData& w = written.GetData();
    const ra::AtmosphereData& r = read.GetData();

    // The leading flags come back true, the premultiplied flag false.
    EXPECT_TRUE(r.sun.enabled);
    EXPECT_TRUE(r.ambient.enabled);
    EXPECT_TRUE(r.fog.enabled);
    EXPECT_TRUE(r.exposure.enabled);
    EXPECT_TRUE(r.sky.enabled);
    EXPECT_TRUE(r.environmentMap.enabled);
    EXPECT_FALSE(r.fog.premultiplied);

    EXPECT_EQ(r.sun.heading, w.sun.heading);
    EXPECT_EQ(r.sun.pitch, w.sun.pitch);
    EXPECT_EQ(r.sun.colour, w.sun.colour);
    EXPECT_EQ(r.sun.intensity, w.sun.intensity);
    EXPECT_EQ(r.sun.shadowIntensity, w.sun.shadowIntensity);
    EXPECT_EQ(r.soldierLight.heading, w.soldierLight.heading);
    EXPECT_EQ(r.soldierLight.pitch, 5.0f);  // no minimum for the soldier light
    EXPECT_EQ(r.soldierLight.colour, w.soldierLight.colour);
    EXPECT_EQ(r.soldierLight.ambientFactor, w.soldierLight.ambientFactor);
    ASSERT_EQ(r.ambient.lights.size(), 2u);
    EXPECT_EQ(r.ambient.lights[1].name, "fill");
    EXPECT_EQ(r.ambient.lights[1].colour, 0x80FFFFFFu);
    EXPECT_EQ(r.ambient.lights[1].first, 3.0f);
    EXPECT_EQ(r.ambient.lights[1].second, 0.5f);
    EXPECT_TRUE(r.ambient.lights[1].flag);
    EXPECT_EQ(r.ambient.coefficients, w.ambient.coefficients);
    EXPECT_EQ(r.ambient.scale, 2.0f);
    EXPECT_EQ(r.fog.start, 50.0f);
    EXPECT_EQ(r.fog.end, 300.0f);
    EXPECT_EQ(r.fog.layerDepth, 4.0f);
    EXPECT_EQ(r.fog.contrast, 0.5f);
    EXPECT_EQ(r.fog.skyBlendHeight, 250.0f);
    EXPECT_EQ(r.fog.colours, w.fog.colours);
    EXPECT_EQ(r.exposure.low, 0.1f);
    EXPECT_EQ(r.exposure.high, 0.9f);
    // Unlike the leading flag beside it, this second flag is taken from the file: it was written
    // true, while a new atmosphere has it false.
    EXPECT_EQ(r.sky.option, true);
    EXPECT_EQ(r.sky.model, "art/sky/test_sky");
    EXPECT_EQ(r.sky.rotation, 0.5f);
    EXPECT_EQ(r.sky.scale, 2.0f);
    EXPECT_EQ(r.sky.heightFactor, 0.1f);
    EXPECT_EQ(r.wind.heading, 45.0f);
    EXPECT_EQ(r.wind.secondHeading, 50.0f);
    EXPECT_EQ(r.wind.pitch, 10.0f);
    EXPECT_EQ(r.wind.strength, 3.0f);
    EXPECT_EQ(r.wind.secondStrength, 2.0f);
    // Written false where the default is true, so the value can have come from nowhere but the
    // file.
    EXPECT_FALSE(r.environmentMap.desaturate);
    EXPECT_EQ(r.environmentMap.texture, "envmap");
    EXPECT_EQ(r.environmentMap.desaturation, 0.3f);
    EXPECT_EQ(r.effectLight.multiplier, 2.0f);
    EXPECT_EQ(r.effectLight.addition, 0.2f);
    EXPECT_EQ(r.effectLight.desaturation, 0.4f);
    EXPECT_EQ(r.weather.rainRate, 7.0f);
    EXPECT_EQ(r.weather.turbulence, 12.0f);
    EXPECT_EQ(r.weather.rainTexture, "streaks");
    EXPECT_EQ(r.weather.splashRate, 50.0f);
    EXPECT_EQ(r.weather.weatherType, "rain1");
    EXPECT_EQ(r.weather.extra[1], 9.0f);
    EXPECT_EQ(r.fogLayerBaseHeight, 3.5f);

    const LightGridImpl* grid = read.GetLightGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumns(), 2);
    EXPECT_EQ(grid->GetRows(), 3);
    EXPECT_EQ(grid->GetGridFloat(), 0.25f);
    ASSERT_EQ(grid->GetCells().size(), 6u);
    // Cell 5 of a grid two columns wide is column 1, row 2, since 1 + 2 x 2 = 5. MakeGrid stores
    // column, row and 7 as the leading values and column, row and k as coefficient k, so the
    // checks catch swapped axes as well as shifted cells.
    EXPECT_EQ(grid->GetCells()[5].leading, (std::array<float, 3>{1, 2, 7}));
    EXPECT_EQ(grid->GetCells()[5].coefficients[4], (Math::Vector3f{1, 2, 4}));
    EXPECT_EQ(grid->GetLightMapImage(), written.GetLightGrid()->GetLightMapImage());
    // The file carries the encoded image, so a texture here shows that the read also decoded it.
    ASSERT_NE(grid->GetLightmapTexture(), nullptr);
    ASSERT_EQ(grid->GetProbeCount(), 2u);
    EXPECT_EQ(grid->GetProbe(1).position, (Math::Vector3f{4, 5, 6}));
    // Probe ids run from 1 while the index runs from 0, so the second probe has id 2.
    EXPECT_EQ(grid->GetProbe(1).id, 2);

    // What was read writes the same bytes once the flags are as read.
    ra::Atmosphere again;
    FillAtmosphere(again);
    ra::AtmosphereData& a = again.GetData();
    a.sun.enabled = a.ambient.enabled = a.fog.enabled = a.exposure.enabled = a.sky.enabled =
        a.environmentMap.enabled = true;
    // The premultiplied flag still differs at this point, true in one and false in the other, so
    // equal bytes also show that it is not part of the file.
    EXPECT_EQ(FileBytes(read), FileBytes(again));
}

TEST_F(AtmosphereFileTest, SunPitchBelowFortyIsRaised)
{
    struct Case
    {
        // Covers a value below the limit, the limit itself, one above it and a negative one. 30
        // and -90 both end at 40, while 40 and 55 pass through.
        float stored, read;
    } const cases[] = {{30.0f, 40.0f}, {40.0f, 40.0f}, {55.0f, 55.0f}, {-90.0f, 40.0f}};
    for (const auto [stored, read] : cases)
    {
        ra::Atmosphere written;
        // Set straight on the data because SetSunDirection would raise the pitch by itself, and
        // the reader would then have nothing left to do.
        written.GetData().sun.pitch = stored;
        ra::Atmosphere into;
        ReadFile(FileBytes(written), into);
        EXPECT_EQ(into.GetData().sun.pitch, read) << stored;
    }
}

TEST_F(AtmosphereFileTest, FolderOf2002HasNoWeatherAndTakesItsDefaults)
{
    ra::Atmosphere source;
    FillAtmosphere(source);
    const std::vector<uint8_t> bytes =
        FolderBytes(2002, [&](fs::Chunky& chunky) { WriteBlocks(chunky, source.GetData()); });
    ra::Atmosphere into;
    // Values that differ from the defaults, so a block that was reset can be told from one that
    // was merely left alone.
    into.GetData().weather.weatherType = "rain3";
    into.GetData().weather.rainTexture = "old";
    into.GetData().weather.rainSwitch = 0.0f;
    into.GetData().fogLayerBaseHeight = 8.0f;
    ReadFile(bytes, into);
    const ra::WeatherSettings& weather = into.GetData().weather;
    // A missing weather chunk resets the block: "rain3" gives way to "neutral" and the switch goes
    // from 0 back to 1. The missing base height below behaves the other way and keeps its earlier
    // 8.
    EXPECT_EQ(weather.weatherType, "neutral");
    EXPECT_TRUE(weather.rainTexture.empty());
    EXPECT_EQ(weather.rainSwitch, 1.0f);
    EXPECT_EQ(into.GetData().sun.heading, 30.5f);
    EXPECT_EQ(into.GetData().fogLayerBaseHeight, 8.0f);  // no "FOGC" before 2004
    EXPECT_NE(into.GetLightGrid(), nullptr);
}

TEST_F(AtmosphereFileTest, OlderChunkVersionsReadTheirOwnFields)
{
    ra::Atmosphere source;
    const std::vector<uint8_t> bytes =
        FolderBytes(2003,
                    [&](fs::Chunky& chunky)
                    {
                        const ra::AtmosphereData& data = source.GetData();
                        ra::WriteSunChunk(chunky, data.sun);
                        ra::WriteSoldierLightChunk(chunky, data.soldierLight);
                        ra::WriteAmbientChunk(chunky, data.ambient);
                        // "FOG " 1000: three dropped floats and a dropped second gradient.
                        chunky.WriteDataChunk("FOG ", 1000);
                        fs::ByteStreamAdapter& fog = chunky.GetAdapter();
                        fog.WriteBool(true);
                        fog.WriteFloat(20.0f);
                        fog.WriteFloat(80.0f);
                        for (int i = 0; i < 3; ++i)
                        {
                            // A marker that matches no expected value: if one of the dropped
                            // floats reached the layer depth or the contrast, the checks for 10
                            // and 1 below would show it.
                            fog.WriteFloat(99.0f);
                        }
                        ra::WriteColourRamp(chunky, {{0.0f, 0xFF123456u}});
                        // Has to be read past although its keys are dropped. It has two keys
                        // against one in the first gradient, so mixing them up would change the
                        // size of the result as well as its colours.
                        ra::WriteColourRamp(chunky, {{0.0f, 1u}, {1.0f, 2u}});
                        chunky.PopChunk();
                        ra::WriteExposureChunk(chunky, data.exposure);
                        // "SKY " 1000 has no height factor.
                        chunky.WriteDataChunk("SKY ", 1000);
                        fs::ByteStreamAdapter& sky = chunky.GetAdapter();
                        sky.WriteBool(true);
                        sky.WriteBool(false);
                        sky.WriteString("dome");
                        sky.WriteFloat(1.0f);
                        sky.WriteFloat(3.0f);
                        chunky.PopChunk();
                        ra::WriteWindChunk(chunky, data.wind);
                        ra::WriteEnvironmentMapChunk(chunky, data.environmentMap);
                        ra::WriteEffectLightChunk(chunky, data.effectLight);
                        // A null grid writes the empty chunk, which keeps the sequence of chunks
                        // whole.
                        ra::WriteLightGridChunk(chunky, nullptr);
                        // "WETH" 1000 has no turbulence.
                        chunky.WriteDataChunk("WETH", 1000);
                        fs::ByteStreamAdapter& weather = chunky.GetAdapter();
                        // The floats run from 1 to 9, so a field's value tells its position: the
                        // ninth is textureV, expected as 9. The five after the texture name run
                        // from 20 to 24 in the same way, with splashRate first and
                        // drawDistanceFactor last.
                        for (int i = 0; i < 9; ++i)
                        {
                            weather.WriteFloat(static_cast<float>(i + 1));
                        }
                        weather.WriteString("drops");
                        for (int i = 0; i < 5; ++i)
                        {
                            weather.WriteFloat(static_cast<float>(i + 20));
                        }
                        weather.WriteString("rain1");
                        weather.WriteFloat(5.0f);
                        weather.WriteFloat(6.0f);
                        chunky.PopChunk();
                    });
    ra::Atmosphere into;
    // The two seeds show two different rules for a field that the old chunk lacks: the sky blend
    // height survives the read, while the sky's height factor is set to 0.
    into.GetData().fog.skyBlendHeight = 321.0f;
    into.GetData().sky.heightFactor = 0.7f;
    ReadFile(bytes, into);
    const ra::AtmosphereData& r = into.GetData();
    EXPECT_EQ(r.fog.start, 20.0f);
    EXPECT_EQ(r.fog.end, 80.0f);
    EXPECT_EQ(r.fog.layerDepth, 10.0f);
    EXPECT_EQ(r.fog.contrast, 1.0f);
    EXPECT_EQ(r.fog.skyBlendHeight, 321.0f);  // kept from before the read
    EXPECT_EQ(r.fog.colours, (ra::ColourRamp{{0.0f, 0xFF123456u}}));
    EXPECT_EQ(r.sky.model, "dome");
    EXPECT_EQ(r.sky.scale, 3.0f);
    EXPECT_EQ(r.sky.heightFactor, 0.0f);  // the reader starts it at 0
    EXPECT_EQ(r.weather.turbulence, 0.0f);
    EXPECT_EQ(r.weather.textureV, 9.0f);
    EXPECT_EQ(r.weather.rainTexture, "drops");
    EXPECT_EQ(r.weather.splashRate, 20.0f);
    EXPECT_EQ(r.weather.drawDistanceFactor, 24.0f);
    EXPECT_EQ(r.weather.weatherType, "rain1");
    EXPECT_EQ(r.weather.extra[1], 6.0f);
}

TEST_F(AtmosphereFileTest, EmptyLightGridReplacesTheOldOneWithNone)
{
    ra::Atmosphere written;  // no grid: an empty "LGRD"
    const std::vector<uint8_t> bytes = FileBytes(written);
    ra::Atmosphere into;
    into.SetLightGrid(MakeGrid(2, 2));
    // Applying the sun light is what hands the atmosphere's grid to the light manager, so this
    // call sets up the state that the full read has to undo.
    into.ApplySunLight();
    ASSERT_NE(LightManager::Instance()->GetLightGrid(), nullptr);
    ReadFile(bytes, into, bit::kBlend);  // the blend mask keeps the grid
    EXPECT_NE(into.GetLightGrid(), nullptr);
    ReadFile(bytes, into);
    EXPECT_EQ(into.GetLightGrid(), nullptr);
    // The manager must let go of the grid together with the atmosphere, or it would still name one
    // that has been replaced. This happens although the read was asked for with false as its last
    // argument.
    EXPECT_EQ(LightManager::Instance()->GetLightGrid(), nullptr);
}

TEST_F(AtmosphereFileTest, MaskSelectsTheBlocksTakenOver)
{
    ra::Atmosphere written;
    FillAtmosphere(written);
    const std::vector<uint8_t> bytes = FileBytes(written);
    struct Case
    {
        ra::AtmosphereLoadMask mask;
        bool sun, fog, environment, grid, weather, base;
    } const cases[] = {
        {0, false, false, false, false, false, false},
        {bit::kSun, true, false, false, false, false, false},
        {bit::kFog | bit::kWeather, false, true, false, false, true, false},
        {bit::kBlend, true, true, false, false, true, true},
        {bit::kAll, true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        // A new atmosphere for each mask, so a value from the file can have arrived through this
        // read alone. For instance, fog.end is 150 by default and 300 in the file.
        ra::Atmosphere into;
        ReadFile(bytes, into, c.mask);
        const ra::AtmosphereData& r = into.GetData();
        EXPECT_EQ(r.sun.heading == 30.5f, c.sun) << c.mask;
        EXPECT_EQ(r.fog.end == 300.0f, c.fog) << c.mask;
        EXPECT_EQ(r.environmentMap.texture == "envmap", c.environment) << c.mask;
        EXPECT_EQ(into.GetLightGrid() != nullptr, c.grid) << c.mask;
        EXPECT_EQ(r.weather.weatherType == "rain1", c.weather) << c.mask;
        EXPECT_EQ(r.fogLayerBaseHeight == 3.5f, c.base) << c.mask;
        // Nothing else moved from its default.
        if (c.mask == 0)
        {
            EXPECT_EQ(r.soldierLight.heading, 0.0f);
            EXPECT_EQ(r.ambient.coefficients.size(), 9u);
            EXPECT_TRUE(r.sky.model.empty());
        }
    }
    // A new atmosphere is still made with mask 0.
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    chunky.ReadFolderChunk("APRE", 1001);
    // This overload creates the atmosphere itself. It starts at the atmosphere's own folder, so
    // the outer "APRE" folder has to be opened by hand first, a step the whole-file reader takes
    // care of for the other tests.
    const std::unique_ptr<ra::Atmosphere> made = ra::ReadAtmosphere(chunky, nullptr, 0, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetData().sun.heading, 0.0f);
}

// A wind block read is published as the wind vector, strength x (cos p sin h, -sin p,
// cos p cos h); a read that does not take the block publishes nothing.
static Math::Vector3f g_publishedWind{};
// The listener is a lambda without captures, so it reports through variables at file level. The
// count has to be cleared before use because it outlives the test.
static int g_windPublished = 0;

TEST_F(AtmosphereFileTest, AReadWindBlockIsPublishedAsItsVector)
{
    ra::Atmosphere written;
    // With heading 90, pitch 30 and strength 2 the vector is (2 cos 30, -2 sin 30, 0), about
    // (1.732, -1, 0). Each part has a different value, so swapped axes or a wrong sign would show.
    written.GetData().wind.heading = 90.0f;
    written.GetData().wind.pitch = 30.0f;
    written.GetData().wind.strength = 2.0f;
    const std::vector<uint8_t> bytes = FileBytes(written);
    ra::SetWindListener(
        [](const Math::Vector3f& wind)
        {
            g_publishedWind = wind;
            ++g_windPublished;
        });
    g_windPublished = 0;
    ra::Atmosphere into;
    ReadFile(bytes, into, bit::kSun);
    EXPECT_EQ(g_windPublished, 0);
    ReadFile(bytes, into, bit::kAll);
    // Removed before the assertion that follows, because a fatal failure returns at once and would
    // leave the listener in place for later tests.
    ra::SetWindListener(nullptr);
    ASSERT_EQ(g_windPublished, 1);
    EXPECT_NEAR(g_publishedWind.x, 2.0f * std::cos(std::numbers::pi_v<float> / 6.0f), 1e-5f);
    EXPECT_NEAR(g_publishedWind.y, -1.0f, 1e-5f);
    EXPECT_NEAR(g_publishedWind.z, 0.0f, 1e-5f);
    // Without a listener nothing is called.
    ReadFile(bytes, into, bit::kAll);
    EXPECT_EQ(g_windPublished, 1);
}

TEST_F(AtmosphereFileTest, WorldVisualsTravelInTheirFolder)
{
    ra::Atmosphere written;
    Visuals out;
    out.value = 77;
    const std::vector<uint8_t> bytes = FileBytes(written, &out);

    Visuals in;
    ra::Atmosphere into;
    ReadFile(bytes, into, bit::kAll, &in);
    EXPECT_EQ(in.reads, 1);
    EXPECT_EQ(in.value, 77);
    // Without the bit the folder is passed over.
    Visuals skipped;
    // The bit is masked out explicitly, so the case holds whether or not the blend mask contains
    // it.
    ReadFile(bytes, into, bit::kBlend & ~bit::kWorldVisuals, &skipped);
    EXPECT_EQ(skipped.reads, 0);
    // Without a target, too, and the fog base height after it still reads; so it does after
    // a target that refuses its folder.
    ra::Atmosphere noTarget;
    // The base height is stored after the visuals folder. A new atmosphere has 0 there, so reading
    // 6 proves that the reader found its place again behind the folder it passed over.
    written.GetData().fogLayerBaseHeight = 6.0f;
    const std::vector<uint8_t> withBase = FileBytes(written, &out);
    ReadFile(withBase, noTarget, bit::kAll, nullptr);
    EXPECT_EQ(noTarget.GetData().fogLayerBaseHeight, 6.0f);
    Visuals refusing;
    refusing.refuse = true;
    ra::Atmosphere refused;
    // The refusing target returns with its folder still open, so the reader must close it before
    // it goes on. The base height of 6 can be reached in no other way.
    ReadFile(withBase, refused, bit::kAll, &refusing);
    EXPECT_EQ(refusing.reads, 1);
    EXPECT_EQ(refused.GetData().fogLayerBaseHeight, 6.0f);
}

TEST_F(AtmosphereFileTest, FoldersBelow2002AreRefused)
{
    // 2001 is the last version refused, since 2002 reads in its own test. The lower ones show that
    // the check is a limit and not a list of known versions.
    for (const uint32_t version : {2001u, 1000u, 0u})
    {
        const std::vector<uint8_t> bytes = FolderBytes(version,
                                                       [](fs::Chunky& chunky)
                                                       {
                                                           chunky.WriteDataChunk("DATA", 2025);
                                                           chunky.GetAdapter().WriteFloat(1.0f);
                                                           chunky.PopChunk();
                                                       });
        ra::Atmosphere into;
        // Caught by hand instead of with EXPECT_THROW because the message is checked too.
        // ADD_FAILURE does not end the test, so the remaining versions still run.
        try
        {
            ReadFile(bytes, into);
            ADD_FAILURE() << version;
        }
        catch (const fs::Chunky::Exception& e)
        {
            EXPECT_STREQ(e.what(), "ATMOSPHERE -- Could not load") << version;
        }
    }
}

// Counts and sizes are held to the bytes left and to the caps; a refused chunk throws before it
// allocates and leaves the block as it was.
TEST_F(AtmosphereFileTest, CountsPastTheBytesOrTheCapsAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(fs::Chunky&)> write;
        std::function<void(fs::Chunky&)> read;
    };
    // The helpers take the stored count and the number of elements really present apart from each
    // other. A stored count above the present one tests the check against the bytes left, and
    // equal numbers above a cap test the cap alone.
    const auto gradient = [](uint32_t stored, uint32_t present)
    {
        // The counts are captured by value because the returned writer runs after this call has
        // ended.
        return [=](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("FOG ", 1001);
            fs::ByteStreamAdapter& v = chunky.GetAdapter();
            v.WriteBool(true);
            for (int i = 0; i < 5; ++i)
            {
                v.WriteFloat(1.0f);
            }
            v.WriteUInt32(stored);
            for (uint32_t i = 0; i < present; ++i)
            {
                v.WriteFloat(0.0f);
                v.WriteUInt32(0);
            }
            chunky.PopChunk();
        };
    };
    const auto coefficients = [](uint32_t stored, uint32_t present)
    {
        return [=](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("AMBL", 1000);
            fs::ByteStreamAdapter& v = chunky.GetAdapter();
            v.WriteBool(true);
            v.WriteUInt32(0);
            v.WriteUInt32(stored);
            for (uint32_t i = 0; i < present * 3; ++i)
            {
                v.WriteFloat(0.0f);
            }
            v.WriteFloat(1.0f);
            v.WriteBool(true);
            chunky.PopChunk();
        };
    };
    // A grid chunk with this cell count, those cells present, columns x rows and an image.
    const auto grid = [](uint32_t stored, uint32_t present, int32_t columns, int32_t rows,
                         uint32_t imageSize, uint32_t imagePresent)
    {
        return [=](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("LGRD", 3);
            fs::ByteStreamAdapter& v = chunky.GetAdapter();
            for (const float b : {0.0f, 4.0f, 0.0f, 4.0f})
            {
                v.WriteFloat(b);
            }
            v.WriteUInt32(stored);
            // One cell is 30 floats, or 120 bytes.
            const std::vector<float> cell(30, 0.5f);
            for (uint32_t i = 0; i < present; ++i)
            {
                v.WriteArray(cell.data(), cell.size());
            }
            v.WriteFloat(0.0f);
            v.WriteInt32(columns);
            v.WriteInt32(rows);
            v.WriteUInt32(imageSize);
            const std::vector<uint8_t> image(imagePresent, 0);
            if (!image.empty())
            {
                v.WriteBytes(image.data(), image.size());
            }
            v.WriteUInt32(0);
            v.WriteUInt32(0);
            chunky.PopChunk();
        };
    };
    // Shared by the refused cases and read into over and over, so a single partial change by one
    // of them would still be visible in the size checks after the loop.
    ra::FogSettings fog;
    ra::AmbientSettings ambient;
    const auto readFog = [&](fs::Chunky& chunky) { ra::ReadFogChunk(chunky, fog); };
    const auto readAmbient = [&](fs::Chunky& chunky) { ra::ReadAmbientChunk(chunky, ambient); };
    const auto readGrid = [](fs::Chunky& chunky) { ra::ReadLightGridChunk(chunky); };
    const Case refused[] = {
        {"keys past the bytes", gradient(1000000, 1), readFog},
        {"257 keys", gradient(257, 257), readFog},
        {"coefficients past the bytes", coefficients(0x40000000u, 2), readAmbient},
        {"65 coefficients", coefficients(65, 65), readAmbient},
        {"cells past the bytes", grid(0xFFFFFFFFu, 4, 2, 2, 0, 0), readGrid},
        {"cells over 256 x 256", grid(65537, 65537, 65537, 1, 0, 0), readGrid},
        {"columns of 0", grid(0, 0, 0, 4, 0, 0), readGrid},
        {"rows of 0", grid(4, 4, 4, 0, 0, 0), readGrid},
        {"cells other than columns x rows", grid(3, 3, 2, 2, 0, 0), readGrid},
        {"negative sides", grid(1, 1, -1, -1, 0, 0), readGrid},
        {"light map past the bytes", grid(4, 4, 2, 2, 0x7FFFFFFFu, 16), readGrid},
        {"light map over 16 MiB", grid(1, 1, 1, 1, (16u << 20) + 1, (16u << 20) + 1), readGrid},
        {"light map no PNG", grid(1, 1, 1, 1, 16, 16), readGrid},
    };
    for (const Case& c : refused)
    {
        const std::vector<uint8_t> bytes = Written(c.write);
        EXPECT_THROW(ReadBack(bytes, c.read), fs::ByteStream::Exception) << c.what;
    }
    // A new fog block has two keys and a new ambient block nine coefficients, so these sizes mean
    // that no refused chunk was taken over in part.
    EXPECT_EQ(fog.colours.size(), 2u);
    EXPECT_EQ(ambient.coefficients.size(), 9u);

    // At the caps they read.
    ReadBack(Written(gradient(256, 256)), readFog);
    EXPECT_EQ(fog.colours.size(), 256u);
    ReadBack(Written(coefficients(64, 64)), readAmbient);
    EXPECT_EQ(ambient.coefficients.size(), 64u);
    std::unique_ptr<LightGridImpl> read;
    ReadBack(Written(grid(4, 4, 2, 2, 0, 0)),
             [&](fs::Chunky& chunky) { read = ra::ReadLightGridChunk(chunky); });
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetCells().size(), 4u);
}

// Every cut of a whole file and every flipped byte either reads or throws; a throw leaves the
// atmosphere as it was.
TEST_F(AtmosphereFileTest, TruncatedAndGarbledFilesFailCleanly)
{
    ra::Atmosphere written;
    FillAtmosphere(written);
    const std::vector<uint8_t> bytes = FileBytes(written);
    // Stops short of the full length, so each prefix lacks something and must throw. The step of 7
    // keeps the number of reads down while cutting at changing offsets within the four-byte
    // fields.
    for (size_t size = 0; size < bytes.size(); size += 7)
    {
        ra::Atmosphere into;
        into.GetData().sun.heading = 11.0f;
        EXPECT_THROW(
            ra::ReadAtmosphereFileBytes(bytes.data(), size, nullptr, into, bit::kAll, false),
            fs::ByteStream::Exception)
            << size;
        // The file holds 30.5 here, and a late cut comes well after the sun block. Keeping 11
        // therefore means that the reader collects the blocks first and hands them over once the
        // whole file has been read.
        EXPECT_EQ(into.GetData().sun.heading, 11.0f) << size;
        EXPECT_EQ(into.GetLightGrid(), nullptr) << size;
    }
    for (size_t at = 0; at < bytes.size(); at += 5)
    {
        std::vector<uint8_t> garbled = bytes;
        // XOR with a value other than 0 guarantees that the byte really changes.
        garbled[at] ^= 0xA5u;
        ra::Atmosphere into;
        try
        {
            // A flipped byte may sit inside a plain number and read without complaint, so no throw
            // is demanded here. The last argument is true so that such odd values go through the
            // apply step as well. An exception of an unrelated type would pass the catch and fail
            // the test.
            ra::ReadAtmosphereFileBytes(garbled.data(), garbled.size(), nullptr, into, bit::kAll,
                                        true);
        }
        catch (const fs::ByteStream::Exception&)
        {
            EXPECT_EQ(into.GetData().sun.heading, 0.0f) << at;
        }
    }
}

TEST_F(AtmosphereFileTest, MissingFileIsReportedAndChangesNothing)
{
    ra::Atmosphere into;
    into.GetData().sun.heading = 11.0f;
    std::string error;
    EXPECT_FALSE(ra::LoadAtmosphereFile("/nonexistent/atmosphere.bin", nullptr, into, bit::kAll,
                                        true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(into.GetData().sun.heading, 11.0f);
    // The overload that makes an atmosphere has no error text and reports the failure as null.
    EXPECT_EQ(ra::LoadAtmosphereFile("/nonexistent/atmosphere.bin", bit::kAll, true), nullptr);
}

TEST_F(AtmosphereFileTest, ApplyPushesTheReadValues)
{
    ra::Atmosphere written;
    written.GetData().fog.start = 50.0f;
    written.GetData().fog.end = 300.0f;
    written.GetData().fogLayerBaseHeight = 2.0f;
    const std::vector<uint8_t> bytes = FileBytes(written);
    ra::Atmosphere into;
    ra::ReadAtmosphereFileBytes(bytes.data(), bytes.size(), nullptr, into, bit::kAll, true);
    float constant[2] = {0, 0};
    // The second argument is the global's type, and type 3 goes with a pair of floats. With 50 and
    // 300 the pair is 1 / 250 = 0.004 and -50 / 250 = -0.2; as scale and offset it takes 50 to 0
    // and 300 to 1.
    ASSERT_TRUE(pm::ShaderGlobals::Get("fogConstant", 3, constant));
    EXPECT_NEAR(constant[0], 1.0f / 250.0f, 1e-7f);
    EXPECT_NEAR(constant[1], -50.0f / 250.0f, 1e-6f);
    float base = 0.0f;
    ASSERT_TRUE(pm::ShaderGlobals::Get("fogLayerBaseHeight", 1, &base));
    EXPECT_EQ(base, 2.0f);
    // There is no sun light until an atmosphere applies one, so its presence shows that the read
    // reached that step.
    EXPECT_NE(ra::Atmosphere::GetSunLight(), nullptr);
}
