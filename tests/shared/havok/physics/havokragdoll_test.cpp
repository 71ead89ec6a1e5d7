// Free ragdolls and the world's ragdoll operations: the soldier's ragdoll taking the standing
// pose, falling and freezing on the ground, and the rules of its freezing.

#include "shared/havok/physics/havokragdoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ragdollfixture.h"
#include "shared/havok/physics/havokentity.h"

namespace
{
using physicstest::At;
using physicstest::SoldierRagdollTest;

float Speed(const Phy::Entity& body)
{
    Math::Vector3f v;
    body.GetLinearVelocity(v);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST_F(SoldierRagdollTest, TheFreeRagdollJoinsTheWorldAtOnceAndLeavesAtTheNextFlush)
{
    const int32_t before = m_world->GetKitBodyCount();
    Havok::IHavokRagdoll* ragdoll = NewRagdoll();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_FALSE(ragdoll->IsPowered());
    EXPECT_EQ(ragdoll->GetRagdollInstance().GetBodyCount(), 4u);
    EXPECT_EQ(ragdoll->GetRagdollInstance().GetJoints().size(), 3u);
    EXPECT_EQ(m_world->GetKitBodyCount(), before + 4);
    ASSERT_EQ(m_world->GetRagdolls().size(), 1u);

    Forget(ragdoll);
    m_world->DestroyRagdoll(ragdoll);
    m_world->DestroyRagdoll(ragdoll);                   // twice: still deleted once
    EXPECT_EQ(m_world->GetKitBodyCount(), before + 4);  // waits, also for the flush
    EXPECT_EQ(m_world->GetPendingRagdollRemovalCount(), 1u);
    m_world->FlushPendingChanges();
    EXPECT_EQ(m_world->GetKitBodyCount(), before);
    EXPECT_TRUE(m_world->GetRagdolls().empty());
}

TEST_F(SoldierRagdollTest, ThePoweredRagdollWaitsForTheFlushAndOneDestroyedFirstNeverJoins)
{
    const int32_t before = m_world->GetKitBodyCount();
    m_world->EnableImmediateChanges();  // ragdoll work waits for the flush even so
    Havok::IHavokRagdoll* powered = NewPoweredRagdoll(2.0f, 4.0f);
    ASSERT_NE(powered, nullptr);
    EXPECT_TRUE(powered->IsPowered());
    EXPECT_EQ(m_world->GetKitBodyCount(), before);
    EXPECT_TRUE(m_world->HasNoPendingChanges());  // ragdoll lists are not counted
    m_world->FlushPendingChanges();
    EXPECT_EQ(m_world->GetKitBodyCount(), before + 4);

    Havok::IHavokRagdoll* never = NewPoweredRagdoll(2.0f, 4.0f);
    Forget(never);
    m_world->DestroyRagdoll(never);
    m_world->FlushPendingChanges();
    EXPECT_EQ(m_world->GetKitBodyCount(), before + 4);
    EXPECT_EQ(m_world->GetRagdolls().size(), 1u);
}

TEST_F(SoldierRagdollTest, RagdollsOutlivingTheirWorldLeaveItFirst)
{
    auto world = physicstest::MakeWorld();
    Havok::IHavokRagdoll* free = nullptr;
    Havok::IHavokRagdoll* powered = nullptr;
    Havok::IHavokRagdoll* waiting = nullptr;
    world->CreateRagdoll(m_node, m_blueprint, free);
    world->CreatePoweredRagdoll(m_node, m_blueprint, powered, 2.0f, 4.0f);
    world->FlushPendingChanges();
    world->Update(0.05f);
    world->CreatePoweredRagdoll(m_node, m_blueprint, waiting, 2.0f, 4.0f);
    world.reset();
    // Their owners delete them after the world: nothing of them is in a kit world any more.
    for (Havok::IHavokRagdoll* ragdoll : {free, powered, waiting})
    {
        EXPECT_EQ(ragdoll->GetRagdollInstance().GetKitWorld(), nullptr);
        EXPECT_FALSE(ragdoll->GetRagdollInstance().GetBody(0)->IsInWorld());
        delete ragdoll;
    }
}

TEST_F(SoldierRagdollTest, ANodeWithoutARagdollGivesNone)
{
    Havok::HavokRagdollNode empty(&Havok::NodeSerializer::Instance(), nullptr);
    Havok::IHavokRagdoll* out = reinterpret_cast<Havok::IHavokRagdoll*>(this);
    m_world->CreateRagdoll(&empty, m_blueprint, out);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<Havok::IHavokRagdoll*>(this);
    m_world->CreatePoweredRagdoll(nullptr, m_blueprint, out, 2.0f, 4.0f);
    EXPECT_EQ(out, nullptr);
}

TEST_F(SoldierRagdollTest, ARagdollWhoseBodiesLeftTheWorldIsDeletedWithoutRemovingThemAgain)
{
    const int32_t before = m_world->GetKitBodyCount();
    Havok::IHavokRagdoll* ragdoll = NewRagdoll();
    ragdoll->StartFromPose(At({0.0f, 10.0f, 0.0f}), m_table);
    // Thrown far past the world's box: every body leaves the kit world.
    m_world->ApplyRagdollVelocityChange({0.0f, 0.0f, 100000.0f}, ragdoll);
    m_world->Update(0.05f);
    EXPECT_FALSE(ragdoll->GetRagdollInstance().IsFirstBodyInWorld());
    EXPECT_EQ(m_world->GetKitBodyCount(), before);
    Forget(ragdoll);
    m_world->DestroyRagdoll(ragdoll);
    m_world->FlushPendingChanges();
    EXPECT_EQ(m_world->GetKitBodyCount(), before);
}

TEST_F(SoldierRagdollTest, AVelocityChangeGivesEveryBodyTheSameSpeedAndTurningIsCapped)
{
    Havok::IHavokRagdoll* ragdoll = NewRagdoll();
    ragdoll->StartFromPose(At({0.0f, 3.0f, 0.0f}), m_table);
    m_world->ApplyRagdollVelocityChange({3.0f, 0.0f, 4.0f}, ragdoll);
    Havok::RagdollInstance& instance = ragdoll->GetRagdollInstance();
    for (size_t i = 0; i < instance.GetBodyCount(); ++i)
    {
        EXPECT_NEAR(Speed(*instance.GetBody(i)), 5.0f, 1e-4f) << instance.GetBodyName(i);
    }
    // Spun hard, yet after a fixed step no body turns faster than the cap.
    for (size_t i = 0; i < instance.GetBodyCount(); ++i)
    {
        instance.GetBody(i)->ApplyAngularImpulse({50.0f, 0.0f, 30.0f});
    }
    m_world->Update(0.05f);
    for (size_t i = 0; i < instance.GetBodyCount(); ++i)
    {
        Math::Vector3f w;
        instance.GetBody(i)->GetAngularVelocity(w);
        EXPECT_LE(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z),
                  Phy::World::kRagdollMaxAngularVelocity + 1e-4f);
    }
}

TEST_F(SoldierRagdollTest, StartFromPosePutsEachBodyOnItsBone)
{
    Havok::IHavokRagdoll* ragdoll = NewRagdoll();
    // The soldier turned a quarter about y and placed at (5, 2, -3).
    Math::Matrix43f world;
    world.SetRow(0, {0.0f, 0.0f, -1.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f});
    world.SetRow(2, {1.0f, 0.0f, 0.0f});
    world.SetRow(3, {5.0f, 2.0f, -3.0f});
    ragdoll->StartFromPose(world, m_table);
    struct Row
    {
        const char* body;
        Math::Vector3f expected;  // the rest place (x, y, z) turned: (z, y, -x) + placement
    };
    const Row rows[] = {
        {"rd_pelvis", {5.0f, 3.0f, -3.0f}},
        {"rd_torso", {5.0f, 3.35f, -3.0f}},
        {"rd_leg_l", {5.0f, 2.475f, -3.1f}},
        {"rd_leg_r", {5.0f, 2.475f, -2.9f}},
    };
    Havok::RagdollInstance& instance = ragdoll->GetRagdollInstance();
    for (const Row& row : rows)
    {
        const int32_t i = instance.FindBodyNoCase(row.body);
        ASSERT_GE(i, 0) << row.body;
        Math::Matrix43f m;
        instance.GetBody(static_cast<size_t>(i))->GetTransform(m);
        EXPECT_NEAR(m.m[3][0], row.expected.x, 1e-4f) << row.body;
        EXPECT_NEAR(m.m[3][1], row.expected.y, 1e-4f) << row.body;
        EXPECT_NEAR(m.m[3][2], row.expected.z, 1e-4f) << row.body;
        EXPECT_NEAR(m.m[0][2], -1.0f, 1e-4f) << row.body;  // the body's x axis along -z
    }
    // No body is named "ragdoll_bip01": the index stays 0.
    EXPECT_EQ(static_cast<Havok::HavokRagdoll*>(ragdoll)->GetBip01Index(), 0);
    EXPECT_TRUE(static_cast<Havok::HavokRagdoll*>(ragdoll)->IsActive());

    // Written back unmoved, the pose is the standing one under the same placement.
    ragdoll->WritePose(world, m_table);
    const Havok::SkeletonPose& pose = m_table.GetPose();
    EXPECT_NEAR(pose.model[1].m[3][1], 1.2f, 1e-4f);   // spine
    EXPECT_NEAR(pose.model[2].m[3][1], 1.65f, 1e-4f);  // head, driven by no body, follows
    EXPECT_NEAR(pose.model[3].m[3][0], 0.1f, 1e-4f);   // leg_l
    EXPECT_EQ(pose.flags[0], Havok::SkeletonPose::kModelSet);
    EXPECT_EQ(pose.flags[2], 0);
}

TEST_F(SoldierRagdollTest, TheStandingSoldierFallsSettlesAndFreezesOnTheGround)
{
    auto* ragdoll = static_cast<Havok::HavokRagdoll*>(NewRagdoll());
    const Math::Matrix43f world = At({0.0f, 0.5f, 0.0f});
    ragdoll->StartFromPose(world, m_table);
    // Thrown sideways as it drops, so that it topples.
    m_world->ApplyRagdollVelocityChange({1.5f, 0.0f, 0.0f}, ragdoll);
    const float start = LowestPoint(*ragdoll);
    EXPECT_NEAR(start, 0.5f, 1e-3f);
    const float dt = 0.05f;
    float time = 0.0f;
    float settledAt = -1.0f;
    float frozenAt = -1.0f;
    float lowestSeen = start;
    while (time < 10.0f && frozenAt < 0.0f)
    {
        m_world->Update(dt);
        time += dt;
        lowestSeen = std::min(lowestSeen, LowestPoint(*ragdoll));
        const bool going = ragdoll->Update(world, m_table, dt);
        ragdoll->WritePose(world, m_table);
        if (settledAt < 0.0f && ragdoll->GetSmoothedSpeed() < Havok::HavokRagdoll::kSlowSpeed &&
            time > 0.5f)
        {
            settledAt = time;
        }
        if (!going)
        {
            frozenAt = time;
        }
    }
    ASSERT_GT(settledAt, 0.0f);
    EXPECT_LE(settledAt, 3.0f);
    ASSERT_GT(frozenAt, 0.0f);
    EXPECT_GT(frozenAt, settledAt + 0.9f);
    EXPECT_GT(ragdoll->GetSlowTime(), Havok::HavokRagdoll::kFreezeTime);
    // It fell and lies on the ground; landing, it never went through it (one fixed step of
    // its fall sinks it a little at the moment of impact).
    EXPECT_NEAR(LowestPoint(*ragdoll), 0.0f, 0.05f);
    EXPECT_GT(lowestSeen, -0.15f);
    Havok::RagdollInstance& instance = ragdoll->GetRagdollInstance();
    for (size_t i = 0; i < instance.GetBodyCount(); ++i)
    {
        EXPECT_EQ(instance.GetBody(i)->GetMotionMode(), Phy::kMotionFixed);
        EXPECT_TRUE(instance.GetBody(i)->IsInWorld());
    }
    // Fixed: the world moves it no more.
    Math::Matrix43f before;
    instance.GetBody(0)->GetTransform(before);
    m_world->Update(0.5f);
    Math::Matrix43f after;
    instance.GetBody(0)->GetTransform(after);
    EXPECT_EQ(before.m[3][1], after.m[3][1]);
}

// Freezing without the world: the bodies' speeds are set by hand each frame of 0.125 s.
TEST_F(SoldierRagdollTest, FreezingNeedsHalfASecondAndMoreThanOneSecondSlow)
{
    struct Row
    {
        const char* what;
        float speed;             // every body's speed each frame
        int32_t framesToFreeze;  // 0: never within 80 frames
    };
    const Row rows[] = {
        // elapsed passes 0.5 at frame 5; slow time 1.125 > 1 at frame 13.
        {"still from the start", 0.0f, 13},
        {"slow but moving", 0.5f, 13},
        {"always fast", 5.0f, 0},
    };
    for (const Row& row : rows)
    {
        Havok::HavokRagdoll ragdoll(*m_node);
        ragdoll.StartFromPose(At({}), m_table);
        Havok::RagdollInstance& instance = ragdoll.GetRagdollInstance();
        int32_t frozeAt = 0;
        for (int32_t frame = 1; frame <= 80 && frozeAt == 0; ++frame)
        {
            for (size_t i = 0; i < instance.GetBodyCount(); ++i)
            {
                instance.GetBody(i)->SetLinearVelocity({row.speed, 0.0f, 0.0f});
            }
            if (!ragdoll.Update(At({}), m_table, 0.125f))
            {
                frozeAt = frame;
            }
        }
        EXPECT_EQ(frozeAt, row.framesToFreeze) << row.what;
        EXPECT_EQ(ragdoll.IsActive(), row.framesToFreeze == 0) << row.what;
    }
}

TEST_F(SoldierRagdollTest, ASlowRagdollThatSpeedsUpStartsItsSlowTimeAgain)
{
    Havok::HavokRagdoll ragdoll(*m_node);
    ragdoll.StartFromPose(At({}), m_table);
    Havok::RagdollInstance& instance = ragdoll.GetRagdollInstance();
    const auto frame = [&](float speed)
    {
        for (size_t i = 0; i < instance.GetBodyCount(); ++i)
        {
            instance.GetBody(i)->SetLinearVelocity({0.0f, speed, 0.0f});
        }
        return ragdoll.Update(At({}), m_table, 0.125f);
    };
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(frame(5.0f));
    }
    EXPECT_EQ(ragdoll.GetSlowTime(), 0.0f);
    // Stopped, it slows (smoothed) below 0.7 after a few frames and counts slow time.
    for (int i = 0; i < 10 && ragdoll.GetSlowTime() == 0.0f; ++i)
    {
        ASSERT_TRUE(frame(0.0f));
    }
    EXPECT_FLOAT_EQ(ragdoll.GetSlowTime(), 0.125f);
    // Moving again at 1 m/s lifts the smoothed speed to 0.7 or more: slow time starts over.
    ASSERT_TRUE(frame(1.0f));
    EXPECT_GE(ragdoll.GetSmoothedSpeed(), Havok::HavokRagdoll::kSlowSpeed);
    EXPECT_EQ(ragdoll.GetSlowTime(), 0.0f);
    // A body flung far faster than the rest is calmed to the smoothed speed once settled.
    for (size_t i = 0; i < instance.GetBodyCount(); ++i)
    {
        instance.GetBody(i)->SetLinearVelocity({0.0f, i == 2 ? 100.0f : 1.0f, 0.0f});
    }
    const float smoothed = ragdoll.GetSmoothedSpeed();
    ragdoll.Update(At({}), m_table, 0.125f);
    EXPECT_NEAR(Speed(*instance.GetBody(2)), smoothed, 1e-3f);
}
}  // namespace

namespace
{
using physicstest::SoldierSkeleton;

Phy::BodyDescription RagdollBody(const char* name, float mass, const Math::Vector3f& at)
{
    Phy::BodyDescription body;
    body.name = name;
    body.mass = mass;
    body.halfExtents = {0.1f, 0.1f, 0.1f};
    body.position = at;
    return body;
}

Phy::ConstraintDescription RagdollJoint(const char* a, const char* b, Phy::ConstraintKind kind)
{
    Phy::ConstraintDescription joint;
    joint.bodyA = a;
    joint.bodyB = b;
    joint.kind = kind;
    joint.swingSpan1 = 0.5f;
    joint.swingSpan2 = 0.5f;
    joint.twistSpan = 0.5f;
    joint.minAngle = -0.5f;
    joint.maxAngle = 0.5f;
    return joint;
}

// Ragdolls the blueprint file may describe badly: both kinds take a pose, run in the world,
// write their pose and are destroyed, and what they write stays finite.
TEST(RagdollDescriptionTest, BadlyDescribedRagdollsRunAndWriteFinitePoses)
{
    struct Row
    {
        const char* what;
        Phy::RagdollDescription ragdoll;
        size_t bodies;
        size_t joints;
        int32_t bip01;  // the body named "ragdoll_bip01" in any case, else 0
    };
    using Kind = Phy::ConstraintKind;
    std::vector<Row> rows;
    rows.push_back({"no bodies", {}, 0, 0, 0});
    {
        Phy::RagdollDescription r;
        r.system.bodies = {RagdollBody("b", 1.0f, {0.0f, 1.3f, 0.0f}),
                           RagdollBody("RAGDOLL_Bip01", 2.0f, {0.0f, 1.0f, 0.0f})};
        r.system.constraints = {RagdollJoint("RAGDOLL_Bip01", "missing", Kind::Ball),
                                RagdollJoint("b", "b", Kind::Hinge)};
        r.mappings = {{{"nobone", "RAGDOLL_Bip01"}, {"pelvis", "nobody"}}};
        rows.push_back({"joints and mappings naming what is not there", r, 2, 0, 1});
    }
    {
        Phy::RagdollDescription r;
        r.system.bodies = {RagdollBody("a", 0.0f, {0.0f, 1.0f, 0.0f}),
                           RagdollBody("b", 0.0f, {0.0f, 1.3f, 0.0f})};
        r.system.constraints = {RagdollJoint("a", "b", Kind::ConeTwist)};
        r.mappings = {{{"pelvis", "a"}, {"spine", "b"}}, {{"pelvis", "a"}, {"spine", "b"}}};
        rows.push_back({"bodies without mass", r, 2, 1, 0});
    }
    {
        // A loop of joints: the skeleton keeps a tree, the extra joint has no parent role.
        Phy::RagdollDescription r;
        r.system.bodies = {RagdollBody("a", 1.0f, {0.0f, 1.0f, 0.0f}),
                           RagdollBody("b", 1.0f, {0.0f, 1.3f, 0.0f}),
                           RagdollBody("c", 1.0f, {0.3f, 1.0f, 0.0f})};
        r.system.constraints = {RagdollJoint("a", "b", Kind::LimitedHinge),
                                RagdollJoint("b", "c", Kind::Ball),
                                RagdollJoint("c", "a", Kind::ConeTwist)};
        r.mappings = {{{"pelvis", "a"}}, {{"pelvis", "a"}, {"leg_l", "c"}}};
        rows.push_back({"a loop of joints", r, 3, 3, 0});
    }
    for (const Row& row : rows)
    {
        auto data = std::make_shared<Havok::HkRagdollData>();
        data->ragdoll = row.ragdoll;
        const Havok::HavokRagdollNode node(&Havok::NodeSerializer::Instance(), data);
        auto world = physicstest::MakeWorld();
        Havok::HavokEntitySlotTable table(SoldierSkeleton());
        Havok::IHavokRagdoll* free = nullptr;
        Havok::IHavokRagdoll* powered = nullptr;
        world->CreateRagdoll(&node, {}, free);
        world->CreatePoweredRagdoll(&node, {}, powered, 1.0f, 2.0f);
        ASSERT_NE(free, nullptr) << row.what;
        ASSERT_NE(powered, nullptr) << row.what;
        EXPECT_EQ(free->GetRagdollInstance().GetBodyCount(), row.bodies) << row.what;
        EXPECT_EQ(free->GetRagdollInstance().GetJoints().size(), row.joints) << row.what;
        world->FlushPendingChanges();
        for (Havok::IHavokRagdoll* ragdoll : {free, powered})
        {
            ragdoll->StartFromPose(At({0.0f, 2.0f, 0.0f}), table);
        }
        EXPECT_EQ(static_cast<Havok::HavokRagdoll*>(free)->GetBip01Index(), row.bip01) << row.what;
        for (int frame = 0; frame < 40; ++frame)
        {
            world->Update(0.05f);
            for (Havok::IHavokRagdoll* ragdoll : {free, powered})
            {
                ragdoll->Update(At({0.0f, 2.0f, 0.0f}), table, 0.05f);
                ragdoll->WritePose(At({0.0f, 2.0f, 0.0f}), table);
            }
        }
        for (const Math::Matrix43f& bone : table.GetPose().model)
        {
            for (int r = 0; r < 4; ++r)
            {
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_TRUE(std::isfinite(bone.m[r][c])) << row.what;
                }
            }
        }
        world->DestroyRagdoll(free);
        world->DestroyRagdoll(powered);
        world->FlushPendingChanges();
        EXPECT_EQ(world->GetKitBodyCount(), 0) << row.what;
    }
}
}  // namespace
