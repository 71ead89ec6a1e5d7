// The physics animator: a blueprint bound to a render model's bones, the dependency records,
// and the animator's passes over bodies of a real world.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physics/phyanimator.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/skeleton.h"
#include "support/contentcapture.h"

namespace
{
using physicstest::At;

// Blueprint, rig, skeleton and pose names go through this one dictionary, so the tests compare and
// look up names as keys, not as text.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// One body of a test blueprint: its name (with "KFRB_" for keyframed), mass and rig mode.
struct BodySpec
{
    // Not explicit, so that a short brace such as {"pa_hull"} inside a list makes a whole entry:
    // mass 1 and dynamic mode.
    BodySpec(const char* n, float m = 1.0f, int32_t motion = Phy::kMotionDynamic)
        : name(n), mass(m), mode(motion)
    {
    }
    std::string name;
    float mass = 1.0f;
    // MakeBluePrint copies this into the rig, not into the node. The "KFRB_" prefix does not
    // change it: {"KFRB_pa_gun"} is still listed as dynamic unless the mode is given too.
    int32_t mode = Phy::kMotionDynamic;
};

// One bone: name, parent index (-1 for a root) and local offset from the parent.
struct BoneSpec
{
    // The parent is a position in the same list. The lists here put a parent before its children,
    // so {"pa_gun", 2, ...} hangs from the third entry.
    BoneSpec(const char* n, int32_t p = -1, const Math::Vector3f& o = {})
        : name(n), parent(p), offset(o)
    {
    }
    std::string name;
    int32_t parent = -1;
    Math::Vector3f offset;
};

// Makes the node under its bone's name, while the blueprint files it under the full name. The raw
// pointer is meant to be handed straight to AddRigidBody.
Phy::RigidBodyNode* NewBox(const std::string& name, float mass)
{
    auto data = std::make_shared<Havok::HkRigidBodyData>();
    data->body.shape = Phy::ShapeKind::Box;
    // Half extents, so the box measures 0.5 along each side.
    data->body.halfExtents = {0.25f, 0.25f, 0.25f};
    data->body.mass = mass;
    auto* node = new Havok::HavokRigidBodyNode(&Havok::NodeSerializer::Instance(), data);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    const bool keyframed = name.rfind("KFRB_", 0) == 0;
    // Skips the five characters of "KFRB_": "KFRB_pa_gun" gives a node named "pa_gun", the name
    // its bone carries. Without the cut the binding tests would find no bone of that name.
    node->SetName(keyframed ? name.c_str() + 5 : name.c_str());
    return node;
}

// An empty bone list gives a model with no skeleton at all, not an empty skeleton; the
// failing-binding test depends on that difference.
std::unique_ptr<ra::RenderModel> MakeModel(const char* name, const std::vector<BoneSpec>& bones)
{
    auto model = std::make_unique<ra::RenderModel>();
    model->SetName(name);
    if (!bones.empty())
    {
        auto skeleton = std::make_unique<ra::Skeleton>();
        for (const BoneSpec& bone : bones)
        {
            skeleton->AddBone(Key(bone.name.c_str()), bone.parent)
                .SetLocalTransform(At(bone.offset));
        }
        // Runs once every bone has its parent and local offset, since a world transform adds up
        // the offsets along the parents.
        skeleton->ComputeWorldTransforms();
        model->SetSkeleton(std::move(skeleton));
    }
    return model;
}

// The helpers work in a fixed order: MakeBluePrint sets m_blueprint and m_ref, Bind needs that
// blueprint and sets m_model, and MakeAnimator needs both. A test that must prepare the model
// before binding calls MakeModel and BindRenderModelToPhysics itself instead of Bind.
class PhyAnimatorTest : public ::testing::Test
{
protected:
    // A blueprint of the bodies with one default rig "healthy" selecting them all, and ball
    // joints between the pairs of bodies named.
    void MakeBluePrint(const char* name, const std::vector<BodySpec>& bodies,
                       const std::vector<std::pair<const char*, const char*>>& joints = {})
    {
        // The result goes into members, not a return value, because the ASSERT_ macros compile
        // only in functions returning void. Such a failure leaves this helper alone; the calling
        // test goes on.
        auto* blueprint = new Havok::HavokPhyBluePrint();
        blueprint->SetName(name);
        Phy::Rig rig;
        for (const BodySpec& body : bodies)
        {
            ASSERT_TRUE(blueprint->AddRigidBody(body.name.c_str(), NewBox(body.name, body.mass)));
            // The rig names the body by the same full name, prefix included, that AddRigidBody was
            // given.
            rig.rigidBodies.push_back({Key(body.name.c_str()), body.mode, Dictionary::Key()});
        }
        for (const auto& [first, second] : joints)
        {
            // For the pair pa_anchor and pa_link this is "pa_anchor-pa_link". The constraint is
            // added under this text and the rig refers to it by the key of the same text, so the
            // two must stay equal.
            const std::string joint = std::string(first) + "-" + second;
            auto data = std::make_shared<Havok::HkConstraintData>();
            data->constraint.kind = Phy::ConstraintKind::Ball;
            ASSERT_TRUE(blueprint->AddConstraint(
                joint.c_str(),
                new Havok::HavokConstraintNode(&Havok::NodeSerializer::Instance(), data)));
            rig.constraints.push_back({Key(first), Key(second), Key(joint.c_str())});
        }
        ASSERT_TRUE(blueprint->AddRig("healthy", rig));
        // Comes after AddRig, so the rig exists when it is named as the default. MakeAnimator
        // passes no rig name, so this is the rig its animators start with.
        ASSERT_TRUE(blueprint->SetDefaultRig(Key("healthy")));
        m_blueprint = blueprint;
        // From here the warehouse holds the blueprint and m_blueprint is a plain pointer for
        // looking into it. A second call in one test points both members at the new blueprint.
        m_ref.SetResource(
            m_warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
        ASSERT_TRUE(m_ref.IsValid());
    }
    // Binding writes into the blueprint: bone indices and references on its nodes, and the
    // dependency records. It also replaces m_model, so an animator made afterwards takes its bone
    // list from the new skeleton.
    void Bind(const char* name, const std::vector<BoneSpec>& bones)
    {
        m_model = MakeModel(name, bones);
        ASSERT_TRUE(Phy::BindRenderModelToPhysics(*m_blueprint, *m_model));
    }
    // Needs a bound model with a skeleton, which is dereferenced unchecked. The vector is where
    // the animator stands in the world; bodies start at that place plus their bone's model-space
    // offset.
    std::unique_ptr<Phy::PhyAnimator> MakeAnimator(const Math::Vector3f& at = {})
    {
        return std::make_unique<Phy::PhyAnimator>(
            *m_world, m_ref, Phy::MakePhyAnimatorBoneList(*m_model->GetSkeleton()),
            Phy::PhyAnimatorDataSettings{}, At(at));
    }
    // Takes the name the body was added under, so keyframed bodies need their "KFRB_" here
    // although the node's own name lacks it.
    Phy::RigidBodyNode* Node(const char* name) const
    {
        return m_blueprint->FindRigidBody(Key(name));
    }
    // Records are found by the body's slot, not by its name. A missing record is reported with
    // EXPECT_ because ASSERT_ cannot be used in a function that returns a value.
    const Phy::PhyBluePrint::Dependency& DependencyOf(const char* name)
    {
        const Phy::PhyBluePrint::Dependency* dependency =
            m_blueprint->GetDependencies().FindItem(Node(name)->GetSlot());
        EXPECT_NE(dependency, nullptr);
        // Static, so the reference returned for a missing record stays valid after the call and
        // the test can go on comparing.
        static const Phy::PhyBluePrint::Dependency kNone;
        return dependency != nullptr ? *dependency : kNone;
    }
    // A pose buffer with one matrix member per bone of the model.
    RunTimeStruct::Buffer MakePose(const std::vector<const char*>& members) const
    {
        RunTimeStruct::Layout layout;
        for (const char* member : members)
        {
            EXPECT_TRUE(
                layout.AddMember(Key(member), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1));
        }
        // The layout is closed before the buffer is set up from it, so all members must be added
        // above.
        layout.Finish();
        RunTimeStruct::Buffer pose;
        pose.Setup(layout);
        return pose;
    }
    // Copies the matrix out as bytes, since the buffer gives an untyped pointer. If the member is
    // missing, the failure is reported and a default matrix comes back, so later comparisons still
    // run.
    static Math::Matrix43f Member(const RunTimeStruct::Buffer& pose, const char* name)
    {
        Math::Matrix43f m;
        const void* at =
            pose.GetVoidPtr({Key(name), 1, RunTimeStruct::GetTypeInfo_Math_Matrix43f()});
        EXPECT_NE(at, nullptr);
        if (at != nullptr)
        {
            std::memcpy(&m, at, sizeof m);
        }
        return m;
    }
    // Name, count and type must be those MakePose used for the member, or the lookup finds nothing
    // and the write is skipped.
    static void SetMember(RunTimeStruct::Buffer& pose, const char* name,
                          const Math::Matrix43f& value)
    {
        void* at = pose.GetVoidPtr({Key(name), 1, RunTimeStruct::GetTypeInfo_Math_Matrix43f()});
        ASSERT_NE(at, nullptr);
        std::memcpy(at, &value, sizeof value);
    }
    static Math::Vector3f PositionOf(const Phy::Entity& body)
    {
        Math::Matrix43f m;
        body.GetTransform(m);
        // The fourth row of the 4x3 matrix holds the translation; the first three hold the axes.
        return m.Row(3);
    }

    // Members are destroyed in reverse order: the world first, then the model and the reference,
    // and the warehouse last. The reference is therefore gone before the warehouse holding its
    // resource. Animators are locals of the tests, so they end before the world they were made in.
    Inv::Warehouse m_warehouse;
    Inv::RefBase m_ref;
    Havok::HavokPhyBluePrint* m_blueprint = nullptr;  // the warehouse's
    std::unique_ptr<ra::RenderModel> m_model;
    std::unique_ptr<Havok::WorldImp> m_world = physicstest::MakeWorld();
};

// For positions and velocities that passed through transform arithmetic. Values expected back
// unchanged are compared exactly with EXPECT_EQ instead.
void ExpectNear(const Math::Vector3f& a, const Math::Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The binding

TEST_F(PhyAnimatorTest, BodiesBindToTheirBonesWithParentsOtherThanTheRoot)
{
    // The hull hangs from the root and the gun from pa_mount, a bone without a body. The gun's
    // parent reference must name that bone itself, not the nearest bone that has a body.
    MakeBluePrint("pa_bind_physics.phyb", {{"pa_hull"}, {"KFRB_pa_gun"}});
    m_model = MakeModel("pa_bind", {{"root"},
                                    {"pa_hull", 0, {0.0f, 1.0f, 0.0f}},
                                    {"pa_mount", 1, {0.0f, 0.5f, 0.0f}},
                                    {"pa_gun", 2, {2.0f, 0.0f, 0.0f}}});
    auto* animationData = new Havok::HavokAnimator("pa_bind");
    Inv::RefBase animationRef;
    animationRef.SetResource(
        m_warehouse.AddResource(animationData, Havok::HavokAnimatorTypeInfo::Instance()));
    // Set before the binding, which adds the bound bones to this animation data. That is why the
    // test does not use Bind, which makes and binds the model in one go.
    m_model->SetPhysicsAnimatorRef(animationRef);
    ASSERT_TRUE(Phy::BindRenderModelToPhysics(*m_blueprint, *m_model));

    const Phy::RigidBodyNode* hull = Node("pa_hull");
    EXPECT_EQ(hull->boneIndex, 1);
    EXPECT_EQ(hull->boneRef.GetName(), Key("bone:pa_hull"));
    EXPECT_EQ(hull->boneRef.GetType(), RunTimeStruct::GetTypeInfo_Math_Matrix43f());
    EXPECT_TRUE(hull->parentBoneRef.IsEmpty());  // its parent is the root
    const Phy::RigidBodyNode* gun = Node("KFRB_pa_gun");
    EXPECT_EQ(gun->boneIndex, 3);
    EXPECT_EQ(gun->boneRef.GetName(), Key("bone:pa_gun"));
    EXPECT_EQ(gun->parentBoneRef.GetName(), Key("bone:pa_mount"));

    // The bound bones join the model's animation data, in the blueprint's body order.
    const std::vector<Havok::BoneEntry>& bound = animationData->GetBoundBones();
    ASSERT_EQ(bound.size(), 2u);
    for (const Havok::BoneEntry& entry : bound)
    {
        // Entries are told apart by bone index, 1 for the hull and 3 for the gun, so these checks
        // hold whichever comes first.
        const Phy::RigidBodyNode* node = entry.index == 1 ? hull : gun;
        EXPECT_EQ(entry.boneKey, node->boneRef.GetName());
        EXPECT_EQ(entry.parent, entry.index == 1 ? 0 : 2);
    }
    const Havok::BoneEntry& gunBone = bound[0].index == 3 ? bound[0] : bound[1];
    EXPECT_EQ(gunBone.name, Key("pa_gun"));
    // The model-space offset is the sum along the chain: (0, 1, 0) for the hull, (0, 0.5, 0) for
    // the mount and (2, 0, 0) for the gun.
    EXPECT_EQ(gunBone.referenceModel.Row(3), Math::Vector3f(2.0f, 1.5f, 0.0f));
}

// In the second case pa_wheel has its bone and only pa_axle lacks one, yet both must stay unbound:
// a failed binding leaves no half-bound blueprint. Both cases share one blueprint, so traces of
// the first failure would show in the second.
TEST_F(PhyAnimatorTest, AModelWithoutSkeletonOrBoneGivesItsMessageAndLeavesTheBlueprintUnbound)
{
    struct Case
    {
        const char* model;
        std::vector<BoneSpec> bones;
        std::string message;
    };
    const Case cases[] = {
        {"pa_noskel",
         {},
         "ERROR --- RM binding to physics: rendermodel [pa_noskel] has no skeleton."},
        {"pa_nobone", {{"pa_wheel"}}, "Bone missing for Rigid Body <pa_axle>"},
    };
    MakeBluePrint("pa_fail_physics.phyb", {{"pa_axle"}, {"pa_wheel"}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        // Opened anew for each case, so the counts of one do not include the messages of the case
        // before.
        testsupport::ContentCapture content;
        const auto model = MakeModel(c.model, c.bones);
        EXPECT_FALSE(Phy::BindRenderModelToPhysics(*m_blueprint, *model));
        EXPECT_EQ(content.Count(c.message), 1u);
        EXPECT_EQ(content.Count(c.model), 1u);  // the model is the source
        for (const char* body : {"pa_axle", "pa_wheel"})
        {
            EXPECT_EQ(Node(body)->boneIndex, -1);
            EXPECT_TRUE(Node(body)->boneRef.IsEmpty());
        }
    }
}

TEST_F(PhyAnimatorTest, TheModelsOrphanFlagsGoToTheBlueprint)
{
    MakeBluePrint("pa_orphan_physics.phyb", {{"pa_lid"}});
    m_model = MakeModel("pa_orphan", {{"pa_lid"}});
    ra::CustomAttribute flags;
    flags.name = Key("phy_orphan_flags");
    flags.SetInt(6);
    // The attribute must be on the model before the binding, since it is the binding that carries
    // its value over to the blueprint.
    m_model->GetAttributes().GetCustomAttributes().push_back(flags);
    ASSERT_TRUE(Phy::BindRenderModelToPhysics(*m_blueprint, *m_model));
    EXPECT_EQ(m_blueprint->GetOrphanFlags(), 6);
}

// The dependency records: per body its body-less bones (in the order found) and its children.
TEST_F(PhyAnimatorTest, BonesWithoutBodiesJoinTheNearestBodyAbove)
{
    struct Expected
    {
        const char* body;
        int32_t bone;
        std::vector<int32_t> bones;
        std::vector<const char*> children;
    };
    // The last list names the bodies expected from GetRootBoneRigidBodies; it is empty where bone
    // 0 gets reached from below or has no body.
    struct Case
    {
        const char* name;
        std::vector<BodySpec> bodies;
        std::vector<BoneSpec> skeleton;
        std::vector<Expected> expected;
        std::vector<const char*> rootBodies;
    };
    // In pd_chain, bones 1 and 2 have no body. Going up from 2 gives 2, then 1, then the body at
    // 0, so pd_base lists {2, 1} in that order, and pd_top at bone 3 becomes its child across the
    // gap. In pd_branch, bone 3 finds pd_arm directly above it, while bone 2 meets just the
    // body-less bone 0 and is listed nowhere.
    const Case cases[] = {
        // Bone 0 is reached by the walk from bone 2, so no root body is listed.
        {"pd_chain",
         {{"pd_base"}, {"pd_top"}},
         {{"pd_base"}, {"pd_b1", 0}, {"pd_b2", 1}, {"pd_top", 2}},
         {{"pd_base", 0, {2, 1}, {"pd_top"}}, {"pd_top", 3, {}, {}}},
         {}},
        // The branch 2 -> 0 above every body belongs to no body.
        {"pd_branch",
         {{"pd_arm"}},
         {{"pd_seat"}, {"pd_arm", 0}, {"pd_flag", 0}, {"pd_hand", 1}},
         {{"pd_arm", 1, {3}, {}}},
         {}},
        // Bone 0 not reached by any walk: its bodies are the root bodies.
        {"pd_root",
         {{"pd_frame"}, {"pd_door"}, {"pd_bolt"}},
         {{"pd_frame"}, {"pd_door", 0}, {"pd_bolt", 1}},
         {{"pd_frame", 0, {}, {"pd_door"}},
          {"pd_door", 1, {}, {"pd_bolt"}},
          {"pd_bolt", 2, {}, {}}},
         {"pd_frame"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeBluePrint((std::string(c.name) + "_physics.phyb").c_str(), c.bodies);
        Bind(c.name, c.skeleton);
        size_t bonesListed = 0;
        for (const Expected& e : c.expected)
        {
            const Phy::PhyBluePrint::Dependency& dependency = DependencyOf(e.body);
            EXPECT_EQ(dependency.bone, e.bone) << e.body;
            EXPECT_EQ(dependency.bones, e.bones) << e.body;
            // An ASSERT_, because the loop below indexes the slots by the expected count.
            ASSERT_EQ(dependency.slots.size(), e.children.size()) << e.body;
            for (size_t i = 0; i < e.children.size(); ++i)
            {
                EXPECT_EQ(dependency.slots[i].index, Node(e.children[i])->GetSlot().index);
                // A slot is an index together with a counter, so a child's record must carry the
                // blueprint's current counter as well as the right index.
                EXPECT_EQ(dependency.slots[i].counter, m_blueprint->GetSlotCounter());
            }
            bonesListed += dependency.bones.size();
        }
        // Adds up the bones of all records, including those of bodies the case does not name: 2
        // for pd_chain, 1 for pd_branch and 0 for pd_root.
        size_t allBones = 0;
        for (const auto& item : m_blueprint->GetDependencies().GetItems())
        {
            allBones += item.bones.size();
        }
        EXPECT_EQ(allBones, bonesListed);  // no other record holds a bone
        std::vector<Phy::RigidBodyNode*> roots;
        for (const char* body : c.rootBodies)
        {
            roots.push_back(Node(body));
        }
        EXPECT_EQ(m_blueprint->GetRootBoneRigidBodies(), roots);
        // Binding the pair again makes the same records.
        ASSERT_TRUE(Phy::BindRenderModelToPhysics(*m_blueprint, *m_model));
        // The record is looked up afresh after the second binding. Had that binding appended to
        // the old record, pd_chain would give {2, 1, 2, 1} here.
        EXPECT_EQ(DependencyOf(c.expected[0].body).bones, c.expected[0].bones);
        EXPECT_EQ(m_blueprint->GetRootBoneRigidBodies(), roots);
    }
}

// The animator

TEST_F(PhyAnimatorTest, NewBodiesArePlacedAtTheirBonesAndDynamicOnesMarkedToBePlacedAgain)
{
    // Follows the state after creation: new bodies are placed but still pending, the first update
    // ends the placed state, and pending ends once the world has taken the bodies in.
    MakeBluePrint("pa_make_physics.phyb", {{"pa_cab", 1.0f, Phy::kMotionDynamic},
                                           {"KFRB_pa_crane", 1.0f, Phy::kMotionKeyframed}});
    Bind("pa_make", {{"pa_cab", -1, {0.0f, 1.0f, 0.0f}}, {"pa_crane", 0, {0.0f, 2.0f, 0.0f}}});
    const auto animator = MakeAnimator({10.0f, 0.0f, 0.0f});
    ASSERT_EQ(animator->GetBodies().size(), 2u);
    EXPECT_EQ(animator->GetModeFlags(),
              Phy::PhyAnimator::kHasKeyframed | Phy::PhyAnimator::kHasDynamic);
    EXPECT_TRUE(animator->IsPlaced());
    EXPECT_TRUE(animator->IsPending());
    const Phy::Entity* cab = animator->GetData().FindEntityForNode(Node("pa_cab"));
    const Phy::Entity* crane = animator->GetData().FindEntityForNode(Node("KFRB_pa_crane"));
    ASSERT_NE(cab, nullptr);
    ASSERT_NE(crane, nullptr);
    ExpectNear(PositionOf(*cab), {10.0f, 1.0f, 0.0f});
    // The crane's bone hangs from the cab's, so its height is 1 + 2 = 3, and the animator's own
    // place adds 10 in x.
    ExpectNear(PositionOf(*crane), {10.0f, 3.0f, 0.0f});
    EXPECT_TRUE(cab->HasFlag(Phy::kEntityPlaceAgain));
    EXPECT_FALSE(crane->HasFlag(Phy::kEntityPlaceAgain));

    animator->UpdatePhyAnimator(0.05f);
    EXPECT_FALSE(animator->IsPlaced());
    EXPECT_FALSE(cab->HasFlag(Phy::kEntityPlaceAgain));

    // Queued additions take effect here. Without it the bodies would still be outside the world
    // and the animator would stay pending after the next call.
    m_world->FlushPendingChanges();
    animator->ReplaceBodiesOutOfWorld();
    EXPECT_FALSE(animator->IsPending());
    // An empty rig key is turned down, with the animator keeping what it has.
    EXPECT_FALSE(animator->CreateAnimatorBodies(Dictionary::Key(), At({}), nullptr));
}

TEST_F(PhyAnimatorTest, FreeDynamicBodiesAreSlowedToTen)
{
    struct Case
    {
        Math::Vector3f spin;
        Math::Vector3f velocity;
        Math::Vector3f spinAfter;
        Math::Vector3f velocityAfter;
    };
    // Spin and speed are limited apart from each other, by length and keeping direction: 25
    // becomes 10 and -30 becomes -10. The middle case stays under the limit, with spin 8 and speed
    // 5 from (3, 0, 4), and must come back untouched.
    const Case cases[] = {
        {{0.0f, 25.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 8.0f, 0.0f}, {3.0f, 0.0f, 4.0f}, {0.0f, 8.0f, 0.0f}, {3.0f, 0.0f, 4.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, -30.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, -10.0f, 0.0f}},
    };
    // One dynamic body without joints is what the limit needs;
    // JointedOrKeyframedAnimatorsAreNotSlowed covers the animators it passes over.
    MakeBluePrint("pa_spin_physics.phyb", {{"pa_chunk"}});
    Bind("pa_spin", {{"pa_chunk"}});
    const auto animator = MakeAnimator();
    m_world->FlushPendingChanges();
    Phy::Entity* body = animator->GetBodies().at(0);
    for (const Case& c : cases)
    {
        body->SetAngularVelocity(c.spin);
        body->SetLinearVelocity(c.velocity);
        animator->UpdatePhyAnimator(0.05f);
        Math::Vector3f spin;
        Math::Vector3f velocity;
        body->GetAngularVelocity(spin);
        body->GetLinearVelocity(velocity);
        EXPECT_EQ(spin, c.spinAfter);
        EXPECT_EQ(velocity, c.velocityAfter);
    }
}

// The slab is moved away from its rest place, and the two results part: the pose still gets the
// rest matrix (0, 2, 0), while the movement goes into the animator's transform.
TEST_F(PhyAnimatorTest, OneFixedBodyWritesTheRestMatrixAndCarriesTheAnimator)
{
    MakeBluePrint("pa_fixed_physics.phyb", {{"pa_slab", 0.0f, Phy::kMotionFixed}});
    Bind("pa_fixed", {{"root"}, {"pa_slab", 0, {0.0f, 2.0f, 0.0f}}});
    const auto animator = MakeAnimator({4.0f, 0.0f, 0.0f});
    ASSERT_EQ(animator->GetModeFlags(), Phy::PhyAnimator::kHasFixed);
    Phy::Entity* slab = animator->GetBodies().at(0);
    slab->SetTransform(At({7.0f, 1.0f, -2.0f}));
    RunTimeStruct::Buffer pose = MakePose({"bone:root", "bone:pa_slab"});
    EXPECT_EQ(animator->WritePhysicsPose(pose), 1);
    EXPECT_EQ(Member(pose, "bone:pa_slab"), At({0.0f, 2.0f, 0.0f}));
    // This is the slab's own world position. The rest offset of 2 is not taken off, which would
    // have given a height of -1.
    ExpectNear(animator->GetTransform().Row(3), {7.0f, 1.0f, -2.0f});

    animator->SetPhyAnimatorEnabled(false);
    // A disabled animator reports 0 and has nothing to write.
    EXPECT_EQ(animator->WritePhysicsPose(pose), 0);
}

TEST_F(PhyAnimatorTest, SimulatedBodiesGoIntoThePoseInModelSpace)
{
    MakeBluePrint("pa_pose_physics.phyb", {{"pa_door", 1.0f, Phy::kMotionDynamic},
                                           {"KFRB_pa_frame", 1.0f, Phy::kMotionKeyframed}});
    Bind("pa_pose", {{"pa_frame"}, {"pa_door", 0, {1.0f, 0.0f, 0.0f}}});
    const auto animator = MakeAnimator({0.0f, 0.0f, 5.0f});
    Phy::Entity* door = animator->GetData().FindEntityForNode(Node("pa_door"));
    ASSERT_NE(door, nullptr);
    door->SetTransform(At({3.0f, 1.0f, 5.0f}));
    RunTimeStruct::Buffer pose = MakePose({"bone:pa_frame", "bone:pa_door"});
    // The result is 2 although the door's matrix is the one written, so it is not a count of the
    // matrices. A lone fixed body gives 1 and a disabled animator 0.
    EXPECT_EQ(animator->WritePhysicsPose(pose), 2);
    // Model space is the world position less the animator's place: (3, 1, 5) minus (0, 0, 5).
    ExpectNear(Member(pose, "bone:pa_door").Row(3), {3.0f, 1.0f, 0.0f});
    // An unrotated body's matrix would have 1 in this element, so 0 shows that the buffer's
    // initial zeros are still there.
    EXPECT_EQ(Member(pose, "bone:pa_frame").m[0][0], 0.0f);  // keyframed: not written
}

TEST_F(PhyAnimatorTest, APoseWrittenFromTheBodiesPlacesThemWhereTheyAre)
{
    // The pose's bone matrices are in model space: a body under a moved parent bone is put back
    // where it was written from, its parent's matrix not added on top.
    MakeBluePrint("pa_trip_physics.phyb", {{"pa_lid", 1.0f, Phy::kMotionDynamic},
                                           {"KFRB_pa_box", 1.0f, Phy::kMotionKeyframed}});
    Bind("pa_trip", {{"pa_box"}, {"pa_lid", 0, {1.0f, 0.0f, 0.0f}}});
    const auto animator = MakeAnimator({0.0f, 0.0f, 5.0f});
    Phy::Entity* lid = animator->GetData().FindEntityForNode(Node("pa_lid"));
    ASSERT_NE(lid, nullptr);
    lid->SetTransform(At({3.0f, 1.0f, 5.0f}));
    RunTimeStruct::Buffer pose = MakePose({"bone:pa_box", "bone:pa_lid"});
    // The keyframed box is not written by WritePhysicsPose, so this raised parent matrix is still
    // in the pose when the lid's target is computed.
    SetMember(pose, "bone:pa_box", At({0.0f, 4.0f, 0.0f}));
    ASSERT_EQ(animator->WritePhysicsPose(pose), 2);
    Math::Matrix43f target;
    ASSERT_TRUE(animator->ComputeBodyTarget(*lid, &pose, target));
    // The lid's member is (3, 1, 0), and the animator's place adds 5 in z. With the parent's
    // matrix on top, the height would come out as 5 instead of 1.
    ExpectNear(target.Row(3), {3.0f, 1.0f, 5.0f});
}

// The pose holds the barrel's matrix alone. The call must still succeed, with the problem reported
// and not turned into a failure.
TEST_F(PhyAnimatorTest, APoseWithoutTheParentBoneReportsAndUsesTheIdentity)
{
    MakeBluePrint("pa_parent_physics.phyb", {{"KFRB_pa_barrel", 1.0f, Phy::kMotionKeyframed}});
    Bind("pa_parent", {{"pa_turret"}, {"pa_barrel", 0, {0.0f, 1.0f, 0.0f}}});
    const auto animator = MakeAnimator({2.0f, 0.0f, 0.0f});
    const Phy::Entity* barrel = animator->GetBodies().at(0);
    RunTimeStruct::Buffer pose = MakePose({"bone:pa_barrel"});
    SetMember(pose, "bone:pa_barrel", At({0.0f, 3.0f, 1.0f}));
    // Starts after the animator is made, so the counts cover the messages of ComputeBodyTarget
    // alone.
    testsupport::ContentCapture content;
    Math::Matrix43f target;
    ASSERT_TRUE(animator->ComputeBodyTarget(*barrel, &pose, target));
    // With the identity for the parent, the target is the pose's (0, 3, 1) moved by the animator's
    // (2, 0, 0).
    ExpectNear(target.Row(3), {2.0f, 3.0f, 1.0f});
    EXPECT_EQ(
        content.Count("Attempted to get parent bone <bone:pa_barrel> from pose but couldn't!"), 1u);
    EXPECT_EQ(content.Count("pa_parent_physics.phyb"), 1u);
}

// No pose is handed over, so the bodies return to places that come from the skeleton's rest
// transforms.
TEST_F(PhyAnimatorTest, TurningAnAnimatorOnSnapsKeyframedBodiesAndTheirChildrenToTheAnimation)
{
    MakeBluePrint("pa_snap_physics.phyb", {{"KFRB_pa_boom", 1.0f, Phy::kMotionKeyframed},
                                           {"pa_hook", 1.0f, Phy::kMotionDynamic}});
    Bind("pa_snap", {{"pa_boom", -1, {0.0f, 4.0f, 0.0f}}, {"pa_hook", 0, {0.0f, -1.0f, 0.0f}}});
    const auto animator = MakeAnimator({1.0f, 0.0f, 0.0f});
    m_world->FlushPendingChanges();
    Phy::Entity* boom = animator->GetData().FindEntityForNode(Node("KFRB_pa_boom"));
    Phy::Entity* hook = animator->GetData().FindEntityForNode(Node("pa_hook"));
    ASSERT_NE(boom, nullptr);
    ASSERT_NE(hook, nullptr);
    // Removes the place-again mark, so the hook's position below comes from the snap. It must
    // precede the disabling, which sets a flag of its own that this would wipe out.
    hook->SetFlags(0);  // placed already

    animator->SetPhyAnimatorEnabled(false);
    for (Phy::Entity* body : {boom, hook})
    {
        EXPECT_TRUE(body->HasFlag(Phy::kEntityHeldByDisabledAnimator));
        body->SetTransform(At({-6.0f, 9.0f, 2.0f}));
    }
    hook->SetLinearVelocity({0.0f, -5.0f, 0.0f});

    animator->SetPhyAnimatorEnabled(true);
    EXPECT_TRUE(animator->IsEnabled());
    ExpectNear(PositionOf(*boom), {1.0f, 4.0f, 0.0f});
    // The hook's own bone would be at height 4 - 1 = 3; height 4 shows that it was put at the
    // boom's target.
    ExpectNear(PositionOf(*hook), {1.0f, 4.0f, 0.0f});  // the parent's target
    for (Phy::Entity* body : {boom, hook})
    {
        EXPECT_FALSE(body->HasFlag(Phy::kEntityHeldByDisabledAnimator));
        Math::Vector3f velocity;
        body->GetLinearVelocity(velocity);
        EXPECT_EQ(velocity, Math::Vector3f(0.0f, 0.0f, 0.0f));
    }
}

// A body's key changes that body alone, an empty key changes all of them. The mode flags are
// worked out again each time: mixed modes set both bits, and once no body is dynamic that bit
// goes.
TEST_F(PhyAnimatorTest, MotionModesChangeForOneBodyOrAll)
{
    MakeBluePrint("pa_mode_physics.phyb", {{"pa_left"}, {"pa_right"}});
    Bind("pa_mode", {{"pa_left"}, {"pa_right"}});
    const auto animator = MakeAnimator();
    animator->SetAnimatorMotionMode(Key("pa_right"), Phy::kMotionKeyframed);
    EXPECT_EQ(animator->GetData().FindEntityForNode(Node("pa_right"))->GetMotionMode(),
              Phy::kMotionKeyframed);
    EXPECT_EQ(animator->GetData().FindEntityForNode(Node("pa_left"))->GetMotionMode(),
              Phy::kMotionDynamic);
    EXPECT_EQ(animator->GetModeFlags(),
              Phy::PhyAnimator::kHasKeyframed | Phy::PhyAnimator::kHasDynamic);
    animator->SetAnimatorMotionMode(Dictionary::Key(), Phy::kMotionKeyframed);
    EXPECT_EQ(animator->GetModeFlags(), Phy::PhyAnimator::kHasKeyframed);
}

TEST_F(PhyAnimatorTest, AClonedAnimatorCopiesTheBodiesAndRemovingTheRigEmptiesIt)
{
    MakeBluePrint("pa_clone_physics.phyb", {{"pa_hull"}, {"pa_tower"}});
    Bind("pa_clone", {{"pa_hull"}, {"pa_tower", 0}});
    const auto source = MakeAnimator({3.0f, 0.0f, 0.0f});
    // A different constructor from the one in MakeAnimator: it takes its blueprint, transform and
    // bodies from the source animator.
    const auto clone = std::make_unique<Phy::PhyAnimator>(
        *source, *m_world, Phy::MakePhyAnimatorBoneList(*m_model->GetSkeleton()),
        Phy::PhyAnimatorDataSettings{});
    EXPECT_EQ(clone->GetBodies().size(), 2u);
    EXPECT_EQ(clone->GetModeFlags(), Phy::PhyAnimator::kHasDynamic);
    EXPECT_EQ(clone->GetTransform(), source->GetTransform());

    // The option is read from the source when a clone is made, so the earlier clone keeps its
    // bodies and the next one gets none. The option itself is copied too.
    source->SetCopyBodiesOption(false);
    const auto bare = std::make_unique<Phy::PhyAnimator>(*source, *m_world, nullptr,
                                                         Phy::PhyAnimatorDataSettings{});
    EXPECT_TRUE(bare->GetBodies().empty());
    EXPECT_FALSE(bare->GetCopyBodiesOption());

    // With its rig's bodies removed the animator stays usable but empty, and no mode bit is left.
    source->RemoveAnimatorBodies(Key("healthy"));
    EXPECT_TRUE(source->GetBodies().empty());
    EXPECT_EQ(source->GetModeFlags(), 0u);
}
TEST_F(PhyAnimatorTest, KeyframedBodiesAreDrivenTowardsTheirBonesEachFrame)
{
    MakeBluePrint("pa_drive_physics.phyb", {{"KFRB_pa_arm", 1.0f, Phy::kMotionKeyframed}});
    Bind("pa_drive", {{"pa_arm", -1, {0.0f, 4.0f, 0.0f}}});
    const auto animator = MakeAnimator({1.0f, 0.0f, 0.0f});
    m_world->FlushPendingChanges();
    Phy::Entity* arm = animator->GetBodies().at(0);
    arm->SetTransform(At({1.0f, 2.0f, 0.0f}));
    // No step yet: the body is to reach its bone within the frame's 0.05 s.
    animator->UpdatePhyAnimator(0.05f);
    Math::Vector3f velocity;
    arm->GetLinearVelocity(velocity);
    // The bone is at height 4 and the body at 2, so the speed is 2 / 0.05 = 40 upwards. A
    // keyframed body is moved by a velocity for the next step, not by being set in place.
    ExpectNear(velocity, {0.0f, 40.0f, 0.0f});
    ExpectNear(arm->GetTargetPosition(), {1.0f, 4.0f, 0.0f});
}

TEST_F(PhyAnimatorTest, JointedOrKeyframedAnimatorsAreNotSlowed)
{
    struct Case
    {
        const char* name;
        std::vector<BodySpec> bodies;
        std::vector<std::pair<const char*, const char*>> joints;
    };
    // Either condition alone switches the limit off: the first pair is all dynamic but jointed,
    // the second has no joint but one keyframed body. In both, the dynamic pa_link is the one
    // tested.
    const Case cases[] = {
        {"pa_joint", {{"pa_anchor"}, {"pa_link"}}, {{"pa_anchor", "pa_link"}}},
        {"pa_held", {{"KFRB_pa_anchor", 1.0f, Phy::kMotionKeyframed}, {"pa_link"}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeBluePrint((std::string(c.name) + "_physics.phyb").c_str(), c.bodies, c.joints);
        Bind(c.name, {{"pa_anchor"}, {"pa_link", 0}});
        const auto animator = MakeAnimator();
        EXPECT_EQ(animator->GetData().GetConstraints().size(), c.joints.size());
        m_world->FlushPendingChanges();
        Phy::Entity* link = animator->GetData().FindEntityForNode(Node("pa_link"));
        ASSERT_NE(link, nullptr);
        // Clears the place-again mark of a new dynamic body, so the update treats it as one
        // already in place.
        link->SetFlags(0);
        link->SetAngularVelocity({0.0f, 25.0f, 0.0f});
        animator->UpdatePhyAnimator(0.05f);
        Math::Vector3f spin;
        link->GetAngularVelocity(spin);
        // 25 is well above the limit of 10 that FreeDynamicBodiesAreSlowedToTen shows for a free
        // body, so an unchanged value means the limit was skipped.
        EXPECT_EQ(spin, Math::Vector3f(0.0f, 25.0f, 0.0f));
    }
}
TEST_F(PhyAnimatorTest, AnotherRigKeepsItsBodiesDropsTheRestAndPlacesNewOnesFromThePose)
{
    MakeBluePrint("pa_rigs_physics.phyb", {{"pa_body"}, {"pa_wheel"}});
    // Added after MakeBluePrint, so the default rig does not select it, but before Bind, so it
    // still gets its bone.
    ASSERT_TRUE(m_blueprint->AddRigidBody("pa_shard", NewBox("pa_shard", 1.0f)));
    Phy::Rig wreck;
    wreck.rigidBodies = {{Key("pa_body"), Phy::kMotionKeyframed, Dictionary::Key()},
                         {Key("pa_shard"), Phy::kMotionDynamic, Dictionary::Key()}};
    ASSERT_TRUE(m_blueprint->AddRig("wreck", wreck));
    Bind("pa_rigs", {{"pa_body"}, {"pa_wheel", 0}, {"pa_shard", 0}});
    const auto animator = MakeAnimator();
    // The default rig gives body and wheel. After the change there are two again, now body and
    // shard, so the size alone proves nothing and each body is looked up below.
    ASSERT_EQ(animator->GetBodies().size(), 2u);
    Phy::Entity* body = animator->GetData().FindEntityForNode(Node("pa_body"));
    ASSERT_NE(body, nullptr);

    // The shard's bone hangs below the body's, which the pose leaves at the identity.
    RunTimeStruct::Buffer pose = MakePose({"bone:pa_body", "bone:pa_wheel", "bone:pa_shard"});
    // Has to be written out, because a member of a fresh pose holds zeros and not the identity.
    SetMember(pose, "bone:pa_body", Math::Matrix43f());
    SetMember(pose, "bone:pa_shard", At({0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(animator->CreateAnimatorBodies(Key("wreck"), At({0.0f, 0.0f, 3.0f}), &pose));

    EXPECT_EQ(animator->GetBodies().size(), 2u);
    // The same entity as before: a body that both rigs select is kept and takes the new rig's
    // motion mode, so pointers to it stay good.
    EXPECT_EQ(animator->GetData().FindEntityForNode(Node("pa_body")), body);
    EXPECT_EQ(body->GetMotionMode(), Phy::kMotionKeyframed);
    EXPECT_EQ(animator->GetData().FindEntityForNode(Node("pa_wheel")), nullptr);
    const Phy::Entity* shard = animator->GetData().FindEntityForNode(Node("pa_shard"));
    ASSERT_NE(shard, nullptr);
    // The pose gives (0, 1, 0) and the transform passed to CreateAnimatorBodies adds 3 in z; that
    // transform also becomes the animator's own.
    ExpectNear(PositionOf(*shard), {0.0f, 1.0f, 3.0f});
    EXPECT_TRUE(shard->HasFlag(Phy::kEntityPlaceAgain));
    EXPECT_EQ(animator->GetModeFlags(),
              Phy::PhyAnimator::kHasKeyframed | Phy::PhyAnimator::kHasDynamic);
    EXPECT_TRUE(animator->IsPending());
    ExpectNear(animator->GetTransform().Row(3), {0.0f, 0.0f, 3.0f});
}
TEST_F(PhyAnimatorTest, ABodyThatLeftTheWorldIsPutBackAtItsBoneStopped)
{
    MakeBluePrint("pa_lost_physics.phyb", {{"pa_crate"}, {"pa_lid"}});
    Bind("pa_lost", {{"pa_crate", -1, {0.0f, 0.5f, 0.0f}}, {"pa_lid", 0, {0.0f, 0.5f, 0.0f}}});
    const auto animator = MakeAnimator({-3.0f, 0.0f, 0.0f});
    m_world->FlushPendingChanges();
    // Settles the animator first, so that the pending state seen later can come from the lid
    // alone.
    animator->ReplaceBodiesOutOfWorld();
    ASSERT_FALSE(animator->IsPending());

    Phy::Entity* lid = animator->GetData().FindEntityForNode(Node("pa_lid"));
    ASSERT_NE(lid, nullptr);
    // Taken out of the world, the lid still belongs to the animator, which is what makes it a body
    // to be put back.
    ASSERT_TRUE(m_world->RemoveEntity(lid));
    lid->SetTransform(At({0.0f, -900.0f, 0.0f}));
    lid->SetLinearVelocity({0.0f, -50.0f, 0.0f});
    // The animator does not learn of the removal by itself in this test; this call looks at its
    // bodies again and sets the pending state.
    animator->RefreshAnimatorFlags();
    EXPECT_TRUE(animator->IsPending());

    animator->ReplaceBodiesOutOfWorld();
    EXPECT_TRUE(animator->IsPending());  // the lid is still out of the world
    // The lid's bone is at height 0.5 + 0.5 = 1, and the animator stands at x = -3. The call
    // places and stops the body but does not add it to the world.
    ExpectNear(PositionOf(*lid), {-3.0f, 1.0f, 0.0f});
    Math::Vector3f velocity;
    lid->GetLinearVelocity(velocity);
    EXPECT_EQ(velocity, Math::Vector3f(0.0f, 0.0f, 0.0f));
    // The crate stayed in the world, so the pass must leave it where it was.
    ExpectNear(PositionOf(*animator->GetData().FindEntityForNode(Node("pa_crate"))),
               {-3.0f, 0.5f, 0.0f});
}
}  // namespace
