/*
 * Builds a two-bone skeleton and checks that the matrices written to a parameter block equal the
 * bones' world transforms. The layout must be filled by AddBoneMembers and finished before the
 * block is set up from it. The same skeleton then yields a reference pose, whose knee must land
 * where the skeleton puts it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/math/rotation.h"
#include "havokanimationfixture.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/renderanim/skeleton.h"

namespace
{
// A render model's skeleton: a hip turned about y and a knee below it.
void MakeSkeleton(ra::Skeleton& skeleton)
{
    Dictionary& names = Dictionary::Instance();
    ra::Bone& hip = skeleton.AddBone(names.GetKey("hip"), -1);
    // The quaternion is a 45 degree turn about y (half angle 22.5), so the knee's world offset
    // differs from its local one.
    hip.SetLocalTransform(
        Math::Matrix43FromQuaternion({0.0f, 0.38268343f, 0.0f, 0.92387953f}, {0.0f, 1.0f, 0.0f}));
    ra::Bone& knee = skeleton.AddBone(names.GetKey("knee"), 0);
    knee.SetLocalTransform(Math::Matrix43FromQuaternion({}, {0.5f, -0.5f, 0.0f}));
    skeleton.ComputeWorldTransforms();
}

TEST(HavokBoneMembers, OnARenderModelSkeletonTheBlockHoldsItsWorldTransforms)
{
    ra::Skeleton skeleton;
    MakeSkeleton(skeleton);
    Havok::HavokAnimator animator;
    testsupport::FillSampleAnimator(animator);

    RunTimeStruct::Layout layout;
    Havok::AddBoneMembers(skeleton, &animator, layout);
    // Two bone matrices come first, in bone order, then the animator's "muzzle" and "sight", hence
    // sight at index 3.
    ASSERT_EQ(layout.GetMemberCount(), 4u);
    EXPECT_EQ(layout.GetMember(0).name, skeleton.GetBone(0).GetMatrixMemberName());
    EXPECT_EQ(layout.GetMember(1).name, skeleton.GetBone(1).GetMatrixMemberName());
    EXPECT_EQ(layout.GetMember(3).name, Dictionary::Instance().GetKey("sight"));
    layout.Finish();

    RunTimeStruct::Buffer block;
    block.Setup(layout);
    Havok::FillBoneParameterBlock(skeleton, block);
    for (uint32_t i = 0; i < skeleton.GetBoneCount(); ++i)
    {
        Math::Matrix43f written;
        std::memcpy(&written, block.GetVoidPtr(RunTimeStruct::Ref(layout, i)), sizeof written);
        const Math::Matrix43f& world = skeleton.GetBone(i).GetWorldTransform();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(written.m[r][c], world.m[r][c], 1e-6f) << i << ": " << r << "," << c;
    }

    // The bindings' reference pose is the same chain.
    Havok::SkeletonBindingSet set(Havok::MakeReferencePose(skeleton), &animator);
    Havok::SkeletonBinding* binding = set.FindBinding(testsupport::K("\\idle"));
    ASSERT_NE(binding, nullptr);
    std::vector<Math::Matrix43f> pose;
    binding->ComputeReferencePose(pose);
    ASSERT_EQ(pose.size(), 2u);
    // Row 3 holds the translation. The hip's turn changes the knee's x and z but leaves its y at 1
    // - 0.5.
    EXPECT_NEAR(pose[1].m[3][0], skeleton.GetBone(1).GetWorldTransform().m[3][0], 1e-6f);
    EXPECT_NEAR(pose[1].m[3][2], skeleton.GetBone(1).GetWorldTransform().m[3][2], 1e-6f);
}
}  // namespace
