// The motion a cinematic actor hands over to the entity that remains of it: the two-point path
// along the actor's forward (turned by "direction"), the speed, the walker's locomotion state;
// and the remaining entity made where the actor stands.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/util/dcakey.h"
#include "game/gamemod/mod/modnisinterface.h"
#include "game/gamemod/simulation/animator/animatorfactoryinterface.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/dynamics/cinematiclocomotion.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

// An actor at (x, z) facing +z.
Math::Matrix43f ActorAt(float x, float z)
{
    Math::Matrix43f transform;
    transform.SetRow(3, {x, 0.0f, z});
    return transform;
}

PostureExt& PostureOf(const Entity& entity)
{
    return *static_cast<PostureExt*>(entity.GetController()->QI(EXTID_Posture));
}
}  // namespace

TEST(CinematicLocomotionTest, TheActorsVelocityAndDirectionBecomeATwoPointPath)
{
    GroundWorld ground(64, 64);
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    ground.Step();  // takes the stop of entering the maps over

    // Without a velocity nothing happens; names are found without letter case.
    CinematicParameters command;
    command.values = {{"Direction", 90.0f}};
    ApplyCinematicLocomotion(command, *unit, dynamics, ActorAt(0.5f, 0.5f));
    EXPECT_FALSE(dynamics.HasNewRequest());
    float found = 0.0f;
    EXPECT_FALSE(command.FindNamedFloatParameter("velocity", found));
    EXPECT_TRUE(command.FindNamedFloatParameter("DIRECTION", found));
    EXPECT_EQ(found, 90.0f);

    // Facing +z turned by 90 degrees: towards +x, twice the velocity ahead.
    command.values.push_back({"VELOCITY", 3.0f});
    ApplyCinematicLocomotion(command, *unit, dynamics, ActorAt(0.5f, 0.5f));
    ASSERT_TRUE(dynamics.HasNewRequest());
    EXPECT_EQ(dynamics.GetCurrentSpeed(), 3.0f);
    const SimPath& path = dynamics.GetPendingRequest().path;
    ASSERT_EQ(path.GetSize(), 2u);
    EXPECT_EQ(path[0].position.x, 0.5f);
    EXPECT_EQ(path[0].position.y, 0.5f);
    EXPECT_NEAR(path[1].position.x, 6.5f, 1e-5f);
    EXPECT_NEAR(path[1].position.y, 0.5f, 1e-5f);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(path[i].direction.x, 1.0f, 1e-6f);
        EXPECT_NEAR(path[i].direction.y, 0.0f, 1e-6f);
        EXPECT_EQ(path[i].flags, SimPath::kStopPoint);
        EXPECT_EQ(path[i].delay, 0.0f);
        EXPECT_EQ(path[i].extra, 0u);
    }
    EXPECT_EQ(dynamics.GetPendingRequest().blockedLimit, GroundDynamics::kDefaultBlockedLimit);
    // The unit walks on to the path's end.
    for (int32_t i = 0; i < 60 && dynamics.GetMoveResult() != EntityDynamics::MR_Arrived; ++i)
    {
        ground.Step();
    }
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    EXPECT_NEAR(unit->GetPosition().x, 6.5f, 0.05f);
    EXPECT_NEAR(unit->GetPosition().z, 0.5f, 0.05f);

    // A velocity or direction that is not a number does nothing.
    CinematicParameters bad;
    bad.values = {{"velocity", std::nanf("")}};
    ApplyCinematicLocomotion(bad, *unit, dynamics, ActorAt(6.5f, 0.5f));
    bad.values = {{"velocity", 2.0f}, {"direction", INFINITY}};
    ApplyCinematicLocomotion(bad, *unit, dynamics, ActorAt(6.5f, 0.5f));
    EXPECT_FALSE(dynamics.HasNewRequest());
}

TEST(CinematicLocomotionTest, AWalkerAsksForTheNamedLocomotionStatesPosture)
{
    GroundWorld ground(64, 64);
    ground.Generate();
    const PropertyBagGroup* walkerBlueprint = ground.Walker(4.0f);
    PostureLocomotionTable table;
    table.locomotion[PostureExt::Crouch][PostureExt::Medium][0] = dca::GetKey("crouch_run_cine");
    ground.sim.blueprints.SetPostureLocomotion(walkerBlueprint, table);
    Entity* walker = ground.Unit(walkerBlueprint, 0.5f, 0.5f);
    Entity* plain = ground.Unit(ground.Walker(4.0f), 10.5f, 0.5f);
    PostureExt& posture = PostureOf(*walker);
    const uint32_t before = posture.GetRequestedPosture();
    ASSERT_NE(before, static_cast<uint32_t>(PostureExt::Crouch));

    struct Case
    {
        const char* name;
        const char* state;  // null: no "Locomotion"
        uint32_t requested;
    };
    const Case cases[] = {
        {"no locomotion named", nullptr, before},
        {"a name that is none of its states", "no_such_state_cine", before},
        {"one of its states", "crouch_run_cine", PostureExt::Crouch},
    };
    for (const Case& c : cases)
    {
        posture.SetDecisionDelay(3);
        CinematicParameters command;
        command.values = {{"velocity", 2.0f}};
        if (c.state != nullptr)
        {
            command.texts = {{"locomotion", c.state}};
        }
        ApplyCinematicLocomotion(command, *walker, GroundWorld::Ground(*walker),
                                 ActorAt(0.5f, 0.5f));
        EXPECT_EQ(posture.GetRequestedPosture(), c.requested) << c.name;
        // The posture decision is held for 20 ticks whenever a table is there.
        EXPECT_EQ(posture.GetDecisionDelay(), c.state != nullptr ? 20u : 3u) << c.name;
    }
    // Without a locomotion table the posture is left alone.
    PostureOf(*plain).SetDecisionDelay(3);
    CinematicParameters command;
    command.values = {{"velocity", 2.0f}};
    command.texts = {{"Locomotion", "crouch_run_cine"}};
    ApplyCinematicLocomotion(command, *plain, GroundWorld::Ground(*plain), ActorAt(10.5f, 0.5f));
    EXPECT_EQ(PostureOf(*plain).GetDecisionDelay(), 3u);
    EXPECT_TRUE(GroundWorld::Ground(*plain).HasNewRequest());
}

TEST(CinematicLocomotionTest, TheRemainingEntityStandsWhereTheActorDidAndWalksOn)
{
    // Open land: every unit counts as in the pathfinding maps.
    GroundWorld ground(64, 64);
    const PropertyBagGroup* blueprint = ground.Mover(3, 5.0f);
    CinematicActorRecord actor;
    actor.owner = simtest::kPlayerA;
    actor.parameters.values = {{"velocity", 2.5f}};

    // Not inside the playable world by more than half its footprint: nothing is made.
    EXPECT_EQ(ModNISInterface::CreateRemainingEntityOf(*blueprint, actor, ActorAt(30.8f, 0.0f)),
              nullptr);
    Entity* made =
        ModNISInterface::CreateRemainingEntityOf(*blueprint, actor, ActorAt(4.0f, -6.0f));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->HasEntityFlag(Entity::EF_Spawned));
    EXPECT_EQ(made->GetOwnerID(), simtest::kPlayerA);
    EXPECT_EQ(made->GetPosition().x, 4.0f);
    GroundDynamics& dynamics = GroundWorld::Ground(*made);
    ASSERT_TRUE(dynamics.HasNewRequest());
    EXPECT_EQ(dynamics.GetCurrentSpeed(), 2.5f);
    EXPECT_NEAR(dynamics.GetPendingRequest().path[1].position.y, -1.0f, 1e-5f);
}

// The entity a cinematic actor becomes takes over the actor's animator, enabled again.
TEST(CinematicLocomotionTest, TheRemainingEntityTakesOverTheActorsAnimator)
{
    GroundWorld ground(64, 64);
    CinematicActorRecord actor;
    actor.owner = simtest::kPlayerA;
    actor.animator = AnimatorFactory::Instance().CreateAnimator(0, "art\\nis\\walker",
                                                                ActorAt(4.0f, -6.0f), false, {});
    Entity* made = ModNISInterface::CreateRemainingEntityOf(*ground.Mover(3, 5.0f), actor,
                                                            ActorAt(4.0f, -6.0f));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ModActor::Of(*made)->GetAnimator(), actor.animator);
    EXPECT_TRUE(actor.animator->IsEnabled());
    EXPECT_TRUE(actor.animator->HasVisual());
}

// Squads made for a cinematic stay while they have members.
TEST(CinematicLocomotionTest, CinematicSquadsGoWhenEmpty)
{
    GroundWorld ground(64, 64);
    simtest::SimWorld& sim = ground.sim;
    Squad* squad = ModNISInterface::CreateSquad(sim.SquadBlueprint("sbps\\nis"));
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->GetOwnerID(), Player::InvalidID);
    const uint32_t squadID = squad->GetID();
    EXPECT_FALSE(ModNISInterface::DeleteSquadIfEmpty(squad));
    EXPECT_EQ(sim.world.GetSquadFromID(squadID), nullptr);
    Squad* manned =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\team"), sim.blueprints.Make("ebps\\unit", {}),
                       simtest::kPlayerA, 1, 0, 0);
    EXPECT_TRUE(ModNISInterface::DeleteSquadIfEmpty(manned));
    EXPECT_FALSE(ModNISInterface::DeleteSquadIfEmpty(nullptr));
}
