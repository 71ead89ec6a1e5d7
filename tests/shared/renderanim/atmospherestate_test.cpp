/*
 * Tests the atmosphere object in memory: its defaults, its setters and what its apply steps push
 * out. Values go into the data block, and the Apply calls, or setters that call them, carry them
 * on to shader globals, to the shared sun light in the light manager, to listeners and to a sky
 * host. Editing GetData directly publishes nothing until something applies, and several tests
 * depend on that. The sun light belongs to the atmospheres jointly and is counted by reference, so
 * the order in which they are destroyed matters. The fixture sets up the light manager and clears
 * the shader globals around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/rotation.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/subsystemhelpers.h"

namespace
{
// The manager has to exist before a sun light can be applied. It is destroyed after the test
// body's atmospheres, which by then have dropped their references to the light.
class AtmosphereStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::ShaderGlobals::Reset();
        ASSERT_TRUE(LightManager::Create());
    }
    void TearDown() override
    {
        LightManager::Destroy();
        pm::ShaderGlobals::Reset();
    }

    static std::array<float, 4> Floats(const char* name, int32_t type)
    {
        // Prefilled with -9, so a slot that the global does not fill stands out instead of passing
        // as 0. The type decides how many slots are filled, and callers look at those alone.
        std::array<float, 4> out{-9.0f, -9.0f, -9.0f, -9.0f};
        // Not a fatal assertion, because those need a function returning void. A missing global is
        // reported by name and the caller goes on with the -9s.
        EXPECT_TRUE(pm::ShaderGlobals::Get(name, type, out.data())) << name;
        return out;
    }
};

// (0, 0, 1) turned by the quaternion: the way a directional light shines.
Math::Vector3f ForwardOf(const Math::Quaternionf& q)
{
    // Holds for a unit quaternion. The identity gives (0, 0, 1), and a quarter turn about y, with
    // w = y = 0.7071, gives (1, 0, 0).
    return {2.0f * (q.w * q.y + q.x * q.z), 2.0f * (q.y * q.z - q.w * q.x),
            q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z};
}

void ExpectNear(const Math::Vector3f& a, const Math::Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
}  // namespace

TEST_F(AtmosphereStateTest, EveryBlockStartsAtItsDefaults)
{
    ra::Atmosphere atmosphere;
    const ra::AtmosphereData& data = atmosphere.GetData();
    EXPECT_TRUE(data.sun.enabled);
    EXPECT_EQ(data.sun.heading, 0.0f);
    EXPECT_EQ(data.sun.pitch, 90.0f);
    EXPECT_EQ(data.sun.colour, 0xFFFFFFFFu);
    EXPECT_EQ(data.sun.intensity, 1.0f);
    EXPECT_EQ(data.sun.shadowIntensity, 1.0f);
    EXPECT_EQ(data.soldierLight.pitch, 90.0f);
    EXPECT_EQ(data.soldierLight.ambientFactor, 1.0f);
    EXPECT_TRUE(data.ambient.enabled);
    ASSERT_EQ(data.ambient.coefficients.size(), 9u);
    EXPECT_EQ(data.ambient.coefficients[0], (Math::Vector3f{1, 1, 1}));
    EXPECT_EQ(data.ambient.coefficients[8], (Math::Vector3f{0, 0, 0}));
    EXPECT_EQ(data.ambient.scale, 1.0f);
    EXPECT_EQ(data.fog.start, 50.0f);
    EXPECT_EQ(data.fog.end, 150.0f);
    EXPECT_EQ(data.fog.layerDepth, 10.0f);
    EXPECT_EQ(data.fog.contrast, 1.0f);
    EXPECT_EQ(data.fog.skyBlendHeight, 500.0f);
    // Both keys are white with an alpha of 0.
    EXPECT_EQ(data.fog.colours, (ra::ColourRamp{{0.0f, 0x00FFFFFFu}, {1.0f, 0x00FFFFFFu}}));
    EXPECT_FALSE(data.fog.premultiplied);
    EXPECT_EQ(data.exposure.low, 0.0f);
    EXPECT_EQ(data.exposure.high, 1.0f);
    EXPECT_FALSE(data.sky.option);
    EXPECT_TRUE(data.sky.model.empty());
    EXPECT_EQ(data.sky.scale, 1.0f);
    EXPECT_EQ(data.wind.strength, 0.0f);
    EXPECT_TRUE(data.environmentMap.desaturate);
    EXPECT_EQ(data.environmentMap.desaturation, 0.0f);
    EXPECT_EQ(data.effectLight.multiplier, 1.0f);
    EXPECT_EQ(data.effectLight.addition, 0.1f);
    EXPECT_EQ(data.weather.rainSwitch, 1.0f);
    EXPECT_EQ(data.weather.windInfluence, 1.0f);
    EXPECT_EQ(data.weather.splashLifetime, 0.5f);
    EXPECT_EQ(data.weather.drawDistanceFactor, 1.0f);
    EXPECT_EQ(data.weather.weatherType, "neutral");
    EXPECT_EQ(data.fogLayerBaseHeight, 0.0f);
    // The global is there before any Apply call, so making an atmosphere already publishes it.
    EXPECT_EQ(Floats("fogLayerBaseHeight", 1)[0], 0.0f);
    EXPECT_EQ(ra::Atmosphere::GetSunLight(), nullptr) << "no light before the first apply";
}

TEST_F(AtmosphereStateTest, LowSunPitchIsRaisedAndAnUnchangedDirectionIsNotReapplied)
{
    ra::Atmosphere atmosphere;
    // A pitch of 20 is below the minimum and is stored as 40. The setter also applies the sun,
    // which is why the light exists just below without a separate call.
    atmosphere.SetSunDirection(10.0f, 20.0f);
    float heading = 0.0f;
    float pitch = 0.0f;
    atmosphere.GetSunDirection(heading, pitch);
    EXPECT_EQ(heading, 10.0f);
    EXPECT_EQ(pitch, 40.0f);
    LightSource* sun = ra::Atmosphere::GetSunLight();
    ASSERT_NE(sun, nullptr) << "applied once";
    ExpectNear(ForwardOf(sun->orientation), atmosphere.GetSunLightDirection());

    // A marker colour survives a second call with the same values: nothing was re-applied.
    sun->colour = {0.25f, 0.5f, 0.75f, 1.0f};
    // Both calls count as unchanged: 20 is raised to 40 before it is compared with the stored
    // pitch. Comparing first would re-apply the sun here and wipe out the marker.
    atmosphere.SetSunDirection(10.0f, 20.0f);
    atmosphere.SetSunDirection(10.0f, 40.0f);
    EXPECT_EQ(sun->colour, (Math::Vector4f{0.25f, 0.5f, 0.75f, 1.0f}));
    // One degree of heading is a real change, so the light is filled in again and the marker gives
    // way to white at intensity 1.
    atmosphere.SetSunDirection(11.0f, 40.0f);
    EXPECT_EQ(sun->colour, (Math::Vector4f{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(AtmosphereStateTest, LightDirectionFollowsHeadingAndPitch)
{
    ra::Atmosphere atmosphere;
    ExpectNear(atmosphere.GetSunLightDirection(), {0.0f, -1.0f, 0.0f});  // pitch 90
    // Set on the data to get round the minimum of 40 in SetSunDirection. At pitch 0 and heading 0
    // the light travels along -z, and at heading 90 along -x, so the vector is the opposite of the
    // direction the two angles point in.
    atmosphere.GetData().sun.pitch = 0.0f;
    ExpectNear(atmosphere.GetSunLightDirection(), {0.0f, 0.0f, -1.0f});
    atmosphere.GetData().sun.heading = 90.0f;
    ExpectNear(atmosphere.GetSunLightDirection(), {-1.0f, 0.0f, 0.0f});

    // The light shines that way, and the fog's direction is its horizontal part.
    atmosphere.GetData().sun.heading = 30.0f;
    atmosphere.GetData().sun.pitch = 50.0f;
    atmosphere.ApplySunLight();
    atmosphere.ApplyLightScatter();
    const Math::Vector3f travel = atmosphere.GetSunLightDirection();
    ExpectNear(ForwardOf(ra::Atmosphere::GetSunLight()->orientation), travel);
    const std::array<float, 4> fog = Floats("fog_light_direction", 4);
    // The horizontal part has length cos 50, about 0.643, and is scaled back to length 1. For
    // heading 30 the fog direction comes out as (-0.5, 0, -0.866), whatever the pitch.
    const float horizontal = std::sqrt(travel.x * travel.x + travel.z * travel.z);
    ExpectNear({fog[0], fog[1], fog[2]}, {travel.x / horizontal, 0.0f, travel.z / horizontal});
}

TEST_F(AtmosphereStateTest, FogConstantsFromStartAndEnd)
{
    ra::Atmosphere atmosphere;
    atmosphere.ApplyLightScatter();
    std::array<float, 4> constant = Floats("fogConstant", 3);
    // The default fog runs from 50 to 150, which gives 1 / 100 and -50 / 100.
    EXPECT_FLOAT_EQ(constant[0], 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(constant[1], -50.0f / 100.0f);

    // Start equal to end: end + 1 stands in for the end.
    atmosphere.SetFogEnd(50.0f);
    constant = Floats("fogConstant", 3);
    EXPECT_EQ(constant[0], 1.0f);
    EXPECT_EQ(constant[1], -50.0f);

    // Fog off: (0, 0) and the off picture.
    atmosphere.ApplyFogConstants(false);
    constant = Floats("fogConstant", 3);
    EXPECT_EQ(constant[0], 0.0f);
    EXPECT_EQ(constant[1], 0.0f);
    const pm::Texture* texture = nullptr;
    ASSERT_TRUE(pm::ShaderGlobals::GetTexture("lightscatter_Texture", texture));
    EXPECT_EQ(texture, atmosphere.GetData().scatterOffTexture.get());
    // Switching back on picks the other texture again, so both pictures are kept side by side and
    // not rebuilt for a switch.
    atmosphere.ApplyFogConstants(true);
    ASSERT_TRUE(pm::ShaderGlobals::GetTexture("lightscatter_Texture", texture));
    EXPECT_EQ(texture, atmosphere.GetData().scatterOnTexture.get());
}

TEST_F(AtmosphereStateTest, ScatterTexturesHoldTheGradientPerRow)
{
    ra::Atmosphere atmosphere;
    // One key: the same colour in all 32 rows; the off picture has alpha 0.
    atmosphere.SetFogColours({{0.3f, 0x80402010u}});
    const ra::AtmosphereData& data = atmosphere.GetData();
    ASSERT_NE(data.scatterOnTexture, nullptr);
    ASSERT_NE(data.scatterOffTexture, nullptr);
    EXPECT_EQ(data.scatterOnTexture->GetName(), "Light scatter on texture");
    EXPECT_EQ(data.scatterOffTexture->GetName(), "Light scatter off texture");
    const std::vector<uint8_t> on = data.scatterOnTexture->GetBytes();
    const std::vector<uint8_t> off = data.scatterOffTexture->GetBytes();
    // 32 x 32 texels of four bytes each. The size is checked first because the loop below copies
    // from fixed offsets.
    ASSERT_EQ(on.size(), 32u * 32u * 4u);
    for (size_t texel = 0; texel < 32u * 32u; ++texel)
    {
        uint32_t a = 0;
        uint32_t b = 0;
        // Copied out because the bytes carry no promise of alignment for a 32-bit read.
        std::memcpy(&a, on.data() + texel * 4, 4);
        std::memcpy(&b, off.data() + texel * 4, 4);
        // Fatal on purpose, so one wrong picture gives one message instead of 1024.
        ASSERT_EQ(a, 0x80402010u) << texel;
        ASSERT_EQ(b, 0x00402010u) << texel;
    }

    // Two keys: the rows run from the first colour to the last.
    atmosphere.SetFogColours({{0.0f, 0xFF000000u}, {1.0f, 0xFFFF0000u}});
    EXPECT_EQ(data.scatter.GetScatterOn()[0], 0xFF000000u);
    // Index 31 x 32 = 992 is the first texel of the last row. The gradient runs over the rows, so
    // this one holds the last key's colour.
    EXPECT_EQ(data.scatter.GetScatterOn()[31 * 32], 0xFFFF0000u);
    // An equal gradient changes nothing.
    const uint32_t builds = data.scatter.GetScatterBuildCount();
    atmosphere.SetFogColours({{0.0f, 0xFF000000u}, {1.0f, 0xFFFF0000u}});
    EXPECT_EQ(data.scatter.GetScatterBuildCount(), builds);
}

TEST_F(AtmosphereStateTest, DisabledSunIsBlackButTheLightStays)
{
    ra::Atmosphere atmosphere;
    atmosphere.GetData().sun.enabled = false;
    atmosphere.ApplySunLight();
    LightSource* sun = ra::Atmosphere::GetSunLight();
    ASSERT_NE(sun, nullptr);
    // Black, but with a fourth component of 1. The light is kept and stays the manager's
    // directional light, so enabling the sun again reuses the same object.
    EXPECT_EQ(sun->colour, (Math::Vector4f{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(LightManager::Instance()->GetDirectionalLight(), sun);

    // Enabled: the colour over 255 times the intensity.
    atmosphere.GetData().sun.enabled = true;
    atmosphere.GetData().sun.colour = 0xFF336699u;
    // The setter applies the whole sun block, so the two edits made directly above it are
    // published with it.
    atmosphere.SetSunIntensity(2.0f);
    EXPECT_NEAR(sun->colour.x, 0x33 / 255.0f * 2.0f, 1e-6f);
    EXPECT_NEAR(sun->colour.y, 0x66 / 255.0f * 2.0f, 1e-6f);
    // 0x99 / 255 is 0.6, and doubled it is 1.2: the colour is not cut off at 1. The intensity
    // scales the fourth component too, which makes it 2.
    EXPECT_NEAR(sun->colour.z, 0x99 / 255.0f * 2.0f, 1e-6f);
    EXPECT_NEAR(sun->colour.w, 2.0f, 1e-6f);
}

// The mend: a second atmosphere shares the first one's sun light, and destroying the creator
// first keeps the light for the other; the last reference removes it.
TEST_F(AtmosphereStateTest, SunLightIsSharedAndReferenceCounted)
{
    auto first = std::make_unique<ra::Atmosphere>();
    auto second = std::make_unique<ra::Atmosphere>();
    first->ApplySunLight();
    LightSource* sun = ra::Atmosphere::GetSunLight();
    ASSERT_NE(sun, nullptr);
    // There are two atmospheres but one reference, because an atmosphere joins in when it first
    // applies its sun and not when it is made.
    EXPECT_EQ(ra::Atmosphere::GetSunLightReferences(), 1);

    second->SetSunColour(0xFF0000FFu);
    EXPECT_EQ(ra::Atmosphere::GetSunLight(), sun) << "the second updates the first one's light";
    EXPECT_EQ(LightManager::Instance()->GetLightCount(), 1u);
    EXPECT_EQ(ra::Atmosphere::GetSunLightReferences(), 2);
    EXPECT_NEAR(sun->colour.z, 1.0f, 1e-6f);
    second->ApplySunLight();
    EXPECT_EQ(ra::Atmosphere::GetSunLightReferences(), 2) << "one reference per atmosphere";

    // The creator goes first. If the light belonged to it alone, the second atmosphere would be
    // left with a pointer to a removed light.
    first.reset();
    EXPECT_EQ(ra::Atmosphere::GetSunLight(), sun);
    EXPECT_EQ(LightManager::Instance()->GetLightCount(), 1u);
    EXPECT_EQ(ra::Atmosphere::GetSunLightReferences(), 1);

    second.reset();
    EXPECT_EQ(ra::Atmosphere::GetSunLight(), nullptr);
    EXPECT_EQ(LightManager::Instance()->GetLightCount(), 0u);
    EXPECT_EQ(ra::Atmosphere::GetSunLightReferences(), 0);
}

TEST_F(AtmosphereStateTest, ShadowSoldierAndEffectGlobals)
{
    ra::Atmosphere atmosphere;
    ra::AtmosphereData& data = atmosphere.GetData();
    data.sun.shadowIntensity = 0.25f;
    data.soldierLight.colour = 0xFFFF8000u;
    data.soldierLight.intensity = 3.0f;
    data.effectLight.desaturation = 1.0f;
    data.sun.colour = 0xFFFF0000u;
    atmosphere.ApplyAll();
    // The shader gets 1 minus the stored intensity, so 0.25 becomes 0.75.
    EXPECT_EQ(Floats("g_shadow_intensity", 1)[0], 0.75f);
    const std::array<float, 4> soldier = Floats("soldierLightColour", 4);
    EXPECT_EQ(soldier[0], 1.0f);
    EXPECT_NEAR(soldier[1], 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(soldier[2], 0.0f);
    // Published apart from the colour, which stays unscaled: red is 1 above and not 3.
    EXPECT_EQ(Floats("soldierLightIntensity", 1)[0], 3.0f);
    const std::array<float, 4> soldierDir = Floats("soldierLightDir", 4);
    ExpectNear({soldierDir[0], soldierDir[1], soldierDir[2]}, {0.0f, -1.0f, 0.0f});
    // Fully desaturated: every channel the luma of pure red.
    const std::array<float, 4> fx = Floats("fxlight_sunColour", 5);
    EXPECT_NEAR(fx[0], 0.299f, 1e-5f);
    EXPECT_NEAR(fx[1], 0.299f, 1e-5f);
    EXPECT_NEAR(fx[2], 0.299f, 1e-5f);
    EXPECT_EQ(fx[3], 0.0f);
    EXPECT_NEAR(Floats("fxlight_addition", 1)[0], 0.1f, 1e-7f);
    // Points at some real texture first, so the null checked afterwards must have been written by
    // the lookup. A null start would pass even if the lookup left the pointer alone.
    const pm::Texture* environment = &*data.scatterOnTexture;
    ASSERT_TRUE(pm::ShaderGlobals::GetTexture("env_map", environment));
    EXPECT_EQ(environment, nullptr) << "no environment map named";
}

// The effect lighting an applied sun publishes: the globals' values, and an orientation whose
// third row is the way the sunlight travels.
static ra::EffectLighting g_lighting{};
// File-level state, because the listener is a lambda without captures. It has to be set to 0
// before the call that is counted.
static int g_lightingPublished = 0;

TEST_F(AtmosphereStateTest, AppliedSunPublishesTheEffectLighting)
{
    ra::Atmosphere atmosphere;
    ra::AtmosphereData& data = atmosphere.GetData();
    data.sun.colour = 0xFF00FF00u;
    data.sun.heading = 90.0f;
    data.sun.pitch = 30.0f;
    // Multiplier, addition and desaturation, in this order.
    data.effectLight = {2.0f, 0.25f, 0.5f};
    ra::SetEffectLightingListener(
        [](const ra::EffectLighting& lighting)
        {
            g_lighting = lighting;
            ++g_lightingPublished;
        });
    g_lightingPublished = 0;
    atmosphere.ApplySunLight();
    // Taken away before the assertion, since a fatal failure returns at once and would leave the
    // listener set for later tests.
    ra::SetEffectLightingListener(nullptr);
    ASSERT_EQ(g_lightingPublished, 1);
    const std::array<float, 4> fx = Floats("fxlight_sunColour", 5);
    ExpectNear(g_lighting.sunColour, {fx[0], fx[1], fx[2]});
    // Half way from green to its luma.
    EXPECT_NEAR(g_lighting.sunColour.y, 0.5f + 0.5f * 0.587f, 1e-5f);
    ExpectNear(g_lighting.ambientColour, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(g_lighting.multiplier, 2.0f);
    EXPECT_EQ(g_lighting.addition, 0.25f);
    Math::Matrix33f rotation;
    Math::Matrix33FromQuaternionTo(g_lighting.sunOrientation, rotation);
    ExpectNear(rotation.Row(2), atmosphere.GetSunLightDirection());
    // Without a listener nothing is called.
    atmosphere.ApplySunLight();
    EXPECT_EQ(g_lightingPublished, 1);
}

TEST_F(AtmosphereStateTest, RainClassification)
{
    ra::Atmosphere atmosphere;
    EXPECT_EQ(atmosphere.ClassifyRain(5.0f), 0) << "rain rate 0";
    atmosphere.GetData().weather.rainRate = 2.0f;
    EXPECT_EQ(atmosphere.ClassifyRain(5.0f), 1);
    // A rate equal to the argument already counts as the higher class: 2 against 5 gives 1, while
    // 2 against 2 gives 2.
    EXPECT_EQ(atmosphere.ClassifyRain(2.0f), 2);
    atmosphere.GetData().weather.weatherType = "Rain3";
    // The rate is still 2 here, so the result of 0 comes from the weather type alone.
    EXPECT_EQ(atmosphere.ClassifyRain(5.0f), 0);
}

// The console's fog toggle works on the current atmosphere's scatter record, and the next
// apply takes its flag into the fog block.
TEST_F(AtmosphereStateTest, CurrentAtmosphereReachesTheConsoleToggle)
{
    // Made before an atmosphere is set as current and deleted after the atmosphere has died. The
    // inner block makes that order certain, since the atmosphere's end still has to clear the
    // cell.
    CreateCurrentAtmosphereCell();
    {
        ra::Atmosphere atmosphere;
        atmosphere.SetFogColours({{0.0f, 0x80FF4020u}});
        ra::Atmosphere::SetCurrent(&atmosphere);
        EXPECT_EQ(ra::Atmosphere::GetCurrent(), &atmosphere);
        ASSERT_NE(*GetCurrentAtmosphereCell(), nullptr);
        EXPECT_EQ((*GetCurrentAtmosphereCell())->atmosphere, &atmosphere.GetData().scatter);

        AtmosphereToggleFogPremultipliedAlpha(nullptr);
        // The colours are scaled by the alpha of 128 / 255: 0xFF becomes 0x80, 0x40 becomes 0x20
        // and 0x20 becomes 0x10. The alpha itself comes out as 0x7F.
        EXPECT_EQ(atmosphere.GetData().scatter.GetScatterOn()[0], 0x7F802010u);
        atmosphere.ApplyLightScatter();
        EXPECT_TRUE(atmosphere.GetData().fog.premultiplied);
        // The same value as before the apply: taking the flag over must not multiply the colours
        // by their alpha a second time.
        EXPECT_EQ(atmosphere.GetData().scatter.GetScatterOn()[0], 0x7F802010u);
    }
    EXPECT_EQ(ra::Atmosphere::GetCurrent(), nullptr) << "a destroyed atmosphere is not current";
    EXPECT_EQ(*GetCurrentAtmosphereCell(), nullptr);
    DeleteCurrentAtmosphereCell();
}

TEST_F(AtmosphereStateTest, AmbientSkyAndRainAccessors)
{
    ra::Atmosphere atmosphere;
    EXPECT_EQ(atmosphere.GetAmbientLightCount(), 0u);
    // Returns the index of the new light, which the getters below take. Past the last light the
    // name getter returns null.
    EXPECT_EQ(atmosphere.AddAmbientLight("rim"), 0u);
    EXPECT_EQ(atmosphere.AddAmbientLight("fill"), 1u);
    EXPECT_STREQ(atmosphere.GetAmbientLightName(1), "fill");
    EXPECT_EQ(atmosphere.GetAmbientLightColour(0), 0xFFFFFFFFu);
    EXPECT_NEAR(atmosphere.GetAmbientLightHeading(0), 3.14159265f, 1e-6f);
    EXPECT_NEAR(atmosphere.GetAmbientLightPitch(0), 3.14159265f, 1e-6f);
    EXPECT_TRUE(atmosphere.GetData().ambient.lights[0].flag);
    EXPECT_EQ(atmosphere.GetAmbientLightName(2), nullptr);

    // New coefficients re-apply the sun light.
    atmosphere.ApplySunLight();
    // A grey marker: if setting the coefficients did not apply the sun again, it would still be
    // there instead of white.
    ra::Atmosphere::GetSunLight()->colour = {0.5f, 0.5f, 0.5f, 1.0f};
    atmosphere.SetAmbientCoefficients(std::vector<Math::Vector3f>(9, {0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(atmosphere.GetAmbientCoefficients()[8], (Math::Vector3f{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(ra::Atmosphere::GetSunLight()->colour, (Math::Vector4f{1.0f, 1.0f, 1.0f, 1.0f}));

    atmosphere.SetSkyRotationDegrees(90.0f);
    // The block stores radians, while this setter and its getter work in degrees.
    EXPECT_NEAR(atmosphere.GetData().sky.rotation, 1.5707963f, 1e-6f);
    EXPECT_NEAR(atmosphere.GetSkyRotationDegrees(), 90.0f, 1e-4f);
    ra::SkySettings sky;
    sky.scale = 3.0f;
    atmosphere.SetSkySettings(sky);
    EXPECT_EQ(atmosphere.GetSkyScale(), 1.0f) << "a block without a model changes nothing";
    sky.model = "sky_dusk";
    // The flag passed in is not kept: a block that names a model comes out enabled.
    sky.enabled = false;
    atmosphere.SetSkySettings(sky);
    EXPECT_EQ(atmosphere.GetSkyScale(), 3.0f);
    EXPECT_TRUE(atmosphere.GetSkySettings().enabled);

    // A rain texture that is not there loads nothing; an empty name clears the block's name.
    atmosphere.SetRainTexture("no_such_rain");
    // The name is kept although nothing was loaded, so a name in the block does not promise a
    // texture.
    EXPECT_EQ(atmosphere.GetData().weather.rainTexture, "no_such_rain");
    EXPECT_EQ(atmosphere.GetData().rainTexture, nullptr);
    atmosphere.SetRainTexture("");
    EXPECT_TRUE(atmosphere.GetData().weather.rainTexture.empty());
}

namespace
{
// A sky host that keeps what it was asked, its models numbered from 1.
class RecordingSkyHost : public ra::AtmosphereSkyHost
{
public:
    ra::SkyModel CreateSkyModel(const std::string& name, float scale, float rotation) override
    {
        // Recorded before the refusal, so failed attempts are counted in the list too. The numbers
        // are printed with the six decimals of std::to_string.
        made.push_back(name + " " + std::to_string(scale) + " " + std::to_string(rotation));
        if (refuse)
        {
            return ra::kNoSkyModel;
        }
        // Numbers go up and are not used again, so a test can tell a model that was kept from one
        // released and made anew by its number alone.
        live.push_back(++next);
        return next;
    }
    void ReleaseSkyModel(ra::SkyModel model) override
    {
        live.erase(std::remove(live.begin(), live.end(), model), live.end());
    }
    void SetSkyModelTransform(ra::SkyModel, const Math::Matrix43f& t) override { transform = t; }
    void SetSkyModelPersistent(ra::SkyModel, bool on) override { persistent = on; }
    bool IsSkyModelPersistent(ra::SkyModel) const override { return persistent; }
    void SetSkyModelExtraView(ra::SkyModel, bool set) override { extraView = set; }

    std::vector<std::string> made;
    std::vector<ra::SkyModel> live;
    ra::SkyModel next = 0;
    bool refuse = false;
    // Starts true, so finding false later shows that the atmosphere switched it off.
    bool persistent = true;
    bool extraView = false;
    Math::Matrix43f transform;
};

ra::SkySettings Sky(const char* model, float scale, float heightFactor, bool option)
{
    // Rotation and the enabled flag stay at their defaults. The scale comes before the height
    // factor, and swapping them would compile without a warning.
    ra::SkySettings sky;
    sky.model = model;
    sky.scale = scale;
    sky.heightFactor = heightFactor;
    sky.option = option;
    return sky;
}
}  // namespace

TEST_F(AtmosphereStateTest, TheSkyHostMakesOneModelOfTheSkyBlock)
{
    // Declared outside the block, because the atmosphere calls the host to release its model when
    // it is destroyed. The host therefore has to live longer.
    RecordingSkyHost host;
    {
        ra::Atmosphere atmosphere;
        atmosphere.SetSkySettings(Sky("art/sky/test_sky", 2.0f, 0.5f, true));
        EXPECT_EQ(atmosphere.GetSkyModel(), ra::kNoSkyModel);  // no host yet
        // A block that was set earlier is made into a model as soon as there is a host.
        atmosphere.SetSkyHost(&host);
        ASSERT_EQ(host.live, (std::vector<ra::SkyModel>{1}));
        EXPECT_EQ(host.made.front(), "art/sky/test_sky 2.000000 0.000000");
        EXPECT_FALSE(host.persistent);
        EXPECT_TRUE(host.extraView);
        EXPECT_EQ(host.transform.m[1][1], 2.0f);
        // Row 3 is the translation. Its height is the scale times the height factor, here 2 x 0.5
        // = 1, which is why scaling to 4 below also lifts the model to 2.
        EXPECT_EQ(host.transform.Row(3), (Math::Vector3f{0.0f, 1.0f, 0.0f}));

        // The same name keeps the model; turning and scaling move it.
        atmosphere.SetSkyModelName("art/sky/test_sky");
        EXPECT_EQ(host.live, (std::vector<ra::SkyModel>{1}));
        atmosphere.SetSkyScale(4.0f);
        EXPECT_EQ(host.transform.m[0][0], 4.0f);
        EXPECT_EQ(host.transform.Row(3), (Math::Vector3f{0.0f, 2.0f, 0.0f}));
        atmosphere.SetSkyRotationDegrees(90.0f);
        EXPECT_NEAR(host.transform.m[0][2], -4.0f, 1e-5f);

        // An empty block changes nothing; a new block makes the model anew.
        atmosphere.SetSkySettings(Sky("", 1.0f, 0.0f, false));
        EXPECT_EQ(host.live, (std::vector<ra::SkyModel>{1}));
        atmosphere.SetSkySettings(Sky("art/sky/dusk", 1.0f, 0.0f, false));
        // The old model is gone and the new one has the next number, so at no point after the
        // change are two models alive.
        EXPECT_EQ(host.live, (std::vector<ra::SkyModel>{2}));
        EXPECT_FALSE(host.extraView);
        // An empty name releases the model and makes none.
        atmosphere.SetSkyModelName("");
        EXPECT_TRUE(host.live.empty());
        EXPECT_EQ(atmosphere.GetSkyModel(), ra::kNoSkyModel);
        atmosphere.SetSkyModelName("art/sky/dusk");
        EXPECT_EQ(host.live, (std::vector<ra::SkyModel>{3}));
    }
    // The atmosphere's end releases its model.
    EXPECT_TRUE(host.live.empty());
}

TEST_F(AtmosphereStateTest, ASkyModelThatCannotBeMadeIsNone)
{
    RecordingSkyHost host;
    host.refuse = true;
    ra::Atmosphere atmosphere;
    atmosphere.SetSkyHost(&host);
    atmosphere.SetSkyModelName("art/sky/missing");
    EXPECT_EQ(atmosphere.GetSkyModel(), ra::kNoSkyModel);
    // One attempt in total: setting the host while the block had no name asked for nothing.
    EXPECT_EQ(host.made.size(), 1u);
    // A later refresh tries again; a host taken away leaves nothing behind.
    host.refuse = false;
    atmosphere.RefreshSkyModel();
    EXPECT_EQ(host.live.size(), 1u);
    // The model is released through the old host before that host is let go. Otherwise no one
    // could release it later.
    atmosphere.SetSkyHost(nullptr);
    EXPECT_TRUE(host.live.empty());
    EXPECT_EQ(atmosphere.GetSkyModel(), ra::kNoSkyModel);
}

TEST_F(AtmosphereStateTest, ReadingASkyBlockShowsItsModel)
{
    ra::Atmosphere stored;
    stored.GetData().sky = Sky("art/sky/test_sky", 2.0f, 0.0f, false);
    fs::RamStream stream;
    stream.Open(1024);
    {
        fs::Chunky chunky(stream);
        // Written without an outer "APRE" folder, since the read below starts at the atmosphere's
        // own folder. The block ends the writer before the buffer is used.
        ra::WriteAtmosphere(chunky, stored, nullptr);
    }
    RecordingSkyHost host;
    ra::Atmosphere hosted;
    hosted.SetSkyHost(&host);
    // Builds a new input stream on each call, so the second read starts at the first byte again.
    const auto read = [&]
    {
        fs::RamStream input;
        input.Attach(stream.GetBuffer(), stream.GetBufferLength());
        fs::Chunky chunky(input);
        ra::ReadAtmosphere(chunky, nullptr, hosted, ra::atmosphereblock::kAll, false);
    };
    read();
    // The model appears although the last argument of the read is false, so showing the sky does
    // not wait for an apply.
    ASSERT_EQ(host.live, (std::vector<ra::SkyModel>{1}));
    EXPECT_EQ(host.transform.m[0][0], 2.0f);
    // The same name again keeps the model.
    read();
    // Still number 1: had the second read released the model and made it again, the host would
    // hold number 2.
    EXPECT_EQ(host.live, (std::vector<ra::SkyModel>{1}));
}
