// The "GameEngine" and "GameEngineVesk" switches: renderer switches, super-screenshot options,
// the fog-of-war tint and the job scheduler's forking.
#include "game/gameengine/luagameengine.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tessar/scheduler.h"
#include "engine/util/statgraph.h"
#include "engine/velloc/velloc.h"
#include "game/dirt/terraindebug.h"
#include "game/gameengine/fowtexture.h"
#include "game/gameengine/ui/tiledscreenshot.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/viz/scenelist.h"
#include "game/viz/vizmanager.h"
#include "game/viz/waterreflectionsettings.h"
#include "support/tracecapture.h"

namespace
{
class LuaGameEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LuaGameEngine::Instance().Register(m_state));
        ASSERT_TRUE(LuaGameEngineVesk::Instance().Register(m_state));
    }
    void TearDown() override
    {
        LuaGameEngine::Instance().Unregister(m_state);
        LuaGameEngineVesk::Instance().Unregister(m_state);
        ModSetup::SetInstance(nullptr);
        DestroyFOWTextureInstance();
        TiledScreenshotOptions::Get() = TiledScreenshotOptions{};
        Tessar::SetEnableFork(true);
    }
    bool Boolean(const char* expression)
    {
        EXPECT_TRUE(m_state.RunString((std::string("result = ") + expression).c_str()))
            << m_state.GetLastError();
        bool value = false;
        m_state.GetBoolean("result", value);
        return value;
    }
    Velloc m_state{"engine"};
};

TEST_F(LuaGameEngineTest, SwitchesAndOptions)
{
    EXPECT_TRUE(Boolean("VIS_Wireframe()"));
    EXPECT_FALSE(Boolean("VIS_Wireframe()"));
    EXPECT_FALSE(LuaGameEngine::GetSwitches().wireframe[1]);
    EXPECT_TRUE(Boolean("VIS_OccCullToggleOBB()"));
    ASSERT_TRUE(
        m_state.RunString("VIS_MinimalShader(true) FX_SoftParticles(true) VIS_AutoZPrePass(true)"));
    EXPECT_TRUE(LuaGameEngine::GetSwitches().minimalShader);
    EXPECT_TRUE(LuaGameEngine::GetSwitches().softParticles);  // no device: no blocking flags

    testsupport::TraceCapture traces("SUPERSCREENSHOT -- ");
    ASSERT_TRUE(m_state.RunString("SS_Interval(250) SS_Individual(false)"));
    EXPECT_EQ(TiledScreenshotOptions::Get().intervalMilliseconds, 250);
    EXPECT_FALSE(TiledScreenshotOptions::Get().individualTiles);
    EXPECT_EQ(traces.Count("Set capture interval to 250 ms."), 1u);
    EXPECT_EQ(traces.Count("Individual frame saving is disabled."), 1u);
}

// FOW_Toggle with the tint enabled requests it off; FOW_EnableTint(true) requests it on.
TEST_F(LuaGameEngineTest, FogTint)
{
    ASSERT_TRUE(m_state.RunString("FOW_Toggle()"));  // no texture: nothing
    EXPECT_FALSE(Boolean("FOW_IsTintEnabled()"));
    ASSERT_TRUE(CreateFOWTextureInstance());
    EXPECT_TRUE(Boolean("FOW_IsTintEnabled()"));
    ASSERT_TRUE(m_state.RunString("FOW_Toggle()"));
    EXPECT_EQ(GetFOWTextureInstance()->GetPendingSwitch(), FOWTexture::kSwitchOff);
    ASSERT_TRUE(m_state.RunString("FOW_EnableTint(true)"));
    EXPECT_EQ(GetFOWTextureInstance()->GetPendingSwitch(), FOWTexture::kSwitchOn);
}

// Aggressive culling is the visual manager's: set, then toggled off and on again, each traced.
TEST_F(LuaGameEngineTest, AggressiveCulling)
{
    ASSERT_TRUE(m_state.RunString("Cull_ToggleAggressive()"));  // no visuals: nothing
    ASSERT_TRUE(Viz::Manager::Initialize());
    ASSERT_TRUE(Viz::Manager::Instance()->IsAggressiveCulling());
    testsupport::TraceCapture traces("VIZ -- Aggressive culling ");
    ASSERT_TRUE(m_state.RunString("Cull_SetAggressive(false)"));
    EXPECT_FALSE(Viz::Manager::Instance()->IsAggressiveCulling());
    ASSERT_TRUE(m_state.RunString("Cull_ToggleAggressive()"));
    EXPECT_TRUE(Viz::Manager::Instance()->IsAggressiveCulling());
    ASSERT_TRUE(m_state.RunString("Cull_ToggleAggressive()"));
    EXPECT_FALSE(Viz::Manager::Instance()->IsAggressiveCulling());
    EXPECT_EQ(traces.Count("Aggressive culling DISABLED."), 2u);
    EXPECT_EQ(traces.Count("Aggressive culling ENABLED."), 1u);
    Viz::Manager::Shutdown();
}

// Each listed scene's "Scene_<name>" channel flips; channels of other names are left alone.
TEST_F(LuaGameEngineTest, SceneToggleStatGraph)
{
    ASSERT_TRUE(m_state.RunString("scene_togglestatgraph()"));  // no scene list: nothing
    const StatGraph::Handle main = StatGraph::ChannelCreate("Scene_main");
    const StatGraph::Handle other = StatGraph::ChannelCreate("Scene_other");
    StatGraph::ChannelEnable(other, true);
    SceneList::Create();
    SceneList::Instance()->AddScene("main");
    ASSERT_TRUE(m_state.RunString("scene_togglestatgraph()"));
    EXPECT_TRUE(StatGraph::ChannelEnabled(main));
    EXPECT_TRUE(StatGraph::ChannelEnabled(other));
    ASSERT_TRUE(m_state.RunString("scene_togglestatgraph()"));
    EXPECT_FALSE(StatGraph::ChannelEnabled(main));
    SceneList::Destroy();
    StatGraph::ChannelDestroy(main);
    StatGraph::ChannelDestroy(other);
}

// The terrain's debug commands exist only in a session with the developer flag, and go again
// when the library is unregistered.
TEST(LuaGameEngineTerrainCommands, BoundOnlyWithTheDeveloperFlag)
{
    const char* const samples[] = {"dirt_debugtoggle", "dirt_showoverlay",
                                   "dirt_water_update_with_tight_aabb", "VIS_Wireframe"};
    for (const bool developer : {false, true})
    {
        SCOPED_TRACE(developer);
        Velloc state("engine");
        LuaGameEngine::SetDeveloper(developer);
        ASSERT_TRUE(LuaGameEngine::Instance().Register(state));
        for (size_t i = 0; i < Dirt::GetTerrainDebugCommandCount(); ++i)
        {
            const char* name = Dirt::GetTerrainDebugCommands()[i].name;
            EXPECT_EQ(state.GetType(name), developer ? LUA_TFUNCTION : LUA_TNIL) << name;
        }
        EXPECT_EQ(state.GetType(samples[3]), LUA_TFUNCTION);
        if (developer)
        {
            EXPECT_TRUE(state.RunString("dirt_setdebugstate('perfinfo', true)"));
            EXPECT_TRUE(Dirt::GetDebugState("perfinfo"));
        }
        else
        {
            EXPECT_FALSE(state.RunString("dirt_debugtoggle('perfinfo')", false));
        }
        // The flag may change while a state holds the commands: they are cleared all the same.
        LuaGameEngine::SetDeveloper(!developer);
        ASSERT_TRUE(LuaGameEngine::Instance().Unregister(state));
        for (const char* name : samples)
        {
            EXPECT_EQ(state.GetType(name), LUA_TNIL) << name;
        }
    }

    // Two states of one developer session: each keeps the commands until it is unregistered.
    LuaGameEngine::SetDeveloper(true);
    Velloc first("first");
    Velloc second("second");
    ASSERT_TRUE(LuaGameEngine::Instance().Register(first));
    ASSERT_TRUE(LuaGameEngine::Instance().Register(second));
    ASSERT_TRUE(LuaGameEngine::Instance().Unregister(first));
    EXPECT_EQ(first.GetType("grass_reload"), LUA_TNIL);
    EXPECT_EQ(second.GetType("grass_reload"), LUA_TFUNCTION);
    ASSERT_TRUE(LuaGameEngine::Instance().Unregister(second));
    EXPECT_EQ(second.GetType("grass_reload"), LUA_TNIL);

    LuaGameEngine::SetDeveloper(false);
    Dirt::ResetTerrainDebug();
}

// The water reflection's functions come with their settings record: made on register (kept when
// it exists), gone with the functions on unregister.
TEST_F(LuaGameEngineTest, WaterReflectionFunctionsAndTheirRecord)
{
    WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    ASSERT_NE(settings, nullptr);
    for (size_t i = 0; i < WaterReflectionSettings::GetLuaFunctionCount(); ++i)
    {
        const char* name = WaterReflectionSettings::GetLuaFunctions()[i].name;
        EXPECT_EQ(m_state.GetType(name), LUA_TFUNCTION) << name;
    }
    EXPECT_EQ(WaterReflectionSettings::GetLuaFunctionCount(), 11u);
    ASSERT_TRUE(m_state.RunString("water_reflection_enable(false)"));
    EXPECT_FALSE(settings->enabled);

    Velloc other("other");
    ASSERT_TRUE(LuaGameEngine::Instance().Register(other));
    EXPECT_EQ(WaterReflectionSettings::Instance(), settings);
    EXPECT_FALSE(settings->enabled);
    ASSERT_TRUE(LuaGameEngine::Instance().Unregister(other));
    EXPECT_EQ(WaterReflectionSettings::Instance(), nullptr);
    EXPECT_EQ(other.GetType("water_reflection_change_mode"), LUA_TNIL);

    // VIS_Wireframe's second switch is the reflection pass's.
    EXPECT_TRUE(Boolean("VIS_Wireframe()"));
    EXPECT_TRUE(WaterReflectionSettings::IsWireframe());
    EXPECT_FALSE(Boolean("VIS_Wireframe()"));
    EXPECT_FALSE(WaterReflectionSettings::IsWireframe());
}

// Forking is the scheduler's; a multiplayer match refuses the switch.
TEST_F(LuaGameEngineTest, ForkingIsRefusedInMultiplayer)
{
    ASSERT_TRUE(m_state.RunString("thread_enablefork(false)"));
    EXPECT_FALSE(Tessar::IsForkEnabled());
    ModSetup setup;
    setup.SetMultiplayer(true);
    ModSetup::SetInstance(&setup);
    testsupport::TraceCapture traces("thread_enablefork is refused");
    ASSERT_TRUE(m_state.RunString("thread_enablefork(true)"));
    EXPECT_FALSE(Tessar::IsForkEnabled());
    EXPECT_EQ(traces.Count(), 1u);
}
}  // namespace
