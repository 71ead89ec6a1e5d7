/*
 * Runs the visual physics world through its public calls and reads the outcome back from the
 * current world, the counts and the description text. The fixture prepares the configuration and a
 * log folder, a test writes the "Physics" setting, StartPhysics builds the world with limits from
 * a callback, and terrain, frames or snapshots follow. The setting has to be written before the
 * start, because a start with it at 0 or unset makes no world. The world, the orphan managers and
 * the configuration are process-wide, so what a test starts has to be stopped before the next one
 * begins.
 */
#include "game/simvis/visualphysics.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/orphanmanager.h"
#include "game/simvis/simvis.h"
#include "game/viz/vizmanager.h"
#include "shared/fx/fxregistration.h"
#include "shared/havok/physics/havokterrainmaterialinterface.h"
#include "shared/havok/physics/phyfxphyworldenv.h"
#include "shared/havok/physics/physicsground.h"
#include "shared/havok/physics/systemspecmanager.h"
#include "support/tempfolder.h"

namespace
{
// A plain grid of heights (spacing 1) standing for the presentation's height mirror.
class GridGround final : public Havok::PhysicsGround
{
public:
    // Both counts must be positive. The cast comes before the product, so the multiplication runs
    // in size_t and not in 32-bit arithmetic.
    GridGround(int32_t samplesX, int32_t samplesZ)
        : m_samplesX(samplesX),
          m_samplesZ(samplesZ),
          m_heights(static_cast<size_t>(samplesX) * samplesZ, 1.0f)
    {
    }
    float GetSampleSpacing() const override { return 1.0f; }
    float GetHeightAndNormal(float, float, Math::Vector3f& normal) const override
    {
        normal = {0.0f, 1.0f, 0.0f};
        return 1.0f;
    }
    // Samples sit on the edges, so the extent is one spacing less than the count: 9 samples span 8
    // units.
    float GetWorldWidth() const override { return static_cast<float>(m_samplesX - 1); }
    float GetWorldLength() const override { return static_cast<float>(m_samplesZ - 1); }
    Havok::PhysicsHeightGrid GetHeightFieldData() const override
    {
        // The grid points into m_heights and does not own it, so this object has to outlive its
        // use. The vector is never resized, which keeps the pointer steady.
        return {m_heights.data(), m_samplesX, m_samplesZ};
    }

private:
    int32_t m_samplesX;
    int32_t m_samplesZ;
    std::vector<float> m_heights;
};

// A terrain of one material everywhere.
class OneMaterial final : public Havok::HavokTerrainMaterialInterface
{
public:
    uint32_t GetGridWidth() const override { return 1; }
    uint32_t GetGridHeight() const override { return 1; }
    uint8_t GetMaterialAt(float, float) const override { return 0; }
    const char* GetMaterialName(uint8_t index) const override
    {
        // Index 0 is the one GetMaterialAt returns; another index has no name and gives null.
        return index == 0 ? "dirt" : nullptr;
    }
};

// The orphan limits of the three levels differ, so the phantom limit tells the level.
bool DistinctLimits(Phy::PhysicsSettings& settings)
{
    for (uint32_t level = 0; level < Phy::kPhysicsSpecLevelCount; ++level)
    {
        // The world's phantom limit is expected to come from this entry: at level 1 the tests read
        // 11. The phantom entry below is put near 100, so a mix-up of the two would show as 101.
        settings.specLimits[level][Phy::kNumAllowedOrphans] = 10 + level;
        settings.specLimits[level][Phy::kNumAllowedPhantoms] = 100 + level;
    }
    return true;
}

// Every limit of every level differs from the others.
bool EveryLimitDistinct(Phy::PhysicsSettings& settings)
{
    for (uint32_t level = 0; level < Phy::kPhysicsSpecLevelCount; ++level)
    {
        for (uint32_t value = 0; value < Phy::kPhysicsSpecValueCount; ++value)
        {
            // The units digit is the level and the rest names the entry: entry 2 at level 1 is 31.
            // With levels 0 to 2 no two results coincide.
            settings.specLimits[level][value] = 10 * (value + 1) + level;
        }
    }
    return true;
}

// Shared set-up for the tests that run a world. The configuration comes first and goes last, since
// SetPhysics writes to it and a running world listens to it.
class VisualPhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SystemConfig::Initialize();
        // Snapshots are written under the "LOG" alias, so pointing it at a temporary folder lets a
        // test read the file back. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(fs::FilePath::AddAlias("LOG", "visual physics", m_logs.Path(), 0));
    }
    void TearDown() override
    {
        // Runs after a test that failed halfway as well as after one that already stopped its
        // world, so a stop without a world has to be harmless.
        SimVis::StopPhysics();
        fs::FilePath::RemoveAlias("LOG", "visual physics");
        SystemConfig::Shutdown();
    }
    static void SetPhysics(int32_t value)
    {
        // A running world reacts within this call: the tests read the new limits on the very next
        // line, with no frame in between.
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), value);
    }

    testsupport::TempFolder m_logs;
};

TEST(VisualPhysicsLevel, TheSettingsValueGivesTheSpecLevel)
{
    struct Case
    {
        int32_t value;
        uint32_t level;
    };
    // -1 is a case of its own and gives level 1, while another negative value such as -7 falls to
    // 0. Values above 2 are held at 2, so 3 and 1000 give the same level.
    const Case cases[] = {{-1, 1}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000, 2}, {-7, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(SimVis::PhysicsSpecLevelOf(c.value), c.level) << c.value;
    }
}

TEST(VisualPhysicsSnapshotPath, OnlyPlainFileNamesAreSafe)
{
    struct Case
    {
        std::string path;
        bool safe;
    };
    // The accepted names use letters, digits, dot, dash and underscore, up to the length limit
    // itself; one character more is refused. The last row passes its length of 8 explicitly,
    // because a plain literal would end at the zero byte and become the acceptable name "nul".
    const std::vector<Case> cases = {
        {"physics_snapshot.bullet", true},
        {"a-b_C.9", true},
        {std::string(SimVis::kMaxSnapshotPathLength, 'x'), true},
        {std::string(SimVis::kMaxSnapshotPathLength + 1, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../escape.bullet", false},
        {"sub/dir.bullet", false},
        {"/tmp/abs.bullet", false},
        {"C:\\abs.bullet", false},
        {"SAVE:over.sv", false},
        {"with space", false},
        {std::string("nul\0byte", 8), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SimVis::IsSafeSnapshotPath(c.path), c.safe) << c.path;
    }
}

TEST_F(VisualPhysicsTest, NothingOfItExistsWhileTheSettingIsOffOrUnset)
{
    // Unset maps to spec level 1 when a world is running, yet it does not start one. Whether
    // physics starts and which level it takes are separate questions.
    for (const int32_t value : {SystemConfig::kUnset, 0})
    {
        SetPhysics(value);
        EXPECT_FALSE(SimVis::StartPhysics(DistinctLimits)) << value;
        EXPECT_FALSE(SimVis::IsPhysicsRunning());
        EXPECT_EQ(Phy::GetCurrentWorld(), nullptr);
        // The calls from here on run without a world. They must change nothing: the frame count
        // stays 0 and the snapshot reports failure with -1.
        SimVis::UpdatePhysics(0.05f);
        GridGround ground(5, 5);
        SimVis::SetPhysicsTerrain(&ground, nullptr);
        EXPECT_EQ(SimVis::SaveVisualWorldSnapshot("none.bullet"), -1);
        EXPECT_EQ(SimVis::GetPhysicsCounts().frames, 0u);
        EXPECT_EQ(SimVis::DescribePhysics(), "physics: off");
    }
}

TEST_F(VisualPhysicsTest, StartMakesTheCurrentWorldAndTheObserverFollowsTheLevel)
{
    SetPhysics(1);
    ASSERT_TRUE(SimVis::StartPhysics(DistinctLimits));
    Phy::World* world = Phy::GetCurrentWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(SimVis::IsPhysicsRunning());
    // Level 1 of DistinctLimits, 10 + 1.
    EXPECT_EQ(world->GetMaxPhantoms(), 11u);
    // A second start makes no second world.
    EXPECT_FALSE(SimVis::StartPhysics(DistinctLimits));
    EXPECT_EQ(Phy::GetCurrentWorld(), world);

    SetPhysics(2);
    EXPECT_EQ(world->GetMaxPhantoms(), 12u);
    SetPhysics(7);
    EXPECT_EQ(world->GetMaxPhantoms(), 12u);
    // Setting 0 on a running world does not stop it. It lowers the level to 0, which gives the
    // limit 10; the off state is looked at when physics starts.
    SetPhysics(0);
    EXPECT_EQ(world->GetMaxPhantoms(), 10u);

    SimVis::StopPhysics();
    EXPECT_EQ(Phy::GetCurrentWorld(), nullptr);
    EXPECT_EQ(Phy::GetCurrentTerrainMaterial(), nullptr);
    EXPECT_FALSE(SimVis::IsPhysicsRunning());
    EXPECT_EQ(SimVis::DescribePhysics(), "physics: off");
    // The observer went with the world: a later change reaches nothing.
    SetPhysics(2);
    EXPECT_EQ(Phy::GetCurrentWorld(), nullptr);
}

// The observer gives each level's limits to the world (phantoms), the two orphan pools and,
// through the system spec manager, the effect debris: unset gives level 1, above 2 gives 2.
TEST_F(VisualPhysicsTest, TheSpecObserverHandsOutTheLimitsOfTheLevel)
{
    // The effect classes are registered before the world starts and unregistered after it stops,
    // so the effect integration created in between has them for its whole life.
    RegisterFXClasses();
    SetPhysics(2);
    ASSERT_TRUE(SimVis::StartPhysics(EveryLimitDistinct));
    Phy::World& world = *Phy::GetCurrentWorld();
    ASSERT_NE(Phy::GetFXPhysicsIntegration(), nullptr);
    struct Case
    {
        int32_t setting;
        uint32_t level;
    };
    // The first row is the start's own run of the observer.
    const Case cases[] = {{2, 2}, {0, 0}, {SystemConfig::kUnset, 1}, {9, 2}, {1, 1}};
    // From the second row on, each row asks for a level different from the one before it (2, 0, 1,
    // 2, 1). A change that failed to reach a receiver would leave the old number and be seen.
    for (const Case& c : cases)
    {
        SetPhysics(c.setting);
        const SimVis::PhysicsCounts counts = SimVis::GetPhysicsCounts();
        EXPECT_EQ(counts.specLevel, c.level) << c.setting;
        // At level 2 the four limits read 12, 12, 22 and 32. The world and the general orphan pool
        // share the first entry, the second pool takes the next one and the debris the third.
        EXPECT_EQ(world.GetMaxPhantoms(), 10 + c.level) << c.setting;
        EXPECT_EQ(counts.orphanPoolSize, 10 + c.level) << c.setting;
        EXPECT_EQ(counts.orphanPoolSizeAlt1, 20 + c.level) << c.setting;
        EXPECT_EQ(Phy::GetFXPhysicsIntegration()->GetDebrisLimit(),
                  static_cast<int32_t>(30 + c.level))
            << c.setting;
        EXPECT_EQ(Phy::SystemSpecManager::Instance()->GetLevel(), c.level) << c.setting;
    }
    SimVis::StopPhysics();
    EXPECT_EQ(Phy::GetFXPhysicsIntegration(), nullptr);
    // The spec manager is still there after the stop, so a world that did not detach its observer
    // would leave a dangling entry for the next level change.
    EXPECT_EQ(Phy::SystemSpecManager::Instance()->ObserverCount(), 0u);
    UnregisterFXClasses();
}

// The general budget of each level is its orphan count, the rig budget its second value.
bool OrphanLimits(Phy::PhysicsSettings& settings)
{
    for (uint32_t level = 0; level < Phy::kPhysicsSpecLevelCount; ++level)
    {
        settings.specLimits[level][Phy::kNumAllowedOrphans] = 20 + level;
        settings.specLimits[level][Phy::kNumAllowedOrphansAlt1] = 5 + level;
    }
    return true;
}

TEST_F(VisualPhysicsTest, TheOrphanManagersTakeTheWorldAndTheLevelsBudgets)
{
    // Both managers exist before and after the world. The references taken here stay good while
    // the start binds them to the world and the stop releases them.
    Phy::OrphanManager& general = Phy::OrphanManager::General();
    Phy::OrphanManager& rig = Phy::OrphanManager::Rig();
    SetPhysics(2);
    ASSERT_TRUE(SimVis::StartPhysics(OrphanLimits));
    EXPECT_EQ(general.GetWorld(), Phy::GetCurrentWorld());
    EXPECT_EQ(rig.GetWorld(), Phy::GetCurrentWorld());
    EXPECT_TRUE(general.IsEnabled() && rig.IsEnabled());
    EXPECT_EQ(general.GetBudget(), 22);
    EXPECT_EQ(rig.GetBudget(), 7);
    // The general manager may use its full budget in one frame, whereas the rig manager is held to
    // a fraction of its own.
    EXPECT_EQ(general.GetFrameLimit(), 22);
    EXPECT_EQ(rig.GetFrameLimit(), 2);  // 7 x 0.4, truncated
    SetPhysics(0);
    EXPECT_EQ(general.GetBudget(), 20);
    EXPECT_EQ(rig.GetBudget(), 5);
    SimVis::StopPhysics();
    EXPECT_EQ(general.GetWorld(), nullptr);
    EXPECT_EQ(rig.GetWorld(), nullptr);
}

TEST_F(VisualPhysicsTest, TheTerrainHookAndTheFramesStepTheWorld)
{
    SetPhysics(1);
    ASSERT_TRUE(SimVis::StartPhysics(DistinctLimits));
    Phy::World& world = *Phy::GetCurrentWorld();
    GridGround ground(9, 7);
    const OneMaterial materials;
    SimVis::SetPhysicsTerrain(&ground, &materials);
    ASSERT_NE(world.GetTerrainEntity(), nullptr);
    EXPECT_EQ(Phy::GetCurrentTerrainMaterial(), &materials);
    // The counts are samples, not world units: this ground is 8 by 6 units in size.
    EXPECT_EQ(SimVis::GetPhysicsCounts().terrainSamplesX, 9);
    EXPECT_EQ(SimVis::GetPhysicsCounts().terrainSamplesZ, 7);

    // 0.1 s frames are clamped to 1/15 s: three frames make 0.2 s, four fixed steps; a frame
    // below 0.000001 s counts as a frame and steps nothing.
    for (const float dt : {0.1f, 0.1f, 0.1f, 0.0000001f})
    {
        SimVis::UpdatePhysics(dt);
    }
    // 3 x 1/15 s is 0.2 s, and four steps of 0.05 s use it up. The tiny fourth frame raises the
    // frame count from 3 to 4 and leaves the steps alone.
    const SimVis::PhysicsCounts counts = SimVis::GetPhysicsCounts();
    EXPECT_EQ(counts.frames, 4u);
    EXPECT_EQ(counts.steps, 4u);
    EXPECT_EQ(SimVis::DescribePhysics(),
              "physics: world stepped 4 times over 4 frames, terrain 9 x 7 height field, no "
              "snapshot");

    // No ground: the floor, no height field and no materials.
    SimVis::SetPhysicsTerrain(nullptr, &materials);
    EXPECT_NE(world.GetTerrainEntity(), nullptr);
    EXPECT_EQ(Phy::GetCurrentTerrainMaterial(), nullptr);
    EXPECT_EQ(SimVis::GetPhysicsCounts().terrainSamplesX, 0);
}

// The visualisation manager's frames step the world (and its orphan managers) from the start
// to the stop; the counts taken before the stop still describe that world.
TEST_F(VisualPhysicsTest, EachVisualisationFrameStepsTheWorldWhileItRuns)
{
    ASSERT_TRUE(Viz::Manager::Initialize());
    SetPhysics(1);
    ASSERT_TRUE(SimVis::StartPhysics(DistinctLimits));
    Phy::OrphanManager& general = Phy::OrphanManager::General();
    for (int frame = 0; frame < 3; ++frame)
    {
        // No direct UpdatePhysics call is made in this test, so the frames counted below can come
        // from the manager's update alone.
        Viz::Manager::Instance()->Update(0.1f);
    }
    // A copy, taken while the world runs. DescribePhysics without an argument reports the present
    // state, but given this copy it still describes the stopped world.
    const SimVis::PhysicsCounts counts = SimVis::GetPhysicsCounts();
    EXPECT_EQ(counts.frames, 3u);
    EXPECT_GT(counts.steps, 0u);
    EXPECT_EQ(general.GetWorld(), Phy::GetCurrentWorld());
    SimVis::StopPhysics();
    Viz::Manager::Instance()->Update(0.1f);
    // The frame after the stop is not counted, and the old count stays readable until the next
    // start sets it back.
    EXPECT_EQ(SimVis::GetPhysicsCounts().frames, 3u);
    EXPECT_EQ(SimVis::DescribePhysics(), "physics: off");
    // A find from the back that begins at position 0 can match nowhere else, so this is a test of
    // the text's beginning.
    EXPECT_EQ(SimVis::DescribePhysics(counts).rfind("physics: world stepped ", 0), 0u);
    // A second world joins the frames again.
    ASSERT_TRUE(SimVis::StartPhysics(DistinctLimits));
    Viz::Manager::Instance()->Update(0.1f);
    EXPECT_EQ(SimVis::GetPhysicsCounts().frames, 1u);
    SimVis::StopPhysics();
    Viz::Manager::Shutdown();
}

TEST_F(VisualPhysicsTest, TheSnapshotIsABulletFileInTheLogsFolderOnly)
{
    SetPhysics(1);
    ASSERT_TRUE(SimVis::StartPhysics(DistinctLimits));
    GridGround ground(5, 5);
    SimVis::SetPhysicsTerrain(&ground, nullptr);
    SimVis::UpdatePhysics(0.05f);

    const int64_t bytes = SimVis::SaveVisualWorldSnapshot("world.bullet");
    ASSERT_GT(bytes, 12);
    // Read through the real folder and not through the alias, which shows where the file landed.
    // Its size must equal the returned byte count.
    const std::string written = testsupport::ReadFile(m_logs.Path() + "/world.bullet");
    EXPECT_EQ(static_cast<int64_t>(written.size()), bytes);
    EXPECT_EQ(written.substr(0, 6), "BULLET");
    EXPECT_EQ(SimVis::GetPhysicsCounts().snapshotBytes, bytes);
    EXPECT_NE(SimVis::DescribePhysics().find(", snapshot " + std::to_string(bytes) + " bytes"),
              std::string::npos);

    // Unsafe paths write nothing and keep the last size.
    EXPECT_EQ(SimVis::SaveVisualWorldSnapshot("../escape.bullet"), -1);
    EXPECT_EQ(SimVis::SaveVisualWorldSnapshot("/tmp/escape.bullet"), -1);
    EXPECT_EQ(SimVis::GetPhysicsCounts().snapshotBytes, bytes);
}

TEST_F(VisualPhysicsTest, TheLuaLibraryBindsTheSnapshot)
{
    // The library binds without the rest of the layer running.
    ASSERT_FALSE(SimVis::IsInitialized());
    // The library is registered with this console before any world exists. The script function
    // therefore has to look for the world when it is called, not when it is bound.
    Velloc console("console");
    LuaLibrary* library = LuaLibMan::FindLibrary(SimVis::kLuaLibraryName);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->Register(console));
    ASSERT_TRUE(VellocSave::LoadLuaText(console,
                                        "without = phy_visual_world_snapshot('lua.bullet')",
                                        "=console", VellocSave::Mode::Script));
    SetPhysics(1);
    ASSERT_TRUE(SimVis::StartPhysics(DistinctLimits));
    ASSERT_TRUE(VellocSave::LoadLuaText(console,
                                        "with = phy_visual_world_snapshot('lua.bullet')\n"
                                        "unsafe = phy_visual_world_snapshot('../lua.bullet')\n",
                                        "=console", VellocSave::Mode::Script));
    lua_State* state = console.GetState();
    for (const auto& [name, expected] : std::vector<std::pair<const char*, bool>>{
             {"without", false}, {"with", true}, {"unsafe", false}})
    {
        lua_getglobal(state, name);
        // The type is tested first because lua_toboolean turns nil into false: a global that was
        // never set would otherwise pass for an expected false.
        EXPECT_TRUE(lua_isboolean(state, -1)) << name;
        EXPECT_EQ(lua_toboolean(state, -1) != 0, expected) << name;
        // Takes the value off again, so the stack has the same height for the next name.
        lua_pop(state, 1);
    }
    EXPECT_EQ(testsupport::ReadFile(m_logs.Path() + "/lua.bullet").substr(0, 6), "BULLET");
    library->Unregister(console);
}
}  // namespace

TEST_F(VisualPhysicsTest, TheInterfaceActsOnlyWhileTheWorldRuns)
{
    SimVis::VisualPhysicsInterface& physics = SimVis::VisualPhysicsInterface::Instance();
    // The same calls run once without a world and once with one at level 2. The expected values
    // are written in terms of `running`, so one body states both behaviours.
    for (const bool running : {false, true})
    {
        SetPhysics(running ? 2 : 0);
        ASSERT_EQ(SimVis::StartPhysics(DistinctLimits), running);
        EXPECT_EQ(physics.IsActive(), running);
        // With a world the impulse leaves one phantom that the world owns. Without one the call
        // has no effect, and the null world is counted as 0.
        physics.ApplySphereImpulse({0.0f, 1.0f, 0.0f}, 3, 10.0f, 1.0f);
        Phy::World* world = Phy::GetCurrentWorld();
        EXPECT_EQ(world != nullptr ? world->GetOwnedPhantomCount() : 0u, running ? 1u : 0u);
        physics.SetOrphansEnabled(false);
        // Switching the orphans off makes the interface inactive even though the world is still
        // there.
        EXPECT_FALSE(physics.IsActive());
        // Without a world the managers' flags stay as they are.
        EXPECT_EQ(Phy::OrphanManager::General().IsEnabled(), !running);
        EXPECT_EQ(Phy::OrphanManager::Rig().IsEnabled(), !running);
        // The managers' flags outlast the world, so they are switched on again here; otherwise the
        // next round would start with them off.
        physics.SetOrphansEnabled(true);
        EXPECT_EQ(physics.IsActive(), running);
        SimVis::StopPhysics();
        EXPECT_FALSE(physics.IsActive());
    }
}

TEST_F(VisualPhysicsTest, TheWorldsEndGivesTheFloorBack)
{
    ASSERT_TRUE(MaterialManager::Create());
    SetPhysics(2);
    ASSERT_TRUE(SimVis::StartPhysics(DistinctLimits));
    GridGround ground(5, 5);
    OneMaterial material;
    SimVis::SetPhysicsTerrain(&ground, &material);
    EXPECT_EQ(SimVis::GetPhysicsCounts().terrainSamplesX, 5);
    // Has to drop the ground and the materials while the world goes on running. The terrain entity
    // remains, now as the floor, and the sample count falls to 0.
    MaterialManager::Instance()->ResetForWorld();
    EXPECT_EQ(SimVis::GetPhysicsCounts().terrainSamplesX, 0);
    ASSERT_NE(Phy::GetCurrentWorld()->GetTerrainEntity(), nullptr);
    EXPECT_EQ(MaterialManager::Instance()->GetTerrainMaterials(), nullptr);
    SimVis::StopPhysics();
    // Without a world only the materials are cleared.
    MaterialManager::Instance()->ResetForWorld();
    MaterialManager::Destroy();
}
