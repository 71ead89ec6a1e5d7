// Marks on the ground: precached names, timed splats, and deformations that are queued in the
// step and land in the simulation terrain at the start of the next one on every machine.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/platform/options.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/simterrain.h"
#include "shared/assist/taskinterface.h"

namespace
{
// A task queue whose channel 0 runs only when the test drains it.
class HeldTasks : public TaskInterface
{
public:
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        task->id = ++m_lastID;
        m_tasks.push_back(std::move(task));
        return m_lastID;
    }
    bool IsTaskPending(int, int32_t) override { return !m_tasks.empty(); }
    void CancelTask(int, int32_t) override {}
    void ClearAll() override { m_tasks.clear(); }
    void Drain()
    {
        for (const std::unique_ptr<Task>& task : m_tasks)
        {
            EXPECT_EQ(task->GetChannel(), 0);
            task->Execute();
        }
        m_tasks.clear();
    }
    size_t GetCount() const { return m_tasks.size(); }

private:
    std::vector<std::unique_ptr<Task>> m_tasks;
    int32_t m_lastID = 0;
};

class RecordingSplats : public ModTerrainDeformation::SplatLayer
{
public:
    ModTerrainDeformation::SplatHandle CreateSplat(const std::string&, const Splat& splat) override
    {
        persistent.push_back(splat.persistent);
        return static_cast<ModTerrainDeformation::SplatHandle>(persistent.size());
    }
    void DeleteSplat(ModTerrainDeformation::SplatHandle handle) override
    {
        deleted.push_back(handle);
    }
    void PrecacheSplat(const std::string& name) override { precached.push_back(name); }
    void ClearArea(const Math::Vector3f&, float radius) override { cleared.push_back(radius); }

    std::vector<bool> persistent;
    std::vector<ModTerrainDeformation::SplatHandle> deleted;
    std::vector<std::string> precached;
    std::vector<float> cleared;
};

class TerrainDeformationTest : public ::testing::Test
{
protected:
    TerrainDeformationTest()
    {
        m_setup.Reset();
        m_setup.SetRandomSeed(77);
        ModSetup::SetInstance(&m_setup);
        ModTerrainDeformation::Create();
        TerrainDeformManager::Create();
        TerrainDeformManager::i()->DefineShape("crater", {4.0f, 2.0f, 1.5f});
        CreateModGameInterface().SetTaskInterface(&tasks);
    }
    ~TerrainDeformationTest() override
    {
        DestroyModGameInterface();
        TerrainDeformManager::Destroy();
        ModTerrainDeformation::Destroy();
        ModSetup::SetInstance(nullptr);
        Plat::Options::SetCommandLine(0, nullptr);
    }
    static ModTerrainDeformation& Deformation() { return *ModTerrainDeformation::Instance(); }
    static Math::Matrix43f At(float x, float z)
    {
        Math::Matrix43f transform;
        transform.SetRow(3, {x, 0.0f, z});
        return transform;
    }
    // The height samples of the world's terrain as bit patterns.
    static std::vector<uint32_t> Heights(const ModWorld& world)
    {
        std::vector<uint32_t> bits;
        const HeightField& field = world.GetHeightField();
        for (int32_t row = 0; row < field.GetHeight(); ++row)
        {
            for (int32_t column = 0; column < field.GetWidth(); ++column)
            {
                bits.push_back(std::bit_cast<uint32_t>(field.GetHeightAt(column, row)));
            }
        }
        return bits;
    }

    ModSetup m_setup;
    HeldTasks tasks;
    ModSimTerrain terrain{32, 32};
};

TEST_F(TerrainDeformationTest, PrecacheRegistersAndEmptiesTheListsUnlessSwitchedOff)
{
    for (const bool switchedOff : {true, false})
    {
        const char* argv[] = {"afl2", "-noprecache"};
        Plat::Options::SetCommandLine(switchedOff ? 2 : 1, argv);
        RecordingSplats splats;
        Deformation().SetSplatLayer(&splats);
        const TerrainDeformDesc crater{"crater", 0.0f, false};
        const TerrainDeformDesc unnamed{"", 0.0f, false};
        Deformation().AddDeformationName(&crater);
        Deformation().AddDeformationName(&crater);
        Deformation().AddDeformationName(&unnamed);
        Deformation().AddDeformationName(nullptr);
        Deformation().AddSplatName("scorch");
        EXPECT_EQ(Deformation().GetDeformationNames().size(), 2u) << "a repeated name stays";
        Deformation().Precache();
        EXPECT_EQ(Deformation().GetDeformationNames().empty(), !switchedOff);
        EXPECT_EQ(Deformation().GetSplatNames().empty(), !switchedOff);
        EXPECT_EQ(TerrainDeformManager::i()->IsRegistered("crater"), !switchedOff);
        EXPECT_EQ(splats.precached.size(), switchedOff ? 0u : 1u);
        Deformation().SetSplatLayer(nullptr);
        ModTerrainDeformation::Destroy();
        ModTerrainDeformation::Create();
    }
}

TEST_F(TerrainDeformationTest, TimedSplatsExpireAtTheirTickAndPersistentOnesNever)
{
    ModWorld world;
    RecordingSplats splats;
    Deformation().SetSplatLayer(&splats);
    world.SetTick(100);
    EXPECT_EQ(Deformation().CreateSplat("", {}, 2.0f, 50, 0.0f), ModTerrainDeformation::kNullSplat);
    const auto persistent = Deformation().CreateSplat("scorch", {}, 2.0f, 0, 0.0f);
    const auto timed = Deformation().CreateSplat("scorch", {}, 2.0f, 50, 0.0f);
    EXPECT_EQ(splats.persistent, (std::vector<bool>{true, false}));
    EXPECT_EQ(Deformation().GetTimedSplatCount(), 1u);
    world.SetTick(149);
    Deformation().ExpireSplats();
    EXPECT_TRUE(splats.deleted.empty());
    world.SetTick(150);
    Deformation().ExpireSplats();
    EXPECT_EQ(splats.deleted, std::vector<ModTerrainDeformation::SplatHandle>{timed});
    EXPECT_EQ(Deformation().GetTimedSplatCount(), 0u);
    EXPECT_NE(persistent, timed);
    Deformation().ClearTerrainArea({}, 0.5f);
    Deformation().ClearTerrainArea({}, 10.0f);
    EXPECT_EQ(splats.cleared, (std::vector<float>{1.0f, 8.0f}));
    Deformation().SetSplatLayer(nullptr);
}

TEST_F(TerrainDeformationTest, MachinesWithOneSeedDrawOneRotation)
{
    std::vector<uint32_t> rotations;
    std::vector<std::vector<uint32_t>> heights;
    for (int machine = 0; machine < 2; ++machine)
    {
        ModWorld world;
        world.SetTerrain(terrain);
        Deformation().SetVisualDeformation(
            [&rotations](const Math::Vector2f&, float rotation, const TerrainDeformDesc&)
            { rotations.push_back(std::bit_cast<uint32_t>(rotation)); });
        world.UnLockRandom();
        Deformation().ApplyDeformation(At(3.0f, -2.0f), {"crater", 0.0f, true});
        world.LockRandom();
        EXPECT_EQ(world.GetRandomDrawCount(), 1u) << "the draw is made inside the step";
        world.Simulate();
        tasks.Drain();
        EXPECT_LT(world.GetHeightField().GetInterpolatedHeight(3.0f, -2.0f), -1.0f)
            << "the crater is in the terrain";
        heights.push_back(Heights(world));
    }
    ASSERT_EQ(rotations.size(), 2u);
    EXPECT_EQ(rotations[0], rotations[1]);
    EXPECT_EQ(heights[0], heights[1]);
}

TEST_F(TerrainDeformationTest, ARefusedNameChangesNothing)
{
    ModWorld world;
    world.SetTerrain(terrain);
    std::vector<int32_t> notices;
    Deformation().SetCallback([&notices](int32_t id) { notices.push_back(id); });
    const std::vector<uint32_t> before = Heights(world);
    Deformation().ApplyDeformation(At(0.0f, 0.0f), {"no such crater", 0.0f, false});
    Deformation().ApplyDeformation(At(0.0f, 0.0f), {"", 0.0f, false});
    world.Simulate();
    EXPECT_EQ(Heights(world), before);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(tasks.GetCount(), 0u);

    Deformation().ApplyDeformation(At(0.0f, 0.0f), {"crater", 0.0f, false});
    world.Simulate();
    EXPECT_EQ(notices, std::vector<int32_t>{0});
    EXPECT_LT(world.GetHeightField().GetInterpolatedHeight(0.0f, 0.0f), -1.4f);
    Deformation().ClearCallback();
}

TEST_F(TerrainDeformationTest, ADeformationLandsAtTheSameTickWhateverTheTaskChannelDoes)
{
    // Per tick, the terrain height at the crater's centre, with the channel drained every step
    // and with it drained only at the end.
    std::vector<std::vector<uint32_t>> runs;
    for (const bool drainLate : {false, true})
    {
        ModWorld world;
        world.SetTerrain(terrain);
        int visualUpdates = 0;
        Deformation().SetVisualDeformation(
            [&visualUpdates](const Math::Vector2f&, float, const TerrainDeformDesc&)
            { ++visualUpdates; });
        std::vector<uint32_t> run;
        for (uint32_t tick = 0; tick < 6; ++tick)
        {
            world.Simulate();
            if (tick == 2)
            {
                // As simulation code of this step would.
                Deformation().ApplyDeformation(At(1.0f, 1.0f), {"crater", 0.5f, false});
                EXPECT_EQ(world.GetHeightField().GetInterpolatedHeight(1.0f, 1.0f), 0.0f)
                    << "nothing lands inside the step that asked";
            }
            if (!drainLate)
            {
                tasks.Drain();
            }
            run.push_back(
                std::bit_cast<uint32_t>(world.GetHeightField().GetInterpolatedHeight(1.0f, 1.0f)));
        }
        EXPECT_EQ(visualUpdates, drainLate ? 0 : 1);
        tasks.Drain();
        EXPECT_EQ(visualUpdates, 1);
        runs.push_back(run);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0][2], std::bit_cast<uint32_t>(0.0f));
    EXPECT_NE(runs[0][3], std::bit_cast<uint32_t>(0.0f)) << "it lands at the next step";
}

TEST_F(TerrainDeformationTest, ASavedGameKeepsTheGroundTheQueueAndTheTimedSplats)
{
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> deformed;
    {
        ModWorld world;
        world.SetTerrain(terrain);
        Deformation().ApplyDeformation(At(-5.0f, 4.0f), {"crater", 0.2f, false});
        world.Simulate();
        deformed = Heights(world);
        Deformation().ApplyDeformation(At(6.0f, -3.0f), {"crater", 1.0f, false});
        Deformation().CreateSplat("scorch", {1.0f, 0.0f, 1.0f}, 2.0f, 30, 0.0f);
        Deformation().CreateSplat("mark", {2.0f, 0.0f, 1.0f}, 2.0f, 0, 0.0f);
        bytes = worldchunktest::Write([&](fs::Chunky& c)
                                      { Deformation().Save(c, world, terrain.GetHeightField()); });
        world.Simulate();
        deformed = Heights(world);
    }
    TerrainDeformManager::i()->SetAppliedCount(0);

    ModWorld world;
    world.SetTerrain(terrain);
    const std::vector<uint32_t> flat = Heights(world);
    // Every cut is refused and changes neither the ground nor the queue.
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        bytes, [&](fs::Chunky& c) { Deformation().Load(c, world); }));
    EXPECT_EQ(Heights(world), flat);
    EXPECT_EQ(Deformation().GetPendingCount(), 0u);
    EXPECT_EQ(Deformation().GetTimedSplatCount(), 0u);
    // Nor does a terrain of another size.
    {
        ModWorld other;
        other.SetTerrain(ModSimTerrain(16, 16));
        EXPECT_THROW(
            worldchunktest::Read(bytes, [&](fs::Chunky& c) { Deformation().Load(c, other); }),
            fs::Chunky::Exception);
        EXPECT_EQ(Deformation().GetPendingCount(), 0u);
    }

    worldchunktest::Read(bytes, [&](fs::Chunky& c) { EXPECT_TRUE(Deformation().Load(c, world)); });
    EXPECT_NE(Heights(world), flat);
    EXPECT_EQ(Deformation().GetPendingCount(), 1u);
    EXPECT_EQ(Deformation().GetTimedSplatCount(), 1u);
    EXPECT_EQ(TerrainDeformManager::i()->GetAppliedCount(), 1);
    world.Simulate();
    EXPECT_EQ(Heights(world), deformed) << "the queued crater lands in the next step";
    EXPECT_EQ(TerrainDeformManager::i()->GetAppliedCount(), 2);
    // Another chunk next: nothing read.
    const std::vector<uint8_t> other = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteDataChunk("TMRS", 1);
            c.PopChunk();
        });
    worldchunktest::Read(other, [&](fs::Chunky& c) { EXPECT_FALSE(Deformation().Load(c, world)); });
}
}  // namespace
