// Walls: ids, segments and their entities, the "WALS" chunk with its older forms, the
// segment variants of a fit, and the reader's refusals.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entityreference.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
using worldchunktest::Bytes;

// Holds the world that entity references are resolved against. Save and Load use the same one, so
// an entity id written by a save leads back to the same entity on load.
struct WallWorld : testing::Test
{
    Bytes Save(const WallSplineManager& manager)
    {
        return worldchunktest::Write([&](fs::Chunky& chunky) { manager.Save(chunky); });
    }
    // The reader runs inside a callback, so the manager comes out through the captured pointer. An
    // exception from the reader passes through to the caller, which the test of damaged chunks
    // depends on.
    std::unique_ptr<WallSplineManager> Load(const Bytes& bytes)
    {
        std::unique_ptr<WallSplineManager> loaded;
        worldchunktest::Read(bytes,
                             [&](fs::Chunky& c) { loaded = WallSplineManager::Load(c, *world); });
        return loaded;
    }
    Entity* NewEntity() { return world->CreateEntity(nullptr, 0, {0.0f, 0.0f, 0.0f}); }

    std::unique_ptr<ModWorld> world = CreateModWorld(nullptr);
};

// A wall folder of the older versions: DATA version `dataVersion` with the given id and
// segment references, no VALD chunks.
Bytes OldWalls(uint32_t wallVersion, uint32_t dataVersion, uint32_t id,
               const std::vector<uint32_t>& entities)
{
    return worldchunktest::Write(
        [&](fs::Chunky& c)
        {
            // The outer folder holds a DATA chunk with the wall count, here 1, followed by one
            // WALL folder with a DATA chunk of its own.
            c.WriteFolderChunk("WALS", 0);
            c.WriteDataChunk("DATA", 0);
            c.GetAdapter().WriteUInt32(1);
            c.PopChunk();
            c.WriteFolderChunk("WALL", wallVersion);
            c.WriteDataChunk("DATA", dataVersion);
            c.GetAdapter().WriteUInt32(id);
            c.GetAdapter().WriteUInt32(static_cast<uint32_t>(entities.size()));
            for (const uint32_t entity : entities)
            {
                c.GetAdapter().WriteUInt32(entity);
            }
            // Version 0 ends after the entity ids. Version 1 adds one byte, the terrain flag,
            // written as 0 so that it differs from what version 0 loads as.
            if (dataVersion >= 1)
            {
                c.GetAdapter().WriteUInt8(0);
            }
            // Closes the wall's DATA, the WALL folder and the WALS folder, innermost first.
            c.PopChunk();
            c.PopChunk();
            c.PopChunk();
        });
}

TEST_F(WallWorld, SegmentsAndTheirEntities)
{
    WallSplineManager manager;
    int32_t splineId = 0;
    int32_t index = 0;
    Entity* first = NewEntity();
    Entity* second = NewEntity();
    ASSERT_NE(second, nullptr);
    // A failed search still writes both outputs: the zeros set above must become -1.
    EXPECT_FALSE(manager.FindEntity(first, splineId, index));
    EXPECT_EQ(splineId, -1);
    EXPECT_EQ(index, -1);

    ASSERT_EQ(manager.AddSpline(), 0u);
    ASSERT_EQ(manager.AddSpline(), 1u);
    WallSpline& wall = *manager.FindSpline(1);
    // Setting index 2 on an empty wall grows it to three segments and leaves 0 and 1 without an
    // entity. Setting index 0 afterwards fills the existing slot, so the size stays 3.
    WallSplineManager::SetSegmentEntity(wall, 2, second);
    EXPECT_EQ(wall.segments.size(), 3u);
    WallSplineManager::SetSegmentEntity(wall, 0, first);
    EXPECT_EQ(wall.segments.size(), 3u);
    EXPECT_TRUE(manager.FindEntity(second, splineId, index));
    EXPECT_EQ(splineId, 1);
    EXPECT_EQ(index, 2);
    // Segment 1 has no entity, yet a null entity must not be found there.
    EXPECT_FALSE(manager.FindEntity(nullptr, splineId, index));

    // Starts out non-null, so a null seen later must have been written by the call.
    const Entity* found = first;
    EXPECT_TRUE(manager.GetSegmentEntity(1, 2, found));
    EXPECT_EQ(found, second);
    // Past the end of a wall: true and null; an unknown wall: false.
    EXPECT_TRUE(manager.GetSegmentEntity(1, 9, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(manager.GetSegmentEntity(1, 1, found));
    EXPECT_EQ(found, nullptr);
    found = first;
    EXPECT_FALSE(manager.GetSegmentEntity(5, 0, found));
    EXPECT_EQ(found, nullptr);
}

TEST_F(WallWorld, AWorldWithoutWallsGivesAnEmptyManager)
{
    // The data holds an unrelated folder and no WALS. The reader must take that as a world with no
    // walls, not as an error.
    const Bytes bytes = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("WAYS", 0);
            c.PopChunk();
        });
    const auto loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetSplines().empty());
    int32_t splineId = 0;
    int32_t index = 0;
    EXPECT_FALSE(loaded->FindEntity(NewEntity(), splineId, index));
    EXPECT_EQ(splineId, -1);
    EXPECT_EQ(index, -1);
}

TEST_F(WallWorld, WallsKeepEverythingThroughASaveAndLoad)
{
    WallSplineManager manager;
    Entity* a = NewEntity();
    Entity* b = NewEntity();
    WallSpline& wall = *manager.FindSpline(manager.AddSpline());
    WallSplineManager::SetSegmentEntity(wall, 0, a);
    WallSplineManager::SetSegmentEntity(wall, 1, b);
    WallSplineManager::SetSegmentEntity(wall, 3, a);  // 2 stays empty
    wall.segments[1].hasVisual = true;
    wall.segments[1].visualId = 77;
    wall.followsTerrain = false;
    manager.AddSpline();  // no segments

    const Bytes bytes = Save(manager);
    const auto loaded = Load(bytes);
    ASSERT_EQ(loaded->GetSplines().size(), 2u);
    const WallSpline& back = *loaded->FindSpline(0);
    ASSERT_EQ(back.segments.size(), 4u);
    EXPECT_EQ(back.segments[0].entity.Get(), a);
    EXPECT_EQ(back.segments[1].entity.Get(), b);
    EXPECT_EQ(back.segments[2].entity.Get(), nullptr);
    EXPECT_TRUE(back.segments[1].hasVisual);
    EXPECT_EQ(back.segments[1].visualId, 77u);
    EXPECT_FALSE(back.segments[0].hasVisual);
    EXPECT_FALSE(back.followsTerrain);
    EXPECT_TRUE(loaded->FindSpline(1)->segments.empty());
    // A second save must give the same bytes, which also covers saved values that the checks above
    // don't look at.
    EXPECT_EQ(Save(*loaded), bytes);

    // A segment entity that is gone by the save is written as none.
    world->DeleteEntity(b->GetID());
    const auto after = Load(Save(*loaded));
    // Compares the id, not the pointer: Get could give null for a stale id as well, and would not
    // show that the save wrote none.
    EXPECT_EQ(after->FindSpline(0)->segments[1].entity.GetID(), Entity::InvalidID);
}

TEST_F(WallWorld, LoadedIdsAreKeptAndNeverHandedOutAgain)
{
    // Saved ids in file order -> the next AddSpline.
    struct Case
    {
        std::vector<uint32_t> ids;
        uint32_t next;
    };
    // The next id is one past the highest, whatever the order: {3, 7} and {7, 3} both give 8.
    // Taking the last id plus one would give 4 for {7, 3}, and taking the count would give 2.
    for (const Case& c : {Case{{7}, 8}, Case{{7, 3}, 8}, Case{{3, 7}, 8}, Case{{0}, 1}})
    {
        const Bytes bytes = worldchunktest::Write(
            [&](fs::Chunky& w)
            {
                w.WriteFolderChunk("WALS", 0);
                w.WriteDataChunk("DATA", 0);
                w.GetAdapter().WriteUInt32(static_cast<uint32_t>(c.ids.size()));
                w.PopChunk();
                for (const uint32_t id : c.ids)
                {
                    w.WriteFolderChunk("WALL", 1);
                    w.WriteDataChunk("DATA", 1);
                    w.GetAdapter().WriteUInt32(id);
                    // The wall has no segments, so no entity ids follow and the terrain flag comes
                    // next.
                    w.GetAdapter().WriteUInt32(0);
                    w.GetAdapter().WriteUInt8(1);
                    w.PopChunk();
                    w.PopChunk();
                }
                w.PopChunk();
            });
        const auto loaded = Load(bytes);
        EXPECT_EQ(loaded->GetNextId(), c.next);
        const uint32_t added = loaded->AddSpline();
        EXPECT_EQ(added, c.next);
        for (const uint32_t id : c.ids)
        {
            EXPECT_NE(added, id);
        }
    }
}

TEST_F(WallWorld, OlderWallChunks)
{
    Entity* a = NewEntity();
    // WALL 0 carries no VALD chunks; DATA 0 has no terrain flag, so the wall follows it, and
    // DATA 1 has the flag (written 0 here).
    for (const auto& [dataVersion, follows] : {std::pair{0u, true}, std::pair{1u, false}})
    {
        const auto loaded = Load(OldWalls(0, dataVersion, 4, {a->GetID(), 0}));
        ASSERT_EQ(loaded->GetSplines().size(), 1u);
        const WallSpline& wall = *loaded->GetSplines()[0];
        // The id comes from the chunk and not from the wall's place in the list, which is 0.
        EXPECT_EQ(wall.id, 4u);
        EXPECT_EQ(wall.followsTerrain, follows);
        ASSERT_EQ(wall.segments.size(), 2u);
        EXPECT_EQ(wall.segments[0].entity.Get(), a);
        EXPECT_FALSE(wall.segments[1].hasVisual);
    }
}

TEST_F(WallWorld, AFitGivesTheSegmentsTheirVariants)
{
    // Nothing here asks for a fit, so loading alone must leave the variants set. Seven segments go
    // past one full cycle of five.
    const auto loaded = Load(OldWalls(0, 0, 0, std::vector<uint32_t>(7, 0)));
    std::vector<uint32_t> variants;
    for (const WallSegment& segment : loaded->GetSplines()[0]->segments)
    {
        variants.push_back(segment.variant);
    }
    // Segment i gets 5 - i % 5, so segment 4 gets 1, segment 5 starts again at 5 and segment 6
    // gets 4.
    EXPECT_EQ(variants, (std::vector<uint32_t>{5, 4, 3, 2, 1, 5, 4}));
}

TEST_F(WallWorld, DamagedChunksAreRefused)
{
    WallSplineManager manager;
    WallSpline& wall = *manager.FindSpline(manager.AddSpline());
    // Makes two segments, one with an entity and no visual, the other with a visual and no entity,
    // so the shortened data passes through both forms.
    WallSplineManager::SetSegmentEntity(wall, 1, NewEntity());
    wall.segments[0].hasVisual = true;
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        Save(manager), [&](fs::Chunky& c) { WallSplineManager::Load(c, *world); }));

    // Counts beyond what the chunk holds, and an id that leaves no next id.
    Bytes manySegments = OldWalls(0, 0, 1, {});
    Bytes manyWalls = OldWalls(0, 0, 1, {});
    // One past this id would wrap round to 0, so the reader has to refuse it.
    const Bytes lastId = OldWalls(0, 0, 0xFFFFFFFFu, {});
    // The counts sit at the end of their DATA payloads: the wall count after the first DATA
    // header (16 + 24 + 24), the segment count after the wall's id.
    worldchunktest::PutUInt32(manyWalls, 16 + 24 + 24, 0x10000000u);
    // With no segments and DATA version 0, the segment count is the last four bytes. A version 1
    // chunk would have its flag byte after it, and this offset would miss.
    worldchunktest::PutUInt32(manySegments, manySegments.size() - 4, 0x10000000u);
    for (const Bytes& bytes : {manyWalls, manySegments, lastId})
    {
        // The refusal must be the chunk reader's own exception. A failed allocation from using the
        // huge count would throw another type and fail the test.
        EXPECT_THROW(Load(bytes), fs::Chunky::Exception);
    }
}
}  // namespace
