// Marks on the ground: precached names, timed splats, and deformations that are queued in the
// step and land in the simulation terrain at the start of the next one on every machine, with
// their height patches for presentation, their cover, their undo and their saved state.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/platform/options.h"
#include "game/dirt/craterkind.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terraincovermap.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"

namespace
{
// The animator dispatch queue, executed only when the test drains it: the height patches of
// the deformations wait in it as calls.
class HeldPatches
{
public:
    // The dispatch queue is one instance shared by the whole process, so calls left by an earlier
    // test would spoil the counts taken here.
    HeldPatches() { AnimatorDispatch::Instance().Clear(); }
    ~HeldPatches() { AnimatorDispatch::Instance().Clear(); }
    // Flush runs the waiting calls, so whatever a visual deformation callback captured by
    // reference must still be alive when this is called.
    void Drain()
    {
        AnimatorRecordingSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        EXPECT_EQ(sink.GetReceivedCount(), 0u) << "only calls, no actor records";
    }
    size_t GetCount() const { return AnimatorDispatch::Instance().GetPendingCount(); }
    void ClearAll() { AnimatorDispatch::Instance().Clear(); }
};

// Stands in for the presentation of splats and keeps what it is told in call order. Entry i of
// `persistent` and entry i of `created` belong to the same splat. The manager gets only a plain
// pointer to it, so a test sets the layer back to null before the recorder goes out of scope.
class RecordingSplats : public ModTerrainDeformation::SplatLayer
{
public:
    void CreateSplat(ModTerrainDeformation::SplatHandle handle, const std::string&,
                     const Splat& splat) override
    {
        persistent.push_back(splat.persistent);
        created.push_back(handle);
    }
    void DeleteSplat(ModTerrainDeformation::SplatHandle handle) override
    {
        deleted.push_back(handle);
    }
    void PrecacheSplat(const std::string& name) override { precached.push_back(name); }
    void ClearArea(const Math::Vector3f&, float radius) override { cleared.push_back(radius); }

    std::vector<bool> persistent;
    std::vector<ModTerrainDeformation::SplatHandle> created;
    std::vector<ModTerrainDeformation::SplatHandle> deleted;
    std::vector<std::string> precached;
    std::vector<float> cleared;
};

// A flat 65 x 65 terrain (sample column c at x = c - 32) in a match world.
struct Ground
{
    // The member order matters: `base` is copied through `terrain`, so the terrain must be built
    // first, and the copy is taken before anything can dig. `world` comes last and is therefore
    // destroyed first, while the terrain it points to still exists.
    Ground()
        : terrain(Dirt::BuildTerrain(*Dirt::TerrainData::MakeFlat(65, 65, 60.0f, 60.0f))),
          base(*terrain->GetCore().heightManager->GetBaseData())
    {
        world.SetTerrain(terrain.get());
    }
    Dirt::DeformationImp& Deformation() const
    {
        return *dynamic_cast<Dirt::DeformationImp*>(terrain->GetDeformation());
    }
    // The height samples as bit patterns.
    std::vector<uint32_t> Heights() const
    {
        std::vector<uint32_t> bits;
        for (int32_t row = 0; row < 65; ++row)
        {
            for (int32_t column = 0; column < 65; ++column)
            {
                // Comparing bits instead of floats makes the test for equal ground exact: 0.0f and
                // -0.0f count as different here. The order is row by row, so sample (column, row)
                // lands at row * 65 + column.
                bits.push_back(std::bit_cast<uint32_t>(Deformation().GetHeight(column, row)));
            }
        }
        return bits;
    }
    // Takes world coordinates, unlike Heights, which goes by sample index: x = 3 is column 35.
    float HeightAt(float x, float z) const { return terrain->GetHeight(x, z); }

    std::unique_ptr<Dirt::Terrain> terrain;
    Dirt::HeightFieldData base;  // the heights the terrain was loaded with
    ModWorld world;
};

// Sets up the global objects a deformation needs, without a world: each test makes its own. The
// bodies of the constructor and destructor mirror each other, so what is created last is destroyed
// first.
class TerrainDeformationTest : public ::testing::Test
{
protected:
    TerrainDeformationTest()
    {
        m_setup.Reset();
        // A fixed seed keeps random rotations repeatable, which the comparison of two worlds
        // depends on.
        m_setup.SetRandomSeed(77);
        ModSetup::SetInstance(&m_setup);
        ModTerrainDeformation::Create();
        TerrainDeformManager::Create();
        TerrainDeformManager::i()->DefineKind("crater", terraintest::MakeBowlKind(1.5f));
        // Unlike "crater", this kind is subject to the terrain's offset limit. Two dents of 0.4 on
        // one spot would reach 0.8, so a limit of 0.5 caps the second one.
        TerrainDeformManager::i()->DefineKind("dent", terraintest::MakeBowlKind(0.4f, true));
        CreateModGameInterface();
        // Presentation takes the patches.
        Deformation().SetVisualDeformation([](const Dirt::TerrainHeightPatch&) {});
    }
    ~TerrainDeformationTest() override
    {
        DestroyModGameInterface();
        TerrainDeformManager::Destroy();
        ModTerrainDeformation::Destroy();
        // The global pointer refers to the member m_setup, so it is cleared here, before the
        // members are destroyed.
        ModSetup::SetInstance(nullptr);
        // Keeps a "-noprecache" set by one test from reaching the next.
        Plat::Options::SetCommandLine(0, nullptr);
    }
    static ModTerrainDeformation& Deformation() { return *ModTerrainDeformation::Instance(); }
    static Math::Matrix43f At(float x, float z)
    {
        Math::Matrix43f transform;
        // Row 3 of the matrix is the translation.
        transform.SetRow(3, {x, 0.0f, z});
        return transform;
    }
    // A request of `name` of size 4 x 4.
    static TerrainDeformDesc Crater(const char* name, float rotation = 0.0f, bool random = false)
    {
        TerrainDeformDesc description;
        description.name = name;
        description.rotation = rotation;
        description.randomRotation = random;
        description.scale = {4.0f, 4.0f};
        return description;
    }

    ModSetup m_setup;
    // As a member it is built before the constructor's body and destroyed after the destructor's
    // body, so the queue is emptied on both sides of the managers' lifetime.
    HeldPatches held;
};

TEST_F(TerrainDeformationTest, PrecacheRegistersAndEmptiesTheListsUnlessSwitchedOff)
{
    // The pass with the switch goes first because TerrainDeformManager is not recreated between
    // passes: a "crater" registered by the normal pass could still be there when the other one
    // expects none.
    for (const bool switchedOff : {true, false})
    {
        const char* argv[] = {"afl2", "-noprecache"};
        // A count of 1 hides the second entry, so one array serves both passes.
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
        // Of the four calls only the two for "crater" count: the empty name and the null
        // description are dropped without an error.
        EXPECT_EQ(Deformation().GetDeformationNames().size(), 2u) << "a repeated name stays";
        Deformation().Precache();
        EXPECT_EQ(Deformation().GetDeformationNames().empty(), !switchedOff);
        EXPECT_EQ(Deformation().GetSplatNames().empty(), !switchedOff);
        EXPECT_EQ(TerrainDeformManager::i()->IsRegistered("crater"), !switchedOff);
        EXPECT_EQ(splats.precached.size(), switchedOff ? 0u : 1u);
        Deformation().SetSplatLayer(nullptr);
        // The switched-off pass leaves its names in the lists. Without a new manager the second
        // pass would find four deformation names instead of two.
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
    // An empty name yields the null handle, and the layer hears nothing of it: `created` below
    // holds just the two later splats.
    EXPECT_EQ(Deformation().CreateSplat("", {}, 2.0f, 50, 0.0f), ModTerrainDeformation::kNullSplat);
    // A lifetime of 0 makes the splat persistent, so it is not counted among the timed ones.
    const auto persistent = Deformation().CreateSplat("scorch", {}, 2.0f, 0, 0.0f);
    // Created at tick 100 with a lifetime of 50, it is due at tick 150: the pass at 149 must keep
    // it and the pass at 150 must delete it.
    const auto timed = Deformation().CreateSplat("scorch", {}, 2.0f, 50, 0.0f);
    EXPECT_EQ(splats.persistent, (std::vector<bool>{true, false}));
    // The manager numbers the splats: the layer is told the numbers the callers get.
    EXPECT_EQ(splats.created, (std::vector<ModTerrainDeformation::SplatHandle>{persistent, timed}));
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
    // The radius is clamped to the range 1 to 8 before the layer sees it: 0.5 becomes 1 and 10
    // becomes 8.
    EXPECT_EQ(splats.cleared, (std::vector<float>{1.0f, 8.0f}));
    Deformation().SetSplatLayer(nullptr);
}

// Plays two machines one after the other, each with its own terrain and world but the same seed
// and request. The managers are shared by both passes, so their counters run on.
TEST_F(TerrainDeformationTest, ACraterLandsOnOneTickInTwoWorlds)
{
    std::vector<std::vector<uint32_t>> heights;
    std::vector<std::vector<float>> patches;
    for (int machine = 0; machine < 2; ++machine)
    {
        Ground ground;
        // Runs in Drain, not when the crater lands, because the patch waits in the dispatch queue
        // until then.
        Deformation().SetVisualDeformation([&patches](const Dirt::TerrainHeightPatch& patch)
                                           { patches.push_back(patch.heights); });
        const std::vector<uint32_t> flat = ground.Heights();
        // A random rotation is drawn at once, by ApplyDeformation itself, so the test opens the
        // world's random numbers by hand as they would be inside a step.
        ground.world.UnLockRandom();
        Deformation().ApplyDeformation(At(3.0f, -2.0f), Crater("crater", 0.0f, true));
        ground.world.LockRandom();
        EXPECT_EQ(ground.world.GetRandomDrawCount(), 1u) << "the draw is made inside the step";
        EXPECT_EQ(ground.Heights(), flat) << "nothing lands inside the step that asked";
        ground.world.Simulate();
        EXPECT_LT(ground.HeightAt(3.0f, -2.0f), -1.0f) << "the crater is in the terrain";
        heights.push_back(ground.Heights());
        // One landing issues one patch. Draining it in this pass also leaves the queue empty for
        // the second machine's count.
        ASSERT_EQ(held.GetCount(), 1u);
        held.Drain();
        // The patch holds the new heights of the changed rectangle.
        const Dirt::TerrainHeightPatch& last = ground.Deformation().GetLastPatch();
        for (uint32_t j = 0; j < last.height; ++j)
        {
            for (uint32_t i = 0; i < last.width; ++i)
            {
                // The patch is stored row by row from its corner (x0, z0): with a width of 5,
                // entry 7 is i = 2, j = 1, the sample at x0 + 2, z0 + 1.
                EXPECT_EQ(patches.back()[j * last.width + i],
                          ground.Deformation().GetHeight(last.x0 + static_cast<int32_t>(i),
                                                         last.z0 + static_cast<int32_t>(j)));
            }
        }
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(patches[0], patches[1]);
    // One crater from each machine, added up by the shared manager.
    EXPECT_EQ(TerrainDeformManager::i()->GetAppliedCount(), 2);
}

TEST_F(TerrainDeformationTest, ARefusedNameChangesNothing)
{
    Ground ground;
    std::vector<int32_t> notices;
    Deformation().SetCallback([&notices](int32_t id) { notices.push_back(id); });
    const std::vector<uint32_t> before = ground.Heights();
    // An unknown name and an empty one are both turned away quietly: no throw, no notice, no
    // height change and no patch.
    Deformation().ApplyDeformation(At(0.0f, 0.0f), Crater("no such crater"));
    Deformation().ApplyDeformation(At(0.0f, 0.0f), Crater(""));
    ground.world.Simulate();
    EXPECT_EQ(ground.Heights(), before);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(held.GetCount(), 0u);

    // The same call with a defined kind shows that the silence above came from the names. No
    // precaching is needed first.
    Deformation().ApplyDeformation(At(0.0f, 0.0f), Crater("crater"));
    ground.world.Simulate();
    EXPECT_EQ(notices, std::vector<int32_t>{0});
    EXPECT_LT(ground.HeightAt(0.0f, 0.0f), -1.4f);
    // The callback captures the local `notices` by reference, so it must go before the test
    // returns. Clearing it also has to take the observer off the terrain's deformation.
    Deformation().ClearCallback();
    EXPECT_EQ(ground.Deformation().GetObserverCount(), 0u);
}

TEST_F(TerrainDeformationTest, UndoRestoresTheGroundAndIssuesItsPatch)
{
    Ground ground;
    const std::vector<uint32_t> flat = ground.Heights();
    std::unique_ptr<TerrainDeformUndo> undo;
    // The record arrives through the callback, and its ownership passes to the test. A limited
    // kind is used so that the undo has offsets to restore as well as heights.
    Deformation().ApplyDeformation(At(-4.0f, 6.0f), Crater("dent"),
                                   [&undo](std::unique_ptr<TerrainDeformUndo> record)
                                   { undo = std::move(record); });
    ground.world.Simulate();
    ASSERT_NE(undo, nullptr);
    EXPECT_NE(ground.Heights(), flat);
    // Removes the dent's own patch, so that the count of 1 below can only be the undo's.
    held.Drain();
    // The record is moved in, so it can be used for one undo only.
    Deformation().UndoDeformation(std::move(undo));
    ground.world.Simulate();
    EXPECT_EQ(ground.Heights(), flat);
    EXPECT_EQ(held.GetCount(), 1u) << "the undo's patch";
    // Heights alone are not enough: an offset left behind would use up part of the limit for later
    // dents on the same ground.
    for (const int8_t offset : ground.Deformation().GetOffsets().cells)
    {
        ASSERT_EQ(offset, 0);
    }
}

TEST_F(TerrainDeformationTest, AKindsCoverIsPaintedIntoTheCoverMap)
{
    Ground ground;
    // The third argument is the cover type of the kind, 1, which is read back at the centre below.
    TerrainDeformManager::i()->DefineKind("trench",
                                          terraintest::MakeBowlKind(0.5f, false, 1, 2.0f));
    TerrainCoverMap cover;
    cover.SetCoverTypes(0, 5);
    cover.Generate(64, 64);
    Deformation().ApplyDeformation(At(5.0f, 5.0f), Crater("trench"));
    // Called directly instead of through Simulate so that the test can pass in its own cover map.
    Deformation().ApplyPendingDeformations(ground.world, &cover);
    EXPECT_EQ(cover.GetCoverType({5.0f, 5.0f}), 1);
    // Ten units from the trench the map keeps its type 0.
    EXPECT_EQ(cover.GetCoverType({-5.0f, 5.0f}), 0);
}

// Two limited craters, a save, and a third: the loaded game digs it exactly as the game that
// went on.
TEST_F(TerrainDeformationTest, ASavedGameKeepsTheGroundTheOffsetsAndTheQueue)
{
    const auto dig = [&](Ground& ground, float x, float z)
    {
        Deformation().ApplyDeformation(At(x, z), Crater("dent", 0.3f));
        ground.world.Simulate();
    };
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> uninterrupted;
    {
        Ground ground;
        // With this limit the first dent of 0.4 fits and the second, on the same spot, is cut
        // short.
        ASSERT_TRUE(ground.Deformation().SetMaxOffset(0.5f));
        dig(ground, 1.0f, 1.0f);
        dig(ground, 1.0f, 1.0f);
        ASSERT_EQ(TerrainDeformManager::i()->GetLimitedCount(), 1) << "the second is capped";
        // No step follows before the save, so this crater is written as a queued request, next to
        // one timed splat.
        Deformation().ApplyDeformation(At(6.0f, -3.0f), Crater("crater", 1.0f));
        Deformation().CreateSplat("scorch", {1.0f, 0.0f, 1.0f}, 2.0f, 30, 0.0f);
        // The heights from loading the terrain are passed along as the reference for what has
        // changed since.
        bytes = worldchunktest::Write(
            [&](fs::Chunky& c) { Deformation().Save(c, &ground.Deformation(), &ground.base); });
        ground.world.Simulate();
        // Overlaps the first two dents, so its result depends on the offsets they left behind and
        // not just on the heights.
        dig(ground, 1.5f, 0.5f);
        uninterrupted = ground.Heights();
    }
    // The counters and the patch queue live outside the ground and have moved on since the save.
    // Resetting them makes sure that the values checked after the load come from the chunk.
    TerrainDeformManager::i()->SetCounts(0, 0);
    held.ClearAll();

    Ground ground;
    const std::vector<uint32_t> flat = ground.Heights();
    // Every cut is refused and changes neither the ground nor the queue.
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        bytes, [&](fs::Chunky& c) { Deformation().Load(c, &ground.Deformation()); }));
    EXPECT_EQ(ground.Heights(), flat);
    // The saved chunk does hold one request, so 0 shows that a load takes over nothing until all
    // of it has been read.
    EXPECT_EQ(Deformation().GetPendingCount(), 0u);
    // Nor does a terrain of another size.
    {
        const std::unique_ptr<Dirt::Terrain> small =
            Dirt::BuildTerrain(*Dirt::TerrainData::MakeFlat(17, 17, 10.0f, 10.0f));
        // The chunk records a 65 x 65 terrain, and a 17 x 17 one makes the load throw instead of
        // returning false.
        EXPECT_THROW(worldchunktest::Read(
                         bytes,
                         [&](fs::Chunky& c) {
                             Deformation().Load(
                                 c, dynamic_cast<Dirt::DeformationImp*>(small->GetDeformation()));
                         }),
                     fs::Chunky::Exception);
        EXPECT_EQ(Deformation().GetPendingCount(), 0u);
    }

    worldchunktest::Read(
        bytes, [&](fs::Chunky& c) { EXPECT_TRUE(Deformation().Load(c, &ground.Deformation())); });
    EXPECT_NE(ground.Heights(), flat);
    // This ground was never given a limit, so the 0.5 comes from the chunk.
    EXPECT_EQ(ground.Deformation().GetMaxOffset(), 0.5f);
    EXPECT_EQ(Deformation().GetPendingCount(), 1u);
    EXPECT_EQ(Deformation().GetTimedSplatCount(), 1u);
    // Two dents had landed when the game was saved. The crater still in the queue is not counted.
    EXPECT_EQ(TerrainDeformManager::i()->GetAppliedCount(), 2);
    EXPECT_EQ(TerrainDeformManager::i()->GetLimitedCount(), 1);
    // Repeats the steps taken after the save, in the same order: the queued crater lands first,
    // then the third dent is dug.
    ground.world.Simulate();
    dig(ground, 1.5f, 0.5f);
    EXPECT_EQ(ground.Heights(), uninterrupted) << "the third crater as in the game that went on";
    // Saved again, the same bytes as a save of the game that went on would be.
    const std::vector<uint8_t> again = worldchunktest::Write(
        [&](fs::Chunky& c) { Deformation().Save(c, &ground.Deformation(), &ground.base); });
    // Loads onto ground that is already dug: the saved heights replace what is there and are not
    // added to it.
    worldchunktest::Read(
        again, [&](fs::Chunky& c) { EXPECT_TRUE(Deformation().Load(c, &ground.Deformation())); });
    EXPECT_EQ(ground.Heights(), uninterrupted);

    // Another chunk next: nothing read.
    const std::vector<uint8_t> other = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteDataChunk("TMRS", 1);
            c.PopChunk();
        });
    // A chunk of another kind gives false, not an exception, so a caller can tell a missing chunk
    // from a damaged one.
    worldchunktest::Read(
        other, [&](fs::Chunky& c) { EXPECT_FALSE(Deformation().Load(c, &ground.Deformation())); });
}

// A chunk of version 2 has no offsets: they load as 0, the limit stays.
TEST_F(TerrainDeformationTest, AVersionTwoChunkLoadsWithOffsetsZero)
{
    Ground ground;
    ASSERT_TRUE(ground.Deformation().SetMaxOffset(0.75f));
    // Digs directly, past the queue and the manager's counters, so that the offsets are not 0
    // beforehand. Without this the zeros checked below would prove nothing.
    ground.Deformation().Deform(0.0f, 0.0f, 4.0f, 4.0f, 0.0f, terraintest::MakeBowlKind(1.0f, true),
                                false);
    const std::vector<uint8_t> bytes = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteDataChunk("TDFM", 2);
            fs::ByteStreamAdapter& out = c.GetAdapter();
            // The size in samples comes first and has to match the terrain.
            out.WriteInt32(65);
            out.WriteInt32(65);
            out.WriteUInt32(1);  // one changed sample
            // Samples are numbered row by row: 32 * 65 + 32 = 2112 is column 32 of row 32, the
            // middle of the ground, where the bowl was just dug.
            out.WriteUInt32(32 * 65 + 32);
            out.WriteFloat(-0.25f);
            out.WriteUInt32(0);  // queued
            out.WriteUInt32(0);  // timed splats
            out.WriteUInt32(1);  // the next splat
            out.WriteInt32(4);   // applied
            c.PopChunk();
        });
    worldchunktest::Read(
        bytes, [&](fs::Chunky& c) { EXPECT_TRUE(Deformation().Load(c, &ground.Deformation())); });
    // The stored height replaces the bowl's depth at this sample instead of being added to it.
    EXPECT_EQ(ground.Deformation().GetHeight(32, 32), -0.25f);
    EXPECT_EQ(ground.Deformation().GetMaxOffset(), 0.75f);
    for (const int8_t offset : ground.Deformation().GetOffsets().cells)
    {
        ASSERT_EQ(offset, 0);
    }
    EXPECT_EQ(TerrainDeformManager::i()->GetAppliedCount(), 4);
    // This version stores an applied count but no limited count, which therefore reads 0.
    EXPECT_EQ(TerrainDeformManager::i()->GetLimitedCount(), 0);
}
}  // namespace
