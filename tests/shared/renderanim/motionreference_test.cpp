// Motion references resolved by the object bag: key-framed animations of the animation data,
// the model's matrix and discontinuous animations by name, and names nothing knows.
#include "shared/renderanim/motionreference.h"

#include <gtest/gtest.h>

#include <memory>

#include "animdatafixture.h"
#include "engine/util/resource/warehouse.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/discontinuousanim.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/objectbag.h"

namespace
{
// Gives both tests the same things to resolve names in: a group units with run at 1.5 s and walk
// at 2.0 s, an animator holding the same groups, and a bag with a matrix animation Blend and a
// discontinuous animation timeline made from those clips. Members are destroyed in reverse order,
// so the bag goes before the animation data its animations were linked to.
class ResolveMotionTest : public ::testing::Test
{
protected:
    ResolveMotionTest() : m_data({{"units", {{"run", 1.5f}, {"walk", 2.0f}}}})
    {
        auto animator = std::make_unique<Havok::HavokAnimator>("resolve_motion_data");
        animator->EditGroups() = m_data.Get()->GetGroups();
        // release() gives up the unique_ptr's hold, so from here on the animator is reached only
        // through m_animator.
        m_animator = Inv::RefBase(Inv::Warehouse::Instance().AddHiddenResource(
            animator.release(), Havok::HavokAnimatorTypeInfo::Instance()));

        auto* blend = new ra::MatrixAnim();
        blend->SetName("Blend");
        ra::MatrixAnimLayer layer;
        layer.path = "units\\walk";
        EXPECT_TRUE(blend->AddLayer(layer));
        blend->Link(m_data.Get(), "model");
        m_bag.GetAnims().Append(blend, true);

        auto* timeline = new ra::DiscontinuousAnim("timeline");
        // The 1.0 here and the 1.5 s of run add up to the 2.5 s the first test expects as the
        // length of timeline.
        timeline->AddSegment(dca::GetKey("run"), dca::GetKey("units"), 1.0f);
        timeline->Finish(m_data.Get());
        m_bag.GetAnims().Append(timeline, true);
        m_blend = blend;
        m_timeline = timeline;
    }

    testsupport::AnimData m_data;
    Inv::RefBase m_animator;
    ra::ObjectBag m_bag;
    const ra::Anim* m_blend = nullptr;
    const ra::Anim* m_timeline = nullptr;
};

TEST_F(ResolveMotionTest, AnimationDataFirstThenTheBagsAnimationsByName)
{
    ASSERT_FLOAT_EQ(m_blend->Length(), 2.0f);
    ASSERT_FLOAT_EQ(m_timeline->Length(), 2.5f);
    struct Case
    {
        const char* name;
        bool animatorGiven;
        bool result;
        const ra::Anim* resolved;
        int32_t type;
        float length;
    };
    // The data is reached only through the animator: units\run.anim resolves with it and fails
    // without it, while BLEND is found in the bag without one, whatever its letter case. A clip
    // from the data gives a length but no animation pointer or type.
    const Case cases[] = {
        // Two folders: the group key is "\\units", which the data does not hold.
        {"art\\units\\run.anim", true, false, nullptr, ra::kMotionTypeNone, 0.0f},
        {"units\\run.anim", true, true, nullptr, ra::kMotionTypeNone, 1.5f},
        {"units\\walk", true, true, nullptr, ra::kMotionTypeNone, 2.0f},
        {"blend", true, true, m_blend, ra::kMotionTypeMatrix, 2.0f},
        {"BLEND", false, true, m_blend, ra::kMotionTypeMatrix, 2.0f},
        {"timeline", true, true, m_timeline, ra::kMotionTypeDiscontinuous, 2.5f},
        {"nothing", true, false, nullptr, ra::kMotionTypeNone, 0.0f},
        {"units\\run.anim", false, false, nullptr, ra::kMotionTypeNone, 0.0f},
        {nullptr, true, true, nullptr, ra::kMotionTypeNone, 0.0f},  // no name: length 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(none)");
        ra::MotionReference motion;
        motion.SetMotionName(c.name);
        // A value no row expects, so a length of 0 for the nameless row shows that resolving wrote
        // it.
        motion.length = 9.0f;
        const Inv::RefBase none;
        EXPECT_EQ(m_bag.ResolveMotion(motion, c.animatorGiven ? m_animator : none), c.result);
        EXPECT_EQ(motion.resolvedAnim, c.resolved);
        EXPECT_EQ(motion.motionType, c.type);
        if (c.result)
        {
            EXPECT_FLOAT_EQ(motion.length, c.length);
        }
    }
}

TEST_F(ResolveMotionTest, KeyFramedAnimationsLeaveTheResolvedFieldsAlone)
{
    ra::MotionReference motion;
    motion.SetMotionName("units\\run.anim");
    // These stand for an earlier result; a key-framed match must write the length and leave these
    // two fields as they are.
    motion.resolvedAnim = m_timeline;
    motion.motionType = ra::kMotionTypeDiscontinuous;
    EXPECT_TRUE(m_bag.ResolveMotion(motion, m_animator));
    EXPECT_EQ(motion.resolvedAnim, m_timeline);
    EXPECT_EQ(motion.motionType, ra::kMotionTypeDiscontinuous);
    EXPECT_FLOAT_EQ(motion.length, 1.5f);
    EXPECT_EQ(motion.animationKeys.first, dca::GetKey("run"));

    // A name nothing knows: false, with the pair the check left (invalid).
    motion.SetMotionName("units\\swim.anim");
    EXPECT_FALSE(m_bag.ResolveMotion(motion, m_animator));
    // The same reference held valid keys for run a moment ago, so an invalid pair here shows that
    // they were replaced for swim and not left over.
    EXPECT_FALSE(motion.animationKeys.first.IsValid());
    EXPECT_FALSE(motion.animationKeys.second.IsValid());
    EXPECT_STREQ(motion.GetMotionNameText(), "units\\swim.anim");
}
}  // namespace
