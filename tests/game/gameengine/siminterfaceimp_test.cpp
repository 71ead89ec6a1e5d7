// The engine interface the game hands the simulation core: its factories exist between their
// Create and Destroy, a world made with it builds the game's entities and squads, and the
// animator factory is null in a headless run.
#include <gtest/gtest.h>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/testworld.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gamemod/simulation/animator/animatorfactoryinterface.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/controllers/simentity.h"

namespace
{
TEST(SimInterfaceImpTest, TheFactoriesLiveBetweenCreateAndDestroyAndBuildTheGamesObjects)
{
    SimInterfaceImp& sim = GetSimInterfaceImp();
    EXPECT_EQ(&sim, &GetSimInterfaceImp());
    EXPECT_EQ(sim.GetEntityFactory(), nullptr);
    EXPECT_EQ(sim.GetSquadFactory(), nullptr);
    EXPECT_EQ(sim.GetAnimatorFactory(), nullptr);

    ASSERT_TRUE(sim.CreateEntityFactory());
    ASSERT_TRUE(sim.CreateSquadFactory());
    EntityFactory* entities = sim.GetEntityFactory();
    ASSERT_NE(entities, nullptr);
    ASSERT_TRUE(sim.CreateEntityFactory());
    EXPECT_EQ(sim.GetEntityFactory(), entities);  // a second Create keeps it
    {
        corvanetest::TestWorld world(1);
        world.SetCorvaneInterface(&sim);
        Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, {1.0f, 0.0f, 2.0f});
        ASSERT_NE(entity, nullptr);
        EXPECT_NE(dynamic_cast<SimEntity*>(entity), nullptr);
        EXPECT_NE(dynamic_cast<ModController*>(entity->GetController()), nullptr);
        const auto* actor = dynamic_cast<const ModActor*>(entity->GetActor());
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->GetAnimatorFactory(), &AnimatorFactory::Instance());
        // A squad blueprint without its required bags is refused by the game's squad factory.
        EXPECT_EQ(world.CreateSquad(nullptr, Player::Base_PlayerID), nullptr);
        world.DestroyWorld();
    }
    sim.DestroySquadFactory();
    sim.DestroyEntityFactory();
    EXPECT_EQ(sim.GetEntityFactory(), nullptr);
    EXPECT_EQ(sim.GetSquadFactory(), nullptr);
}
}  // namespace
