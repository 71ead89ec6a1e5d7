// The render helpers (debug lines for presentation only, clamped colours, bounded), the misc
// library's deformation queue and profiling marks, and the state queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <memory>
#include <string>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/corvane/entity/entity.h"
#include "engine/debug/tracehandlers.h"
#include "game/dirt/craterkind.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luapathfindingdebug.h"
#include "game/gamemod/scripting/scriptdebuglines.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"

namespace
{
// Calls the render, misc, state and pathfinding debug functions from Lua and reads what they leave
// behind in C++: queued debug lines, a deformed terrain, action groups and debug switches. Much of
// that lives in process-wide objects, so the fixture empties the line queue before and after each
// test, and tests that create managers destroy them again. The world holds one player and one
// entity that is created but not spawned, which the state and action tests rely on. Error returns
// the script's error text, empty on success.
class RenderMiscStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(Player::Base_PlayerID)));
        // The entity gets no blueprint and is never spawned. The state queries find no states on
        // it, and the single actions have nothing to act on.
        m_world->CreateEntity(nullptr, Player::Base_PlayerID, Math::Vector3f{});
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name :
             {"modworld", "renderhelpers", "modmisc", "modstates", "pathfindingdebug"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
        // Take hands over the queued lines and empties the queue, so lines left by an earlier test
        // are not counted here.
        ScriptDebugLines::Instance().Take();
    }
    void TearDown() override
    {
        ScriptDebugLines::Instance().Take();
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    // A script that runs through gives an empty string, so tests compare with "" for success and
    // search the text for an expected refusal.
    std::string Error(const std::string& text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }

    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<Dirt::Terrain> m_terrain;  // outlives the world
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(RenderMiscStatesTest, DebugLinesGoToPresentationOnly)
{
    // This holds the number of random draws so far, compared again at the end. Debug drawing must
    // not advance the simulation's random stream.
    const uint32_t checksum = m_world->GetRandomDrawCount();
    struct Case
    {
        const char* call;
        size_t lines;
        uint32_t colour;  // of the first line
        const char* category;
    };
    // Colours are clamped to 0..255 and cut to whole numbers, with full alpha in front: 300, -5
    // and 17.9 become FF, 00 and 11, giving 0xFFFF0011. No segments or a radius that is not a
    // number draws nothing and raises no error. A category that is missing, nil or a number falls
    // back to "TerrainLine".
    const Case cases[] = {
        {"dr_terraincircle({x = 0, y = 0, z = 0}, 5, 300, -5, 17.9, 8, 'circles')", 8, 0xFFFF0011,
         "circles"},
        {"dr_terraincircle({x = 0, y = 0, z = 0}, 5, 1, 2, 3, 0, 'none')", 0, 0, ""},
        {"dr_terraincircle({x = 0, y = 0, z = 0}, 0/0, 1, 2, 3, 4, 'nan')", 0, 0, ""},
        {"dr_terrainrect({x = 1, y = 0, z = 2}, 3, 4, 0, 255, 0, 0)", 4, 0xFF00FF00, "TerrainLine"},
        {"dr_drawline({x = 0, y = 0, z = 0}, {x = 1, y = 2, z = 3}, 256, 0, 0, 'path')", 1,
         0xFFFF0000, "path"},
        {"dr_drawline({x = 0, y = 0, z = 0}, {x = 1, y = 2, z = 3}, 1, 2, 3, 7)", 1, 0xFF010203,
         "TerrainLine"},
        {"dr_drawline({x = 0, y = 0, z = 0}, {x = 1, y = 2, z = 3}, 1, 2, 3, nil)", 1, 0xFF010203,
         "TerrainLine"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Error(c.call), "") << c.call;
        // Taking the lines after each call keeps the count of one case out of the next.
        const auto lines = ScriptDebugLines::Instance().Take();
        ASSERT_EQ(lines.size(), c.lines) << c.call;
        // Cases that expect no lines have no first line to read, so their colour and category go
        // unused.
        if (!lines.empty())
        {
            EXPECT_EQ(lines[0].colour, c.colour) << c.call;
            EXPECT_EQ(lines[0].category, c.category) << c.call;
        }
    }
    // A circle's points sit 0.3 above the (flat) terrain and close the ring.
    ASSERT_EQ(Error("dr_terraincircle({x = 10, y = 50, z = 0}, 2, 0, 0, 0, 4, 'c')"), "");
    const auto circle = ScriptDebugLines::Instance().Take();
    ASSERT_EQ(circle.size(), 4u);
    // The first point lies at the centre plus the radius along x, 10 + 2 = 12. The centre's y of
    // 50 plays no part, because the height comes from the terrain.
    EXPECT_FLOAT_EQ(circle[0].from.x, 12.0f);
    EXPECT_FLOAT_EQ(circle[0].from.y, 0.3f);
    // The last point is reached by going once round the circle, so it meets the first only within
    // rounding.
    EXPECT_NEAR(circle[3].to.x, 12.0f, 1e-5f);
    // Angle 0: an axis-aligned rectangle 2 x 3 by 2 x 4, corners 0.2 up.
    ASSERT_EQ(Error("dr_terrainrect({x = 1, y = 0, z = 2}, 3, 4, 1, 1, 1, 0)"), "");
    const auto rect = ScriptDebugLines::Instance().Take();
    ASSERT_EQ(rect.size(), 4u);
    // The sizes count from the centre to each side: 1 + 3 = 4 and 2 + 4 = 6 for the first corner,
    // 1 - 3 = -2 and 2 - 4 = -2 for the third.
    EXPECT_EQ(rect[0].from, (Math::Vector3f{4.0f, 0.2f, 6.0f}));
    EXPECT_EQ(rect[1].from, (Math::Vector3f{-2.0f, 0.2f, 6.0f}));
    EXPECT_EQ(rect[2].from, (Math::Vector3f{-2.0f, 0.2f, -2.0f}));
    // Bounded: a huge segment count draws at most the queue's limit, more are dropped.
    ASSERT_EQ(Error("dr_terraincircle({x = 0, y = 0, z = 0}, 5, 1, 1, 1, 4294967295, 'c') "
                    "dr_drawline({x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, 1, 1, 1, 'x')"),
              "");
    EXPECT_EQ(ScriptDebugLines::Instance().GetPendingCount(), ScriptDebugLines::kMaxLines);
    // The circle alone fills the queue and stops at the limit without counting its remaining
    // segments. Only the single line drawn after it is recorded as dropped.
    EXPECT_EQ(ScriptDebugLines::Instance().GetDroppedCount(), 1u);
    ScriptDebugLines::Instance().Take();
    // Taking the lines also sets the dropped count back to zero.
    EXPECT_EQ(ScriptDebugLines::Instance().GetDroppedCount(), 0u);
    // Drawing drew nothing from the simulation's random stream.
    EXPECT_EQ(m_world->GetRandomDrawCount(), checksum);
}

TEST_F(RenderMiscStatesTest, MiscAndStateQueries)
{
    // Profiling marks accept any name, even an empty one, and a deformation without a name passes
    // quietly. State index 17 equals the maximum and index 0 has no state on this entity. Both
    // give nil instead of an error.
    EXPECT_EQ(Error(R"(
        ModMisc_ProfileStart('anything') ModMisc_ProfileEnd('')
        ModMisc_ApplyDeformation('', 1, 2, 1, 1, 1)
        assert(ENTITY_MAXSTATES == 17 and SQUAD_MAXSTATES == 20)
        local e = World_GetEntity(0)
        assert(Entity_StateName(e, 17) == nil and Entity_StateName(e, 0) == nil)
        assert(not Entity_StateEnabled(e, 2) and not Entity_StateProcessingEnabled(e))
    )"),
              "");
}
// A script's deformation takes its scales: the crater 12 x 4 (x by z) of the bowl 1 deep made
// twice as deep lands in the next step.
TEST_F(RenderMiscStatesTest, ScriptDeformationsAreScaled)
{
    // The fixture keeps the terrain because the world is given only a pointer to it, which has to
    // stay valid until the world is destroyed.
    m_terrain = Dirt::BuildTerrain(*Dirt::TerrainData::MakeFlat(33, 33, 32.0f, 32.0f));
    m_world->SetTerrain(m_terrain.get());
    ModTerrainDeformation::Create();
    TerrainDeformManager::Create();
    // The kind must be defined under this name before the script asks for it. Its bowl is 1 deep,
    // the base for the scales below.
    TerrainDeformManager::i()->DefineKind("crater", terraintest::MakeBowlKind(1.0f));
    ASSERT_EQ(Error("ModMisc_ApplyDeformation('crater', 0, 0, 12, 4, 2)"), "");
    // In Lua 0/0 is not a number. It is refused with an error, and the depth measured below is
    // that of the first call alone.
    EXPECT_NE(Error("ModMisc_ApplyDeformation('crater', 0, 0, 0/0, 1, 1)")
                  .find("ModMisc_ApplyDeformation: a value is not finite"),
              std::string::npos);
    // The script call only queues the deformation, so the heights change when the world takes a
    // step.
    m_world->Simulate();
    const SimTerrain& terrain = *m_world->GetTerrain();
    // Depth 1 times the scale 2 gives -2 at the centre. A width of 12 reaches 6 along x, so x = 4
    // lies inside the crater. A length of 4 reaches 2 along z, so z = 3 is untouched and exactly
    // 0.
    EXPECT_NEAR(terrain.GetHeight(0.0f, 0.0f), -2.0f, 0.05f);
    EXPECT_LT(terrain.GetHeight(4.0f, 0.0f), -0.5f) << "wide along x";
    EXPECT_EQ(terrain.GetHeight(0.0f, 3.0f), 0.0f) << "short along z";
    // Both managers are process-wide and are destroyed in reverse order of creation, so later
    // tests start without them.
    TerrainDeformManager::Destroy();
    ModTerrainDeformation::Destroy();
}

// The single actions: nothing on an entity that is not alive and spawned; a dca trigger runs
// on in the world's action updater.
TEST_F(RenderMiscStatesTest, SingleActionsFromScripts)
{
    EXPECT_EQ(Error("ModMisc_MakeWreckAction(World_GetEntity(0)) "
                    "ModMisc_OOCAction(World_GetEntity(0))"),
              "");
    ActionUpdater& updater = ActionWorld::Current()->GetUpdater();
    // A new group may still be pending or already running, so the two counts are added to find it
    // in either place.
    const size_t before = updater.GetGroupCount() + updater.GetPendingGroupCount();
    ASSERT_EQ(Error("ModMisc_TriggerDcaAction('dust_cloud', 0.05, {x = 1, y = 0, z = 2}, "
                    "World_GetPlayerAt(1))"),
              "");
    EXPECT_EQ(updater.GetGroupCount() + updater.GetPendingGroupCount(), before + 1);
    // A value as large as 1e30 must raise a script error instead of starting an action.
    EXPECT_NE(Error("ModMisc_TriggerDcaAction('dust_cloud', 1e30, {x = 1, y = 0, z = 2}, "
                    "World_GetPlayerAt(1))"),
              "");
}

TEST_F(RenderMiscStatesTest, PathfindingDebugSwitches)
{
    std::vector<std::string> trace;
    // The handler writes into the local trace, so it has to be removed before that vector goes out
    // of scope.
    const auto handler = dbTrace::AddHandler([&](const char* line) { trace.emplace_back(line); });
    EXPECT_EQ(Error("pf_debug(3) assert(pf_getdebug() == 3) pf_verbose(2) pf_anal(1) pf_old(true) "
                    "pf_sectorcount() pf_memusage()"),
              "");
    dbTrace::RemoveHandler(handler);
    const LuaPathfindingDebug::Switches& switches = LuaPathfindingDebug::GetSwitches();
    EXPECT_EQ(switches.debugLevel, 3);
    EXPECT_EQ(switches.verboseLevel, 2);
    EXPECT_EQ(switches.analysisLevel, 1);
    EXPECT_TRUE(switches.oldPathfinder);
    // The sector count is visible only as trace output. The text is looked for anywhere in the
    // trace, and the number after it is not checked.
    EXPECT_NE(std::find_if(trace.begin(), trace.end(),
                           [](const std::string& line)
                           { return line.find("Sector count: ") != std::string::npos; }),
              trace.end());
    EXPECT_NE(Error("pf_debug('x')").find("Invalid parameter 1"), std::string::npos);
    // The switches are static and not part of the world, so the debug level and the old pathfinder
    // switch are put back by hand.
    EXPECT_EQ(Error("pf_debug(0) pf_old(false)"), "");
}
}  // namespace
