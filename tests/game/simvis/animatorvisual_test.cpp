#include <gtest/gtest.h>

#include <string>

#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/util/dcakey.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"

namespace
{
using dca::GetKey;

// Destroys what the test registered; makes and saves nothing.
class KeepingFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char* /*path*/, int32_t /*id*/, int32_t /*flags*/,
                              void* /*userData*/) override
    {
        return nullptr;
    }
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("TEST"); }
    Viz::Object* LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/) override { return nullptr; }
    void SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) override {}
    bool CanSave() const override { return false; }
};

// Half extents 1, 2, 3 turned a quarter about y and moved to (10, 0, 0): the box reaches 3, 2
// and 1 along x, y and z.
Math::Matrix43f Turned()
{
    Math::Matrix43f transform = Math::Matrix43RotationY(Math::kPi / 2.0f);
    transform.SetRow(3, {10.0f, 0.0f, 0.0f});
    return transform;
}

void ExpectBox(const Math::AABBf& box, const Math::Vector3f& minimum, const Math::Vector3f& maximum)
{
    EXPECT_NEAR(minimum.x, box.minimum.x, 1e-5f);
    EXPECT_NEAR(minimum.y, box.minimum.y, 1e-5f);
    EXPECT_NEAR(minimum.z, box.minimum.z, 1e-5f);
    EXPECT_NEAR(maximum.x, box.maximum.x, 1e-5f);
    EXPECT_NEAR(maximum.y, box.maximum.y, 1e-5f);
    EXPECT_NEAR(maximum.z, box.maximum.z, 1e-5f);
}

TEST(AnimatorVisual, BoundsAreTheHalfExtentsAroundTheTransform)
{
    AnimatorVisual visual(-1, "art/vehicles/truck", 4u);
    visual.SetHalfExtents({1.0f, 2.0f, 3.0f});
    visual.SetSimulationTransform(Turned());
    ExpectBox(visual.ComputeWorldBox(), {7.0f, -2.0f, -1.0f}, {13.0f, 2.0f, 1.0f});
    ExpectBox(visual.GetBounds(), {7.0f, -2.0f, -1.0f}, {13.0f, 2.0f, 1.0f});
    EXPECT_EQ(10.0f, visual.GetSimulationTransform().m[3][0]);
    EXPECT_STREQ("art/vehicles/truck", visual.GetName());
    EXPECT_EQ(4u, visual.GetHandleID());
    EXPECT_TRUE(visual.IsAnimatorVisual());
}

TEST(AnimatorVisual, RayAndSphereTestsAgainstTheWorldBox)
{
    AnimatorVisual visual(-1, "art/vehicles/truck", 4u);
    visual.SetHalfExtents({1.0f, 2.0f, 3.0f});
    visual.SetTransform(Turned());
    const struct
    {
        const char* name;
        Math::Rayf ray;
        bool hits;
        float distance;
    } rays[] = {
        {"along x", {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, true, 7.0f},
        {"from above", {{10.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, true, 8.0f},
        {"from inside", {{10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, true, 0.0f},
        {"away", {{0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, false, 0.0f},
        {"beside (z beyond 1)", {{0.0f, 0.0f, 1.5f}, {1.0f, 0.0f, 0.0f}}, false, 0.0f},
    };
    for (const auto& c : rays)
    {
        SCOPED_TRACE(c.name);
        float distance = -1.0f;
        ASSERT_EQ(c.hits, visual.IntersectRay(c.ray, distance, false));
        if (c.hits)
        {
            EXPECT_NEAR(c.distance, distance, 1e-5f);
        }
    }
    EXPECT_TRUE(visual.IntersectsSphere({{0.0f, 0.0f, 0.0f}, 7.5f}));
    EXPECT_FALSE(visual.IntersectsSphere({{0.0f, 0.0f, 0.0f}, 6.5f}));
    Math::Vector3f hit;
    ASSERT_TRUE(visual.IntersectSphereDetailed({{10.0f, 0.0f, 5.0f}, 4.5f}, hit));
    EXPECT_NEAR(1.0f, hit.z, 1e-5f);
}

TEST(AnimatorVisual, KeepsWhatItIsTold)
{
    AnimatorVisual visual(-1, "art/troops/soldier", 3u);
    visual.SetVariable(GetKey("Velocity"), 2.0f);
    visual.InterpolateVariable(GetKey("Velocity"), 2.0f, 4.0f, 0.5f);
    float value = 0.0f;
    ASSERT_TRUE(visual.FindVariable(GetKey("Velocity"), value));
    EXPECT_EQ(4.0f, value);
    EXPECT_FALSE(visual.FindVariable(GetKey("Unset"), value));

    visual.SetState(GetKey("stance"), GetKey("prone"));
    visual.SetState(GetKey("stance"), GetKey("standing"));
    EXPECT_EQ(GetKey("standing"), visual.FindStateValue(GetKey("stance")));
    EXPECT_EQ(1u, visual.GetStates().size());
    EXPECT_EQ(dca::Key::INVALID, visual.FindStateValue(GetKey("unset")));

    // Events in order, the oldest dropped beyond the bound.
    for (size_t event = 0; event <= AnimatorVisual::kMaxEvents; ++event)
    {
        visual.TriggerEvent(dca::GetKeyForNumber(static_cast<int32_t>(event)));
    }
    ASSERT_EQ(AnimatorVisual::kMaxEvents, visual.GetEvents().size());
    EXPECT_EQ(dca::GetKeyForNumber(1), visual.GetEvents().front());
    EXPECT_EQ(dca::GetKeyForNumber(static_cast<int32_t>(AnimatorVisual::kMaxEvents)),
              visual.GetEvents().back());

    // Material: the first valid key stays.
    EXPECT_FALSE(visual.SetMaterialKey(dca::Key::INVALID));
    EXPECT_TRUE(visual.SetMaterialKey(GetKey("metal")));
    EXPECT_FALSE(visual.SetMaterialKey(GetKey("flesh")));
    EXPECT_EQ(GetKey("metal"), visual.GetMaterialKey());

    EXPECT_TRUE(visual.IsVisible());
    visual.SetVisible(false);
    EXPECT_FALSE(visual.IsVisible());
    EXPECT_FALSE(visual.IsInView());
    visual.Show();
    EXPECT_TRUE(visual.IsInView());
    visual.Hide();
    EXPECT_FALSE(visual.IsInView());
}

TEST(AnimatorVisual, ActionIdsOfItsOwnStartAt0x80000000AndAFailedStartGivesItsIdBack)
{
    AnimatorVisual visual(-1, "art/troops/soldier", 3u);
    const Math::Matrix43f aim = Turned();
    const AnimatorVisual::ActionHandle failed =
        visual.StartAction(dca::Key::INVALID, false, 0.0f, 0, dca::Key::INVALID, nullptr);
    EXPECT_EQ(0, failed.id);
    const AnimatorVisual::ActionHandle fire =
        visual.StartAction(GetKey("fire"), true, 0.5f, 0, GetKey("turret"), &aim);
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), fire.id);
    EXPECT_EQ(dca::Key::INVALID, fire.attachment);  // an id of its own: any attachment
    const AnimatorVisual::ActionHandle reload =
        visual.StartAction(GetKey("reload"), false, 0.0f, 42, GetKey("turret"), nullptr);
    EXPECT_EQ(42, reload.id);
    EXPECT_EQ(GetKey("turret"), reload.attachment);

    const AnimatorVisual::RunningAction* running = visual.FindAction(fire.id);
    ASSERT_NE(nullptr, running);
    EXPECT_TRUE(running->persist);
    EXPECT_EQ(0.5f, running->parameter);
    EXPECT_TRUE(running->hasTransform);
    EXPECT_EQ(10.0f, running->transform.m[3][0]);
    EXPECT_FALSE(visual.FindAction(42)->hasTransform);

    visual.StopAction(0, dca::Key::INVALID);
    visual.StopAction(42, GetKey("hull"));  // another attachment's
    EXPECT_EQ(2u, visual.GetRunningActions().size());
    visual.StopAction(42, GetKey("turret"));
    visual.StopAction(fire.id, dca::Key::INVALID);
    EXPECT_TRUE(visual.GetRunningActions().empty());

    visual.SetActionParameter(GetKey("target"), GetKey("enemy"));
    EXPECT_EQ(GetKey("enemy"), visual.FindActionParameter(GetKey("target")));
}

class AnimatorVisualInManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_factory = new KeepingFactory;
        Viz::Manager::Instance()->RegisterFactory(m_factory, "test");
    }
    void TearDown() override { Viz::Manager::Shutdown(); }

    KeepingFactory* m_factory = nullptr;  // owned by the manager
};

TEST_F(AnimatorVisualInManagerTest, RecordTakesTheBoundsAndTheViewClasses)
{
    Viz::Manager& manager = *Viz::Manager::Instance();
    auto* visual = new AnimatorVisual(-1, "art/vehicles/truck", 4u);
    visual->SetHalfExtents({1.0f, 2.0f, 3.0f});
    visual->SetTransform(Turned());
    ASSERT_EQ(visual, manager.AddObject(visual, m_factory));
    const Viz::ObjectRecord* record = manager.GetRecord(visual->GetId());
    ASSERT_NE(nullptr, record);
    ExpectBox(record->bounds, {7.0f, -2.0f, -1.0f}, {13.0f, 2.0f, 1.0f});
    EXPECT_EQ(0x03u, record->viewMask & 0x0Fu);
    EXPECT_NE(0, record->control & Viz::kControlReportViewChanges);

    visual->SetHalfExtents({0.5f, 0.5f, 0.5f});
    record = manager.GetRecord(visual->GetId());
    ExpectBox(record->bounds, {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f});
}

TEST_F(AnimatorVisualInManagerTest, PendingWorkAsksTheManagerForOneUpdate)
{
    Viz::Manager& manager = *Viz::Manager::Instance();
    auto* visual = new AnimatorVisual(-1, "art/troops/soldier", 3u);
    visual->RefreshPendingWork();  // not registered, nothing told
    ASSERT_EQ(visual, manager.AddObject(visual, m_factory));
    visual->RefreshPendingWork();
    EXPECT_EQ(0u, visual->GetUpdateRequestCount());
    visual->SetState(GetKey("stance"), GetKey("prone"));
    visual->TriggerEvent(GetKey("fire"));
    visual->RefreshPendingWork();
    visual->RefreshPendingWork();
    EXPECT_EQ(1u, visual->GetUpdateRequestCount());
    EXPECT_FALSE(visual->HasPendingWork());
    // A frame transform (the behaviour's interpolation) is no work of its own.
    visual->InterpolateVariable(GetKey("Velocity"), 0.0f, 1.0f, 0.5f);
    visual->SetSimulationTransform(Turned());
    visual->RefreshPendingWork();
    EXPECT_EQ(1u, visual->GetUpdateRequestCount());
}
}  // namespace
