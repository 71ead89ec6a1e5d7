// The library "SimVis" in a console state: the highest level of detail with its bound of 4,
// the forced level, the effect and object switches with their filters, the traced no-ops, the
// terrain animator switch with and without a terrain animator, and the object list dump (names
// counted, in byte order).
#include "game/simvis/luasimvis.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/logfile.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/simvis.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"
#include "support/tempfolder.h"

namespace
{
// An object that is only a name.
class NamedObject final : public Viz::Object
{
public:
    explicit NamedObject(std::string name) : Viz::Object(-1, false), m_name(std::move(name)) {}
    void Initialise() override {}
    void SetActive(bool) override {}
    void Update(float, bool) override {}
    void Render(Viz::View*, Viz::RenderContext*, Dictionary::Key) override {}
    bool IsVisibleIn(const Math::Frustum&) const override { return false; }
    bool IntersectsSphere(const Math::Spheref&) const override { return false; }
    bool IntersectRay(const Math::Rayf&, float&, bool) const override { return false; }
    // Points into m_name, so the text is valid only while the object lives.
    const char* GetName() const override { return m_name.c_str(); }
    int32_t GetRenderClass(int32_t) const override { return 0; }
    void SetTransform(const Math::Matrix43f&) override {}
    Math::Matrix43f GetTransform() const override { return {}; }

private:
    std::string m_name;
};

// Destroys what it was given; makes nothing.
class NamedFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char*, int32_t, int32_t, void*) override { return nullptr; }
    // Matches the plain new with which the dump test makes its objects.
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId(0x4E414D45u); }
    Viz::Object* LoadObject(fs::Chunky&, int32_t) override { return nullptr; }
    void SaveObject(fs::Chunky&, Viz::Object*) override {}
    bool CanSave() const override { return false; }
};

// Registers the library in a fresh console state for each test. The levels of detail, the debug
// switches and the object debug drawing are global, so they are put back afterwards to keep tests
// independent.
class LuaSimVisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SimVis::IsInitialized());
        SimVis::ResetDebugSwitches();
        // Borrowed from the library manager, so the fixture unregisters it from the state but
        // never deletes it.
        m_library = LuaLibMan::FindLibrary(SimVis::kLuaLibraryName);
        ASSERT_NE(m_library, nullptr);
        ASSERT_TRUE(m_library->Register(m_console));
    }
    void TearDown() override
    {
        // Comes before the resets: a registered library follows the "ModelQuality" setting and
        // could otherwise still change the highest level.
        m_library->Unregister(m_console);
        AnimatorVisual::SetForcedLod(-1);
        AnimatorVisual::SetHighestLod(0);
        Viz::Object::SetDebugDrawEnabled(false);
        SimVis::ResetDebugSwitches();
    }
    void Run(const std::string& script)
    {
        // A failed ASSERT leaves only Run, not the test that called it, so the checks after a
        // broken script still execute.
        ASSERT_TRUE(VellocSave::LoadLuaText(m_console, script.c_str(), "=console",
                                            VellocSave::Mode::Script))
            << script;
    }
    double Number(const char* global)
    {
        lua_State* state = m_console.GetState();
        lua_getglobal(state, global);
        // A global that is unset or no number reads as -99, which keeps a missing result from
        // passing as the expected 0.
        const double value = lua_isnumber(state, -1) != 0 ? lua_tonumber(state, -1) : -99.0;
        lua_pop(state, 1);
        return value;
    }

    Velloc m_console{"console"};
    LuaLibrary* m_library = nullptr;
};

TEST_F(LuaSimVisTest, HighestLevelIsBoundedByFour)
{
    struct Case
    {
        const char* argument;
        int32_t highest;
    };
    // Values from 0 to 4 are kept. Everything tried outside that range gives 4, also below it: -1
    // becomes 4, not 0.
    const Case cases[] = {{"7", 4}, {"-1", 4}, {"4", 4}, {"2", 2}, {"0", 0}};
    for (const Case& c : cases)
    {
        Run(std::string("viz_lod_set_highest_level(") + c.argument + ")");
        EXPECT_EQ(c.highest, AnimatorVisual::GetHighestLod()) << c.argument;
    }
    Run("viz_lod_force_level(3)");
    EXPECT_EQ(3, AnimatorVisual::GetForcedLod());
    // The forced level takes -1 as it is, unlike the highest level above.
    Run("viz_lod_force_level(-1)");
    EXPECT_EQ(-1, AnimatorVisual::GetForcedLod());
    EXPECT_EQ(2, SimVis::HighestLodForModelQuality(0));
    EXPECT_EQ(0, SimVis::HighestLodForModelQuality(1));
}

// Registration takes the highest level from "ModelQuality" and follows its changes until the
// library leaves the state.
TEST(LuaSimVisModelQuality, HighestLevelFollowsTheSetting)
{
    // Another test in the same process may already have started the configuration; only a store
    // started here is shut down at the end.
    const bool ownStore = !SystemConfig::IsInitialized();
    if (ownStore)
    {
        SystemConfig::Initialize();
    }
    const Dictionary::Key quality = Dictionary::Instance().GetKey("ModelQuality");
    SystemConfig& config = SystemConfig::Instance();
    // Kept to be written back, as the store may be shared.
    const int32_t before = config.GetSetting(quality);
    config.SetSetting(quality, 0);
    Velloc console("console");
    LuaLibrary* library = LuaLibMan::FindLibrary(SimVis::kLuaLibraryName);
    ASSERT_NE(library, nullptr);
    // Quality 0 stands for level 2, so starting from 0 proves that the 2 checked below was set by
    // Register.
    AnimatorVisual::SetHighestLod(0);
    ASSERT_TRUE(library->Register(console));
    EXPECT_EQ(2, AnimatorVisual::GetHighestLod());
    config.SetSetting(quality, 3);
    EXPECT_EQ(0, AnimatorVisual::GetHighestLod());
    config.SetSetting(quality, 0);
    EXPECT_EQ(2, AnimatorVisual::GetHighestLod());
    library->Unregister(console);
    // If the setting were still followed, quality 1 would bring the level down to 0.
    config.SetSetting(quality, 1);  // no longer followed
    EXPECT_EQ(2, AnimatorVisual::GetHighestLod());
    config.SetSetting(quality, before);
    // Reset by hand, because restoring the setting no longer reaches the level after Unregister.
    AnimatorVisual::SetHighestLod(0);
    if (ownStore)
    {
        SystemConfig::Shutdown();
    }
}

TEST_F(LuaSimVisTest, SwitchesFiltersAndNoOps)
{
    // One chunk makes all the calls. The 300 characters exceed the filter's limit and are cut to
    // kMaxFilterLength, and the three results go into globals so that Number can read them.
    Run("viz_enable_cullspherefx(true)\n"
        "viz_enable_cullsphereobject(true)\n"
        "viz_display_axisfx(true)\n"
        "viz_filter_cullspherefx('smoke')\n"
        "viz_filter_renderfx('" +
        std::string(300, 'r') +
        "')\n"
        "viewmultithread_enable()\n"
        "viz_toggle_cullsphere()\n"
        "terrain_animator_debug()\n"
        "logged = set_animator_log_data(nil, true)\n"
        "contact = phy_contact_debug()\n"
        "toggled = viewmultithread_enable()\n");
    // A reference, not a copy: the checks after the later scripts see their changes through it.
    const SimVis::DebugSwitches& switches = SimVis::GetDebugSwitches();
    EXPECT_TRUE(switches.effectDebugDraw);
    // Object debug drawing is held by Viz::Object and not by the switches, which is why TearDown
    // resets it separately.
    EXPECT_TRUE(Viz::Object::IsDebugDrawEnabled());
    EXPECT_TRUE(switches.effectAxes);
    EXPECT_EQ("smoke", switches.effectDebugFilter);
    EXPECT_EQ(SimVis::kMaxFilterLength, switches.effectRenderFilter.size());
    EXPECT_FALSE(switches.viewMultithread);  // toggled twice
    EXPECT_TRUE(switches.cullSphere);
    EXPECT_EQ(nullptr, TerrainAnimator::Instance());  // the switch changed nothing
    EXPECT_EQ(0.0, Number("logged"));
    EXPECT_EQ(0.0, Number("contact"));
    // The result is 0 although this call was the one that switched the flag back off.
    EXPECT_EQ(0.0, Number("toggled"));

    // Nil removes the filter; the terrain animator's switch toggles while one runs.
    ASSERT_TRUE(TerrainAnimator::Create(nullptr));
    Run("viz_filter_cullspherefx(nil)\nterrain_animator_debug()");
    EXPECT_TRUE(switches.effectDebugFilter.empty());
    EXPECT_TRUE(TerrainAnimator::Instance()->IsDebug());
    Run("terrain_animator_debug()");
    EXPECT_FALSE(TerrainAnimator::Instance()->IsDebug());
    // The fixture does not remove the terrain animator, and this test itself expects none at its
    // start.
    TerrainAnimator::Destroy();
}

TEST_F(LuaSimVisTest, DumpCountsNamesInByteOrder)
{
    NamedObject a("tree"), b("Tree"), c("tree"), d(""), e("crate");
    // Upper case sorts before lower case in byte order, so "Tree" precedes "crate", and it is
    // counted apart from the two "tree". The object with the empty name is left out.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Tree", 1}, {"crate", 1}, {"tree", 2}};
    EXPECT_EQ(expected, SimVis::CountObjectNames({&a, &b, &c, &d, &e}, nullptr));
    const auto onlyCrates = [](const Viz::Object& object)
    { return std::string(object.GetName()) == "crate"; };
    const std::vector<std::pair<std::string, int32_t>> crates = {{"crate", 1}};
    // The filter decides per object, so "tree" is dropped although it has a name.
    EXPECT_EQ(crates, SimVis::CountObjectNames({&a, &e}, onlyCrates));

    // Through the manager into the log folder.
    EXPECT_FALSE(SimVis::DumpObjectList("VizObjects", false));  // no manager
    testsupport::TempFolder logs;
    const std::string before = LogFile::GetLogFolder();
    // Sends the dump files to a folder of their own, where the loop below cannot meet files of
    // other runs.
    LogFile::SetLogFolder(logs.Path());
    ASSERT_TRUE(Viz::Manager::Initialize());
    auto* factory = new NamedFactory();
    Viz::Manager::Instance()->RegisterFactory(factory, "named:");
    Viz::Manager::Instance()->AddObject(new NamedObject("crate"), factory);
    Viz::Manager::Instance()->AddObject(new NamedObject("crate"), factory);
    Viz::Manager::Instance()->AddObject(new NamedObject("bunker"), factory);
    // Both dumps need the manager, so they run before its shutdown; the files are read afterwards.
    Run("viz_dumpobjectlist()\nviz_dumpfxobjectlist()");
    Viz::Manager::Shutdown();
    LogFile::SetLogFolder(before);
    std::string objects;
    // Tells a file that was never written from one that is empty, since the effect dump is
    // expected to exist without any rows.
    std::string effects = "missing";
    for (const auto& entry : std::filesystem::directory_iterator(logs.Path()))
    {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 tests for a prefix; the test leaves open what follows it in the
        // file name.
        if (name.rfind("VizObjects-", 0) == 0 && entry.path().extension() == ".csv")
        {
            objects = testsupport::ReadFile(entry.path().string());
        }
        if (name.rfind("fxvizobjects-", 0) == 0)
        {
            effects = testsupport::ReadFile(entry.path().string());
        }
    }
    // The rows are sorted by name: "bunker" comes first although it was added last.
    EXPECT_EQ("bunker, 1\ncrate, 2\n", objects);
    EXPECT_EQ("", effects);  // no effect viz objects exist
}
}  // namespace
