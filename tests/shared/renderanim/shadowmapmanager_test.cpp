/*
 * Exercises the shadow map manager through its public calls and checks how level, resolution and
 * texture method turn into textures, shader switches and effective biases. Tests put the command
 * line and the "Shadows" setting in place first and then build the single instance with Make(),
 * because creation reads both. Later changes mark the manager dirty until CreateShadowTextures()
 * succeeds. The settings store, shader globals, command line and device are shared by the whole
 * process, so the fixture puts them back after each test.
 */
#include "shared/renderanim/shadowmapmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
// Type number for reading a switch into a bool. The reads further down pass 1 for a float, 3 for
// two floats and 8 for a matrix of sixteen, so number and destination have to agree.
constexpr int32_t kBoolType = 10;

// The manager over a settings store, a command line and (when asked) the null device.
class ShadowManagerTest : public testing::Test
{
protected:
    // The settings store has to exist before SetShadows() or Make() is called.
    void SetUp() override { SystemConfig::Initialize(); }
    void TearDown() override
    {
        // The manager goes first, while the settings store that holds its callback and the device
        // that made its textures are both still there.
        ShadowMapManager::Destroy();
        // Set-up of the shadow globals works once per release, so without this call a later test's
        // set-up would do nothing.
        ReleaseShadowShaderGlobals();
        pm::ShaderGlobals::Reset();
        SystemConfig::Shutdown();
        Plat::Options::SetCommandLine(0, nullptr);
        testsupport::StopTestDevice();
    }
    void CommandLine(std::vector<std::string> args)
    {
        // The pointers in argv point into m_args rather than into the parameter, so the strings
        // stay alive after the return. The array of pointers itself lasts only for this call. Its
        // first entry stands where a program name goes, so options start at index 1.
        m_args = std::move(args);
        std::vector<const char*> argv{"afl2"};
        for (const std::string& arg : m_args)
        {
            argv.push_back(arg.c_str());
        }
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    // Writes to the settings store, not to the manager. A live manager learns of the change
    // through its registered callback; without one, the value waits until the next Make().
    void SetShadows(int32_t level)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Shadows"), level);
    }
    // Destroys any earlier instance so that Create() starts afresh from the current setting and
    // options, which the table loops rely on. The returned reference is dead after the next Make()
    // or Destroy().
    ShadowMapManager& Make()
    {
        ShadowMapManager::Destroy();
        EXPECT_TRUE(ShadowMapManager::Create());
        return *ShadowMapManager::Instance();
    }
    static bool Switch(const char* name)
    {
        // EXPECT_TRUE carries on after a failure, so a global that is not found is reported and
        // then answers false instead of an uninitialised value.
        bool value = false;
        EXPECT_TRUE(pm::ShaderGlobals::Get(name, kBoolType, &value)) << name;
        return value;
    }
    void StartDevice()
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    }

    std::vector<std::string> m_args;
};
}  // namespace

TEST_F(ShadowManagerTest, FollowsTheShadowsSettingUntilDestroyed)
{
    SetShadows(2);
    ShadowMapManager& manager = Make();
    EXPECT_EQ(manager.GetShadowLevel(), 2);
    EXPECT_EQ(manager.GetResolution(), 2048);
    EXPECT_TRUE(manager.IsDirty());
    EXPECT_NE(manager.GetCallbackId(), -1);
    EXPECT_EQ(manager.GetDummyTarget(), nullptr);  // no textures before the first creation
    // No call is made on the manager here: the new level reaches it through the callback.
    SetShadows(3);
    EXPECT_EQ(manager.GetShadowLevel(), 3);
    // A setting outside the known levels means level 0, not the nearest level, so 9 does not
    // become 3.
    SetShadows(9);
    EXPECT_EQ(manager.GetShadowLevel(), 0);
    EXPECT_EQ(manager.GetResolution(), 1024);
    // The id is copied out because the manager is gone when it is needed. Unregistering it then
    // answers false, which shows that Destroy() had already removed the callback.
    const int id = manager.GetCallbackId();
    ShadowMapManager::Destroy();
    EXPECT_EQ(ShadowMapManager::Instance(), nullptr);
    EXPECT_FALSE(SystemConfig::Instance().UnregisterCallback(id));
    SetShadows(1);  // no callback left to call
}

TEST_F(ShadowManagerTest, ALevelChangeSetsTheResolutionOverShadowSize)
{
    // The option beats the level's own resolution at creation only. Level 1 starts at 600, and the
    // change to level 2 replaces that with 2048.
    CommandLine({"-shadowSize", "600"});
    SetShadows(1);
    ShadowMapManager& manager = Make();
    EXPECT_EQ(manager.GetResolution(), 600);
    SetShadows(2);
    EXPECT_EQ(manager.GetShadowLevel(), 2);
    EXPECT_EQ(manager.GetResolution(), 2048);
    EXPECT_TRUE(manager.IsDirty());
    manager.SetShadowLevel(2);  // no change: the resolution given later stays
    manager.SetResolution(700);
    // Had this call applied level 2 again, the resolution would be back at 2048 instead of 700.
    manager.SetShadowLevel(2);
    EXPECT_EQ(manager.GetResolution(), 700);
}

TEST_F(ShadowManagerTest, OutsideResolutionsAreClampedToTheTextureSides)
{
    // The option is read as a real number and clamped: 300 and 0 rise to 512, 1024.7 loses its
    // fraction, and 1e12, far beyond int32_t, gives the upper limit rather than a wrapped number.
    // No level is set here, so "many" falls back to the 1024 of level 0.
    struct Case
    {
        const char* option;
        int32_t expected;
    };
    // A value that is not a number gives the level's resolution.
    const std::vector<Case> cases = {{"300", 512},
                                     {"1024.7", 1024},
                                     {"1e12", pm::Texture::kMaxSide},
                                     {"0", 512},
                                     {"many", 1024}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        CommandLine({"-shadowSize", c.option});
        EXPECT_EQ(Make().GetResolution(), c.expected);
    }
    // Takes -shadowSize away again, so that the limits seen below come from SetResolution() alone.
    CommandLine({});
    ShadowMapManager& manager = Make();
    manager.SetResolution(300);
    EXPECT_EQ(manager.GetResolution(), 512);
    // 1 << 30 is 1073741824, which still fits an int32_t, so the clamp is what is tested and not
    // an overflow.
    manager.SetResolution(1 << 30);
    EXPECT_EQ(manager.GetResolution(), pm::Texture::kMaxSide);
}

TEST_F(ShadowManagerTest, BiasScalesWithTheResolutionOfTheLastCreation)
{
    ShadowMapManager& manager = Make();  // level 0: creation makes nothing and needs no device
    struct Case
    {
        int32_t resolution;
        float scale;
    };
    // The scale does not follow the size in one direction: it falls from 1.75 at 512 to 1.0 at
    // 2048 and is 2.0 at 4096. An effective bias is base times scale, so the near depth bias at
    // 512 is 0.0012 x 1.75 = 0.0021.
    for (const Case c : {Case{1024, 1.5f}, Case{512, 1.75f}, Case{2048, 1.0f}, Case{4096, 2.0f}})
    {
        SCOPED_TRACE(c.resolution);
        manager.SetResolution(c.resolution);
        // The manager starts at 1024, so the first pass need not change anything and either state
        // is accepted. The other passes must raise the flag.
        EXPECT_TRUE(manager.IsDirty() || c.resolution == 1024);
        ASSERT_TRUE(manager.CreateShadowTextures());
        EXPECT_FALSE(manager.IsDirty());
        EXPECT_FLOAT_EQ(manager.GetBiasScale(), c.scale);
        EXPECT_FLOAT_EQ(manager.GetEffectiveDepthBias(ShadowMapManager::kNearMap),
                        0.0012f * c.scale);
        EXPECT_FLOAT_EQ(manager.GetEffectiveDepthBias(ShadowMapManager::kFarMap), 0.003f * c.scale);
        EXPECT_FLOAT_EQ(manager.GetEffectiveDepthBias(2), 0.000105f * c.scale);
        EXPECT_FLOAT_EQ(manager.GetEffectiveNormalBias(ShadowMapManager::kFarMap), 0.1f * c.scale);
    }
    // Creation succeeded four times, yet at level 0 both switches stay off.
    EXPECT_FALSE(Switch("g_bShadowsEnabled"));
    EXPECT_FALSE(Switch("g_bShadowsUseDualShadowMaps"));
}

TEST_F(ShadowManagerTest, NoShadowNormalBiasAndTheNearReset)
{
    CommandLine({"-noShadowNormalBias"});
    ShadowMapManager& manager = Make();
    const float scale = manager.GetBiasScale();
    for (int32_t map = 0; map < ShadowMapManager::kSlotCount; ++map)
    {
        EXPECT_EQ(manager.GetEffectiveNormalBias(map), 0.0f) << map;
    }
    // The reset reaches the near map only. Its depth bias returns from 0.5 to 0.0012 and its
    // normal bias from 0 to 0.1, although the option is still on the command line, while the far
    // normal bias stays 0.
    manager.SetDepthBias(ShadowMapManager::kNearMap, 0.5f);
    manager.ResetSettings();
    EXPECT_FLOAT_EQ(manager.GetEffectiveNormalBias(ShadowMapManager::kNearMap), 0.1f * scale);
    EXPECT_FLOAT_EQ(manager.GetEffectiveDepthBias(ShadowMapManager::kNearMap), 0.0012f * scale);
    EXPECT_EQ(manager.GetEffectiveNormalBias(ShadowMapManager::kFarMap), 0.0f);
}

TEST_F(ShadowManagerTest, OverridesShapeTheEffectiveBiasesAndNoMapChangesNothing)
{
    ShadowMapManager& manager = Make();
    const float scale = manager.GetBiasScale();
    // The -1 marks let the test see that a refused GetDistanceOverride() leaves start untouched.
    float start = -1.0f;
    float end = -1.0f;
    EXPECT_FALSE(manager.GetDistanceOverride(ShadowMapManager::kFarMap, start, end));
    EXPECT_EQ(start, -1.0f);

    // The far override alone: the normal bias falls by |end - start| x 0.0125, at most by half.
    manager.SetDistanceOverride(ShadowMapManager::kFarMap, 10.0f, 30.0f);
    manager.EnableDistanceOverride(ShadowMapManager::kFarMap, true);
    ASSERT_TRUE(manager.GetDistanceOverride(ShadowMapManager::kFarMap, start, end));
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 30.0f);
    // |30 - 10| x 0.0125 = 0.25, so three quarters of the near map's normal bias remain. The far
    // depth bias is unchanged because it takes both overrides to scale it.
    EXPECT_FLOAT_EQ(manager.GetEffectiveNormalBias(ShadowMapManager::kNearMap),
                    0.1f * scale * (1.0f - 0.25f));
    EXPECT_FLOAT_EQ(manager.GetEffectiveDepthBias(ShadowMapManager::kFarMap), 0.003f * scale);
    // 200 x 0.0125 = 2.5 is held at 0.5, which halves 0.1 to 0.05. The override is still enabled
    // from before.
    manager.SetDistanceOverride(ShadowMapManager::kFarMap, 0.0f, 200.0f);
    EXPECT_FLOAT_EQ(manager.GetEffectiveNormalBias(ShadowMapManager::kNearMap), 0.05f * scale);

    // Both overrides: the depth bias scales by min(|far end - near end| x 0.0125, 1).
    manager.SetDistanceOverride(ShadowMapManager::kNearMap, 0.0f, 0.25f);  // end at least 1
    manager.EnableDistanceOverride(ShadowMapManager::kNearMap, true);
    ASSERT_TRUE(manager.GetDistanceOverride(ShadowMapManager::kNearMap, start, end));
    EXPECT_EQ(end, 1.0f);
    // The near end was raised from 0.25 to 1, so |41 - 1| x 0.0125 = 0.5 exactly.
    manager.SetDistanceOverride(ShadowMapManager::kFarMap, 0.0f, 41.0f);
    EXPECT_FLOAT_EQ(manager.GetEffectiveDepthBias(ShadowMapManager::kNearMap),
                    0.0012f * scale * 0.5f);

    // Index 8 names no map: every setter leaves the settings alone, the getters answer 0.
    const float nearDepth = manager.GetEffectiveDepthBias(ShadowMapManager::kNearMap);
    const float farNormal = manager.GetEffectiveNormalBias(ShadowMapManager::kFarMap);
    manager.SetDepthBias(ShadowMapManager::kNoMap, 9.0f);
    manager.SetNormalBias(ShadowMapManager::kNoMap, 9.0f);
    manager.SetDistanceOverride(ShadowMapManager::kNoMap, 5.0f, 500.0f);
    // Had this switched off a real map's override, the near depth bias compared below would no
    // longer be halved.
    manager.EnableDistanceOverride(ShadowMapManager::kNoMap, false);
    EXPECT_FALSE(manager.GetDistanceOverride(ShadowMapManager::kNoMap, start, end));
    EXPECT_EQ(manager.GetEffectiveDepthBias(ShadowMapManager::kNoMap), 0.0f);
    EXPECT_EQ(manager.GetEffectiveNormalBias(ShadowMapManager::kNoMap), 0.0f);
    EXPECT_EQ(manager.GetEffectiveDepthBias(ShadowMapManager::kNearMap), nearDepth);
    EXPECT_EQ(manager.GetEffectiveNormalBias(ShadowMapManager::kFarMap), farNormal);
    for (int32_t map = 0; map < ShadowMapManager::kSlotCount; ++map)
    {
        EXPECT_NE(manager.GetEffectiveDepthBias(map), 9.0f * scale) << map;
    }
}

TEST_F(ShadowManagerTest, LevelsDecideWhichMapsAreActiveAndMade)
{
    // The device must run before Make(): a manager made without one finds no texture method.
    StartDevice();
    struct Case
    {
        int32_t level;
        bool nearActive;
        bool farActive;
    };
    // The far map is active from level 1 upwards, the near map at level 3 only.
    const std::vector<Case> cases = {
        {0, false, false}, {1, false, true}, {2, false, true}, {3, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        SetShadows(c.level);
        ShadowMapManager& manager = Make();
        EXPECT_EQ(manager.GetTextureMethod(), ShadowMapManager::kMethodHardwareDepth);
        EXPECT_EQ(manager.GetFormat(), pm::kSurfaceD24S8);
        EXPECT_EQ(manager.IsMapActive(ShadowMapManager::kNearMap), c.nearActive);
        EXPECT_EQ(manager.IsMapActive(ShadowMapManager::kFarMap), c.farActive);
        EXPECT_FALSE(manager.IsMapActive(2));
        EXPECT_FALSE(manager.IsMapActive(ShadowMapManager::kNoMap));
        ASSERT_TRUE(manager.CreateShadowTextures());
        // Comparing the null test with a bool checks presence and absence in one line.
        EXPECT_EQ(manager.GetMapTexture(ShadowMapManager::kNearMap) != nullptr, c.nearActive);
        EXPECT_EQ(manager.GetMapTexture(ShadowMapManager::kFarMap) != nullptr, c.farActive);
        EXPECT_EQ(manager.GetMapDepthSurface(ShadowMapManager::kFarMap) != nullptr, c.farActive);
        EXPECT_EQ(manager.GetMapColourSurface(ShadowMapManager::kFarMap), nullptr);
        EXPECT_EQ(manager.GetDummyTarget() != nullptr, c.level != 0);
        for (int32_t map = 2; map < ShadowMapManager::kSlotCount; ++map)
        {
            EXPECT_EQ(manager.GetMapTexture(map), nullptr);
        }
        EXPECT_EQ(Switch("g_bShadowsEnabled"), c.level != 0);
        EXPECT_EQ(Switch("g_bShadowsUseDualShadowMaps"), c.level == 3);
        // These two go with the texture method and not with the level, so they are on even at
        // level 0.
        EXPECT_TRUE(Switch("g_bShadowsUseHardwarePcf"));
        EXPECT_TRUE(Switch("g_bShadowsUseNvidiaPcf"));
    }
}

TEST_F(ShadowManagerTest, TheFloatDepthMethodDrawsIntoColourTexturesOverOneDepthSurface)
{
    StartDevice();
    SetShadows(3);
    ShadowMapManager& manager = Make();
    ASSERT_TRUE(manager.CreateShadowTextures());
    // The method and format change at once, but the textures follow only at the next creation,
    // hence the dirty flag.
    manager.SetTextureMethod(ShadowMapManager::kMethodFloatDepth);
    EXPECT_TRUE(manager.IsDirty());
    EXPECT_EQ(manager.GetFormat(), pm::kSurfaceR32F);
    ASSERT_TRUE(manager.CreateShadowTextures());
    // The dummy target of the earlier creation is gone, and one depth surface as wide as the maps
    // serves both colour textures.
    EXPECT_EQ(manager.GetDummyTarget(), nullptr);
    ASSERT_NE(manager.GetDepthSurface(), nullptr);
    EXPECT_EQ(manager.GetDepthSurface()->GetWidth(), manager.GetResolution());
    for (int32_t map : {ShadowMapManager::kNearMap, ShadowMapManager::kFarMap})
    {
        EXPECT_NE(manager.GetMapColourSurface(map), nullptr) << map;
        EXPECT_EQ(manager.GetMapDepthSurface(map), nullptr) << map;
    }
    EXPECT_FALSE(Switch("g_bShadowsUseHardwarePcf"));
    manager.SetTextureMethod(ShadowMapManager::kMethodHardwareDepth);
    EXPECT_EQ(manager.GetFormat(), pm::kSurfaceD24S8);

    // Without a usable method nothing is made and the manager stays dirty.
    manager.SetTextureMethod(ShadowMapManager::kMethodNone);
    testsupport::TraceCapture traces("RENDERING -- ");
    EXPECT_FALSE(manager.CreateShadowTextures());
    EXPECT_TRUE(manager.IsDirty());
    // The near texture made by the previous creation does not survive the failed one.
    EXPECT_EQ(manager.GetMapTexture(ShadowMapManager::kNearMap), nullptr);
    EXPECT_EQ(traces.Count("Could not create near shadow texture render target."), 1u);
}

TEST_F(ShadowManagerTest, WithoutADeviceNoFormatIsOffered)
{
    // An active map is needed for creation to fail, since level 0 succeeds without a device. Level
    // 1 has only the far map, so the trace names that one.
    SetShadows(1);
    ShadowMapManager& manager = Make();
    EXPECT_EQ(ShadowMapManager::DetectShadowFormat(), pm::kSurfaceNone);
    EXPECT_EQ(manager.GetTextureMethod(), ShadowMapManager::kMethodNone);
    testsupport::TraceCapture traces("RENDERING -- ");
    EXPECT_FALSE(manager.CreateShadowTextures());
    EXPECT_TRUE(manager.IsDirty());
    EXPECT_EQ(traces.Count("Could not create far shadow texture render target."), 1u);
}

TEST_F(ShadowManagerTest, ShaderGlobalsAreSetOnceUntilReleased)
{
    StartDevice();
    ShadowMapManager& manager = Make();
    manager.SetResolution(1024);
    SetupShadowShaderGlobals();
    float resolution = 0.0f;
    ASSERT_TRUE(pm::ShaderGlobals::Get("ShadowTextureResolution", 1, &resolution));
    EXPECT_EQ(resolution, 1024.0f);
    float offset[2] = {};
    ASSERT_TRUE(pm::ShaderGlobals::Get("ShadowSampleOffsetPCF2", 3, offset));
    // Half a texel in each direction: 0.5 / 1024 = 0.00048828125.
    EXPECT_FLOAT_EQ(offset[0], 0.5f / 1024.0f);
    EXPECT_FLOAT_EQ(offset[1], 0.5f / 1024.0f);
    float matrix[16] = {};
    ASSERT_TRUE(pm::ShaderGlobals::Get("ShadowVPMatrixFar", 8, matrix));
    EXPECT_EQ(matrix[0], 1.0f);
    EXPECT_EQ(matrix[1], 0.0f);

    // A second set-up before the release does nothing.
    pm::ShaderGlobals::SetFloat("ShadowTextureResolution", 7.0f);
    // The 7 is a mark. It survives only if this call writes nothing, as a real set-up would put
    // 1024 back.
    SetupShadowShaderGlobals();
    ASSERT_TRUE(pm::ShaderGlobals::Get("ShadowTextureResolution", 1, &resolution));
    EXPECT_EQ(resolution, 7.0f);
    ReleaseShadowShaderGlobals();
    SetupShadowShaderGlobals();
    ASSERT_TRUE(pm::ShaderGlobals::Get("ShadowTextureResolution", 1, &resolution));
    EXPECT_EQ(resolution, 1024.0f);
}
