#include "shared/havok/animation/skeletonbinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "havokanimationfixture.h"

namespace
{
using testsupport::K;

Math::Matrix43f Translation(float x, float y, float z)
{
    Math::Matrix43f m;
    m.SetIdentityWithTranslation({x, y, z});
    return m;
}

// A chain of bones, bone i the child of bone i - 1, each one unit above its parent.
std::shared_ptr<const Havok::ReferencePose> Chain(uint32_t bones)
{
    auto pose = std::make_shared<Havok::ReferencePose>();
    for (uint32_t i = 0; i < bones; ++i)
    {
        pose->parents.push_back(static_cast<int32_t>(i) - 1);
        pose->local.push_back(Translation(0.0f, i == 0 ? 0.0f : 1.0f, 0.0f));
        pose->memberNames.push_back(
            Dictionary::Instance().GetKey(("bone:b" + std::to_string(i)).c_str()));
    }
    return pose;
}

// The test's own slerp of unit quaternions, the short way round, in doubles.
Math::Quaternionf Slerp(const Math::Quaternionf& qa, const Math::Quaternionf& qb, float tf)
{
    const double a[4] = {qa.x, qa.y, qa.z, qa.w};
    double b[4] = {qb.x, qb.y, qb.z, qb.w};
    const double t = tf;
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (dot < 0.0)
    {
        for (double& v : b) v = -v;
        dot = -dot;
    }
    const double theta = std::acos(std::min(dot, 1.0));
    const double wa = std::sin((1.0 - t) * theta) / std::sin(theta);
    const double wb = std::sin(t * theta) / std::sin(theta);
    return {float(wa * a[0] + wb * b[0]), float(wa * a[1] + wb * b[1]),
            float(wa * a[2] + wb * b[2]), float(wa * a[3] + wb * b[3])};
}

void ExpectNear(const Math::Matrix43f& actual, const Math::Matrix43f& expected)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
}

// Binds the animation to a new slot with every track at `weight`, at `time`.
void Drive(Havok::SkeletonBinding& binding, uint32_t identity, const Havok::Animation& animation,
           float time, uint8_t weight = 255)
{
    const int32_t slot = binding.FindControlSlot(identity);
    ASSERT_GE(slot, 0);
    binding.MarkSlotUsed(slot);
    binding.BindAnimation(slot, &animation, {animation.name, K("\\g")});
    binding.SetLocalTime(slot, time);
    for (uint8_t& w : binding.TrackWeights(slot)) w = weight;
}

TEST(SkeletonBindingPose, SamplerSlerpsAndLerpsBetweenKeys)
{
    const Havok::Animation animation = testsupport::MakeAnimation("a", 1, 3);
    struct Case
    {
        float time;
        uint32_t frame;  // the key before the time
        float t;         // and the fraction towards the next
    };
    const Case cases[] = {
        {0.4f / 30.0f, 0, 0.4f},
        {1.75f / 30.0f, 1, 0.75f},
        {5.0f, 2, 0.0f},   // past the end: the last key
        {-1.0f, 0, 0.0f},  // before the start: the first key
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        Havok::SkeletonBinding binding(Chain(1));
        Drive(binding, 1, animation, c.time);
        std::vector<Math::Matrix43f> pose;
        binding.ComputeSampledPose(pose);
        ASSERT_EQ(pose.size(), 1u);
        const Havok::TrackKey& a = animation.GetKey(c.frame, 0);
        const Havok::TrackKey& b = animation.GetKey(std::min(c.frame + 1, 2u), 0);
        const Math::Vector3f at{a.translation.x + (b.translation.x - a.translation.x) * c.t, 0.0f,
                                0.0f};
        const Math::Quaternionf q = c.t > 0.0f ? Slerp(a.rotation, b.rotation, c.t) : a.rotation;
        ExpectNear(pose[0], Math::Matrix43FromQuaternion(q, at));
    }
}

TEST(SkeletonBindingPose, ControlsSumAndNormalisePerBoneAndChainToModelSpace)
{
    // Control one holds the bones still; control two turns bone 0 by 1 radian, its quaternion
    // given negated (the same rotation from the other hemisphere).
    Havok::Animation still = testsupport::MakeAnimation("still", 1, 1);
    Havok::Animation turn = testsupport::MakeAnimation("turn", 1, 3);
    for (Havok::TrackKey& key : turn.keys)
        key.rotation = {-key.rotation.x, -key.rotation.y, -key.rotation.z, -key.rotation.w};

    Havok::SkeletonBinding binding(Chain(3));
    Drive(binding, 1, still, 0.0f, 255);
    Drive(binding, 2, turn, 2.0f / 30.0f, 255);
    std::vector<Math::Matrix43f> pose;
    binding.ComputeSampledPose(pose);
    ASSERT_EQ(pose.size(), 3u);

    // Equal weights: half the turn (0.5 radians about y), halfway to x = 2.
    const Math::Quaternionf half{0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)};
    const Math::Matrix43f root = Math::Matrix43FromQuaternion(half, {1.0f, 0.0f, 0.0f});
    ExpectNear(pose[0], root);
    // Bones no control weights keep their reference transform, chained to their parent.
    const Math::Matrix43f child = Math::Matrix43Multiply(root, Translation(0.0f, 1.0f, 0.0f));
    ExpectNear(pose[1], child);
    ExpectNear(pose[2], Math::Matrix43Multiply(child, Translation(0.0f, 1.0f, 0.0f)));

    // A lighter control counts for less: weights 255 and 85 give a quarter of the turn.
    Havok::SkeletonBinding lighter(Chain(1));
    Drive(lighter, 1, still, 0.0f, 255);
    Drive(lighter, 2, turn, 2.0f / 30.0f, 85);
    lighter.ComputeSampledPose(pose);
    const double w = 85.0 / 255.0;
    const double qy = w * std::sin(1.0 / 2.0), qw = 1.0 + w * std::cos(1.0 / 2.0);
    const double n = std::sqrt(qy * qy + qw * qw);
    ExpectNear(pose[0], Math::Matrix43FromQuaternion({0.0f, float(qy / n), 0.0f, float(qw / n)},
                                                     {float(2.0 * w / (1.0 + w)), 0.0f, 0.0f}));
}

TEST(SkeletonBindingPose, ReferencePoseWithoutControlsAndTracksBeyondTheBones)
{
    Havok::SkeletonBinding binding(Chain(2));
    std::vector<Math::Matrix43f> reference;
    binding.ComputeReferencePose(reference);
    ASSERT_EQ(reference.size(), 2u);
    ExpectNear(reference[1], Translation(0.0f, 1.0f, 0.0f));

    // An animation of four tracks on a two-bone skeleton: tracks 2 and 3 are not used; a weight
    // of 0 leaves a bone at its reference.
    const Havok::Animation wide = testsupport::MakeAnimation("wide", 4, 2);
    Drive(binding, 7, wide, 0.0f);
    binding.TrackWeights(0)[0] = 0;
    std::vector<Math::Matrix43f> pose;
    binding.ComputeSampledPose(pose);
    ASSERT_EQ(pose.size(), 2u);
    ExpectNear(pose[0], reference[0]);
    ExpectNear(pose[1], Translation(0.0f, 1.0f, 0.0f));  // track 1 sits at (0, 1, 0), unturned
}

TEST(SkeletonBindingPose, HeldPoseStartsAtTheReferenceAndRechainsAfterAWrite)
{
    Havok::HavokEntitySlotTable table(Chain(3));
    Havok::SkeletonPose& pose = table.GetPose();
    ASSERT_EQ(pose.GetBoneCount(), 3u);
    std::vector<Math::Matrix43f> reference;
    table.ComputeReferencePose(reference);
    for (size_t i = 0; i < 3; ++i) ExpectNear(pose.model[i], reference[i]);

    // Moving the root carries its children along once the model space is recomputed.
    pose.local[0] = Translation(2.0f, 0.0f, 0.0f);
    pose.flags[1] = Havok::SkeletonPose::kModelSet;
    table.RefreshPoseModelSpace();
    ExpectNear(pose.model[2], Translation(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(pose.flags[1], 0);
}

TEST(SkeletonBindingSlots, SearchByIdentityLimitAndRetiring)
{
    const Havok::Animation animation = testsupport::MakeAnimation("a", 2, 2);
    Havok::SkeletonBinding binding(Chain(2));
    EXPECT_EQ(binding.GetControlSlotCount(), 48);
    EXPECT_EQ(binding.GetBoneCount(), 2u);
    for (uint32_t identity = 0; identity < 48; ++identity)
        EXPECT_EQ(binding.FindControlSlot(identity + 100), static_cast<int32_t>(identity));
    EXPECT_EQ(binding.FindControlSlot(100 + 47), 47);  // a state keeps its slot
    EXPECT_LT(binding.FindControlSlot(9999), 0);       // every slot taken

    binding.MarkSlotUsed(3);
    binding.BindAnimation(3, &animation, {K("a"), K("\\g")});
    EXPECT_EQ(binding.TrackWeights(3).size(), 2u);
    EXPECT_EQ(binding.GetTrackToBoneMap(3), animation.trackToBone);
    EXPECT_EQ(binding.CountActiveControls(), 1);
    EXPECT_FALSE(DcaKeyPairDiffers(binding.GetBoundKeys(3), {K("a"), K("\\g")}));

    // Retiring frees every slot no pose used and clears the used bits.
    binding.RetireUnusedSlots();
    EXPECT_FALSE(binding.IsSlotUsed(3));
    EXPECT_EQ(binding.GetBoundAnimation(3), &animation);
    EXPECT_EQ(binding.FindControlSlot(9999), 0);
    EXPECT_EQ(binding.FindControlSlot(103), 3);
    binding.RetireUnusedSlots();  // nothing used since: slot 3 loses its control too
    EXPECT_EQ(binding.CountActiveControls(), 0);
    EXPECT_TRUE(binding.GetTrackToBoneMap(3).empty());
    EXPECT_EQ(binding.GetBoundKeys(3).first, dca::Key::INVALID);
    EXPECT_EQ(binding.FindControlSlot(5), 0);
}

struct FakeBone
{
    const FakeBone* parent;
    int32_t index;
    Math::Matrix43f local;
    Dictionary::Key member;
    const FakeBone* GetParent() const { return parent; }
    int32_t GetIndex() const { return index; }
    const Math::Matrix43f& GetLocalTransform() const { return local; }
    Dictionary::Key GetMatrixMemberName() const { return member; }
};
struct FakeSkeleton
{
    std::vector<FakeBone> bones;
    uint32_t GetBoneCount() const { return static_cast<uint32_t>(bones.size()); }
    const FakeBone& GetBone(uint32_t i) const { return bones[i]; }
};

TEST(SkeletonBindingSet, BindingsByGroupAndTheAnimationSet)
{
    Havok::HavokAnimator animator;
    testsupport::FillSampleAnimator(animator);
    FakeSkeleton skeleton;
    Dictionary& names = Dictionary::Instance();
    skeleton.bones.reserve(2);
    skeleton.bones.push_back({nullptr, 0, Translation(1, 0, 0), names.GetKey("bone:hip")});
    skeleton.bones.push_back(
        {&skeleton.bones[0], 1, Translation(0, 2, 0), names.GetKey("bone:knee")});

    Havok::SkeletonBindingSet set(Havok::MakeReferencePose(skeleton), &animator);
    EXPECT_EQ(set.GetReferencePose().parents, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(set.GetBindingCount(), 2u);
    Havok::SkeletonBinding* walk = set.FindBinding(K("\\walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetBoneCount(), 2u);
    EXPECT_EQ(set.FindBinding(K("\\run")), nullptr);
    EXPECT_EQ(set.GetAnimationSet().ResolveAnimation(K("amble")), K("amble"));
    EXPECT_EQ(set.GetAnimationSet().ResolveAnimation(K("sprint")), dca::Key::INVALID);
    EXPECT_NE(set.GetAnimationSet().FindAnimation({K("breathe"), K("\\idle")}), nullptr);
    EXPECT_EQ(set.GetAnimationSet().FindAnimation({K("breathe"), K("\\walk")}), nullptr);

    // A copy has bindings of its own.
    walk->FindControlSlot(42);
    Havok::SkeletonBindingSet copy(set);
    Havok::SkeletonBinding* copied = copy.FindBinding(K("\\walk"));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, walk);
    EXPECT_EQ(copied->FindControlSlot(42), 0);
    EXPECT_EQ(copied->FindControlSlot(43), 1);
    EXPECT_EQ(walk->FindControlSlot(43), 1);

    Havok::SkeletonBindingSet none(Havok::MakeReferencePose(skeleton), nullptr);
    EXPECT_EQ(none.GetBindingCount(), 0u);
    EXPECT_EQ(none.GetAnimationSet().ResolveAnimation(K("amble")), dca::Key::INVALID);
}

TEST(SkeletonBindingSet, BoneMembersAndTheParameterBlock)
{
    Havok::HavokAnimator animator;
    testsupport::FillSampleAnimator(animator);
    auto pose = std::make_shared<Havok::ReferencePose>(*Chain(3));
    // Bone 1 is squashed flat (determinant 0) and carries a tiny component.
    pose->local[1].m[1][1] = 0.0f;
    pose->local[1].m[3][0] = 5e-7f;

    RunTimeStruct::Layout layout;
    const Dictionary::Key other = Dictionary::Instance().GetKey("tint");
    layout.AddMember(other, RunTimeStruct::GetTypeInfo_float(), 1);
    layout.AddMember(pose->memberNames[2], RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1);
    Havok::AddBoneMembers(*pose, &animator, layout);
    ASSERT_EQ(layout.GetMemberCount(), 6u);  // tint, b2 (kept once), b0, b1, muzzle, sight
    EXPECT_GE(layout.FindMember(Dictionary::Instance().GetKey("muzzle")), 0);
    layout.Finish();

    Havok::SkeletonBinding binding(pose);
    EXPECT_EQ(binding.BuildMemberBoneMap(layout), (std::vector<int32_t>{-1, 2, 0, 1, -1, -1}));

    RunTimeStruct::Buffer block;
    block.Setup(layout);
    Havok::FillBoneParameterBlock(*pose, block);
    const auto matrixOf = [&](uint32_t bone)
    {
        Math::Matrix43f m;
        std::memcpy(&m,
                    block.GetVoidPtr(RunTimeStruct::Ref(
                        pose->memberNames[bone], 1, RunTimeStruct::GetTypeInfo_Math_Matrix43f())),
                    sizeof m);
        return m;
    };
    ExpectNear(matrixOf(0), Math::Matrix43f::Identity());
    const Math::Matrix43f squashed = matrixOf(1);
    EXPECT_EQ(squashed.Get33(), Math::Matrix33f::Identity());
    EXPECT_EQ(squashed.m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(squashed.m[3][1], 1.0f);
    // Bone 2's world transform went through its squashed parent: its y is the parent's 1, and
    // its own unit step flattened to 0 by the parent's rotation.
    EXPECT_FLOAT_EQ(matrixOf(2).m[3][1], 1.0f);
}
}  // namespace
