// Collision layers, the pair exclusions of the filter, keyframes and phantom queries.

#include <gtest/gtest.h>

#include <vector>

#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physics/animatordata.h"
#include "shared/havok/physics/collisionfilter.h"
#include "shared/havok/physics/collisionlayerrules.h"
#include "shared/havok/physics/phantomimp.h"
#include "shared/havok/physics/terrainshapes.h"

namespace
{
using physicstest::At;
using physicstest::BoxNode;
using physicstest::MakeWorld;
using physicstest::SphereNode;

// Checks which bodies may touch at three levels: the plain layer table, the filter's answer for
// two entities, and what happens when a world is stepped. The filter tests make boxes at one place
// and ask the filter directly, while they vary layer word, joints, flags, groups or instances.
// Join flushes the world's pending changes before a question is asked. The keyframe, phantom and
// ground tests build worlds of their own. Where joints are made, they are destroyed before the
// bodies they hold.
TEST(CollisionLayerRulesTest, TheDefaultTable)
{
    // Rows and columns 0 none, 1 terrain, 2 fixed, 3 keyframed, 4 dynamic.
    const bool expected[5][5] = {
        {true, true, true, true, true},    {true, false, false, false, true},
        {true, false, false, false, true}, {true, false, false, false, true},
        {true, true, true, true, true},
    };
    const Phy::CollisionLayerRules rules;
    for (uint32_t a = 0; a < 5; ++a)
    {
        for (uint32_t b = 0; b < 5; ++b)
        {
            EXPECT_EQ(rules.CanCollide(a, b), expected[a][b]) << a << " " << b;
        }
    }
    // Layer 0 counts as not enabled, yet its whole row and column are true: a body without a layer
    // is kept from nothing by this table.
    EXPECT_FALSE(rules.IsLayerEnabled(0));
    EXPECT_TRUE(rules.CanCollide(9, 1));  // out of range always meets
}

TEST(CollisionLayerRulesTest, PairsChangeSymmetrically)
{
    Phy::CollisionLayerRules rules;
    // By default 2 and 3 do not meet while 4 and 1 do, so each call flips an entry. The question
    // is put with the layers swapped, to show that both halves of the table change.
    rules.EnablePair(2, 3);
    EXPECT_TRUE(rules.CanCollide(3, 2));
    rules.DisablePair(4, 1);
    EXPECT_FALSE(rules.CanCollide(1, 4));
}

class CollisionFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_world = MakeWorld();
        m_world->EnableImmediateChanges();
        m_node = BoxNode(1.0f);
    }
    void TearDown() override
    {
        // Constraints go first, while the two bodies that each of them joins still exist.
        m_world->DestroyConstraints(m_constraints);
        m_world->DestroyEntities(m_entities);
    }
    // Every box is made at the same place, which does not matter to the filter since it is asked
    // about the pair itself. An invalid group key stands for no group.
    Havok::Entity* Make(Dictionary::Key group = Dictionary::Key::INVALID)
    {
        std::vector<Phy::Entity*> made;
        m_world->CreateEntities({{m_node.get(), group}}, At({0.0f, 5.0f, 0.0f}), true, made);
        m_entities.push_back(made[0]);
        // The cast holds because the entities come from a Havok world; it gives access to the
        // collision word.
        return static_cast<Havok::Entity*>(made[0]);
    }
    void Join(Havok::Entity* a, Havok::Entity* b, Phy::ConstraintKind kind)
    {
        auto node = physicstest::JointNode(kind);
        // Keeps the node alive after this call returns, so that it outlives the constraint made
        // from it, which is destroyed in TearDown.
        m_jointNodes.push_back(node);
        // New constraints are added to the list, so one call of TearDown covers the joints of all
        // Join calls.
        m_world->CreateConstraints({{node.get(), a, b}}, m_constraints);
        m_world->FlushPendingChanges();
    }
    bool Collides(const Havok::Entity* a, const Havok::Entity* b) const
    {
        return m_world->GetCollisionFilter()->EntitiesCollide(*a, *b);
    }

    std::unique_ptr<Havok::WorldImp> m_world;
    std::shared_ptr<Phy::RigidBodyNode> m_node;
    std::vector<std::shared_ptr<Phy::ConstraintNode>> m_jointNodes;
    std::vector<Phy::Entity*> m_entities;
    std::vector<Phy::Constraint*> m_constraints;
};

TEST_F(CollisionFilterTest, LayersDecideFirst)
{
    struct Case
    {
        uint32_t a;
        uint32_t b;
        bool collides;
    };
    const Case cases[] = {{2, 2, false}, {3, 3, false}, {4, 1, true}, {0, 3, true}, {3, 4, true}};
    Havok::Entity* a = Make();
    Havok::Entity* b = Make();
    for (const Case& c : cases)
    {
        // The same two bodies take new layers in each round. They have no joint, group or
        // instance, so the layer word alone decides, and the results match the default table: 2
        // with 2 is kept apart, 4 with 1 meets.
        a->SetCollisionWord(c.a);
        b->SetCollisionWord(c.b);
        EXPECT_EQ(Collides(a, b), c.collides) << c.a << " " << c.b;
    }
}

TEST_F(CollisionFilterTest, JoinedBodiesNeverMeetAndNeitherDoesALimbWithFreeDebris)
{
    for (const auto kind : {Phy::ConstraintKind::LimitedHinge, Phy::ConstraintKind::Ball,
                            Phy::ConstraintKind::ConeTwist})
    {
        // New bodies for each kind, so a joint from an earlier round cannot affect the answer.
        Havok::Entity* upper = Make();
        Havok::Entity* lower = Make();
        Havok::Entity* debris = Make();
        Join(upper, lower, kind);
        EXPECT_FALSE(Collides(upper, lower)) << static_cast<int>(kind);
        EXPECT_FALSE(Collides(lower, debris))
            << static_cast<int>(kind);  // exactly one has constraints
    }
}

TEST_F(CollisionFilterTest, TheTerrainMeetsEvenAConstrainedLimb)
{
    Havok::Entity* limb = Make();
    Havok::Entity* other = Make();
    Join(limb, other, Phy::ConstraintKind::Hinge);
    Havok::Entity* ground = Make();
    ground->SetCollisionWord(Phy::kLayerTerrain);
    // Layers 4 and 1 meet in the default table, so this refusal comes from the joint: the limb has
    // a constraint and the ground has none. The terrain layer alone does not lift that rule; the
    // entity flag set next does.
    EXPECT_FALSE(Collides(limb, ground));
    ground->SetFlags(Phy::kEntityTerrain);
    EXPECT_TRUE(Collides(limb, ground));
}

TEST_F(CollisionFilterTest, OneBlueprintAndOneGroupKeepApart)
{
    const Dictionary::Key arm = Dictionary::Instance().GetKey("physics_test_arm");
    const Dictionary::Key leg = Dictionary::Instance().GetKey("physics_test_leg");
    Inv::Warehouse warehouse;
    Inv::RefBase refs[2];
    for (int i = 0; i < 2; ++i)
    {
        auto* blueprint = new Havok::HavokPhyBluePrint();
        // The two blueprints are told apart by name and load no data, since the filter needs only
        // to know whether the instances share one.
        blueprint->SetName(i == 0 ? "filter_one_physics.phyb" : "filter_two_physics.phyb");
        refs[i].SetResource(
            warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
        ASSERT_TRUE(refs[i].IsValid());
    }
    // The first two instances hold one reference and the third another; all are locals, which
    // matters for the end of the loop below.
    Phy::AnimatorData instance(refs[0], 1, nullptr);
    Phy::AnimatorData sameBlueprint(refs[0], 2, nullptr);
    Phy::AnimatorData otherBlueprint(refs[1], 3, nullptr);
    struct Case
    {
        Dictionary::Key groupA;
        Dictionary::Key groupB;
        Phy::AnimatorData* instanceB;
        bool collides;
    };
    // Bodies are kept apart only when the blueprint and a valid group both match. Two separate
    // instances of one blueprint count like a single one. Two invalid keys are equal but form no
    // group, so they meet, and so do equal groups when the second body has another blueprint or no
    // instance.
    const Case cases[] = {
        {arm, arm, &instance, false},
        {arm, leg, &instance, true},
        {Dictionary::Key::INVALID, Dictionary::Key::INVALID, &instance, true},
        {arm, arm, &sameBlueprint, false},
        {arm, leg, &sameBlueprint, true},
        {arm, arm, &otherBlueprint, true},
        {arm, arm, nullptr, true},
    };
    for (const Case& c : cases)
    {
        Havok::Entity* a = Make(c.groupA);
        Havok::Entity* b = Make(c.groupB);
        a->SetInstance(&instance);
        b->SetInstance(c.instanceB);
        EXPECT_EQ(Collides(a, b), c.collides);
        EXPECT_EQ(Collides(b, a), c.collides);
        // The entities live until TearDown but the instances die with this test, so the links are
        // cut here.
        a->SetInstance(nullptr);
        b->SetInstance(nullptr);
    }
}

TEST_F(CollisionFilterTest, ABodyOfADisabledAnimatorMeetsNothing)
{
    Havok::Entity* a = Make();
    Havok::Entity* b = Make();
    EXPECT_TRUE(Collides(a, b));
    // The flag on one of the two bodies is enough; the check before it shows that the pair met
    // without it.
    a->SetFlags(Phy::kEntityHeldByDisabledAnimator);
    EXPECT_FALSE(Collides(a, b));
}

TEST_F(CollisionFilterTest, JoinedBodiesFallThroughEachOtherInTheWorld)
{
    // Two boxes joined by a ball at one place: the solver keeps them together without the
    // contact pushing them apart.
    Havok::Entity* a = Make();
    Havok::Entity* b = Make();
    Join(a, b, Phy::ConstraintKind::Ball);
    for (int i = 0; i < 10; ++i)
    {
        m_world->Update(0.05f);
    }
    Math::Vector3f pa;
    Math::Vector3f pb;
    a->GetCenterOfMass(pa);
    b->GetCenterOfMass(pb);
    // Both boxes started at the same point. Contact between them would push such a deep overlap
    // apart by far more than this tolerance.
    EXPECT_NEAR(pa.x, pb.x, 0.01f);
    EXPECT_NEAR(pa.y, pb.y, 0.01f);
}

TEST(KeyframeTest, ATinyTimeStepChangesNothing)
{
    auto world = MakeWorld();
    world->EnableImmediateChanges();
    auto node = BoxNode(1.0f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{node.get(), Dictionary::Key::INVALID, Phy::kMotionKeyframed}}, At({}),
                          true, entities);
    Phy::Entity* entity = entities[0];
    // Moving 3 units in 0.0000005 s would ask for 6,000,000 units per second. The velocity stays
    // zero instead, though the target itself is recorded.
    entity->SetKeyframeTarget(At({3.0f, 0.0f, 0.0f}), 0.0000005f);
    Math::Vector3f velocity;
    entity->GetLinearVelocity(velocity);
    EXPECT_EQ(velocity, (Math::Vector3f{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(entity->GetTargetPosition(), (Math::Vector3f{3.0f, 0.0f, 0.0f}));

    // A real step reaches the target in dt, then the body is stopped and may sleep.
    entity->SetKeyframeTarget(At({1.0f, 0.0f, 0.0f}), 0.05f);
    entity->GetLinearVelocity(velocity);
    // The body is still at x = 0, so the speed is 1 / 0.05 = 20. Had the tiny step moved it to 3,
    // the result would be -40.
    EXPECT_NEAR(velocity.x, 20.0f, 1e-3f);
    world->Update(0.05f);
    Math::Matrix43f transform;
    entity->GetTransform(transform);
    EXPECT_NEAR(transform.m[3][0], 1.0f, 1e-4f);
    // The target is already reached, so the remaining distance and with it the velocity is zero,
    // and the body asks to be deactivated. It sleeps only after the next world step.
    entity->ApplyKeyframe(0.05f);
    entity->GetLinearVelocity(velocity);
    EXPECT_EQ(velocity, (Math::Vector3f{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(static_cast<Havok::Entity*>(entity)->IsDeactivationRequested());
    world->Update(0.05f);
    EXPECT_TRUE(static_cast<Havok::Entity*>(entity)->IsSleeping());
    world->DestroyEntities(entities);
}

TEST(PhantomTest, ABoxPhantomIsCentredOnItsCentreAndFindsOnlyDynamicBodies)
{
    auto world = MakeWorld();
    world->EnableImmediateChanges();
    Phy::Phantom phantom(Phy::Phantom::kBox, {0.0f, 0.0f, 0.0f});
    phantom.boxMin = {-1.0f, 0.0f, -2.0f};
    phantom.boxMax = {1.0f, 4.0f, 2.0f};
    ASSERT_TRUE(world->AddPhantom(&phantom));
    auto* imp = static_cast<Havok::PhantomImp*>(phantom.imp);
    // Half of maximum minus minimum on each axis: (1 + 1) / 2 = 1, (4 - 0) / 2 = 2 and (2 + 2) / 2
    // = 2.
    EXPECT_EQ(imp->GetBoxHalfExtents(), (Math::Vector3f{1.0f, 2.0f, 2.0f}));

    auto dynamicNode = SphereNode(1.0f, 0.25f);
    std::vector<Phy::Entity*> entities;
    world->CreateEntities({{dynamicNode.get()}}, At({0.0f, 1.5f, 1.0f}), true, entities);
    // The calls add to one list, so entities[0] remains the dynamic sphere near the phantom. This
    // second one is keyframed and the third is 30 units away; neither may be found.
    world->CreateEntities({{dynamicNode.get(), Dictionary::Key::INVALID, Phy::kMotionKeyframed}},
                          At({0.5f, -1.0f, 0.0f}), true, entities);
    world->CreateEntities({{dynamicNode.get()}}, At({30.0f, 0.0f, 0.0f}), true, entities);
    world->Update(0.05f);
    std::vector<Phy::PhantomOverlap> found;
    imp->Query(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].entity, entities[0]);
    EXPECT_GT(found[0].distance, 0.0f);
    // The phantom is a local declared after the world and dies before it, so it is taken out of
    // the world first.
    world->RemoveAllPhantoms();
    world->DestroyEntities(entities);
}
}  // namespace

namespace
{
TEST(CollisionFilterWorldTest, JoinedBodiesStillStandOnTheGround)
{
    // Making a joint checks the pairs of both bodies again: the joined pair goes, their pairs
    // with the ground stay.
    auto world = MakeWorld();
    Phy::InstallTerrainPhysics(*world, Phy::FloorTerrainInitImp(-0.5f));
    auto node = BoxNode(1.0f, {}, {0.25f, 0.25f, 0.25f});
    std::vector<Phy::Entity*> entities;
    // A box reaches 0.25 from its centre, so at y = -0.25 its underside lies exactly on the floor
    // at -0.5. The second box is 0.6 away, which leaves a gap of 0.1 between them.
    world->CreateEntities({{node.get()}}, At({0.0f, -0.25f, 0.0f}), true, entities);
    world->CreateEntities({{node.get()}}, At({0.6f, -0.25f, 0.0f}), true, entities);
    world->Update(0.05f);  // both rest on the floor, their pairs with it made
    auto joint = physicstest::JointNode(Phy::ConstraintKind::Ball);
    std::vector<Phy::Constraint*> constraints;
    // The joint must come after the first step: only then do pairs with the ground exist that
    // making it could wrongly remove.
    world->CreateConstraints({{joint.get(), entities[0], entities[1]}}, constraints);
    for (int i = 0; i < 40; ++i)
    {
        world->Update(0.05f);
    }
    for (Phy::Entity* entity : entities)
    {
        Math::Vector3f at;
        entity->GetCenterOfMass(at);
        // A standing box has its centre near -0.25. Two seconds of falling through the floor would
        // take it far below this limit.
        EXPECT_GT(at.y, -0.6f);
    }
    world->DestroyConstraints(constraints);
    world->DestroyEntities(entities);
}
}  // namespace
