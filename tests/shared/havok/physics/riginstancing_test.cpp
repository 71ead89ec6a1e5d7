// Rig instancing: a blueprint's rigs made into entities and constraints of instances, made
// again, removed, moved between instances and copied, over the real world.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physics/animatordata.h"

namespace
{
using physicstest::At;
using physicstest::MakeWorld;
using Counts = Phy::World::EntityCounts;

// The same text gives the same key, so tests can look up by name what SetUp added by name.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

Phy::RigidBodyNode* NewBox(float mass, const Math::Vector3f& position)
{
    auto data = std::make_shared<Havok::HkRigidBodyData>();
    data->body.shape = Phy::ShapeKind::Box;
    data->body.halfExtents = {0.25f, 0.25f, 0.25f};
    data->body.mass = mass;
    data->body.position = position;
    return new Havok::HavokRigidBodyNode(&Havok::NodeSerializer::Instance(), data);
}

Phy::ConstraintNode* NewBall()
{
    auto data = std::make_shared<Havok::HkConstraintData>();
    data->constraint.kind = Phy::ConstraintKind::Ball;
    return new Havok::HavokConstraintNode(&Havok::NodeSerializer::Instance(), data);
}

// A figure of three boxes: the arm and the leg joined to the torso.
//   "whole": all three dynamic, both joints;   "arm": the arm keyframed, the shoulder;
//   "stiff": the torso keyframed (the others as in "whole");  "lost": the torso and a body
//   the blueprint lacks.
class RigInstancingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* blueprint = new Havok::HavokPhyBluePrint();
        blueprint->SetName("ri_figure_physics.phyb");
        ASSERT_TRUE(blueprint->AddRigidBody("ri_torso", NewBox(10.0f, {0.0f, 2.0f, 0.0f})));
        ASSERT_TRUE(blueprint->AddRigidBody("ri_arm", NewBox(2.0f, {1.0f, 2.0f, 0.0f})));
        ASSERT_TRUE(blueprint->AddRigidBody("ri_leg", NewBox(2.0f, {0.0f, 1.0f, 0.0f})));
        ASSERT_TRUE(blueprint->AddConstraint("ri_shoulder", NewBall()));
        ASSERT_TRUE(blueprint->AddConstraint("ri_hip", NewBall()));
        // The two bodies come first, then the joint's node.
        const Phy::Rig::ConstrInfo shoulder{Key("ri_torso"), Key("ri_arm"), Key("ri_shoulder")};
        const Phy::Rig::ConstrInfo hip{Key("ri_torso"), Key("ri_leg"), Key("ri_hip")};
        Phy::Rig whole;
        whole.rigidBodies = {{Key("ri_torso"), Phy::kMotionDynamic, Key("ri_group")},
                             {Key("ri_arm"), Phy::kMotionDynamic, Key("ri_group")},
                             {Key("ri_leg"), Phy::kMotionDynamic, Key("ri_group")}};
        whole.constraints = {shoulder, hip};
        ASSERT_TRUE(blueprint->AddRig("whole", whole));
        // Copied from "whole" so that the two differ in one mode alone. Index 0 is the torso
        // because "whole" lists it first; reordering that list would change which body is
        // keyframed.
        Phy::Rig stiff = whole;
        stiff.rigidBodies[0].motionMode = Phy::kMotionKeyframed;
        ASSERT_TRUE(blueprint->AddRig("stiff", stiff));
        Phy::Rig arm;
        arm.rigidBodies = {{Key("ri_arm"), Phy::kMotionKeyframed, Key("ri_loose")}};
        // The shoulder also names the torso, which this rig does not list. The joint can be made
        // only where the instance already has a torso.
        arm.constraints = {shoulder};
        ASSERT_TRUE(blueprint->AddRig("arm", arm));
        // Adding the rig must succeed although one body is unknown: the lack is meant to show when
        // the rig is instantiated.
        Phy::Rig lost;
        lost.rigidBodies = {{Key("ri_torso"), Phy::kMotionDynamic, Key("ri_group")},
                            {Key("ri_missing"), Phy::kMotionDynamic, Key("ri_group")}};
        ASSERT_TRUE(blueprint->AddRig("lost", lost));
        m_blueprint = blueprint;
        Inv::Resource* record =
            m_warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance());
        ASSERT_NE(record, nullptr);
        m_ref.SetResource(record);
        // Comes after the reference is set, because an instance made from an empty reference takes
        // no bodies. Having three instances lets a test use one as source, one as target and one
        // as a place to put things aside.
        for (auto& instance : m_instances)
        {
            instance = std::make_unique<Phy::AnimatorData>(m_ref, 1, nullptr);
        }
    }
    void TearDown() override
    {
        for (auto& instance : m_instances)
        {
            m_world->RemoveAllInstanceBodies(*instance);
        }
    }

    Phy::AnimatorData& Instance(size_t i) { return *m_instances[i]; }
    const Phy::RigidBodyNode* Body(const char* name) const
    {
        return m_blueprint->FindRigidBody(Key(name));
    }
    const Phy::ConstraintNode* Joint(const char* name) const
    {
        return m_blueprint->FindConstraint(Key(name));
    }
    // Null when the instance has no entity for that body, which the transfer test relies on.
    Phy::Entity* EntityOf(size_t i, const char* body)
    {
        return Instance(i).FindEntityForNode(Body(body));
    }
    // Whether instance i lists a joint made from the node between the two bodies' entities.
    bool Joined(size_t i, const char* joint, const char* first, const char* second)
    {
        Phy::AnimatorData& instance = Instance(i);
        return instance.FindConstraintBetween(Joint(joint), EntityOf(i, first),
                                              EntityOf(i, second)) <
               instance.GetConstraints().size();
    }
    // Bodies in the kit world once everything pending is done.
    int32_t KitBodies()
    {
        m_world->FlushPendingChanges();
        return m_world->GetKitBodyCount();
    }
    // The pair is the instance's entity count before and after the call. A fresh instance given
    // "whole" yields (0, 3), the same call again (3, 3), and "arm" given to one that lacks just
    // its arm (2, 3).
    Counts Instantiate(const char* rig, size_t i, const Math::Vector3f& at = {})
    {
        return m_world->InstantiateRig(Key(rig), m_ref, At(at), Instance(i));
    }

    // The instances are declared after the world and so die before it; the warehouse, declared
    // first, outlives both.
    Inv::Warehouse m_warehouse;
    Inv::RefBase m_ref;
    Havok::HavokPhyBluePrint* m_blueprint = nullptr;  // the warehouse's
    std::unique_ptr<Havok::WorldImp> m_world = MakeWorld();
    std::unique_ptr<Phy::AnimatorData> m_instances[3];
};

TEST_F(RigInstancingTest, ARigBecomesOneEntityPerBodyJoinedAsTheRigSays)
{
    EXPECT_EQ(Instantiate("whole", 0, {5.0f, 0.0f, 0.0f}), Counts(0u, 3u));
    for (const char* body : {"ri_torso", "ri_arm", "ri_leg"})
    {
        Phy::Entity* entity = EntityOf(0, body);
        ASSERT_NE(entity, nullptr) << body;
        EXPECT_EQ(entity->GetInstance(), &Instance(0));
        EXPECT_EQ(entity->GetOwner(), Body(body));
        EXPECT_EQ(entity->GetCollisionGroup(), Key("ri_group"));
        EXPECT_EQ(entity->GetMotionMode(), Phy::kMotionDynamic);
    }
    ASSERT_EQ(Instance(0).GetConstraints().size(), 2u);
    EXPECT_TRUE(Joined(0, "ri_shoulder", "ri_torso", "ri_arm"));
    // Asked with the bodies the other way round than the rig names them.
    EXPECT_TRUE(Joined(0, "ri_hip", "ri_leg", "ri_torso"));
    EXPECT_EQ(KitBodies(), 3);
    // The instance's placement moves the blueprint's bodies.
    Math::Matrix43f place;
    EntityOf(0, "ri_arm")->GetTransform(place);
    // The arm's own 1 plus the instance's 5.
    EXPECT_NEAR(place.Row(3).x, 6.0f, 1e-4f);
    // The joints hold in the kit world: each entity lists its joints.
    const auto* torso = static_cast<const Havok::Entity*>(EntityOf(0, "ri_torso"));
    EXPECT_EQ(torso->GetConstraints().size(), 2u);
}

// Compares pointers with those of the first run, so an entity or joint destroyed and made again
// would fail even with the counts unchanged.
TEST_F(RigInstancingTest, InstantiatingTwiceCreatesNothingAndOnlyChangesModesThatDiffer)
{
    ASSERT_EQ(Instantiate("whole", 0), Counts(0u, 3u));
    std::vector<Phy::Entity*> first = Instance(0).GetEntities().GetItems();
    const std::vector<Phy::Constraint*> joints = Instance(0).GetConstraints();
    struct Case
    {
        const char* rig;
        int32_t torsoMode;
    };
    // The rounds build on each other: the first changes nothing, the second turns the torso to
    // keyframed, the third must turn it back. The arm has the same mode in both rigs and must stay
    // dynamic throughout.
    for (const Case& c : {Case{"whole", Phy::kMotionDynamic}, Case{"stiff", Phy::kMotionKeyframed},
                          Case{"whole", Phy::kMotionDynamic}})
    {
        EXPECT_EQ(Instantiate(c.rig, 0), Counts(3u, 3u)) << c.rig;
        EXPECT_EQ(Instance(0).GetEntities().GetItems(), first) << c.rig;
        EXPECT_EQ(Instance(0).GetConstraints(), joints) << c.rig;
        EXPECT_EQ(EntityOf(0, "ri_torso")->GetMotionMode(), c.torsoMode) << c.rig;
        EXPECT_EQ(EntityOf(0, "ri_arm")->GetMotionMode(), Phy::kMotionDynamic) << c.rig;
        EXPECT_EQ(KitBodies(), 3) << c.rig;
    }
}

TEST_F(RigInstancingTest, WhatCannotBeFoundOrMadeWholeLeavesTheCountTwice)
{
    struct Case
    {
        const char* what;
        Dictionary::Key rig;
        bool validRef;
        bool wholeFirst;
        Counts expected;
    };
    // With "lost" the torso could be made, yet (0, 0) is expected: a rig that can't be completed
    // adds none of its bodies. If "whole" came first, its three entities must survive the failed
    // call.
    const Case cases[] = {
        {"a body the blueprint lacks", Key("lost"), true, false, {0u, 0u}},
        {"a body lacking beside an entity there", Key("lost"), true, true, {3u, 3u}},
        {"an unknown rig", Key("ri_nowhere"), true, true, {3u, 3u}},
        {"an invalid key", Dictionary::Key::INVALID, true, false, {0u, 0u}},
        {"no blueprint", Key("whole"), false, false, {0u, 0u}},
    };
    for (const Case& c : cases)
    {
        // A new instance for each case, so that nothing carries over from the one before.
        Phy::AnimatorData instance(m_ref, 1, nullptr);
        if (c.wholeFirst)
        {
            m_world->InstantiateRig(Key("whole"), m_ref, At({}), instance);
        }
        const std::vector<Phy::Entity*> before = instance.GetEntities().GetItems();
        const Inv::RefBase none;
        EXPECT_EQ(m_world->InstantiateRig(c.rig, c.validRef ? m_ref : none, At({}), instance),
                  c.expected)
            << c.what;
        EXPECT_EQ(instance.GetEntities().GetItems(), before) << c.what;
        // What the world made and nobody took is gone again.
        EXPECT_EQ(KitBodies(), static_cast<int32_t>(before.size())) << c.what;
        // The world is shared by the cases, and bodies left here would be counted in the next
        // one's KitBodies.
        m_world->RemoveAllInstanceBodies(instance);
    }
}

TEST_F(RigInstancingTest, AnInstanceWithoutBlueprintDataRefusesEveryBody)
{
    Phy::AnimatorData orphan(Inv::RefBase(), 1, nullptr);
    EXPECT_FALSE(orphan.GetEntities().IsValid());
    // The reference passed here is the valid one, so the refusal comes from the instance and not
    // from a failed rig lookup.
    EXPECT_EQ(m_world->InstantiateRig(Key("whole"), m_ref, At({}), orphan), Counts(0u, 0u));
    EXPECT_EQ(KitBodies(), 0);
    EXPECT_TRUE(orphan.GetConstraints().empty());
}

TEST_F(RigInstancingTest, RemovingARig)
{
    struct Case
    {
        const char* rig;
        std::vector<const char*> left;
        size_t joints;
    };
    // Each case starts from three bodies and two joints. Removing the arm leaves 3 - 1 = 2 bodies,
    // and the shoulder, having lost an end, goes too: 2 - 1 = 1 joint. An unknown rig removes
    // nothing.
    const Case cases[] = {
        // All of the instance's bodies: every joint goes with them.
        {"whole", {}, 0u},
        // The arm: its shoulder goes, the hip stays.
        {"arm", {"ri_torso", "ri_leg"}, 1u},
        {"ri_nowhere", {"ri_torso", "ri_arm", "ri_leg"}, 2u},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Instantiate("whole", 0), Counts(0u, 3u)) << c.rig;
        std::vector<Phy::Entity*> entities = Instance(0).GetEntities().GetItems();
        m_world->RemoveRig(Key(c.rig), m_ref, Instance(0));
        EXPECT_EQ(Instance(0).GetEntityCount(), c.left.size()) << c.rig;
        for (const char* body : c.left)
        {
            EXPECT_NE(EntityOf(0, body), nullptr) << c.rig << " " << body;
        }
        EXPECT_EQ(Instance(0).GetConstraints().size(), c.joints) << c.rig;
        if (c.joints == 1u)
        {
            EXPECT_TRUE(Joined(0, "ri_hip", "ri_torso", "ri_leg"));
        }
        EXPECT_EQ(KitBodies(), static_cast<int32_t>(c.left.size())) << c.rig;
        // Empties the instance so that the next case again starts from (0, 3).
        m_world->RemoveAllInstanceBodies(Instance(0));
        EXPECT_EQ(KitBodies(), 0) << c.rig;
    }
}

TEST_F(RigInstancingTest, TransferringARigMovesItsEntitiesAndTheJointsBetweenThem)
{
    ASSERT_EQ(Instantiate("whole", 0), Counts(0u, 3u));
    // Kept to show that the very same entity changes instance, rather than a new one being made
    // for the target.
    Phy::Entity* arm = EntityOf(0, "ri_arm");
    // The arm alone: its shoulder joined a body that stays, so the joint is destroyed.
    m_world->TransferRig(Key("arm"), m_ref, Instance(0), Instance(1));
    EXPECT_EQ(EntityOf(0, "ri_arm"), nullptr);
    EXPECT_EQ(EntityOf(1, "ri_arm"), arm);
    EXPECT_EQ(arm->GetInstance(), &Instance(1));
    // Moving applies the rig's settings: "arm" asks for keyframed and its own group, where "whole"
    // had made the arm dynamic in the other group.
    EXPECT_EQ(arm->GetMotionMode(), Phy::kMotionKeyframed);
    EXPECT_EQ(arm->GetCollisionGroup(), Key("ri_loose"));
    EXPECT_EQ(Instance(0).GetConstraints().size(), 1u);
    EXPECT_TRUE(Joined(0, "ri_hip", "ri_torso", "ri_leg"));
    EXPECT_TRUE(Instance(1).GetConstraints().empty());
    // The rest follows with the joint between them; the first instance is left empty.
    Phy::Constraint* hip = Instance(0).GetConstraints()[0];
    // The source now holds torso and leg, so two entities move and join the arm already there. The
    // shoulder destroyed earlier is not made again, although "whole" lists it: the target ends up
    // with the hip alone.
    m_world->TransferRig(Key("whole"), m_ref, Instance(0), Instance(1));
    EXPECT_EQ(Instance(0).GetEntityCount(), 0u);
    EXPECT_TRUE(Instance(0).GetConstraints().empty());
    EXPECT_EQ(Instance(1).GetEntityCount(), 3u);
    EXPECT_EQ(Instance(1).GetConstraints(), std::vector<Phy::Constraint*>{hip});
    // The arm was the target's already: it keeps its mode.
    EXPECT_EQ(EntityOf(1, "ri_arm")->GetMotionMode(), Phy::kMotionKeyframed);
    EXPECT_EQ(EntityOf(1, "ri_torso")->GetMotionMode(), Phy::kMotionDynamic);
    EXPECT_EQ(KitBodies(), 3);
}

// Two full figures are six bodies. As each slot in the target is taken, the source's three can't
// move in and are destroyed, leaving the target's own three with their pointers and joints
// unchanged.
TEST_F(RigInstancingTest, ATransferIntoOccupiedSlotsDestroysTheSourcesBodies)
{
    ASSERT_EQ(Instantiate("whole", 0), Counts(0u, 3u));
    ASSERT_EQ(Instantiate("whole", 1), Counts(0u, 3u));
    const std::vector<Phy::Entity*> kept = Instance(1).GetEntities().GetItems();
    const std::vector<Phy::Constraint*> joints = Instance(1).GetConstraints();
    m_world->TransferRig(Key("whole"), m_ref, Instance(0), Instance(1));
    EXPECT_EQ(Instance(0).GetEntityCount(), 0u);
    EXPECT_TRUE(Instance(0).GetConstraints().empty());
    EXPECT_EQ(Instance(1).GetEntities().GetItems(), kept);
    EXPECT_EQ(Instance(1).GetConstraints(), joints);
    EXPECT_EQ(KitBodies(), 3);
}

TEST_F(RigInstancingTest, AJointTheTargetHasAlreadyIsDestroyedButTheSameJointStays)
{
    ASSERT_EQ(Instantiate("whole", 1), Counts(0u, 3u));
    // The target's bodies. The source gets no entities in this test, just joints, so the transfer
    // has joints alone to sort out.
    Phy::Entity* torso = EntityOf(1, "ri_torso");
    Phy::Entity* arm = EntityOf(1, "ri_arm");
    // The source lists a second shoulder between the target's bodies, and the target's own hip.
    std::vector<Phy::Constraint*> made;
    // Given as arm and torso, the reverse of the rig's order: it must still count as a duplicate
    // of the target's shoulder.
    m_world->CreateConstraints({{Joint("ri_shoulder"), arm, torso}}, made);
    ASSERT_EQ(made.size(), 1u);
    // The same object will be listed by both instances. The transfer has to tell it from a
    // duplicate by its pointer, or it would destroy a joint the target still uses.
    Phy::Constraint* hip = Instance(1).GetConstraints()[Instance(1).FindConstraintBetween(
        Joint("ri_hip"), torso, EntityOf(1, "ri_leg"))];
    ASSERT_TRUE(Instance(0).AddConstraintOnce(made[0]));
    ASSERT_TRUE(Instance(0).AddConstraintOnce(hip));
    const std::vector<Phy::Constraint*> joints = Instance(1).GetConstraints();
    m_world->TransferRig(Key("whole"), m_ref, Instance(0), Instance(1));
    EXPECT_TRUE(Instance(0).GetConstraints().empty());
    // The duplicate was destroyed (the sanitizer sees a leak otherwise); the hip lives on.
    EXPECT_EQ(Instance(1).GetConstraints(), joints);
    m_world->FlushPendingChanges();
    EXPECT_EQ(m_world->GetPendingConstraintCount(), 0u);
    // The shoulder and the hip; a duplicate left alive would make three.
    EXPECT_EQ(static_cast<const Havok::Entity*>(torso)->GetConstraints().size(), 2u);
}

TEST_F(RigInstancingTest, BrokenConstraintsAreThoseNotJoiningTwoEntitiesOfTheInstance)
{
    ASSERT_EQ(Instantiate("whole", 0), Counts(0u, 3u));
    Phy::Entity* leg = nullptr;
    // Takes the leg out of the table without destroying it. With its instance cleared as well, the
    // leg is still a body in the world but no longer one of the instance's, so the hip now joins a
    // member to an outsider and counts as broken.
    ASSERT_TRUE(Instance(0).GetEntities().Remove(Body("ri_leg")->GetSlot(), leg));
    leg->SetInstance(nullptr);
    m_world->RemoveBrokenConstraints(Instance(0));
    ASSERT_EQ(Instance(0).GetConstraints().size(), 1u);
    EXPECT_TRUE(Joined(0, "ri_shoulder", "ri_torso", "ri_arm"));
    EXPECT_TRUE(static_cast<const Havok::Entity*>(leg)->GetConstraints().empty());
    // No instance holds the leg any more, so TearDown would not reach it and the test destroys it
    // itself.
    std::vector<Phy::Entity*> gone{leg};
    m_world->DestroyEntities(gone);
    // A second pass finds nothing broken and must leave the shoulder alone.
    m_world->RemoveBrokenConstraints(Instance(0));
    EXPECT_EQ(Instance(0).GetConstraints().size(), 1u);
}

TEST_F(RigInstancingTest, RemovingAllBodiesEmptiesTheInstance)
{
    ASSERT_EQ(Instantiate("whole", 0), Counts(0u, 3u));
    ASSERT_EQ(Instantiate("arm", 1), Counts(0u, 1u));
    m_world->RemoveAllInstanceBodies(Instance(0));
    EXPECT_EQ(Instance(0).GetEntityCount(), 0u);
    EXPECT_TRUE(Instance(0).GetConstraints().empty());
    // The arm of the other instance: clearing one instance must not touch bodies of another in the
    // same world.
    EXPECT_EQ(KitBodies(), 1);
    // The emptied instance takes the rig again.
    EXPECT_EQ(Instantiate("whole", 0), Counts(0u, 3u));
}

TEST_F(RigInstancingTest, EntitiesOutlivingTheirInstanceNoLongerNameIt)
{
    auto instance = std::make_unique<Phy::AnimatorData>(m_ref, 4, nullptr);
    ASSERT_EQ(m_world->InstantiateRig(Key("arm"), m_ref, At({}), *instance), Counts(0u, 1u));
    // Copied out first, because the instance's own list goes away with it.
    std::vector<Phy::Entity*> left = instance->GetEntities().GetItems();
    instance.reset();
    EXPECT_EQ(left[0]->GetInstance(), nullptr);
    // The filter meets them as free bodies.
    ASSERT_EQ(Instantiate("whole", 0), Counts(0u, 3u));
    // Both come from the same arm node of one blueprint, but the left one no longer has an
    // instance, and the answer must then be false.
    EXPECT_FALSE(Phy::AnimatorData::IsSameBlueprint(*left[0], *EntityOf(0, "ri_arm")));
    // With their instance gone, nothing else in the test would destroy these.
    m_world->DestroyEntities(left);
}

TEST_F(RigInstancingTest, AnInstanceIsCopiedWithItsModesGroupsAndJoints)
{
    ASSERT_EQ(Instantiate("stiff", 0), Counts(0u, 3u));
    // This and the next step leave the source in a state that no single rig describes: torso and
    // arm keyframed, leg dynamic, the arm in its own group. A copy made from a rig alone could not
    // match it. Moving the arm away destroys the shoulder; the new arm brings it back, since the
    // torso is there, and the count goes from 2 to 3.
    m_world->TransferRig(Key("arm"), m_ref, Instance(0), Instance(2));
    ASSERT_EQ(Instantiate("arm", 0), Counts(2u, 3u));
    const Counts copied =
        m_world->InstantiateFromInstance(Instance(0), At({0.0f, 0.0f, 9.0f}), Instance(1));
    EXPECT_EQ(copied, Counts(0u, 3u));
    for (const char* body : {"ri_torso", "ri_arm", "ri_leg"})
    {
        Phy::Entity* original = EntityOf(0, body);
        Phy::Entity* copy = EntityOf(1, body);
        ASSERT_NE(copy, nullptr) << body;
        EXPECT_NE(copy, original) << body;
        EXPECT_EQ(copy->GetInstance(), &Instance(1)) << body;
        EXPECT_EQ(copy->GetMotionMode(), original->GetMotionMode()) << body;
        EXPECT_EQ(copy->GetCollisionGroup(), original->GetCollisionGroup()) << body;
    }
    EXPECT_EQ(EntityOf(1, "ri_torso")->GetMotionMode(), Phy::kMotionKeyframed);
    // Equal sizes alone would also hold for two empty lists, so the two joints are then looked up
    // by name between the copy's own bodies.
    EXPECT_EQ(Instance(1).GetConstraints().size(), Instance(0).GetConstraints().size());
    EXPECT_TRUE(Joined(1, "ri_shoulder", "ri_torso", "ri_arm"));
    EXPECT_TRUE(Joined(1, "ri_hip", "ri_torso", "ri_leg"));
    // Into itself, or into an instance whose slots are taken, nothing is made.
    EXPECT_EQ(m_world->InstantiateFromInstance(Instance(1), At({}), Instance(1)), Counts(3u, 3u));
    EXPECT_EQ(m_world->InstantiateFromInstance(Instance(0), At({}), Instance(1)), Counts(3u, 3u));
    // Three in the source, three in the copy and the arm set aside in the third instance; the two
    // refused copies add nothing.
    EXPECT_EQ(KitBodies(), 7);
}
}  // namespace
