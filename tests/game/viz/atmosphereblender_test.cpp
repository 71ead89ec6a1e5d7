/*
 * Tests a blender that moves a world atmosphere from what it shows now to a loaded target over
 * some seconds. StartBlend fetches the target through a loader passed in by the caller and
 * switches weather and sky at once; UpdateBlend then pushes mixed sun and fog values, and the
 * whole target when the time is up. Results are read back from the atmosphere, the shader globals
 * and the shared sun light. The globals and the light manager outlive a single object, so they are
 * set up and cleared around each test. The last test covers the one global blender, which must not
 * outlive the atmosphere it drives.
 */
#include "game/viz/atmosphereblender.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "engine/prismel/shaderglobals.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/lightmanager.h"

namespace
{
// Atmospheres the fake loader makes, by path; any other path does not load.
using Maker = std::function<void(ra::AtmosphereData&)>;

// The loader captures the fixture, so no blender may call it after the fixture is gone. Local
// blenders end with their test body, and the global one is destroyed in TearDown.
class AtmosphereBlenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::ShaderGlobals::Reset();
        ASSERT_TRUE(LightManager::Create());
        world = std::make_unique<ra::Atmosphere>();
        // The world's atmosphere: sun 10 / 40, red 0, fog 100 to 200 over three keys.
        ra::AtmosphereData& data = world->GetData();
        // These start values pair with "rain" below to give round steps: heading 10 to 30, pitch
        // 40 to 80, fog start 100 to 50 and fog end 200 to 300.
        data.sun.heading = 10.0f;
        data.sun.pitch = 40.0f;
        data.sun.colour = 0xFF0000FFu;
        data.sun.intensity = 0.5f;
        data.fog.start = 100.0f;
        data.fog.end = 200.0f;
        data.fog.colours = {{0.0f, 0xFF000000u}, {0.5f, 0xFF808080u}, {1.0f, 0xFFFFFFFFu}};
        // The fields above were written straight into the data; applying them brings what is shown
        // into line before a test begins.
        world->ApplyAll();
        // The maker runs on a fresh atmosphere at each load, and fields it leaves alone keep their
        // defaults. Two fog keys against the world's three make the lists differ in length.
        files["rain"] = [](ra::AtmosphereData& target)
        {
            target.sun.heading = 30.0f;
            target.sun.pitch = 80.0f;
            target.sun.colour = 0xFFFF00FFu;
            target.sun.intensity = 2.0f;
            target.ambient.coefficients[0] = {0.25f, 0.5f, 0.75f};
            target.effectLight.multiplier = 3.0f;
            target.fog.start = 50.0f;
            target.fog.end = 300.0f;
            target.fog.colours = {{0.0f, 0xFF204060u}, {1.0f, 0xFF6080A0u}};
            target.fogLayerBaseHeight = 8.0f;
            target.weather.weatherType = "rain1";
            target.weather.rainRate = 50.0f;
            target.sky.model = "art/sky/test_sky";
        };
    }
    // The global blender goes first, because it points at an atmosphere and may hold a loader that
    // captures this fixture. The light manager goes after the world that uses its sun light.
    void TearDown() override
    {
        DestroyBlender();
        world.reset();
        LightManager::Destroy();
        pm::ShaderGlobals::Reset();
    }

    AtmosphereBlender::Loader Loader()
    {
        return [this](const std::string& path) -> std::unique_ptr<ra::Atmosphere>
        {
            // Counted before the lookup, so a load that fails counts too.
            ++loads;
            const auto found = files.find(path);
            if (found == files.end())
            {
                return nullptr;
            }
            auto atmosphere = std::make_unique<ra::Atmosphere>();
            found->second(atmosphere->GetData());
            return atmosphere;
        };
    }

    // The -9 fill shows up any component the global did not write, where a 0 could pass for a real
    // value. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    static std::array<float, 4> Floats(const char* name, int32_t type)
    {
        std::array<float, 4> out{-9.0f, -9.0f, -9.0f, -9.0f};
        EXPECT_TRUE(pm::ShaderGlobals::Get(name, type, out.data())) << name;
        return out;
    }

    std::unique_ptr<ra::Atmosphere> world;
    std::map<std::string, Maker> files;
    int loads = 0;
};

// Red lies in bits 16 to 23: 0xFFFF00FF gives 255 and 0xFF0000FF gives 0.
uint32_t Red(uint32_t colour)
{
    return (colour >> 16) & 0xFFu;
}
}  // namespace

// Steps add up, so the three cases stand at 1/4, 1/2 and 3/4 of the blend. Colour channels are cut
// down to whole numbers: a quarter of 255 is 63.75 and gives 63, three quarters is 191.25 and
// gives 191.
TEST_F(AtmosphereBlenderTest, HalfwayPushesTheInterpolatedSunAndFog)
{
    // From pitch 40 to 80 and red 0 to 255 over 2 s: one second in is pitch 60 and red 127.
    struct Case
    {
        float dt;
        float heading, pitch;
        uint32_t red;
        float fogStart, fogEnd;
    };
    const Case cases[] = {
        {0.5f, 15.0f, 50.0f, 63u, 87.5f, 225.0f},
        {0.5f, 20.0f, 60.0f, 127u, 75.0f, 250.0f},
        {0.5f, 25.0f, 70.0f, 191u, 62.5f, 275.0f},
    };
    AtmosphereBlender blender(world.get(), Loader());
    blender.StartBlend("rain", 2.0f);
    for (const Case& c : cases)
    {
        blender.UpdateBlend(c.dt);
        ASSERT_TRUE(blender.IsBlending());
        float heading = 0.0f;
        float pitch = 0.0f;
        world->GetSunDirection(heading, pitch);
        EXPECT_FLOAT_EQ(heading, c.heading);
        EXPECT_FLOAT_EQ(pitch, c.pitch);
        EXPECT_EQ(Red(world->GetSunColour()), c.red);
        // Blue is 255 at both ends, so mixing must leave it there.
        EXPECT_EQ(world->GetSunColour() & 0xFFu, 0xFFu);
        EXPECT_FLOAT_EQ(world->GetFogStart(), c.fogStart);
        EXPECT_FLOAT_EQ(world->GetFogEnd(), c.fogEnd);
        // The shader sees the pushed fog.
        const float k = 1.0f / (c.fogEnd - c.fogStart);
        // The two factors turn a distance d into d * k - start * k, which is 0 at the fog's start
        // and 1 at its end. For 75 to 250, k is 1 / 175.
        EXPECT_FLOAT_EQ(Floats("fogConstant", 3)[0], k);
        EXPECT_FLOAT_EQ(Floats("fogConstant", 3)[1], -c.fogStart * k);
    }
    // The shared sun light points along the pushed direction.
    const Math::Vector3f direction = world->GetSunLightDirection();
    // The light shines down from the sun, so y is minus the sine of the pitch, 70 at three
    // quarters of the way.
    EXPECT_NEAR(direction.y, -std::sin(70.0f * 3.14159265f / 180.0f), 1e-5f);
    // Three quarters of the way from 0 to the 8 of "rain".
    EXPECT_FLOAT_EQ(Floats("fogLayerBaseHeight", 1)[0], 6.0f);
}

// StartBlend only arms the blend, even with 0 seconds; the change comes with the next update, and
// a step of 0 is enough to finish it.
TEST_F(AtmosphereBlenderTest, NoSecondsTakesTheTargetWholeAtTheNextUpdate)
{
    AtmosphereBlender blender(world.get(), Loader());
    blender.StartBlend("rain", 0.0f);
    EXPECT_TRUE(blender.IsBlending());
    blender.UpdateBlend(0.0f);
    EXPECT_FALSE(blender.IsBlending());
    const ra::AtmosphereData& data = world->GetData();
    // Compared exactly, since at the end the target's values are taken over and not computed by
    // mixing.
    EXPECT_EQ(data.sun.pitch, 80.0f);
    EXPECT_EQ(data.sun.colour, 0xFFFF00FFu);
    EXPECT_EQ(data.sun.intensity, 2.0f);  // not blended, but taken at the end
    EXPECT_EQ(data.ambient.coefficients[0], (Math::Vector3f{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(data.effectLight.multiplier, 3.0f);
    EXPECT_EQ(data.fog.colours.size(), 2u);
    EXPECT_EQ(data.fogLayerBaseHeight, 8.0f);
    EXPECT_FLOAT_EQ(Floats("fxlight_multiplier", 1)[0], 3.0f);
    EXPECT_EQ(blender.GetDuration(), 0.0f);
    EXPECT_EQ(blender.GetElapsed(), 0.0f);
}

// Bad seconds are turned down before the loader is asked, hence 0 loads, while a missing file
// costs one. NaN needs its own care: every ordered comparison with it is false, so a plain test
// for seconds below 0 would let it through.
TEST_F(AtmosphereBlenderTest, BadSecondsOrAFileThatDoesNotLoadChangeNothing)
{
    struct Case
    {
        const char* path;
        float seconds;
        int loads;
    };
    const Case cases[] = {
        {"rain", -1.0f, 0},
        {"rain", std::numeric_limits<float>::quiet_NaN(), 0},
        {"missing", 2.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The fixture is shared by all cases, so the count starts again for each.
        loads = 0;
        AtmosphereBlender blender(world.get(), Loader());
        blender.StartBlend(c.path, c.seconds);
        // A full second would move the pitch if a blend had started after all.
        blender.UpdateBlend(1.0f);
        EXPECT_FALSE(blender.IsBlending());
        EXPECT_EQ(loads, c.loads);
        EXPECT_EQ(world->GetData().sun.pitch, 40.0f);
        EXPECT_EQ(world->GetData().weather.weatherType, "neutral");
        EXPECT_EQ(world->GetFogColours().size(), 3u);
    }
}

// Halfway from 40 to 80 the pitch is 60, and it must stay there after the failed load: neither the
// old target nor the start values come back. Refused seconds differ from a failed load in that
// they do not touch the running blend.
TEST_F(AtmosphereBlenderTest, AFailedLoadDuringABlendStopsItWhereItStands)
{
    AtmosphereBlender blender(world.get(), Loader());
    blender.StartBlend("rain", 2.0f);
    blender.UpdateBlend(1.0f);
    blender.StartBlend("missing", 2.0f);
    EXPECT_FALSE(blender.IsBlending());
    blender.UpdateBlend(1.0f);
    float heading = 0.0f;
    float pitch = 0.0f;
    world->GetSunDirection(heading, pitch);
    EXPECT_FLOAT_EQ(pitch, 60.0f);
    // Negative seconds during a blend leave it running.
    blender.StartBlend("rain", 2.0f);
    blender.StartBlend("rain", -1.0f);
    EXPECT_TRUE(blender.IsBlending());
}

// While blending, keys are paired by index up to the shorter list, so the world's third key drops
// out at once. In the first pair 00, 00, 00 and 20, 40, 60 meet at 10, 20, 30 (hex); in the
// second, positions 0.5 and 1.0 meet at 0.75. Only the end brings the target's full list.
TEST_F(AtmosphereBlenderTest, ThreeFogKeysToTwoBlendTwoThenTakeTheTargetList)
{
    files["four"] = [](ra::AtmosphereData& target)
    {
        target.fog.colours = {
            {0.0f, 0xFF0000FFu}, {0.2f, 0xFF0000FFu}, {0.4f, 0xFF0000FFu}, {1.0f, 0xFF0000FFu}};
    };
    AtmosphereBlender blender(world.get(), Loader());
    blender.StartBlend("rain", 2.0f);
    blender.UpdateBlend(1.0f);
    const ra::ColourRamp& blended = world->GetFogColours();
    ASSERT_EQ(blended.size(), 2u);
    // (0xFF000000 -> 0xFF204060) and (0xFF808080 at 0.5 -> 0xFF6080A0 at 1.0), halfway.
    EXPECT_EQ(blended[0].colour, 0xFF102030u);
    EXPECT_FLOAT_EQ(blended[0].position, 0.0f);
    EXPECT_EQ(blended[1].colour, 0xFF708090u);
    EXPECT_FLOAT_EQ(blended[1].position, 0.75f);
    blender.UpdateBlend(1.0f);
    EXPECT_EQ(world->GetFogColours(), (ra::ColourRamp{{0.0f, 0xFF204060u}, {1.0f, 0xFF6080A0u}}));

    // From the two keys now shown to four: two while blending, then the four.
    blender.StartBlend("four", 1.0f);
    blender.UpdateBlend(0.5f);
    EXPECT_EQ(world->GetFogColours().size(), 2u);
    blender.UpdateBlend(0.5f);
    EXPECT_EQ(world->GetFogColours().size(), 4u);
}

// Cinematics write to the same atmosphere directly. An update without a running blend must
// therefore write nothing, or it would overwrite them in every frame.
TEST_F(AtmosphereBlenderTest, AnIdleBlenderLeavesWhatCinematicsSetAlone)
{
    AtmosphereBlender blender(world.get(), Loader());
    const auto cinematic = [this]
    {
        world->SetSunDirection(120.0f, 45.0f);
        world->SetSunColour(0xFF00FF00u);
        world->SetFogStart(5.0f);
        world->SetFogEnd(15.0f);
    };
    const auto expectCinematic = [this]
    {
        float heading = 0.0f;
        float pitch = 0.0f;
        world->GetSunDirection(heading, pitch);
        EXPECT_EQ(heading, 120.0f);
        EXPECT_EQ(pitch, 45.0f);
        EXPECT_EQ(world->GetSunColour(), 0xFF00FF00u);
        EXPECT_EQ(world->GetFogStart(), 5.0f);
        // Fog from 5 to 15 gives 1 / 10.
        EXPECT_FLOAT_EQ(Floats("fogConstant", 3)[0], 0.1f);
    };
    // Before any blend...
    cinematic();
    for (int frame = 0; frame < 3; ++frame)
    {
        blender.UpdateBlend(0.1f);
    }
    expectCinematic();
    // ...and after one has ended.
    blender.StartBlend("rain", 0.5f);
    // The step is longer than the blend, so this one call ends it.
    blender.UpdateBlend(1.0f);
    cinematic();
    blender.UpdateBlend(0.1f);
    expectCinematic();
}

// The constructor copies the atmosphere's state, as GetCurrent shows, without sending anything
// out. A blender that pushed defaults of its own would change the height or the fog constant read
// here.
TEST_F(AtmosphereBlenderTest, MakingABlenderPushesNothing)
{
    world->GetData().fogLayerBaseHeight = 4.0f;
    const float height = 4.0f;
    // A write through GetData changes just the field, so the shader's value is set by hand to
    // match.
    ASSERT_TRUE(pm::ShaderGlobals::Set("fogLayerBaseHeight", 1, &height));
    const std::array<float, 4> fogBefore = Floats("fogConstant", 3);
    AtmosphereBlender blender(world.get(), Loader());
    blender.UpdateBlend(0.5f);
    EXPECT_EQ(Floats("fogLayerBaseHeight", 1)[0], 4.0f);
    EXPECT_EQ(Floats("fogConstant", 3), fogBefore);
    EXPECT_EQ(blender.GetCurrent().fogLayerBaseHeight, 4.0f);
}

// From 60 to 80 the middle is 70. Starting from the pitch of 40 seen at construction would give
// 60.
TEST_F(AtmosphereBlenderTest, ABlendStartsFromWhatTheAtmosphereShowsNow)
{
    AtmosphereBlender blender(world.get(), Loader());
    world->SetSunDirection(10.0f, 60.0f);  // changed after the blender was made
    blender.StartBlend("rain", 2.0f);
    blender.UpdateBlend(1.0f);
    float heading = 0.0f;
    float pitch = 0.0f;
    world->GetSunDirection(heading, pitch);
    EXPECT_FLOAT_EQ(pitch, 70.0f);
}

// Sun intensity, ambient light and effect light jump at the end instead of being mixed: halfway,
// the intensity is still 0.5 and not 1.25.
TEST_F(AtmosphereBlenderTest, ValuesNotBlendedKeepWhatWasShownUntilTheEnd)
{
    AtmosphereBlender blender(world.get(), Loader());
    blender.StartBlend("rain", 2.0f);
    blender.UpdateBlend(1.0f);
    // Refers to the live data, so the checks after the second update see the new values.
    const ra::AtmosphereData& data = world->GetData();
    EXPECT_EQ(data.sun.intensity, 0.5f);
    EXPECT_EQ(data.ambient.coefficients[0], (Math::Vector3f{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(data.effectLight.multiplier, 1.0f);
    blender.UpdateBlend(1.0f);
    EXPECT_EQ(data.sun.intensity, 2.0f);
    EXPECT_EQ(data.ambient.coefficients[0], (Math::Vector3f{0.25f, 0.5f, 0.75f}));
}

TEST_F(AtmosphereBlenderTest, WeatherAndSkySwitchWhenTheBlendStarts)
{
    AtmosphereBlender blender(world.get(), Loader());
    blender.StartBlend("rain", 2.0f);
    EXPECT_EQ(world->GetData().weather.weatherType, "rain1");
    EXPECT_EQ(world->GetData().weather.rainRate, 50.0f);
    EXPECT_EQ(world->GetSkySettings().model, "art/sky/test_sky");
    EXPECT_EQ(world->GetData().sun.pitch, 40.0f);  // the sun waits for the first update
}

// The second blend runs from 60 to 40 and is at 50 halfway. Had it gone back to the world's first
// pitch of 40, both ends would be equal and nothing would move.
TEST_F(AtmosphereBlenderTest, ANewBlendDuringABlendStartsFromTheCurrentValues)
{
    files["low"] = [](ra::AtmosphereData& target) { target.sun.pitch = 40.0f; };
    AtmosphereBlender blender(world.get(), Loader());
    blender.StartBlend("rain", 2.0f);
    blender.UpdateBlend(1.0f);  // pitch 60
    blender.StartBlend("low", 1.0f);
    EXPECT_FLOAT_EQ(blender.GetSource().sun.pitch, 60.0f);
    blender.UpdateBlend(0.5f);
    float heading = 0.0f;
    float pitch = 0.0f;
    world->GetSunDirection(heading, pitch);
    EXPECT_FLOAT_EQ(pitch, 50.0f);
}

// ChangeCurrentAtmosphereOverTime makes the global blender for the context's atmosphere, and the
// blender is there even when the path names nothing that loads.
TEST_F(AtmosphereBlenderTest, TheBlenderGoesWithTheAtmosphereItDrives)
{
    {
        // The inner block ends the context before the check behind it, so that check covers the
        // atmosphere going away with its context.
        WorldVisContext context;
        context.SetAtmosphere(std::make_unique<ra::Atmosphere>());
        ChangeCurrentAtmosphereOverTime("missing", 1.0f);
        ASSERT_TRUE(BlenderExists());
        EXPECT_EQ(GetBlender()->GetAtmosphere(), context.GetAtmosphere());
        // Replacing the atmosphere ends the old one, and the blender has to go too or it would
        // keep a dangling pointer. The next change call makes a new blender.
        context.SetAtmosphere(std::make_unique<ra::Atmosphere>());
        EXPECT_FALSE(BlenderExists());
        ChangeCurrentAtmosphereOverTime("missing", 1.0f);
        EXPECT_TRUE(BlenderExists());
    }
    EXPECT_FALSE(BlenderExists());
    // Another atmosphere's end leaves the blender alone.
    CreateBlender(world.get(), Loader());
    ra::Atmosphere other;
    // Only the atmosphere the blender drives may take it down. It is still there when the test
    // ends, and TearDown destroys it.
    ForgetBlenderAtmosphere(&other);
    EXPECT_TRUE(BlenderExists());
}
