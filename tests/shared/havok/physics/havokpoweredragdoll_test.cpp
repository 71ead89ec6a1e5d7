// Powered ragdolls: the phases and curves, the spin, the bone weights, the pose blend and the
// soldier pulled back into its animation.

#include "shared/havok/physics/havokpoweredragdoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ragdollfixture.h"
#include "shared/havok/physics/havokentity.h"

namespace
{
using Havok::HavokPoweredRagdoll;
using physicstest::At;
using physicstest::SoldierRagdollTest;

// The animation's pose back in the table, as the animation pass writes it each frame.
void ResetToReference(Havok::HavokEntitySlotTable& table)
{
    table.GetPose().local = table.GetReferencePose().local;
    table.RefreshPoseModelSpace();
}

// A quarter turn about y, then the offset.
Math::Matrix43f QuarterTurnAt(const Math::Vector3f& offset)
{
    Math::Matrix43f m;
    m.SetRow(0, {0.0f, 0.0f, -1.0f});
    m.SetRow(1, {0.0f, 1.0f, 0.0f});
    m.SetRow(2, {1.0f, 0.0f, 0.0f});
    m.SetRow(3, offset);
    return m;
}

// The turn about y of a transform's axes.
float YawOf(const Math::Matrix43f& m)
{
    return std::atan2(-m.m[0][2], m.m[0][0]);
}

TEST_F(SoldierRagdollTest, ThePhaseTableForTimesTwoAndFour)
{
    const HavokPoweredRagdoll ragdoll(*m_node, 2.0f, 4.0f, 1);
    EXPECT_FLOAT_EQ(ragdoll.GetT1(), 1.0f);
    EXPECT_FLOAT_EQ(ragdoll.GetT2(), 3.0f);
    EXPECT_FLOAT_EQ(ragdoll.GetT3(), 4.0f);
    struct Row
    {
        float time;
        float phase;
        float maxForce;
        float timeConstant;
        float limbFollow;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 10.0f, 0.5f, 0.0f},   {0.5f, 0.5f, 10.0f, 0.5f, 1.0f / 3.0f},
        {1.0f, 1.0f, 10.0f, 0.5f, 0.6f},   {2.0f, 1.5f, 500.0f, 0.7f, 0.8f},
        {3.0f, 2.0f, 1000.0f, 1.0f, 1.0f}, {3.5f, 2.5f, 1000.0f, 1.0f, 0.3f},
        {4.0f, 3.0f, 1000.0f, 1.0f, 0.3f}, {6.0f, 3.0f, 1000.0f, 1.0f, 0.3f},
    };
    for (const Row& row : rows)
    {
        const float x = ragdoll.GetPhase(row.time);
        EXPECT_NEAR(x, row.phase, 1e-5f) << row.time;
        EXPECT_NEAR(ragdoll.GetMaxForceCurve().Evaluate(x), row.maxForce, 1e-3f) << row.time;
        EXPECT_NEAR(ragdoll.GetTimeConstantCurve().Evaluate(x), row.timeConstant, 1e-5f)
            << row.time;
        EXPECT_NEAR(ragdoll.GetLimbFollowCurve().Evaluate(x), row.limbFollow, 1e-5f) << row.time;
    }
}

TEST_F(SoldierRagdollTest, DegeneratePhasesJumpToTheirEnd)
{
    struct Row
    {
        float a;
        float b;
        float time;
        float phase;
    };
    const Row rows[] = {
        {0.0f, 2.0f, 0.0f, 1.0f},  // T1 = 0
        {2.0f, 2.0f, 2.5f, 3.0f},  // T3 = T2 = 2
        {0.0f, 0.0f, 0.5f, 3.0f},  // all three 0
        {2.0f, 0.0f, 0.5f, 0.5f},  // T1 = 1: ordinary before it
    };
    for (const Row& row : rows)
    {
        const HavokPoweredRagdoll ragdoll(*m_node, row.a, row.b, 1);
        EXPECT_FLOAT_EQ(ragdoll.GetPhase(row.time), row.phase)
            << row.a << " " << row.b << " " << row.time;
    }
}

TEST(RagdollCurveTest, LookUpAtAndBetweenPoints)
{
    Havok::RagdollCurve curve;
    curve.points = {{0.0f, 0.0f}, {0.75f, 0.5f}, {2.0f, 1.0f}, {2.00005f, 7.0f}, {3.0f, 3.0f}};
    struct Row
    {
        float x;
        float y;
    };
    const Row rows[] = {
        {-1.0f, 0.0f},     // below the first point
        {0.0f, 0.0f},      // at the first
        {0.375f, 0.25f},   // between
        {0.75f, 0.5f},     // at an interior point
        {2.0f, 1.0f},      // at an interior point before a close pair
        {2.00002f, 7.0f},  // between two points closer than 0.0001: the right one
        {2.5f, 5.0001f},   // between
        {3.0f, 3.0f},      // at the last
        {9.0f, 3.0f},      // beyond
    };
    for (const Row& row : rows)
    {
        EXPECT_NEAR(curve.Evaluate(row.x), row.y, 1e-4f) << row.x;
    }
    EXPECT_EQ(Havok::RagdollCurve{}.Evaluate(1.0f), 0.0f);
}

TEST_F(SoldierRagdollTest, AWeakRagdollHasNoSpinAndAStrongOneSpinsItsRoot)
{
    struct Row
    {
        float b;
        bool spins;
    };
    const Row rows[] = {{0.4f, false}, {4.0f, true}};
    for (const Row& row : rows)
    {
        HavokPoweredRagdoll ragdoll(*m_node, 0.2f, row.b, 3);
        if (!row.spins)
        {
            // s = B / 2 = 0.2 < 0.25: no strength anywhere, the blend on the error axis only.
            for (const float x : {0.0f, 0.9f, 1.0f, 2.0f, 2.5f, 3.0f})
            {
                EXPECT_EQ(ragdoll.GetSpinStrengthCurve().Evaluate(x), 0.0f) << x;
                EXPECT_EQ(ragdoll.GetSpinBlendCurve().Evaluate(x), 1.0f) << x;
            }
        }
        else
        {
            const float peak = ragdoll.GetSpinStrengthCurve().Evaluate(0.9f);
            EXPECT_GE(peak, 10.0f);
            EXPECT_LE(peak, 500.0f);
            EXPECT_EQ(ragdoll.GetSpinStrengthCurve().Evaluate(1.0f), 1000.0f);
            EXPECT_EQ(ragdoll.GetSpinStrengthCurve().Evaluate(2.5f), 100.0f);
            EXPECT_EQ(ragdoll.GetSpinBlendCurve().Evaluate(0.9f), 0.0f);
        }
        // Standing where the animation stands: only the spin can turn the root.
        ragdoll.StartFromPose(At({}), m_table);
        for (int i = 0; i < 4; ++i)
        {
            ragdoll.Update(At({}), m_table, 0.1f);
        }
        Math::Vector3f w;
        ragdoll.GetRagdollInstance().GetBody(0)->GetAngularVelocity(w);
        const float turning = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        if (row.spins)
        {
            EXPECT_GT(turning, 0.1f) << row.b;
        }
        else
        {
            EXPECT_EQ(turning, 0.0f) << row.b;
        }
    }
}

TEST_F(SoldierRagdollTest, TheSpinDirectionIsAUnitVectorFromTheRagdollsOwnGenerator)
{
    const HavokPoweredRagdoll first(*m_node, 2.0f, 4.0f, 11);
    const HavokPoweredRagdoll again(*m_node, 2.0f, 4.0f, 11);
    const HavokPoweredRagdoll other(*m_node, 2.0f, 4.0f, 12);
    const Math::Vector3f d = first.GetSpinDirection();
    // The processor's estimate of the reciprocal square root is good to about 1 part in 4096.
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 2e-3f);
    EXPECT_EQ(again.GetSpinDirection().x, d.x);
    EXPECT_EQ(again.GetSpinDirection().y, d.y);
    EXPECT_EQ(again.GetSpinDirection().z, d.z);
    EXPECT_EQ(again.GetBoneWeights(), first.GetBoneWeights());
    EXPECT_NE(other.GetSpinDirection().x, d.x);
}

TEST_F(SoldierRagdollTest, EachPoweredRagdollOfTheWorldDrawsItsOwnNumbers)
{
    auto* first = static_cast<HavokPoweredRagdoll*>(NewPoweredRagdoll(2.0f, 4.0f));
    auto* second = static_cast<HavokPoweredRagdoll*>(NewPoweredRagdoll(2.0f, 4.0f));
    EXPECT_NE(first->GetSpinDirection().x, second->GetSpinDirection().x);
    EXPECT_NE(first->GetSpinStrengthCurve().Evaluate(0.9f),
              second->GetSpinStrengthCurve().Evaluate(0.9f));
}

TEST_F(SoldierRagdollTest, BoneWeightsFallWithDepthAndAllRootsWeighOne)
{
    const HavokPoweredRagdoll soldier(*m_node, 2.0f, 4.0f, 5);
    // The pelvis is the root; torso and legs hang from it: weight (1 - k)^2, k in 0.5 .. 0.8.
    const std::vector<float>& weights = soldier.GetBoneWeights();
    ASSERT_EQ(weights.size(), 4u);
    EXPECT_EQ(weights[0], 1.0f);
    for (size_t i = 1; i < weights.size(); ++i)
    {
        EXPECT_GE(weights[i], 0.2f * 0.2f - 1e-6f);
        EXPECT_LE(weights[i], 0.5f * 0.5f + 1e-6f);
        EXPECT_EQ(weights[i], weights[1]);
    }

    // Two bodies and no joint: both are roots (the largest depth is 0).
    auto data = std::make_shared<Havok::HkRagdollData>();
    data->ragdoll.system.bodies.resize(2);
    data->ragdoll.system.bodies[0].name = "rd_a";
    data->ragdoll.system.bodies[1].name = "rd_b";
    const Havok::HavokRagdollNode roots(&Havok::NodeSerializer::Instance(), data);
    const HavokPoweredRagdoll loose(roots, 2.0f, 4.0f, 5);
    EXPECT_EQ(loose.GetBoneWeights(), (std::vector<float>{1.0f, 1.0f}));
}

// The ragdoll stands turned a quarter and 0.5 m aside from the animation; written at phase
// 2 it gives its own pose, at 2.75 half of each, at 3 the animation's alone.
TEST_F(SoldierRagdollTest, PoseBlendsAtPhasesTwoTwoAndThreeQuartersAndThree)
{
    struct Row
    {
        float time;  // since StartFromPose (A = 2, B = 4)
        float blend;
        float pelvisX;
        float pelvisYaw;
    };
    const float quarter = 1.5707964f;
    const Row rows[] = {
        {3.0f, 0.0f, 0.5f, quarter},
        {3.75f, 0.5f, 0.25f, quarter / 2.0f},
        {4.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        HavokPoweredRagdoll ragdoll(*m_node, 2.0f, 4.0f, 9);
        ResetToReference(m_table);
        ragdoll.StartFromPose(At({}), m_table);
        std::vector<Math::Matrix43f> bodies;
        Havok::MapTablePose(ragdoll.GetRagdollInstance(), m_table, bodies);
        ragdoll.GetRagdollInstance().SetPoseModelSpace(bodies, QuarterTurnAt({0.5f, 0.0f, 0.0f}));
        // Out of the world nothing moves the bodies: the time passes, then one frame of no
        // time takes the phase.
        ragdoll.Update(At({}), m_table, row.time);
        ragdoll.Update(At({}), m_table, 0.0f);
        EXPECT_FLOAT_EQ(ragdoll.GetPoseBlend(), row.blend) << row.time;
        ragdoll.WritePose(At({}), m_table);
        const Math::Matrix43f& pelvis = m_table.GetPose().local[0];
        EXPECT_NEAR(pelvis.m[3][0], row.pelvisX, 1e-4f) << row.time;
        EXPECT_NEAR(pelvis.m[3][1], 1.0f, 1e-4f) << row.time;
        EXPECT_NEAR(YawOf(pelvis), row.pelvisYaw, 1e-4f) << row.time;
        // The head, driven by no body, follows the spine in every case.
        const Math::Matrix43f& head = m_table.GetPose().model[2];
        const Math::Matrix43f& spine = m_table.GetPose().model[1];
        EXPECT_NEAR(head.m[3][1] - spine.m[3][1], 0.45f, 1e-4f) << row.time;
    }
}

TEST_F(SoldierRagdollTest, AThrownPoweredRagdollIsPulledBackAndBlendsIntoTheAnimation)
{
    Havok::IHavokRagdoll* ragdoll = NewPoweredRagdoll(2.0f, 4.0f);
    auto* powered = static_cast<HavokPoweredRagdoll*>(ragdoll);
    m_world->FlushPendingChanges();
    const Math::Matrix43f world = At({0.0f, 0.0f, 0.0f});
    ResetToReference(m_table);
    ragdoll->StartFromPose(world, m_table);
    m_world->ApplyRagdollVelocityChange({2.0f, 1.0f, 0.0f}, ragdoll);
    const float dt = 0.05f;
    float farthest = 0.0f;
    float atPhaseTwo = -1.0f;
    while (powered->GetTime() < 4.5f)
    {
        m_world->Update(dt);
        ResetToReference(m_table);
        ASSERT_TRUE(ragdoll->Update(world, m_table, dt));
        ragdoll->WritePose(world, m_table);
        Math::Matrix43f root;
        ragdoll->GetRagdollInstance().GetBody(0)->GetTransform(root);
        const float off = std::hypot(root.m[3][0], root.m[3][1] - 1.0f, root.m[3][2]);
        farthest = std::max(farthest, off);
        if (atPhaseTwo < 0.0f && powered->GetPhase(powered->GetTime()) >= 2.0f)
        {
            atPhaseTwo = off;
        }
        if (powered->GetPhase(powered->GetTime() - dt) >= 3.0f)
        {
            // From phase 3 on the animation owns the pose alone.
            EXPECT_EQ(powered->GetPoseBlend(), 1.0f);
            EXPECT_FLOAT_EQ(m_table.GetPose().model[0].m[3][0], 0.0f);
            EXPECT_FLOAT_EQ(m_table.GetPose().model[0].m[3][1], 1.0f);
        }
    }
    EXPECT_GT(farthest, 0.1f);  // it was thrown off its place
    ASSERT_GE(atPhaseTwo, 0.0f);
    EXPECT_LT(atPhaseTwo, 0.1f);  // and pulled back to the animation's root by phase 2
    EXPECT_EQ(powered->GetMotorMaxForce(), 1000.0f);
    EXPECT_EQ(powered->GetMotorTimeConstant(), 1.0f);
}

// Without spin (B = 0.4) the root only tracks the animation's root, and the joint motors bring
// a torso bent aside at the waist back over the pelvis of the soldier standing on the ground.
TEST_F(SoldierRagdollTest, TheJointMotorsPullABentTorsoBackIntoThePose)
{
    Havok::IHavokRagdoll* ragdoll = NewPoweredRagdoll(0.2f, 0.4f);
    m_world->FlushPendingChanges();
    const Math::Matrix43f world = At({});
    ResetToReference(m_table);
    ragdoll->StartFromPose(world, m_table);
    Havok::RagdollInstance& instance = ragdoll->GetRagdollInstance();
    const auto run = [&](float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.05f)
        {
            m_world->Update(0.05f);
            ResetToReference(m_table);
            ragdoll->Update(world, m_table, 0.05f);
        }
    };
    // The cosine of the angle between the torso's and the pelvis's up axes.
    const auto bend = [&]
    {
        Math::Matrix43f pelvis;
        Math::Matrix43f torso;
        instance.GetBody(0)->GetTransform(pelvis);
        instance.GetBody(1)->GetTransform(torso);
        return pelvis.m[1][0] * torso.m[1][0] + pelvis.m[1][1] * torso.m[1][1] +
               pelvis.m[1][2] * torso.m[1][2];
    };
    run(0.5f);  // past phase 3: the motors at full strength
    EXPECT_GT(bend(), 0.995f);
    // The torso turned 25 degrees about z round the waist's pivot, 0.15 m below its centre.
    Math::Matrix43f pelvis;
    instance.GetBody(0)->GetTransform(pelvis);
    const float angle = 0.43633232f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Math::Vector3f pivot{pelvis.m[3][0], pelvis.m[3][1] + 0.2f, pelvis.m[3][2]};
    Math::Matrix43f bent;
    bent.SetRow(0, {c, s, 0.0f});
    bent.SetRow(1, {-s, c, 0.0f});
    bent.SetRow(2, {0.0f, 0.0f, 1.0f});
    bent.SetRow(3, {pivot.x - 0.15f * s, pivot.y + 0.15f * c, pivot.z});
    instance.GetBody(1)->SetTransform(bent);
    const float bentBy = bend();
    EXPECT_LT(bentBy, 0.95f);
    run(2.0f);
    EXPECT_GT(bend(), 0.99f);
}
}  // namespace
