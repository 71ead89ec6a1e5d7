// The computer player's capture points: a refresh adds a record for every live strategic point
// once and counts the victory points; a point whose entity dies stays until the purge finds it
// gone and no task holding it; a script keeping its handle then finds nothing.

#include <gtest/gtest.h>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/veskhandletable.h"

namespace
{
Entity* Place(ModWorld& world, const char* blueprint, float x)
{
    const Math::Vector3f at{x, 0.0f, 4.0f};
    Entity* entity = world.CreateEntity(PropertyBagGroupManager::Instance()->GetGroup(blueprint),
                                        Player::InvalidID, at);
    entity->SetEntityFlag(Entity::EF_Alive);
    world.SpawnEntity(*entity, at);
    return entity;
}

TEST(AICapturePointRegistry, RefreshAddsEachLivePointOnceAndPurgeDropsGoneFreeOnes)
{
    testsupport::BlueprintFolder folder;
    folder.Write("EBPs/flag.attr", "strategic_point_ext = { is_victory_point = true }");
    folder.Write("EBPs/post.attr", "strategic_point_ext = {}");
    folder.Write("EBPs/rock.attr", "type_ext = {}");
    folder.Load();
    ASSERT_NE(PropertyBagGroupManager::Instance()->GetGroup("ebps\\flag"), nullptr);
    ModWorld world;
    Entity* first = Place(world, "ebps\\flag", 1.0f);
    Place(world, "ebps\\flag", 2.0f);
    Entity* post = Place(world, "ebps\\post", 3.0f);
    Place(world, "ebps\\rock", 4.0f);
    Entity* dead = Place(world, "ebps\\post", 5.0f);
    dead->ClearEntityFlag(Entity::EF_Alive);

    AICapturePointRegistry registry(nullptr, nullptr, world);  // refreshed once at once
    EXPECT_EQ(registry.GetVictoryPointCount(), 2u);
    EXPECT_EQ(registry.GetPoints().GetCount(), 3u) << "the dead point gets none";
    EXPECT_EQ(registry.GetPoints().GetAvailable().size(), 3u);
    registry.Refresh();
    EXPECT_EQ(registry.GetPoints().GetCount(), 3u) << "none added twice";
    EXPECT_EQ(registry.FindByEntity(*dead), nullptr);
    AICapturePoint* held = registry.FindByEntity(*post);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetType(), AIObject::AIOT_CapturePoint);

    // Both die; a task holds one of them.
    held->Acquire(nullptr);
    EXPECT_EQ(registry.GetPoints().GetAvailable().size(), 2u);
    AICapturePoint* free = registry.FindByEntity(*first);
    const auto handle = VeskHandleTable<AICapturePoint>::Instance().Get(free);
    first->ClearEntityFlag(Entity::EF_Alive);
    post->ClearEntityFlag(Entity::EF_Alive);
    registry.Refresh();
    EXPECT_EQ(registry.GetVictoryPointCount(), 1u);
    EXPECT_EQ(registry.GetPoints().GetCount(), 3u) << "a refresh never removes";
    registry.Purge();
    EXPECT_EQ(registry.FindByEntity(*first), nullptr);
    EXPECT_EQ(registry.FindByEntity(*post), held) << "held: kept";
    AICapturePoint* found = nullptr;
    EXPECT_FALSE(VeskHandleTable<AICapturePoint>::Instance().Find(handle, found))
        << "a script's handle of the purged point is stale";

    held->Release();
    EXPECT_FALSE(held->IsHeld());
    registry.Purge();
    EXPECT_EQ(registry.GetPoints().GetCount(), 1u);
    EXPECT_EQ(registry.GetPoints().GetAvailable().size(), 1u);
}
}  // namespace
