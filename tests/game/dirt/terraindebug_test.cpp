// The terrain's debug states, values and switches, driven through the Lua commands as the
// console calls them.
#include "game/dirt/terraindebug.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/util/debugrender.h"
#include "engine/util/debugrenderproxy.h"
#include "engine/util/statgraph.h"
#include "engine/velloc/velloc.h"
#include "game/dirt/terrainstats.h"
#include "support/tracecapture.h"

namespace
{
Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

class TerrainDebugTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Dirt::ResetTerrainDebug();
        LuaBinding::StaticBind(m_state, Dirt::GetTerrainDebugCommands(),
                               Dirt::GetTerrainDebugCommandCount());
    }
    void TearDown() override
    {
        LuaBinding::StaticClear(m_state, Dirt::GetTerrainDebugCommands(),
                                Dirt::GetTerrainDebugCommandCount());
        Dirt::ResetTerrainDebug();
    }
    void Run(const char* text) { ASSERT_TRUE(m_state.RunString(text)) << m_state.GetLastError(); }
    // The type of the global "result" after `result = <expression>`.
    int ResultType(const char* expression)
    {
        EXPECT_TRUE(m_state.RunString((std::string("result = ") + expression).c_str()))
            << m_state.GetLastError();
        return m_state.GetType("result");
    }
    bool BooleanResult(const char* expression)
    {
        EXPECT_EQ(ResultType(expression), LUA_TBOOLEAN) << expression;
        bool value = false;
        m_state.GetBoolean("result", value);
        return value;
    }

    Velloc m_state{"terraindebug"};
};

TEST_F(TerrainDebugTest, TheTableHoldsTheCommandsInOrder)
{
    const char* const names[] = {
        "dirt_showcollision",
        "dirt_showcollisionaabb",
        "dirt_aabbvislevel",
        "dirt_clearaabbvis",
        "dirt_setdumptexturename",
        "dirt_dumpterraintexture",
        "dirt_debugtoggle",
        "dirt_setdebugfloat",
        "dirt_cleardebugfloat",
        "dirt_getdebugstate",
        "dirt_setdebugstate",
        "dirt_setlayerlimit",
        "dirt_showoverlay",
        "dirt_showstats",
        "dirt_setlod",
        "dirt_setmaxerror",
        "dirt_rootlevel",
        "dirt_setdebugchunkrect",
        "dirt_water_update_with_tight_aabb",
        "grass_reload",
        "grass_save_texture",
        "grass_replace",
        "grass_cleanup",
        "grass_remove",
    };
    ASSERT_EQ(Dirt::GetTerrainDebugCommandCount(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
    {
        EXPECT_STREQ(Dirt::GetTerrainDebugCommands()[i].name, names[i]);
        EXPECT_EQ(m_state.GetType(names[i]), LUA_TFUNCTION) << names[i];
    }
}

// A state never set reads off; the toggle turns it on and traces it; the setter takes only a
// boolean; the getter answers a boolean, or nothing without a name.
TEST_F(TerrainDebugTest, TogglingAStateNeverSetTurnsItOn)
{
    EXPECT_FALSE(BooleanResult("dirt_getdebugstate('neverset')"));
    testsupport::TraceCapture traces;
    Run("dirt_debugtoggle('splatoverdraw')");
    EXPECT_TRUE(Dirt::GetDebugState(Key("splatoverdraw")));
    EXPECT_EQ(traces.Count("splatoverdraw turned on"), 1u);
    EXPECT_TRUE(BooleanResult("dirt_getdebugstate('splatoverdraw')"));
    Run("dirt_debugtoggle('splatoverdraw')");
    EXPECT_FALSE(Dirt::GetDebugState("splatoverdraw"));
    EXPECT_EQ(traces.Count("splatoverdraw turned off"), 1u);

    Run("dirt_setdebugstate('nograss', true) dirt_setdebugstate('norender', 1)");
    EXPECT_TRUE(Dirt::GetDebugState("nograss"));
    EXPECT_FALSE(Dirt::GetDebugState("norender")) << "a number is no boolean";
    Run("dirt_debugtoggle() dirt_debugtoggle({})");  // no name: nothing
    EXPECT_EQ(ResultType("dirt_getdebugstate()"), LUA_TNIL);
}

// Many states inserted out of order are all found after the lazy sort.
TEST_F(TerrainDebugTest, StatesSetInAnyOrderAreAllFound)
{
    const char* const names[] = {"zeta", "alpha", "mid", "beta", "omega", "gamma"};
    for (size_t i = 0; i < std::size(names); ++i)
    {
        Dirt::TerrainDebugStates::Set(Key(names[i]), i % 2 == 0);
    }
    Dirt::TerrainDebugStates::Set(Key("alpha"), true);  // replaced, not added twice
    for (size_t i = 0; i < std::size(names); ++i)
    {
        EXPECT_EQ(Dirt::GetDebugState(Key(names[i])), i % 2 == 0 || i == 1) << names[i];
    }
}

TEST_F(TerrainDebugTest, AFloatSetTwiceKeepsTheSecondAndClearRemovesIt)
{
    Run("dirt_setdebugfloat('bias', 1.5) dirt_setdebugfloat('other', 3)");
    Run("dirt_setdebugfloat('bias', -2.25)");
    float value = 0.0f;
    ASSERT_TRUE(Dirt::TerrainDebugValues::Get(Key("bias"), value));
    EXPECT_EQ(value, -2.25f);
    EXPECT_EQ(Dirt::TerrainDebugValues::GetCount(), 2u);
    Run("dirt_setdebugfloat('bias')");  // no number: nothing
    Run("dirt_cleardebugfloat('bias')");
    EXPECT_FALSE(Dirt::TerrainDebugValues::Get(Key("bias"), value));
    ASSERT_TRUE(Dirt::TerrainDebugValues::Get(Key("other"), value));
    EXPECT_EQ(value, 3.0f);
}

// With no argument the switch turns on and the frame stops clearing itself; with false the
// frame is cleared.
TEST_F(TerrainDebugTest, ShowCollisionKeepsAndClearsItsFrame)
{
    DebugRender::SetAutoClear(Dirt::kCollisionDebugFrame, true);
    Run("dirt_showcollision()");
    EXPECT_TRUE(Dirt::GetTerrainDebugSwitches().showCollision);
    EXPECT_FALSE(DebugRender::GetProxy().GetAutoClear(Dirt::kCollisionDebugFrame));
    DebugRender::Draw(DebugRender::Line{{0, 0, 0}, {1, 1, 1}}, Dirt::kCollisionDebugFrame);
    DebugRender::OnFrame();
    EXPECT_EQ(DebugRender::GetLines(Dirt::kCollisionDebugFrame).size(), 1u);

    Run("dirt_showcollision(false)");
    EXPECT_FALSE(Dirt::GetTerrainDebugSwitches().showCollision);
    EXPECT_TRUE(DebugRender::GetLines(Dirt::kCollisionDebugFrame).empty());
    Run("dirt_showcollisionaabb(1)");  // not a boolean false: on
    EXPECT_TRUE(Dirt::GetTerrainDebugSwitches().showCollisionAABB);
    EXPECT_FALSE(Dirt::GetTerrainDebugSwitches().showCollision);

    DebugRender::Draw(DebugRender::Line{{0, 0, 0}, {1, 0, 0}}, Dirt::kAABBDebugFrame);
    Run("dirt_clearaabbvis()");
    EXPECT_TRUE(DebugRender::GetLines(Dirt::kAABBDebugFrame).empty());
}

// A boolean is stored as it is; a number is converted to an integer first, so 0.7 is off.
TEST_F(TerrainDebugTest, ShowOverlayTakesABooleanOrAnInteger)
{
    struct Case
    {
        const char* call;
        bool on;
    };
    const Case cases[] = {
        {"dirt_showoverlay(true)", true},   {"dirt_showoverlay(0.7)", false},
        {"dirt_showoverlay(-3)", true},     {"dirt_showoverlay('x')", true},  // ignored
        {"dirt_showoverlay(false)", false}, {"dirt_showoverlay(1e300)", true},
        {"dirt_showoverlay(-0.9)", false},
    };
    for (const Case& c : cases)
    {
        Run(c.call);
        EXPECT_EQ(Dirt::GetTerrainDebugSwitches().showOverlay, c.on) << c.call;
    }
}

// The stored numbers: integers truncated toward zero and held to the int32 range, floats as
// f32; the chunk rectangle only with four numbers; wrong types change nothing.
TEST_F(TerrainDebugTest, StoredValuesTakeOnlyTheirTypes)
{
    Run("dirt_aabbvislevel(3.9) dirt_setlayerlimit(-2.5) dirt_setlod(1e20) dirt_rootlevel(-1e20)");
    Run("dirt_setmaxerror(0.125) dirt_water_update_with_tight_aabb(true)");
    Run("dirt_setdebugchunkrect(1, 2, 3, 4) dirt_setdebugchunkrect(9, 9, 9)");
    Run("dirt_setlod('x') dirt_water_update_with_tight_aabb(0) dirt_setmaxerror()");
    const Dirt::TerrainDebugSwitches& s = Dirt::GetTerrainDebugSwitches();
    EXPECT_EQ(s.aabbVisLevel, 3);
    EXPECT_EQ(s.layerLimit, -2);
    EXPECT_EQ(s.lod, 2147483647);
    EXPECT_EQ(s.rootLevel, -2147483647 - 1);
    EXPECT_EQ(s.maxError, 0.125f);
    EXPECT_TRUE(s.waterUpdateWithTightAABB);
    EXPECT_EQ(s.debugChunkRect[0], 1.0f);
    EXPECT_EQ(s.debugChunkRect[3], 4.0f);

    EXPECT_EQ(s.dumpFileName, "TerrainTexture.tga");
    Run("dirt_setdumptexturename() dirt_dumpterraintexture()");
    EXPECT_EQ(s.dumpFileName, "TerrainTexture.tga");
    EXPECT_TRUE(s.dumpRequest);
    Run("dirt_setdumptexturename('ground.tga')");
    EXPECT_EQ(s.dumpFileName, "ground.tga");
}

// All 27 terrain channels follow the switch.
TEST_F(TerrainDebugTest, ShowStatsSwitchesEveryTerrainChannel)
{
    Dirt::CreateTerrainStatChannels();
    Run("dirt_showstats(true)");
    for (int32_t stat = 0; stat < Dirt::kTerrainStatCount; ++stat)
    {
        EXPECT_TRUE(
            StatGraph::ChannelEnabled(Dirt::TerrainStatName(static_cast<Dirt::TerrainStat>(stat))))
            << stat;
    }
    Run("dirt_showstats(1)");  // not a boolean: nothing
    EXPECT_TRUE(StatGraph::ChannelEnabled("WaterOcclusionCulled"));
    Run("dirt_showstats(false)");
    EXPECT_FALSE(StatGraph::ChannelEnabled("TerrainGeometryRenderCalls"));
    EXPECT_FALSE(StatGraph::ChannelEnabled("WaterOcclusionCulled"));
}
}  // namespace
