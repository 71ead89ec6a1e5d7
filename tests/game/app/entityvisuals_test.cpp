// The headless visual layer: an animator visual for each spawned entity with an actor, kept in
// step with the world, and the factory's lookup from a visual to its entity's animator.
#include "game/game/src/app/entityvisuals.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizmanager.h"
#include "support/vizboxobject.h"

namespace
{
Entity* MakeEntity(World& world, const Math::Vector3f& position, bool withActor)
{
    Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, position);
    if (entity != nullptr && withActor)
    {
        entity->SetActor(std::make_unique<ModActor>(nullptr, *entity));
    }
    return entity;
}

EntityAnimator* AnimatorOf(const Entity& entity)
{
    return ModActor::Of(entity)->GetAnimator();
}

TEST(EntityVisualsTest, FollowsTheWorldsSpawnedEntities)
{
    World world;
    // The manager stops after the layer has gone.
    struct ShutdownAtEnd
    {
        ~ShutdownAtEnd() { Viz::Manager::Shutdown(); }
    } shutdown;
    ASSERT_TRUE(Viz::Manager::Initialize());
    Viz::Manager& visuals = *Viz::Manager::Instance();
    EntityVisuals shown(visuals);
    Entity* walker = MakeEntity(world, {1.0f, 0.0f, 2.0f}, true);
    Entity* waiting = MakeEntity(world, {5.0f, 0.0f, 5.0f}, true);  // not spawned yet
    Entity* bare = MakeEntity(world, {9.0f, 0.0f, 9.0f}, false);    // no actor, nothing shown
    ASSERT_TRUE(walker != nullptr && waiting != nullptr && bare != nullptr);
    walker->SetSize({2.0f, 1.0f, 0.25f});
    world.SpawnEntity(*walker, walker->GetPosition());
    world.SpawnEntity(*bare, bare->GetPosition());

    shown.Sync(world);
    ASSERT_EQ(visuals.GetObjectCount(), 1u);
    AnimatorVisual* visual = shown.FindVisual(walker->GetID());
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(shown.FindEntityAnimator(visual), AnimatorOf(*walker));
    EXPECT_EQ(shown.FindVisual(waiting->GetID()), nullptr);
    // The entity's size, at least the minimum, as the box; its place as the transform.
    EXPECT_EQ(visual->GetHalfExtents().x, 2.0f);
    EXPECT_EQ(visual->GetHalfExtents().z, EntityVisuals::kMinimumHalfExtent);
    // Shown in the world view: a pick along a ray through it finds it.
    const Math::Rayf down{{1.0f, 10.0f, 2.0f}, {0.0f, -1.0f, 0.0f}};
    EXPECT_EQ(visuals.Pick(down, nullptr), visual);
    walker->SetPosition({3.0f, 0.0f, 4.0f});
    world.SpawnEntity(*waiting, waiting->GetPosition());
    shown.Sync(world);
    EXPECT_EQ(visual->GetTransform().Row(3).x, 3.0f);
    EXPECT_EQ(visuals.GetObjectCount(), 2u);

    // A despawned entity's visual goes at the next Sync (the manager destroys it in its next
    // frame); the lookup answers nothing before.
    world.DespawnEntity(*walker);
    EXPECT_EQ(shown.FindEntityAnimator(visual), nullptr);
    shown.Sync(world);
    visuals.Update(0.0f);
    EXPECT_EQ(visuals.GetObjectCount(), 1u);
    EXPECT_EQ(shown.GetVisualCount(), 1u);

    // A visual of another layer, or with an unknown key, has no animator here.
    auto* others = new VizTest::BoxFactory;
    visuals.RegisterFactory(others, "@@@others");
    auto* stranger = new AnimatorVisual(-1, "Art:other", waiting->GetID());
    visuals.AddObject(stranger, others);
    EXPECT_EQ(shown.FindEntityAnimator(stranger), nullptr);
    EXPECT_EQ(shown.FindEntityAnimator(nullptr), nullptr);

    shown.Clear(&world);
    EXPECT_EQ(shown.FindVisual(waiting->GetID()), nullptr);
    visuals.Update(0.0f);
    EXPECT_EQ(visuals.GetObjectCount(), 1u);  // only the stranger is left
}
}  // namespace
