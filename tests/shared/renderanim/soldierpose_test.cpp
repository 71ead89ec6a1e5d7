// The sample soldier (the model file the build makes, loaded through the warehouse as the game
// loads it) walking: the bone matrices its instance writes and its "hand_r" marker, against the
// pose this test chains itself from the key frames of data/modelmake/soldier.lua.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/transform.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/motiontreeinstance.h"
#include "shared/renderanim/playlist.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/trianglemesh.h"
#include "support/descriptionpose.h"
#include "support/samplemodels.h"

namespace
{
// The fixture keeps the description beside the loaded model, so that a test has two separate
// sources for one pose: the engine works from the built model, and the expected matrices are
// chained from the description's key frames.
class SoldierPoseTest : public testsupport::SampleModelTest
{
protected:
    void SetUp() override
    {
        SampleModelTest::SetUp();
        // A fatal assertion returns only from the function it stands in, so a failure in the base
        // SetUp has to be asked for here before the description is read.
        if (HasFatalFailure())
        {
            return;
        }
        std::string error;
        ASSERT_TRUE(
            testsupport::ReadDescriptionModel(std::string(AFL2_MODEL_DESCRIPTIONS) + "/soldier.lua",
                                              "art/troops/soldier", m_description, error))
            << error;
    }

    modelmake::ModelDescription m_description;
};

// The walk started through the motion tree ("speed" walks, the walk node started without a
// fade): at 0, 0.25 and 0.5 s every bone matrix written equals the description's pose within
// 1e-5, and the "hand_r" marker stands where its bone carries it.
TEST_F(SoldierPoseTest, WalkBonesAndHandFollowTheKeyFrames)
{
    Inv::RefBase ref;
    ref.SetResource(Inv::Warehouse::Instance().GetResource("art\\troops\\soldier",
                                                           ra::RenderModelTypeInfo::Instance(),
                                                           Inv::Warehouse::kGetImmediate));
    const auto* model = dynamic_cast<ra::RenderModel*>(ref.GetResourceData());
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(ref.IsDefault());
    ASSERT_NE(model->GetSkeleton(), nullptr);
    const modelmake::AnimationDescription* walk = m_description.FindAnimation("walk");
    ASSERT_NE(walk, nullptr);
    // With equal counts, the loop over the description's bones below leaves no bone of the
    // skeleton unchecked.
    ASSERT_EQ(model->GetSkeleton()->GetBoneCount(), m_description.bones.size());

    {
        // The instance has a scope of its own, so it is gone before ref releases the model it was
        // built on.
        ra::RenderModelInstance instance(ref);
        instance.Start(false, true);
        // The tree goes back to "idle" while "speed" is low, so the variable is raised before the
        // walk node is started and the updates keep the walk.
        instance.GetVariables().SetVariable(dca::GetKey("speed"), 1.0f);
        ra::MotionTreeInstance& tree = instance.GetMotionTreeInstance();
        const int32_t node = tree.GetTree().FindNode(Dictionary::Instance().GetKey("rifle|walk"));
        ASSERT_GE(node, 0);
        // A null transition means no fade. The single play state checked next matters, because a
        // second animation still fading would blend into the bones and they could not match the
        // walk alone.
        ASSERT_TRUE(tree.StartNode(node, nullptr));
        ASSERT_EQ(instance.GetPlayList().GetCount(), 1u);

        RunTimeStruct::Buffer bones;
        bones.Setup(model->GetParameterLayout());
        const int32_t hand = instance.FindMarker("hand_r");
        // The marker and the bone share a name but are found in different lists, so their indices
        // are kept apart.
        const int32_t handBone =
            model->GetSkeleton()->FindBoneIndex(Dictionary::Instance().GetKey("hand_r"));
        ASSERT_GE(hand, 0);
        ASSERT_GE(handBone, 0);
        const std::vector<RunTimeStruct::Ref>& refs = model->GetBoneMatrixRefs();
        float time = 0.0f;
        // The steps add up to 0, 0.25 and 0.5. These are exact in binary, so the comparison with
        // 0.5f further down holds. The first step of 0 gives the pose at the start of the walk.
        for (const float step : {0.0f, 0.25f, 0.25f})
        {
            time += step;
            SCOPED_TRACE(time);
            instance.Update(step, true);
            instance.WriteBoneMatrices(model->GetParameterLayout(), bones);
            const std::vector<Math::Matrix43f> expected =
                testsupport::DescriptionPoseAt(m_description, *walk, time);
            for (size_t i = 0; i < m_description.bones.size(); ++i)
            {
                const std::string& name = m_description.bones[i].name;
                // The expected matrices follow the description's bone order, while the refs follow
                // the skeleton's. The name joins the two, so neither order has to match the other.
                const int32_t index =
                    model->GetSkeleton()->FindBoneIndex(Dictionary::Instance().GetKey(name));
                ASSERT_GE(index, 0) << name;
                Math::Matrix43f written;
                ASSERT_TRUE(
                    ra::RunTimeStructGetMatrix43f(written, refs[static_cast<size_t>(index)], bones))
                    << name;
                EXPECT_LE(testsupport::LargestElementDifference(written, expected[i]), 1e-5f)
                    << name;
            }

            Math::Matrix43f marker;
            ASSERT_TRUE(instance.GetMarkerTransform(hand, marker, &bones));
            const Math::Vector3f want =
                testsupport::DescriptionMarkerAt(m_description, expected, "hand_r");
            EXPECT_LE(Math::Length(marker.Row(3) - want), 1e-5f);
            Math::Matrix43f handMatrix;
            ASSERT_TRUE(ra::RunTimeStructGetMatrix43f(handMatrix,
                                                      refs[static_cast<size_t>(handBone)], bones));
            // The same marker is checked a second time against the matrix just written: its offset
            // of -0.05 along the bone's y axis, carried by that matrix, must give the same point.
            EXPECT_LE(Math::Length(marker.Row(3) -
                                   Math::TransformPoint43({0.0f, -0.05f, 0.0f}, handMatrix)),
                      1e-5f);
            // Half a stride apart the hand has swung by the bone's turn, not stood still.
            if (time == 0.5f)
            {
                // A walk that never moved could still pass the comparisons above if both sides
                // stood still, so the hand must be more than 0.2 away from where it began.
                const std::vector<Math::Matrix43f> start =
                    testsupport::DescriptionPoseAt(m_description, *walk, 0.0f);
                EXPECT_GT(Math::Length(want - testsupport::DescriptionMarkerAt(m_description, start,
                                                                               "hand_r")),
                          0.2f);
            }
        }
    }
    ref.Release();
}
}  // namespace
