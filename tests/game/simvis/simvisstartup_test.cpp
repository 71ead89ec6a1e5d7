// The visual layer's start-up and shutdown: the "Command DB" step before it (its results, the
// databases' order, the precache of the global actions and "noprecache"), what Initialize makes
// (the material manager, the visual manager, the blueprint source, the factories through the
// registration hook, the command functions), a failed start that leaves nothing behind, the
// order of the shutdown as the dispatcher's flush sees it, and the trace of a shutdown without
// a visual manager. The blueprint source's references come from the warehouse, with the
// default for a name none is registered under.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/debug/tracehandlers.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/resource/refbase.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/commandfunctions/soundcommandfunctions.h"
#include "game/simvis/dcacommandfunctions.h"
#include "game/simvis/fxphysicsobjectmanager.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/simvis.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/viz/fxvizobserver.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcaactiondatabase.h"
#include "shared/fx/fxmanager.h"
#include "support/fatalmessage.h"
#include "support/tempfolder.h"
#include "testblueprints.h"

namespace
{
int g_registrations = 0;
void CountRegistration(Viz::Manager&)
{
    ++g_registrations;
}

// What the layer looks like when the dispatcher's flush reaches the sink.
class FlushWitness : public ActorAnimator
{
public:
    void FireEvent(uint32_t, std::string_view) override
    {
        soundAttach = SimVis::IsCommandFunctionRegistered("sound_attach");
        markerRemember = SimVis::IsCommandFunctionRegistered("marker_remember");
        splat = SimVis::IsCommandFunctionRegistered("splat_orphan");
        recoil = SimVis::IsCommandFunctionRegistered("vehiclephysics_recoil");
        visuals = Viz::Manager::Instance() != nullptr;
        blueprints = AnimatorBlueprintSource::Instance() != nullptr;
        ++flushed;
    }
    bool soundAttach = true;
    bool markerRemember = true;
    bool splat = true;
    bool recoil = false;
    bool visuals = false;
    bool blueprints = false;
    int flushed = 0;
};

class SimVisStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimatorDispatch::Instance().Clear();
        m_trace = dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); });
    }
    void TearDown() override
    {
        dbTrace::RemoveHandler(m_trace);
        SimVis::SetVisualFactoryRegistration(nullptr);
        ActorAnimator::SetInstance(nullptr);
    }
    bool Traced(const std::string& text) const
    {
        for (const std::string& line : m_lines)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> m_lines;

private:
    int m_trace = 0;
};
}  // namespace

// A data folder mounted as "SVTEST": the command blueprints of the sample commands and one
// global action.
class CommandDatabaseStepTest : public SimVisStartupTest
{
protected:
    static constexpr const char* kData = "SVTEST:";
    static constexpr const char* kActions = "SVTEST:Art\\Actions\\";

    void SetUp() override
    {
        SimVisStartupTest::SetUp();
        m_folder.Write("config/CommandBPDatabase.lua", R"(CommandBPDatabase = {
  { name = "setvariable", parameters = { { name = "Variable" }, { name = "Value", default = "0" } } },
  { name = "triggerevent", parameters = { { name = "Event" } } },
})");
        WriteAction("walk.action", "walk");
        ASSERT_TRUE(fs::FilePath::AddAlias("SVTEST", "simvis startup", m_folder.Path(), 0));
    }
    void TearDown() override
    {
        SimVis::UnloadCommandDatabases();
        while (CommandBPDatabase::Instance() != nullptr)
        {
            CommandBPDatabase::Release();
        }
        fs::FilePath::RemoveAlias("SVTEST", "simvis startup");
        SimVisStartupTest::TearDown();
    }
    void WriteAction(const std::string& file, const char* name)
    {
        dca::Action action;
        action.name = dca::GetKey(name);
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(256));
        {
            fs::Chunky chunky(stream);
            dca::WriteAction(chunky, action);
        }
        m_folder.Write("Art/Actions/" + file,
                       std::string(reinterpret_cast<const char*>(stream.GetBuffer()),
                                   stream.GetBufferLength()));
    }

    testsupport::TempFolder m_folder;
};

TEST_F(CommandDatabaseStepTest, MakesBothDatabasesOrReportsFailure)
{
    // No command blueprint file: nothing is made.
    EXPECT_EQ(SimVis::LoadCommandDatabases("SVTEST:nowhere\\", kActions), 2);
    EXPECT_EQ(CommandBPDatabase::Instance(), nullptr);
    EXPECT_EQ(dca::ActionDatabase::Instance(), nullptr);

    ASSERT_EQ(SimVis::LoadCommandDatabases(kData, kActions), 1);
    ASSERT_NE(CommandBPDatabase::Instance(), nullptr);
    EXPECT_EQ(CommandBPDatabase::Instance()->GetBlueprintCount(), 2u);
    ASSERT_NE(dca::ActionDatabase::Instance(), nullptr);
    EXPECT_EQ(dca::ActionDatabase::Instance()->GetActionCount(), 1u);

    // A second step: the action database is refused, the extra count on the command
    // blueprints is given back, and the first step's databases stay.
    const dca::ActionDatabase* first = dca::ActionDatabase::Instance();
    EXPECT_EQ(SimVis::LoadCommandDatabases(kData, kActions), 2);
    EXPECT_EQ(dca::ActionDatabase::Instance(), first);
    SimVis::UnloadCommandDatabases();
    EXPECT_EQ(dca::ActionDatabase::Instance(), nullptr);
    EXPECT_EQ(CommandBPDatabase::Instance(), nullptr);
}

TEST_F(CommandDatabaseStepTest, PrecacheReloadsTheActionsUnlessSkipped)
{
    ASSERT_EQ(SimVis::LoadCommandDatabases(kData, kActions), 1);
    const dca::ActionDatabase& actions = *dca::ActionDatabase::Instance();
    WriteAction("run.action", "run");

    EXPECT_FALSE(SimVis::PrecacheActions(true));  // "noprecache"
    EXPECT_TRUE(Traced("GAME -- Precaching Action"));
    EXPECT_EQ(actions.GetActionCount(), 1u);
    EXPECT_TRUE(SimVis::PrecacheActions(false));
    EXPECT_EQ(actions.GetActionCount(), 2u);

    // The console's reload reads the folder again: "dca_reload_actions" of the library.
    WriteAction("crawl.action", "crawl");
    Velloc console("console");
    LuaLibrary* library = LuaLibMan::FindLibrary(SimVis::kLuaLibraryName);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->Register(console));
    ASSERT_TRUE(VellocSave::LoadLuaText(console, "reloaded = dca_reload_actions()", "=console",
                                        VellocSave::Mode::Script));
    EXPECT_EQ(actions.GetActionCount(), 3u);
    library->Unregister(console);
    SimVis::UnloadCommandDatabases();
    EXPECT_FALSE(SimVis::ReloadActions());
    EXPECT_FALSE(SimVis::PrecacheActions(false));
}

TEST_F(CommandDatabaseStepTest, TheLayerRegistersTheSampleCommandFunctionsByID)
{
    ASSERT_EQ(SimVis::LoadCommandDatabases(kData, kActions), 1);
    CommandBPDatabase& commands = *CommandBPDatabase::Instance();
    ASSERT_TRUE(SimVis::Initialize(1));
    EXPECT_NE(MaterialManager::Instance(), nullptr);
    // Only the commands the file has blueprints for get a function.
    EXPECT_NE(commands.FindFunction("setvariable"), nullptr);
    EXPECT_NE(commands.FindFunction("triggerevent"), nullptr);
    EXPECT_EQ(commands.FindFunction("setstate"), nullptr);
    EXPECT_EQ(SimVis::GetAnimatorCommandFunctionCount(), 2u);

    // A later owner of a name keeps its function when the layer shuts down.
    ASSERT_NE(commands.RegisterFunction("triggerevent", new SimVis::TriggerEventFunction()), 0);
    SimVis::Shutdown();
    EXPECT_EQ(MaterialManager::Instance(), nullptr);
    EXPECT_EQ(commands.FindFunction("setvariable"), nullptr);
    EXPECT_NE(commands.FindFunction("triggerevent"), nullptr);
    EXPECT_EQ(SimVis::GetAnimatorCommandFunctionCount(), 0u);
}

TEST_F(CommandDatabaseStepTest, SoundMarkerAndVehicleCommandsLeaveAtShutdownTheOthersStay)
{
    m_folder.Write("config/CommandBPDatabase.lua", R"(CommandBPDatabase = {
  { name = "sound_attach", parameters = { { name = "patch" }, { name = "marker" } } },
  { name = "marker_remember", parameters = { { name = "remember" }, { name = "marker" } } },
  { name = "vehiclephysics_recoil", parameters = { { name = "marker" }, { name = "strength" } } },
  { name = "vehiclephysics_set_accel_factor", parameters = { { name = "acceleration_factor" } } },
  { name = "set_unit_occlusion", parameters = { { name = "mode" } } },
  { name = "remove_unit_occlusion", parameters = {} },
  { name = "set_team_colour", parameters = { { name = "primary_colour" } } },
})");
    ASSERT_EQ(SimVis::LoadCommandDatabases(kData, kActions), 1);
    CommandBPDatabase& commands = *CommandBPDatabase::Instance();
    ASSERT_TRUE(SimVis::Initialize(1));
    const char* const leaving[] = {"sound_attach", "marker_remember", "vehiclephysics_recoil",
                                   "vehiclephysics_set_accel_factor"};
    const char* const staying[] = {"set_unit_occlusion", "remove_unit_occlusion",
                                   "set_team_colour"};
    for (const char* name : leaving)
    {
        EXPECT_NE(commands.FindFunction(name), nullptr) << name;
    }
    for (const char* name : staying)
    {
        EXPECT_NE(commands.FindFunction(name), nullptr) << name;
    }
    // The option by name reaches the function the actions run.
    auto* sound = dynamic_cast<SimVis::SoundPlayFunction*>(commands.FindFunction("sound_attach"));
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(SimVis::SetCommandFunctionOption("sound_attach", 1));
    EXPECT_TRUE(sound->IsSuppressed());
    ASSERT_TRUE(SimVis::SetCommandFunctionOption("sound_attach", 0));
    EXPECT_FALSE(sound->IsSuppressed());
    SimVis::Shutdown();
    for (const char* name : leaving)
    {
        EXPECT_EQ(commands.FindFunction(name), nullptr) << name;
    }
    for (const char* name : staying)
    {
        EXPECT_NE(commands.FindFunction(name), nullptr) << name;
    }
}

TEST_F(CommandDatabaseStepTest, PhysicsCommandsAndTheEffectObjectManagerComeAndGoWithTheLayer)
{
    m_folder.Write("config/CommandBPDatabase.lua", R"(CommandBPDatabase = {
  { name = "physics_rig_add", parameters = { { name = "rigName" } } },
  { name = "physics_ragdoll_begin", parameters = {} },
})");
    ASSERT_EQ(SimVis::LoadCommandDatabases(kData, kActions), 1);
    CommandBPDatabase& commands = *CommandBPDatabase::Instance();
    ASSERT_TRUE(FXManager::Startup("simvisfx:", true, false, nullptr));
    ASSERT_TRUE(SimVis::Initialize(1));
    EXPECT_NE(commands.FindFunction("physics_rig_add"), nullptr);
    EXPECT_NE(commands.FindFunction("physics_ragdoll_begin"), nullptr);
    EXPECT_NE(
        dynamic_cast<SimVis::FXPhysicsObjectManager*>(FXManager::Instance()->GetObjectManager()),
        nullptr);
    // Its effect viz observer lives as long as it does.
    EXPECT_NE(GetFXVizObserver(), nullptr);
    SimVis::Shutdown();
    EXPECT_EQ(GetFXVizObserver(), nullptr);
    EXPECT_EQ(commands.FindFunction("physics_rig_add"), nullptr);
    EXPECT_EQ(commands.FindFunction("physics_ragdoll_begin"), nullptr);
    FXObjectManagerInterface* after = FXManager::Instance()->GetObjectManager();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(dynamic_cast<SimVis::FXPhysicsObjectManager*>(after), nullptr);
    FXManager::Shutdown();
}

TEST_F(SimVisStartupTest, StartsTheLayerAndShutsItDownInOrder)
{
    g_registrations = 0;
    SimVis::SetVisualFactoryRegistration(&CountRegistration);
    ASSERT_TRUE(SimVis::Initialize(1));
    EXPECT_TRUE(SimVis::IsInitialized());
    EXPECT_NE(Viz::Manager::Instance(), nullptr);
    EXPECT_NE(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_EQ(g_registrations, 1);
    EXPECT_TRUE(SimVis::IsCommandFunctionRegistered("sound_attach"));
    EXPECT_FALSE(SimVis::Initialize(1));  // once
    SimVis::RegisterSplatCommands();

    // The flush comes after the Lua library, the splat commands, "sound_attach" and
    // "marker_remember" went, and before the vehicle physics functions, the visual manager
    // and the blueprint source go.
    FlushWitness witness;
    ActorAnimator::SetInstance(&witness);
    AnimatorDispatch::Instance().FireEvent(3, "last words");
    bool callRan = false;
    AnimatorDispatch::Instance().IssueCall([&callRan] { callRan = true; });
    SimVis::Shutdown();
    EXPECT_EQ(witness.flushed, 1);
    EXPECT_FALSE(witness.soundAttach);
    EXPECT_FALSE(witness.markerRemember);
    EXPECT_FALSE(witness.splat);
    EXPECT_TRUE(witness.recoil);
    EXPECT_TRUE(witness.visuals);
    EXPECT_TRUE(witness.blueprints);
    EXPECT_FALSE(callRan);  // its session is gone
    EXPECT_FALSE(SimVis::IsInitialized());
    EXPECT_EQ(Viz::Manager::Instance(), nullptr);
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_TRUE(SimVis::GetCommandFunctionNames().empty());
    EXPECT_FALSE(Traced("Viz::Manager not initialized."));
}

TEST_F(SimVisStartupTest, AFailedStartLeavesNothingBehind)
{
    // The visual manager runs already: the blueprint source made for the start goes again.
    Viz::Manager::Initialize();
    EXPECT_FALSE(SimVis::Initialize(1));
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_FALSE(SimVis::IsCommandFunctionRegistered("sound_attach"));
    Viz::Manager::Shutdown();

    // A command function that cannot be registered: the ones registered before it, the
    // visual manager and the blueprint source go; the other owner's function stays.
    ASSERT_TRUE(SimVis::RegisterCommandFunction("vehiclephysics_recoil"));
    EXPECT_FALSE(SimVis::Initialize(1));
    EXPECT_FALSE(SimVis::IsInitialized());
    EXPECT_EQ(Viz::Manager::Instance(), nullptr);
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_FALSE(SimVis::IsCommandFunctionRegistered("sound_attach"));
    EXPECT_FALSE(SimVis::IsCommandFunctionRegistered("marker_remember"));
    EXPECT_TRUE(SimVis::IsCommandFunctionRegistered("vehiclephysics_recoil"));
    SimVis::UnregisterCommandFunction("vehiclephysics_recoil");

    // The blueprint source exists already.
    ASSERT_TRUE(AnimatorBlueprintSource::Create());
    EXPECT_FALSE(AnimatorBlueprintSource::Create());
    EXPECT_FALSE(SimVis::Initialize(1));
    EXPECT_EQ(Viz::Manager::Instance(), nullptr);
    AnimatorBlueprintSource::Destroy();

    ASSERT_TRUE(SimVis::Initialize(1));
    SimVis::Shutdown();
}

TEST_F(SimVisStartupTest, ShutdownWithoutAVisualManagerTraces)
{
    ASSERT_TRUE(SimVis::Initialize(1));
    Viz::Manager::Shutdown();
    SimVis::Shutdown();
    EXPECT_TRUE(Traced("Viz::Manager not initialized."));
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
}

TEST_F(SimVisStartupTest, TheDefaultBlueprintMustExist)
{
    testsupport::TempFolder data;
    ASSERT_TRUE(fs::FilePath::AddAlias("Data", "simvis default", data.Path(), 0));
    EXPECT_THAT(testsupport::FatalMessageOf([] { SimVis::RequireDefaultBlueprint(); }),
                ::testing::HasSubstr("Unable to load default ABP 'Data:Art/MissingABP.ABP'!"));
    data.Write("Art/MissingABP.ABP", "model = { \"cube\" }\n");
    EXPECT_EQ(testsupport::FatalMessageOf([] { SimVis::RequireDefaultBlueprint(); }), "");
    fs::FilePath::RemoveAlias("Data", "simvis default");
}

TEST_F(SimVisStartupTest, BlueprintReferencesComeFromTheWarehouse)
{
    ASSERT_TRUE(AnimatorBlueprintSource::Create());
    const simvistest::TestBlueprints blueprints{"art\\units\\trooper"};
    const AnimatorBlueprintSource& source = *AnimatorBlueprintSource::Instance();
    Inv::RefBase known;
    source.MakeAnimatorBlueprintRef("Art/Units/Trooper", known);
    ASSERT_TRUE(known.IsValid());
    EXPECT_FALSE(known.IsDefault());
    const auto* blueprint = dynamic_cast<const AnimatorBlueprint*>(known.GetResourceData());
    ASSERT_NE(blueprint, nullptr);
    EXPECT_STREQ(blueprint->GetName(), "art\\units\\trooper");

    // No name holds nothing.
    Inv::RefBase none;
    source.MakeAnimatorBlueprintRef("", none);
    EXPECT_EQ(none.GetResource(), nullptr);
    source.MakeAnimatorBlueprintRef(nullptr, known);
    EXPECT_EQ(known.GetResource(), nullptr);
    AnimatorBlueprintSource::Destroy();
}

TEST(LuaSimVisLibrary, BindsTheEffectsConsoleFunctionsAndClearsThem)
{
    Velloc console("console");
    LuaLibrary* library = LuaLibMan::FindLibrary(SimVis::kLuaLibraryName);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->Register(console));
    ASSERT_TRUE(VellocSave::LoadLuaText(console,
                                        "bound = type(fx_dump) == 'function' and "
                                        "type(fx_dumpTextures) == 'function'\n"
                                        "fx_setdebugopacity('text')\n"
                                        "opacity = fx_getdebugopacity()",
                                        "=console", VellocSave::Mode::Script));
    lua_State* state = console.GetState();
    lua_getglobal(state, "bound");
    EXPECT_TRUE(lua_toboolean(state, -1));
    lua_getglobal(state, "opacity");  // no renderer here
    EXPECT_EQ(lua_tonumber(state, -1), 0.0);
    lua_pop(state, 2);
    library->Unregister(console);
    lua_getglobal(state, "fx_dump");
    EXPECT_TRUE(lua_isnil(state, -1));
    lua_pop(state, 1);
}

TEST(LuaSimVisLibrary, TerrainAnimatorDebugSwitchesTheTerrainAnimatorsText)
{
    Velloc console("console");
    LuaLibrary* library = LuaLibMan::FindLibrary(SimVis::kLuaLibraryName);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->Register(console));
    const auto run = [&](const char* script)
    {
        EXPECT_TRUE(VellocSave::LoadLuaText(console, script, "=console", VellocSave::Mode::Script));
        lua_State* state = console.GetState();
        lua_getglobal(state, "result");
        const bool result = lua_toboolean(state, -1) != 0;
        lua_pop(state, 1);
        return result;
    };
    EXPECT_FALSE(run("result = terrain_animator_debug(true)"));  // no terrain animator
    ASSERT_TRUE(TerrainAnimator::Create(nullptr));
    EXPECT_TRUE(run("result = terrain_animator_debug(true)"));
    EXPECT_TRUE(TerrainAnimator::Instance()->IsDebug());
    EXPECT_TRUE(run("result = terrain_animator_debug(false)"));
    EXPECT_FALSE(TerrainAnimator::Instance()->IsDebug());
    TerrainAnimator::Destroy();
    library->Unregister(console);
}
