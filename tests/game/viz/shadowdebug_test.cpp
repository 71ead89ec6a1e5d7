// The shadow and post-process debug commands, bound with the SimVis library.
#include "game/viz/shadowdebug.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/simvis/simvis.h"
#include "shared/renderanim/shadowmapmanager.h"

namespace
{
// Runs Lua snippets that call the shadow and post-process debug commands, then reads the C++ state
// back to see what each command changed. The fixture installs the binding hooks before it
// registers the SimVis library, because registering is what binds the commands and brings the two
// settings singletons to life. A snippet that passes an unusable argument still succeeds, so most
// checks rest on the state of ShadowDebugSettings, PostProcessDebugSwitches or ShadowMapManager
// and not on the result of Run. Teardown goes in reverse: the library leaves while the unbind hook
// is still installed.
class ShadowDebugTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SystemConfig::Initialize();
        SystemConfig::Instance().SetSetting(PostProcessing(), 2);
        ASSERT_TRUE(ShadowMapManager::Create());
        SimVis::SetLuaBindingHooks(&BindShadowDebugCommands, &UnbindShadowDebugCommands);
        ASSERT_TRUE(m_lua.RegisterLibrary(SimVis::kLuaLibraryName));
    }
    void TearDown() override
    {
        // Must come before the hooks are cleared, so that the unbind hook still runs. One test has
        // already deregistered the library itself, so this call also has to cope with a library
        // that is gone.
        m_lua.DeRegisterLibrary(SimVis::kLuaLibraryName);
        SimVis::SetLuaBindingHooks(nullptr, nullptr);
        ShadowMapManager::Destroy();
        SystemConfig::Shutdown();
    }
    static Dictionary::Key PostProcessing()
    {
        return Dictionary::Instance().GetKey("PostProcessing");
    }
    bool Run(const std::string& code) { return m_lua.RunString(code.c_str(), false); }
    ShadowMapManager& Shadows() { return *ShadowMapManager::Instance(); }
    ShadowDebugSettings& Settings() { return *ShadowDebugSettings::Instance(); }

    Velloc m_lua{"debug commands"};
};
}  // namespace

TEST_F(ShadowDebugTest, TheStatesLiveWhileTheCommandsAreBound)
{
    ASSERT_NE(ShadowDebugSettings::Instance(), nullptr);
    ASSERT_NE(PostProcessDebugSwitches::Instance(), nullptr);
    EXPECT_EQ(Settings().GetLightDepth(), 64.0f);
    EXPECT_EQ(Settings().GetDisplay(1).position[0], 0.5f);
    EXPECT_EQ(Settings().GetDisplay(6).position[1], 0.5f);
    EXPECT_EQ(Settings().GetDisplayColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(Run("shadowmap_grid()"));
    EXPECT_TRUE(Settings().IsGridShown());
    // Deregistering runs the unbind hook, which ends both singletons. References taken earlier
    // through Settings() must not be used after this point.
    m_lua.DeRegisterLibrary(SimVis::kLuaLibraryName);
    EXPECT_EQ(ShadowDebugSettings::Instance(), nullptr);
    EXPECT_EQ(PostProcessDebugSwitches::Instance(), nullptr);
    // The global function went with the library, so the chunk itself now fails, unlike a bound
    // command that ignores its arguments.
    EXPECT_FALSE(Run("shadowmap_grid()"));
}

TEST_F(ShadowDebugTest, MapNamesOtherThanNearAndFarChangeNothing)
{
    EXPECT_TRUE(Run("shadowmap_display('middle', true)"));
    EXPECT_TRUE(Run("shadowmap_display('Far', true)"));  // names are exact
    // Looks at every map, since a wrong name that fell through to some default map would show up
    // here. In the commands 'near' is map 0 and 'far' is map 1.
    for (int32_t map = 0; map < ShadowDebugSettings::kMaps; ++map)
    {
        EXPECT_FALSE(Settings().GetDisplay(map).shown) << map;
    }
    EXPECT_TRUE(Run("shadowmap_display('far', true)"));
    EXPECT_TRUE(Settings().GetDisplay(1).shown);
    EXPECT_TRUE(Run("shadowmap_display_position('near', -0.25, 0.75)"));
    EXPECT_TRUE(Run("shadowmap_display_size('near', 0.125, 0.25)"));
    EXPECT_EQ(Settings().GetDisplay(0).position[0], -0.25f);
    EXPECT_EQ(Settings().GetDisplay(0).size[1], 0.25f);

    // The bias is compared with its earlier value because both an unknown map name and a
    // non-numeric bias have to leave it alone.
    const float before = Shadows().GetEffectiveDepthBias(ShadowMapManager::kFarMap);
    EXPECT_TRUE(Run("shadowmap_depth_bias('middle', 5)"));
    EXPECT_TRUE(Run("shadowmap_depth_bias('far', 'x')"));  // the wrong type does nothing
    EXPECT_EQ(Shadows().GetEffectiveDepthBias(ShadowMapManager::kFarMap), before);
    EXPECT_TRUE(Run("shadowmap_depth_bias('far', 0.5)"));
    // The command sets the unscaled bias; the manager multiplies it by its bias scale when asked
    // for the effective one.
    EXPECT_FLOAT_EQ(Shadows().GetEffectiveDepthBias(ShadowMapManager::kFarMap),
                    0.5f * Shadows().GetBiasScale());

    EXPECT_TRUE(Run("shadowmap_set_distance_override('near', 2, 0.5)"));
    EXPECT_TRUE(Run("shadowmap_toggle_distance_override('near', true)"));
    float start = 0.0f;
    float end = 0.0f;
    ASSERT_TRUE(Shadows().GetDistanceOverride(ShadowMapManager::kNearMap, start, end));
    EXPECT_EQ(start, 2.0f);
    // The end is not the 0.5 passed in: start 2 with 0.5 reads back as 2 * 0.5 = 1.0.
    EXPECT_EQ(end, 1.0f);

    // The capture command gets no boolean here and still switches its flag on, for the far map
    // alone.
    EXPECT_TRUE(
        Run("shadow_captureobjectsinshadow('far'); shadow_setdebugconvexhull('near', true)"));
    EXPECT_TRUE(Settings().GetCaptureObjects(1));
    EXPECT_FALSE(Settings().GetCaptureObjects(0));
    EXPECT_TRUE(Settings().GetDebugHull(0));
}

TEST_F(ShadowDebugTest, ResolutionIsTruncatedAndClamped)
{
    struct Case
    {
        const char* argument;
        int32_t expected;
    };
    // 300 is raised to the minimum of 512 and 1024.7 loses its fraction. 1e300 does not fit an
    // int32_t, so it has to be limited before any conversion, and 0/0 is NaN, which ends at the
    // minimum.
    const Case cases[] = {
        {"300", 512}, {"1024.7", 1024}, {"1e300", pm::Texture::kMaxSide}, {"0/0", 512}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // Starts each case from 2048, a value none of them expects, so a command that did nothing
        // would fail the check.
        EXPECT_TRUE(Run("shadowmap_resolution(2048)"));
        EXPECT_TRUE(Run(std::string("shadowmap_resolution(") + c.argument + ")"));
        EXPECT_EQ(Shadows().GetResolution(), c.expected);
    }
    // Lua would turn '4096' into a number where one is needed, but the command wants a real number
    // and leaves 2048.
    EXPECT_TRUE(Run("shadowmap_resolution(2048); shadowmap_resolution('4096')"));
    EXPECT_EQ(Shadows().GetResolution(), 2048);
}

TEST_F(ShadowDebugTest, ToggleCyclesTheLevelAndTakesExactNames)
{
    EXPECT_EQ(Shadows().GetShadowLevel(), 0);
    EXPECT_TRUE(Run("shadowmap_toggle('high')"));
    EXPECT_EQ(Shadows().GetShadowLevel(), 3);
    EXPECT_TRUE(Run("shadowmap_toggle('HIGH')"));
    EXPECT_TRUE(Run("shadowmap_toggle('low')"));
    EXPECT_EQ(Shadows().GetShadowLevel(), 1);
    // Repeated from level 1: the first 'HIGH' came at level 3, where ignoring it and obeying it
    // look the same.
    EXPECT_TRUE(Run("shadowmap_toggle('HIGH')"));
    EXPECT_EQ(Shadows().GetShadowLevel(), 1);
    // Without an argument the level steps up by one: 1 to 2 to 3, and the next call wraps from 3
    // to 0.
    EXPECT_TRUE(Run("shadowmap_toggle(); shadowmap_toggle()"));
    EXPECT_EQ(Shadows().GetShadowLevel(), 3);
    EXPECT_TRUE(Run("shadowmap_toggle()"));
    EXPECT_EQ(Shadows().GetShadowLevel(), 0);
    EXPECT_TRUE(Run("shadowmap_toggle('med')"));
    EXPECT_EQ(Shadows().GetShadowLevel(), 2);
    // A wrong type is not treated like a missing argument, which would have stepped 2 to 3.
    EXPECT_TRUE(Run("shadowmap_toggle(5)"));  // not a string: nothing
    EXPECT_EQ(Shadows().GetShadowLevel(), 2);
}

TEST_F(ShadowDebugTest, TheTextureFormatGoesByNameIgnoringCaseOrFlips)
{
    EXPECT_TRUE(Run("shadowmap_toggle_textureformat('floatdepth')"));
    EXPECT_EQ(Shadows().GetTextureMethod(), ShadowMapManager::kMethodFloatDepth);
    EXPECT_TRUE(Run("shadowmap_toggle_textureformat('Other')"));
    EXPECT_EQ(Shadows().GetTextureMethod(), ShadowMapManager::kMethodFloatDepth);
    EXPECT_TRUE(Run("shadowmap_toggle_textureformat()"));
    EXPECT_EQ(Shadows().GetTextureMethod(), ShadowMapManager::kMethodHardwareDepth);
    // Moves off the hardware method first; otherwise the next line could be ignored and the check
    // would still pass.
    EXPECT_TRUE(Run("shadowmap_toggle_textureformat('FLOATDEPTH')"));
    EXPECT_TRUE(Run("shadowmap_toggle_textureformat('HardwareDEPTH')"));
    EXPECT_EQ(Shadows().GetTextureMethod(), ShadowMapManager::kMethodHardwareDepth);
    EXPECT_TRUE(Run("shadowmap_toggle_pcf(); shadowmap_toggle_pcf(false)"));
}

TEST_F(ShadowDebugTest, ColoursAreClampedAndSwitchesFlip)
{
    EXPECT_TRUE(Run("shadowmap_display_colour(300, -5, 128, 255)"));
    // Channels are clamped to 0..255 and packed with alpha in the top byte: 300 gives FF, -5 gives
    // 00, 128 gives 80.
    EXPECT_EQ(Settings().GetDisplayColour(), 0xFFFF0080u);    // (255, 0, 128, 255)
    EXPECT_TRUE(Run("shadowmap_display_colour(1.9, 2, 3)"));  // too few: nothing
    EXPECT_EQ(Settings().GetDisplayColour(), 0xFFFF0080u);
    EXPECT_TRUE(Run("shadowmap_display_colour(1.9, 2, 3, 4.99)"));
    // Fractions are cut, not rounded: 1.9 becomes 1 and 4.99 becomes 4, so alpha 04 precedes 01,
    // 02, 03.
    EXPECT_EQ(Settings().GetDisplayColour(), 0x04010203u);

    EXPECT_TRUE(Run("shadowmap_lock_frustum(true); shadowmap_light_depth(12.5)"));
    EXPECT_TRUE(Settings().IsFrustumLocked());
    EXPECT_EQ(Settings().GetLightDepth(), 12.5f);
    EXPECT_TRUE(Run("shadowmap_frustum_in_shadow()"));
    EXPECT_TRUE(Settings().IsFrustumInShadow());

    PostProcessDebugSwitches& switches = *PostProcessDebugSwitches::Instance();
    EXPECT_TRUE(switches.IsBlurOn());  // "PostProcessing" 2
    EXPECT_TRUE(switches.IsExposureOn());
    EXPECT_TRUE(Run("postprocess_toggle_blur(); postprocess_toggle_exposure()"));
    EXPECT_FALSE(switches.IsBlurOn());
    EXPECT_FALSE(switches.IsExposureOn());
    SystemConfig::Instance().SetSetting(PostProcessing(), 1);
    EXPECT_FALSE(switches.IsBlurOn());
    SystemConfig::Instance().SetSetting(PostProcessing(), 3);
    // The blur command had switched blur off, yet the new setting brings it back, so a toggle does
    // not outlast a change of "PostProcessing".
    EXPECT_TRUE(switches.IsBlurOn());
}
