// The physics world: its box, the frame clock, the pending lists and their threshold, motion
// modes, bodies leaving the box, phantoms and the snapshot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "physicsfixture.h"
#include "shared/havok/physics/terrainshapes.h"

namespace
{
using physicstest::At;
using physicstest::BoxNode;
using physicstest::MakeWorld;

// The horizontal bounds are half of the default maxWorldSize of 1000, so x and z run from -500 to
// 500. The height does not follow that setting: its bounds are 1024 either way.
TEST(WorldImpTest, TheDefaultBoxRunsFromMinusToPlusHalfTheWorldSize)
{
    auto world = MakeWorld();
    EXPECT_EQ(world->GetWorldMin(), (Math::Vector3f{-500.0f, -1024.0f, -500.0f}));
    EXPECT_EQ(world->GetWorldMax(), (Math::Vector3f{500.0f, 1024.0f, 500.0f}));
}

// The clock and the stepping are separate: a frame moves the world time by its clamped length, but
// a step runs when a whole 0.05 s has gathered. So 0.04 s moves the clock and flushes the pending
// body without a step, while 0.5 s counts as 0.0667 s and runs one.
TEST(WorldImpTest, UpdateClampsTheFrameTimeAndStepsAtFixedSteps)
{
    struct Case
    {
        float dt;
        uint64_t steps;
        float worldTime;
    };
    const Case cases[] = {
        {0.0000005f, 0, 0.0f},    // below the threshold: nothing at all
        {0.5f, 1, 1.0f / 15.0f},  // as if 1/15 s
        {0.05f, 1, 0.05f},
        {0.04f, 0, 0.04f},
    };
    for (const Case& c : cases)
    {
        // A new world for each case, so that the clock, the step count and the pending list start
        // from zero.
        auto world = MakeWorld();
        auto node = BoxNode(1.0f);
        std::vector<Phy::Entity*> entities;
        world->CreateEntities({{node.get()}}, At({0.0f, 10.0f, 0.0f}), true, entities);
        world->Update(c.dt);
        EXPECT_EQ(world->GetStepCount(), c.steps) << c.dt;
        EXPECT_FLOAT_EQ(world->GetWorldTime(), c.worldTime) << c.dt;
        // Below the threshold nothing was flushed either.
        EXPECT_EQ(world->GetPendingAdditionCount(), c.dt < 0.000001f ? 1u : 0u) << c.dt;
        world->DestroyEntities(entities);
    }
}

// Each frame of 0.5 s is cut to 1/15 s. Together they make 0.1333 s, which holds two whole steps
// and leaves 0.0333 s that is not stepped.
TEST(WorldImpTest, TwoSlowFramesRunAtMostTwoStepsEach)
{
    auto world = MakeWorld();
    world->Update(0.5f);
    world->Update(0.5f);
    // 2/15 s in all: two fixed steps of 0.05 s.
    EXPECT_EQ(world->GetStepCount(), 2u);
    // The step time counts finished steps, 2 x 0.05 = 0.1, and so lags behind the 0.1333 s of
    // clamped frame time.
    EXPECT_FLOAT_EQ(world->GetStepTime(), 0.1f);
}

// The threshold is strict: 384 additions stay pending, while 385 trigger a flush before
// CreateEntities returns. That flush takes the whole list into the kit world, not just the one
// body over the limit.
TEST(WorldImpTest, MoreThan384PendingBodiesFlushAtTheEndOfTheCall)
{
    for (const size_t count : {size_t{384}, size_t{385}})
    {
        auto world = MakeWorld();
        auto node = BoxNode(1.0f);
        // One node serves for every entry; each entry still makes its own entity.
        const std::vector<Phy::EntityEntry> entries(count, Phy::EntityEntry{node.get()});
        std::vector<Phy::Entity*> entities;
        world->CreateEntities(entries, At({0.0f, 5.0f, 0.0f}), false, entities);
        ASSERT_EQ(entities.size(), count);
        EXPECT_EQ(world->GetPendingAdditionCount(), count == 385 ? 0u : count);
        EXPECT_EQ(world->GetKitBodyCount(), count == 385 ? 385 : 0);
        EXPECT_EQ(entities.front()->IsInWorld(), count == 385);
        world->DestroyEntities(entities);
        EXPECT_TRUE(entities.empty());
        // With 384 the bodies were still pending when destroyed, with 385 they were already in the
        // kit world. After this flush both cases must end with no kit bodies.
        world->FlushPendingChanges();
        EXPECT_EQ(world->GetKitBodyCount(), 0);
    }
}

// Destroying an entity that is still pending takes its addition off the list, so the count falls
// from 2 to 1 and the flush finds just the other body.
TEST(WorldImpTest, AnEntityDestroyedBeforeTheFlushNeverEntersTheKitWorld)
{
    auto world = MakeWorld();
    auto node = BoxNode(1.0f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get()}, {node.get()}, {nullptr}}, At({}), true, entities);
    ASSERT_EQ(entities.size(), 2u);  // the entry without a node makes nothing
    // DestroyEntities empties the vector it is given. A vector of one keeps the second pointer
    // reachable through entities, whose first element must not be used after the call.
    std::vector<Phy::Entity*> first{entities[0]};
    world->DestroyEntities(first);
    EXPECT_EQ(world->GetPendingAdditionCount(), 1u);
    world->FlushPendingChanges();
    EXPECT_EQ(world->GetKitBodyCount(), 1);
    std::vector<Phy::Entity*> second{entities[1]};
    world->DestroyEntities(second);
}

// Immediate mode covers bodies but not constraints: the bodies are in the kit world when
// CreateEntities returns, while a constraint gets its kit side at the next flush.
TEST(WorldImpTest, AnImmediateModeConstraintWaitsForTheNextFlush)
{
    auto world = MakeWorld();
    world->EnableImmediateChanges();
    auto nodeA = BoxNode(1.0f);
    auto nodeB = BoxNode(1.0f, {1.0f, 0.0f, 0.0f});
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{nodeA.get()}, {nodeB.get()}}, At({0.0f, 5.0f, 0.0f}), true, entities);
    EXPECT_TRUE(entities[0]->IsInWorld());  // immediate: bodies at once

    auto joint = physicstest::JointNode(Phy::ConstraintKind::Ball);
    std::vector<Phy::Constraint*> constraints;
    world->CreateConstraints(
        {{joint.get(), entities[0], entities[1]}, {joint.get(), entities[0], nullptr}},
        constraints);
    ASSERT_EQ(constraints.size(), 1u);  // an entry with a missing entity is skipped
    auto* constraint = static_cast<Havok::Constraint*>(constraints[0]);
    // The constraint object already exists here; a null kit constraint means that it is still
    // pending.
    EXPECT_EQ(constraint->GetKitConstraint(), nullptr);
    world->FlushPendingChanges();
    EXPECT_NE(constraint->GetKitConstraint(), nullptr);
    world->DestroyConstraints(constraints);

    // Destroyed before any flush: only dropped from the pending list.
    world->CreateConstraints({{joint.get(), entities[0], entities[1]}}, constraints);
    // The joint is counted as pending although immediate mode is on. Destroying it brings the
    // count back to 0 with no flush in between.
    EXPECT_EQ(world->GetPendingConstraintCount(), 1u);
    world->DestroyConstraints(constraints);
    EXPECT_EQ(world->GetPendingConstraintCount(), 0u);
    world->DestroyEntities(entities);
}

// A body can be destroyed before the joint that holds it. The joint then loses its kit constraint
// and its pointer to that body, but the constraint object lives on until DestroyConstraints is
// called for it.
TEST(WorldImpTest, DestroyingAJoinedBodyTakesItsJointOutOfTheKitWorld)
{
    auto world = MakeWorld();
    world->EnableImmediateChanges();
    auto node = BoxNode(1.0f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get()}, {node.get()}}, At({0.0f, 5.0f, 0.0f}), true, entities);
    auto joint = physicstest::JointNode(Phy::ConstraintKind::Ball);
    std::vector<Phy::Constraint*> constraints;
    world->CreateConstraints({{joint.get(), entities[0], entities[1]}}, constraints);
    // Without this flush the joint would have no kit constraint yet, and the null check further
    // down would prove nothing.
    world->FlushPendingChanges();
    std::vector<Phy::Entity*> first{entities[0]};
    world->DestroyEntities(first);
    auto* constraint = static_cast<Havok::Constraint*>(constraints[0]);
    EXPECT_EQ(constraint->GetKitConstraint(), nullptr);
    EXPECT_EQ(constraint->GetA(), nullptr);
    world->Update(0.05f);  // steps without the deleted body
    world->DestroyConstraints(constraints);
    std::vector<Phy::Entity*> second{entities[1]};
    world->DestroyEntities(second);
}

// Each body is asked for as keyframed and then switched. A body of mass 0 is fixed whatever the
// entry asks for, and a later request for dynamic leaves it fixed. With mass 1 the requested mode
// is taken, and the collision word follows it to the matching layer.
TEST(WorldImpTest, MotionModes)
{
    struct Case
    {
        float mass;
        int32_t mode;
        int32_t expectedMode;
        int expectedWord;
    };
    const Case cases[] = {
        {0.0f, Phy::kMotionDynamic, Phy::kMotionFixed, Phy::kLayerFixed},  // created fixed
        {1.0f, Phy::kMotionFixed, Phy::kMotionFixed, Phy::kLayerFixed},
        {1.0f, Phy::kMotionKeyframed, Phy::kMotionKeyframed, Phy::kLayerKeyframed},
        {1.0f, Phy::kMotionDynamic, Phy::kMotionDynamic, Phy::kLayerDynamic},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        // Immediate mode puts the body in the kit world before the switch, so the mode changes on
        // a live body, which must still be in the world afterwards.
        world->EnableImmediateChanges();
        auto node = BoxNode(c.mass);
        std::vector<Phy::Entity*> entities;
        world->CreateEntities({{node.get(), Dictionary::Key::INVALID, Phy::kMotionKeyframed}},
                              At({}), true, entities);
        world->SetMotionMode(entities[0], c.mode);
        auto* entity = static_cast<Havok::Entity*>(entities[0]);
        EXPECT_EQ(entity->GetMotionMode(), c.expectedMode) << c.mass << " " << c.mode;
        EXPECT_EQ(entity->GetCollisionWord(), static_cast<uint32_t>(c.expectedWord))
            << c.mass << " " << c.mode;
        EXPECT_TRUE(entity->IsInWorld());
        world->DestroyEntities(entities);
    }
}

// Setting the mode a body already has returns without touching it. The hand-set word 0 shows this:
// a real change to dynamic would overwrite it with the dynamic layer, as in the mode table above.
TEST(WorldImpTest, TheCurrentModeChangesNothingNotEvenTheCollisionWord)
{
    auto world = MakeWorld();
    auto node = BoxNode(1.0f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get()}}, At({}), true, entities);
    auto* entity = static_cast<Havok::Entity*>(entities[0]);
    entity->SetCollisionWord(0);
    world->SetMotionMode(entity, Phy::kMotionDynamic);
    EXPECT_EQ(entity->GetCollisionWord(), 0u);
    world->DestroyEntities(entities);
}

TEST(WorldImpTest, ABodyLeavingTheBoxLeavesTheKitWorldAndKeepsItsEntity)
{
    auto world = MakeWorld();
    auto node = BoxNode(1.0f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get()}}, At({495.0f, 0.0f, 0.0f}), true, entities);
    // The first frame flushes the pending addition, so the body is in the kit world, still inside
    // the box, before it gets its speed.
    world->Update(0.05f);
    ASSERT_TRUE(entities[0]->IsInWorld());
    // At 200 units per second a step of 0.05 s covers 10 units. From x = 495 the body is near 505
    // after one step, past the bound of 500; the four frames leave room to spare.
    entities[0]->SetLinearVelocity({200.0f, 0.0f, 0.0f});
    for (int i = 0; i < 4; ++i)
    {
        world->Update(0.05f);
    }
    // The kit world has dropped the body, but the entity pointer stays valid and the caller still
    // has to destroy it.
    EXPECT_FALSE(entities[0]->IsInWorld());
    EXPECT_EQ(world->GetKitBodyCount(), 0);
    world->DestroyEntities(entities);  // deletes the entity without touching the kit world
    EXPECT_TRUE(world->HasNoPendingChanges());
}

// Vectors are rows, so row i of the matrix is where axis i goes. The node's offset (1, 0, 0) picks
// row 0 and becomes (0, 0, -1); adding the translation (10, 2, 0) gives (10, 2, -1).
TEST(WorldImpTest, APlacementTurnsTheBodysOffset)
{
    auto world = MakeWorld();
    auto node = BoxNode(1.0f, {1.0f, 0.0f, 0.0f});
    Math::Matrix43f placement;
    // A quarter turn about y: x goes to -z.
    placement.m[0][0] = 0.0f;
    placement.m[0][2] = -1.0f;
    placement.m[2][0] = 1.0f;
    placement.m[2][2] = 0.0f;
    placement.SetRow(3, {10.0f, 2.0f, 0.0f});
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get()}}, placement, true, entities);
    Math::Matrix43f transform;
    // No flush has run yet: the transform can be read while the body is still pending.
    entities[0]->GetTransform(transform);
    EXPECT_NEAR(transform.m[3][0], 10.0f, 1e-5f);
    EXPECT_NEAR(transform.m[3][1], 2.0f, 1e-5f);
    EXPECT_NEAR(transform.m[3][2], -1.0f, 1e-5f);
    world->DestroyEntities(entities);
}

// Lowering the limit detaches phantoms until the list fits. That p2 stays, and not p3, fits a
// removal that moves the last phantom into the freed place: p1, p2, p3 becomes p3, p2 and then p2.
// The order of the list therefore cannot be relied on after a removal.
TEST(WorldImpTest, SetMaxPhantomsDetachesFromTheFront)
{
    auto world = MakeWorld();
    Phy::Phantom p1(Phy::Phantom::kBox, {0.0f, 0.0f, 0.0f});
    Phy::Phantom p2(Phy::Phantom::kSphere, {5.0f, 0.0f, 0.0f});
    Phy::Phantom p3(Phy::Phantom::kBox, {10.0f, 0.0f, 0.0f});
    for (Phy::Phantom* p : {&p1, &p2, &p3})
    {
        ASSERT_TRUE(world->AddPhantom(p));
    }
    world->SetMaxPhantoms(1);
    ASSERT_EQ(world->GetPhantoms().size(), 1u);
    EXPECT_EQ(world->GetPhantoms()[0], &p2);
    EXPECT_EQ(p1.imp, nullptr);
    EXPECT_EQ(p3.imp, nullptr);
    EXPECT_FALSE(world->AddPhantom(&p1));  // the list is full
    // The list holds plain pointers to phantoms on this stack. They are declared after the world
    // and so go first, which is why they are detached here while both sides exist.
    world->RemoveAllPhantoms();
    EXPECT_EQ(p2.imp, nullptr);
}

// The value 7 is cast in as a kind the world does not support. A refusal must leave no trace: no
// imp on the phantom and no entry in the list.
TEST(WorldImpTest, APhantomOfAnotherShapeIsRefusedAndKeepsNoKitSide)
{
    auto world = MakeWorld();
    Phy::Phantom odd(static_cast<Phy::Phantom::ShapeKind>(7), {});
    EXPECT_FALSE(world->AddPhantom(&odd));
    EXPECT_EQ(odd.imp, nullptr);
    EXPECT_TRUE(world->GetPhantoms().empty());
    // An owned phantom that cannot attach is let go at once.
    auto owned =
        std::make_shared<Phy::Phantom>(static_cast<Phy::Phantom::ShapeKind>(7), Math::Vector3f{});
    world->AddOwnedPhantom(owned);
    EXPECT_EQ(world->GetOwnedPhantomCount(), 0u);
    // A count of 1 is the test's own pointer, so the world has kept no share in the refused
    // phantom.
    EXPECT_EQ(owned.use_count(), 1);
}

TEST(WorldImpTest, TheSnapshotBeginsWithTheSerializersSignature)
{
    auto world = MakeWorld();
    auto node = BoxNode(1.0f);
    node->SetNameKey(Dictionary::Instance().GetKey("physics_test_crate_lid"));
    auto nameless = BoxNode(1.0f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get()}, {nameless.get()}}, At({0.0f, 3.0f, 0.0f}), true, entities);
    // The frame flushes the two pending bodies into the kit world, so that the snapshot has bodies
    // to write.
    world->Update(0.05f);
    const std::string path = ::testing::TempDir() + "physics_snapshot.bullet";
    ASSERT_TRUE(world->SaveSnapshot(path.c_str()));
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Six characters are compared because what follows them in a Bullet file depends on the build,
    // such as its float precision.
    EXPECT_EQ(bytes.substr(0, 6), "BULLET");
    // The bodies carry the names of their nodes.
    EXPECT_NE(bytes.find("physics_test_crate_lid"), std::string::npos);
    // The node without a name key is written under this placeholder.
    EXPECT_NE(bytes.find("<<unknown>>"), std::string::npos);
    EXPECT_FALSE(world->SaveSnapshot("/nonexistent-folder/snapshot.bullet"));
    std::remove(path.c_str());
    world->DestroyEntities(entities);
}
}  // namespace

namespace
{
// The first twenty frames let the box settle. Then single frames of exactly one step are looked
// at, so that the reports in seen belong to one step and their point ids can be compared.
TEST(WorldImpTest, ContactsAreReportedForTheMovingBodyAfterEachStep)
{
    auto world = MakeWorld();
    world->ReplaceTerrainEntity(world->CreateTerrainEntity(Phy::FloorTerrainInitImp(-0.5f)));
    world->GetTerrainEntity()->SetFlags(Phy::kEntityTerrain);
    struct Seen
    {
        Phy::ContactReport report;
        Phy::Entity* a;
        Phy::Entity* b;
    };
    std::vector<Seen> seen;
    world->SetContactDispatch(
        [&seen](const Phy::ContactReport& report, Phy::Entity* a, Phy::Entity* b) {
            seen.push_back({report, a, b});
        });
    int32_t counter = 3;
    auto node = BoxNode(2.0f);
    // The address of the counter travels through the node and the entity into each report. The
    // counter must therefore outlive the body.
    node->SetSlot(1, &counter);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get()}}, At({0.0f, 0.1f, 0.0f}), true, entities);
    for (int i = 0; i < 20; ++i)
    {
        world->Update(0.05f);
    }
    ASSERT_FALSE(seen.empty());
    seen.clear();
    world->Update(0.05f);
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen)
    {
        // The moving body comes first and the terrain second, and the mass and slot in the report
        // are those of the moving body.
        EXPECT_EQ(s.a, entities[0]);
        EXPECT_EQ(s.b, world->GetTerrainEntity());
        EXPECT_FLOAT_EQ(s.report.mass, 2.0f);
        EXPECT_EQ(s.report.slotIndex, 1);
        EXPECT_EQ(s.report.slotCounter, &counter);
        EXPECT_NEAR(s.report.position.y, -0.5f, 0.02f);
        // Resting: the normal points from the ground to the box, nothing moves along it.
        EXPECT_NEAR(std::fabs(s.report.normal.y), 1.0f, 1e-3f);
        EXPECT_NEAR(s.report.normalVelocity, 0.0f, 0.05f);
        EXPECT_FLOAT_EQ(s.report.time, world->GetWorldTime());
    }
    // Points of one step have their own ids, and a point that persists keeps its id.
    std::vector<uint16_t> ids;
    for (const Seen& s : seen)
    {
        ids.push_back(s.report.pointId);
    }
    // Sorting puts equal ids side by side, which is what adjacent_find looks for; set_intersection
    // below also needs both lists sorted.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    seen.clear();
    world->Update(0.05f);
    std::vector<uint16_t> again;
    for (const Seen& s : seen)
    {
        again.push_back(s.report.pointId);
    }
    std::sort(again.begin(), again.end());
    std::vector<uint16_t> kept;
    std::set_intersection(ids.begin(), ids.end(), again.begin(), again.end(),
                          std::back_inserter(kept));
    // One shared id is enough, since single contact points may be replaced between two steps even
    // when the box rests.
    EXPECT_FALSE(kept.empty());
    world->DestroyEntities(entities);
}

// A world is made current, given a terrain, then the floor, and destroyed. The ball shows which
// ground is really there: with radius 0.5 it rests at 2.5 on the grid at 2.0 and at 0.0 on the
// floor at -0.5.
TEST(PhysicsWorldLifetimeTest, TheCurrentWorldsTerrainIsReplacedAndTheFloorComesBack)
{
    bool loaded = false;
    Phy::World* world = Phy::CreatePhysicsWorld(
        [&loaded](Phy::PhysicsSettings& settings)
        {
            loaded = true;
            settings.maxWorldSize = 600.0f;
            return true;
        });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(static_cast<Havok::WorldImp*>(world)->GetWorldMax().x, 300.0f);
    // SetTerrainPhysics takes no world and works on the current one, so this has to come before
    // it.
    Phy::SetCurrentWorld(world);

    physicstest::GridTerrain grid(5, 5, std::vector<float>(25, 2.0f));
    Phy::SetTerrainPhysics(&grid);
    Phy::Entity* first = world->GetTerrainEntity();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->HasFlag(Phy::kEntityTerrain));
    auto ball = physicstest::SphereNode(1.0f, 0.5f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{ball.get()}}, At({0.5f, 4.0f, 0.5f}), true, entities);
    for (int i = 0; i < 40; ++i)
    {
        world->Update(0.05f);
    }
    Math::Vector3f at;
    entities[0]->GetCenterOfMass(at);
    EXPECT_NEAR(at.y, 2.5f, 0.02f);

    // No terrain: the floor at -0.5 replaces it.
    Phy::SetTerrainPhysics(nullptr);
    EXPECT_NE(world->GetTerrainEntity(), nullptr);
    // The two bodies are the ball and the floor; a grid left behind would make three.
    EXPECT_EQ(static_cast<Havok::WorldImp*>(world)->GetKitBodyCount(), 2);
    for (int i = 0; i < 40; ++i)
    {
        world->Update(0.05f);
    }
    entities[0]->GetCenterOfMass(at);
    EXPECT_NEAR(at.y, 0.0f, 0.02f);
    world->DestroyEntities(entities);

    Phy::DestroyPhysicsWorld();
    // With no current world left, the last call has nothing to put the grid into and must return
    // quietly.
    Phy::SetCurrentWorld(nullptr);
    // Without a world the hook does nothing.
    Phy::SetTerrainPhysics(&grid);
}

// When the loader returns false its changes are thrown away as a whole: the 2.0 it had already
// written does not survive, and the world has the default of 1000.
TEST(PhysicsWorldLifetimeTest, ASettingsFileThatCannotBeLoadedLeavesTheDefaults)
{
    Phy::World* world = Phy::CreatePhysicsWorld(
        [](Phy::PhysicsSettings& settings)
        {
            settings.maxWorldSize = 2.0f;  // half written, then failed
            return false;
        });
    EXPECT_EQ(world->GetSettings().maxWorldSize, 1000.0f);
    delete world;
}
}  // namespace

namespace
{
TEST(WorldImpTest, AVelocityChangeGivesEveryEntityTheSameSpeed)
{
    auto world = MakeWorld();
    world->EnableImmediateChanges();
    auto light = BoxNode(1.0f);
    auto heavy = BoxNode(8.0f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{light.get()}, {heavy.get()}}, At({0.0f, 50.0f, 0.0f}), true, entities);
    // The vector is a change of speed, not an impulse, so mass plays no part: masses 1 and 8 both
    // gain 3, where one shared impulse would give the heavy box an eighth of the light one's
    // speed. The null entry is passed over.
    world->ApplyVelocityChange({0.0f, 0.0f, 3.0f}, {entities[0], entities[1], nullptr});
    for (Phy::Entity* entity : entities)
    {
        Math::Vector3f velocity;
        entity->GetLinearVelocity(velocity);
        EXPECT_NEAR(velocity.z, 3.0f, 1e-5f);
    }
    world->DestroyEntities(entities);
}
}  // namespace

namespace
{
// Removals have the same strict threshold as additions. With 384 the kit world still holds every
// body after DestroyEntities returns; with 385 it is empty at once.
TEST(WorldImpTest, MoreThan384PendingRemovalsLeaveTheKitWorldAtTheEndOfTheCall)
{
    for (const size_t count : {size_t{384}, size_t{385}})
    {
        auto world = MakeWorld();
        auto node = BoxNode(1.0f);
        const std::vector<Phy::EntityEntry> entries(count, Phy::EntityEntry{node.get()});
        std::vector<Phy::Entity*> entities;
        world->CreateEntities(entries, At({0.0f, 5.0f, 0.0f}), false, entities);
        // The bodies must be in the kit world first, or destroying them would merely cancel
        // pending additions and queue no removals.
        world->FlushPendingChanges();
        ASSERT_EQ(world->GetKitBodyCount(), static_cast<int32_t>(count));
        world->DestroyEntities(entities);
        EXPECT_EQ(world->GetPendingRemovalCount(), count == 385 ? 0u : count);
        EXPECT_EQ(world->GetKitBodyCount(), count == 385 ? 0 : static_cast<int32_t>(count));
        world->Update(0.05f);  // the frame's flush takes the rest
        EXPECT_EQ(world->GetKitBodyCount(), 0);
    }
}
}  // namespace

namespace
{
// A phantom that asks for steps and is done after a number of them.
class CountingPhantom final : public Phy::Phantom
{
public:
    explicit CountingPhantom(int lifetime) : Phy::Phantom(kSphere, {}), m_left(lifetime) {}
    bool WantsStep() const override { return true; }
    bool Step() override
    {
        ++steps;
        // True asks for more steps. The count drops before the test, so a lifetime of 2 gives
        // true, then false; a lifetime of 0 or less still gets one step.
        return --m_left > 0;
    }
    int steps = 0;

private:
    int m_left;
};

// The world detaches a phantom once its Step returns false, and the others carry on. Over three
// frames the brief one is stepped twice and the lasting one three times.
TEST(WorldImpTest, APhantomThatIsDoneLeavesAfterTheStep)
{
    auto world = MakeWorld();
    CountingPhantom brief(2);
    CountingPhantom lasting(100);
    ASSERT_TRUE(world->AddPhantom(&brief));
    ASSERT_TRUE(world->AddPhantom(&lasting));
    // The frame is below the 0.000001 s threshold under which Update does nothing.
    world->Update(0.0000001f);  // too short: no phantom steps
    EXPECT_EQ(brief.steps, 0);
    for (int i = 0; i < 3; ++i)
    {
        world->Update(0.05f);
    }
    EXPECT_EQ(brief.steps, 2);
    EXPECT_EQ(brief.imp, nullptr);
    EXPECT_EQ(lasting.steps, 3);
    ASSERT_EQ(world->GetPhantoms().size(), 1u);
    EXPECT_EQ(world->GetPhantoms()[0], &lasting);
    world->RemoveAllPhantoms();
}
}  // namespace
