// The sample match's visuals as the dispatch records drive them, on the sample content: the
// command and action databases of the "Command DB" step, the visual layer started, the models
// and actions the build makes. The rifleman walks when its velocity record says it moves and
// plays its death on the "Death" event; the bunker, wrecked, attaches its rubble in update
// stage 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/physicscommandfunctions.h"
#include "game/simvis/orphanmanager.h"
#include "game/simvis/simvis.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/havok/animation/havokanimationstate.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/havok/physics/forceimpulse.h"
#include "shared/havok/physics/phyanimator.h"
#include "shared/havok/physics/physicsground.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "support/fatalmessage.h"
#include "support/samplemodels.h"

namespace
{
constexpr const char* kRifleman = "art\\races\\vendrake\\troops\\ember_rifleman";
constexpr const char* kBunker = "art\\races\\vendrake\\structures\\ember_bunker";
constexpr const char* kShell = "art\\races\\vendrake\\projectiles\\ash_mortar_shell";
constexpr const char* kRubble = "art\\races\\vendrake\\structures\\ember_bunker_rubble";
const Math::Vector3f kHalf{0.5f, 1.0f, 0.5f};

class SampleMatchTest : public testsupport::SampleModelTest
{
protected:
    void SetUp() override
    {
        SampleModelTest::SetUp();
        // The start-up's check of the default blueprint passes on the sample data.
        ASSERT_EQ(testsupport::FatalMessageOf([] { SimVis::RequireDefaultBlueprint(); }), "");
        ASSERT_EQ(SimVis::LoadCommandDatabases(SimVis::kDataFolder, SimVis::kActionFolder), 1);
        ASSERT_TRUE(SimVis::Initialize(1));
        m_executor = std::make_unique<AnimatorDispatchExecutor>();
        m_executor->SetLocalPlayerIndex(AnimatorDispatchExecutor::kObserverIndex);
    }
    void TearDown() override
    {
        m_executor.reset();
        SimVis::Shutdown();
        SimVis::UnloadCommandDatabases();
        SampleModelTest::TearDown();
    }

    AnimatorVisual& Create(uint32_t id, const char* name)
    {
        m_executor->VisualCreate(id, name, Math::Matrix43f::Identity(), true, kHalf);
        Visual* visual = m_executor->FindVisual(id);
        EXPECT_NE(visual, nullptr) << name;
        EXPECT_TRUE(visual == nullptr || visual->IsAnimatorVisual());
        return *static_cast<AnimatorVisual*>(visual);
    }
    // The behaviours of the visual's primary model.
    static size_t BehavioursOf(const AnimatorVisual& visual)
    {
        const ra::RenderModel* model =
            visual.GetPrimary() != nullptr ? visual.GetPrimary()->GetModel() : nullptr;
        return model != nullptr ? model->GetModelData().behaviours.behaviours.size() : 0;
    }
    // One frame of the visual manager: object updates and the update stages.
    static void Frame() { Viz::Manager::Instance()->Update(1.0f / 30.0f); }

    std::unique_ptr<AnimatorDispatchExecutor> m_executor;
};

TEST_F(SampleMatchTest, TheRiflemanWalksWhenItMovesAndDiesOnTheEvent)
{
    AnimatorVisual& rifleman = Create(1, kRifleman);
    ASSERT_GE(rifleman.GetAttachmentCount(), 1u);
    if (BehavioursOf(rifleman) == 0)
    {
        GTEST_SKIP() << "the sample rifleman's model holds no behaviours";
    }
    Frame();
    const dca::Key walk = dca::GetKey("walk");
    const dca::Key death = dca::GetKey("death");

    // Standing: no walk.
    m_executor->SetVariable(1, "Velocity", 0.05f, false);
    EXPECT_NE(rifleman.GetPendingAnimationTemplate(), walk);
    // Moving: the behaviour starts the walk action, whose first command sets the template.
    m_executor->SetVariable(1, "Velocity", 2.0f, false);
    EXPECT_EQ(rifleman.GetPendingAnimationTemplate(), walk);
    Frame();

    // The death action: its template and no health left.
    m_executor->FireEvent(1, "Death");
    EXPECT_EQ(rifleman.GetPendingAnimationTemplate(), death);
    EXPECT_EQ(rifleman.GetVariable(dca::GetKey("Health")), 0.0f);
}

// The records' own road to the actions: a handled action of the global database runs its
// commands on the visual through the command functions the layer registered.
TEST_F(SampleMatchTest, AnActionRecordRunsTheGlobalActionsCommandsOnTheVisual)
{
    AnimatorVisual& rifleman = Create(3, kRifleman);
    Frame();
    const dca::Key death = dca::GetKey("death");
    m_executor->StartHandledAction(3, 9, death, death, 0, 0, 0.0f, 0.0f, nullptr);
    // The commands due at once ran: the template waits for the next update.
    EXPECT_EQ(rifleman.GetPendingAnimationTemplate(), death);
    EXPECT_EQ(rifleman.GetVariable(dca::GetKey("Health")), 0.0f);
}

// What the wreck's behaviour starts, started by the records: "system\\animator_attachment" with
// the arguments "enable" and "attachment_name" attaches the rubble in update stage 4, and
// detaches it again.
TEST_F(SampleMatchTest, TheAttachmentActionAttachesInStageFour)
{
    AnimatorVisual& bunker = Create(4, kBunker);
    Frame();
    const size_t intact = bunker.GetAttachmentCount();
    const dca::Key action = dca::GetKey("system\\animator_attachment");
    const Dictionary::Key rubble = Dictionary::Instance().GetKey(kRubble);
    m_executor->SetActionParameter(4, dca::GetKey("attachment_name"), dca::GetKey(kRubble));
    m_executor->SetActionParameter(4, dca::GetKey("enable"), dca::GetKey("true"));
    m_executor->StartHandledAction(4, 11, action, action, 0, 0, 0.0f, 0.0f, nullptr);
    EXPECT_EQ(bunker.GetAttachmentCount(), intact);
    Frame();
    ASSERT_EQ(bunker.GetAttachmentCount(), intact + 1);
    EXPECT_NE(bunker.FindAttachment(rubble), nullptr);

    m_executor->SetActionParameter(4, dca::GetKey("enable"), dca::GetKey("false"));
    m_executor->StartHandledAction(4, 12, action, action, 0, 0, 0.0f, 0.0f, nullptr);
    Frame();
    EXPECT_EQ(bunker.GetAttachmentCount(), intact);
    EXPECT_EQ(bunker.FindAttachment(rubble), nullptr);
}

// "setrandomvariable" draws from the visual's own generator, seeded from its handle id: two
// visuals of one id draw the same; Min above Max draws between them; outside an animator's
// context the command does nothing.
TEST_F(SampleMatchTest, TheRandomVariableDrawsFromTheVisualsGenerator)
{
    const CommandBPDatabase& commands = *CommandBPDatabase::Instance();
    dca::CommandFunction* function = commands.FindFunction("setrandomvariable");
    ASSERT_NE(function, nullptr);
    dca::ActionCommand command;
    command.bp = commands.FindCommandBP("setrandomvariable");
    ASSERT_NE(command.bp, nullptr);
    const dca::Key health = dca::GetKey("Health");
    const auto draw = [&](AnimatorVisual& visual, const char* minimum, const char* maximum)
    {
        command.arguments = {{health, {}}, {dca::GetKey(minimum), {}}, {dca::GetKey(maximum), {}}};
        const dca::CommandCall call{&command, &visual.GetDCAContext(), nullptr};
        function->Execute(call, 0.0f, visual.GetDCAContext(), nullptr);
        return visual.GetVariable(health);
    };
    AnimatorVisual& first = Create(5, kRifleman);
    const float a = draw(first, "0.2", "0.4");
    const float b = draw(first, "0.4", "0.2");
    m_executor->VisualDestroy(5);
    Frame();
    AnimatorVisual& again = Create(5, kRifleman);
    EXPECT_EQ(draw(again, "0.2", "0.4"), a);
    EXPECT_EQ(draw(again, "0.4", "0.2"), b);
    for (const float value : {a, b})
    {
        EXPECT_GE(value, 0.2f);
        EXPECT_LE(value, 0.4f);
    }

    // Any other context: nothing happens.
    class OtherContext final : public dca::Context
    {
    public:
        const char* GetName() const override { return "other"; }
        int32_t FindMarker(const char*) const override { return -1; }
        bool GetMarkerTransform(int32_t, Math::Matrix43f&) override { return false; }
        bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }
    } other;
    const dca::CommandCall call{&command, &other, nullptr};
    function->Execute(call, 0.0f, other, nullptr);
    EXPECT_EQ(again.GetVariable(health), b);
}

TEST_F(SampleMatchTest, TheWreckedBunkerAttachesItsRubbleInStageFour)
{
    AnimatorVisual& bunker = Create(2, kBunker);
    if (BehavioursOf(bunker) == 0)
    {
        GTEST_SKIP() << "the sample bunker's model holds no behaviours";
    }
    Frame();
    const size_t intact = bunker.GetAttachmentCount();
    ASSERT_GE(intact, 1u);

    m_executor->SetState(2, dca::GetKey("damage_state"), dca::GetKey("wreck"), 0.0f);
    // Asked for, not yet attached: attachments change in update stage 4.
    EXPECT_EQ(bunker.GetAttachmentCount(), intact);
    Frame();
    EXPECT_EQ(bunker.GetAttachmentCount(), intact + 1);
    EXPECT_NE(bunker.FindAttachment(Dictionary::Instance().GetKey(kRubble)), nullptr);
}
}  // namespace

namespace
{
// A flat ground at height 0 under the visual physics world.
class FlatGround final : public Havok::PhysicsGround
{
public:
    float GetSampleSpacing() const override { return 4.0f; }
    float GetHeightAndNormal(float, float, Math::Vector3f& normal) const override
    {
        normal = {0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    float GetWorldWidth() const override { return 256.0f; }
    float GetWorldLength() const override { return 256.0f; }
    Havok::PhysicsHeightGrid GetHeightFieldData() const override { return {}; }
};

// The visual physics world at "Physics" 2 while it is held.
struct VisualPhysicsOn
{
    VisualPhysicsOn()
    {
        SystemConfig::Initialize();
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), 2);
        started = SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; });
    }
    ~VisualPhysicsOn()
    {
        SimVis::StopPhysics();
        SystemConfig::Shutdown();
    }
    VisualPhysicsOn(const VisualPhysicsOn&) = delete;
    VisualPhysicsOn& operator=(const VisualPhysicsOn&) = delete;
    bool started = false;
};

// The bones' model-space heights the copy's ragdoll table holds.
std::vector<float> BoneHeights(AnimatorVisual& visual)
{
    std::vector<float> heights;
    Havok::SkeletonBinding* table =
        visual.GetPrimary()->GetSkeletonBindings().FindBinding(visual.GetRagdollGroup());
    if (table == nullptr)
    {
        return heights;
    }
    for (const Math::Matrix43f& bone : table->GetPose().model)
    {
        heights.push_back(bone.Row(3).y);
    }
    return heights;
}
}  // namespace

// With the visual physics running over a ground, the rifleman's death action hands a copy to
// the general orphan manager; the copy takes the soldier ragdoll, which drives its skeleton,
// falls and freezes, and the source stays shown.
TEST_F(SampleMatchTest, TheDeathActionsRagdollFallsSettlesAndIsOrphaned)
{
    const FlatGround ground;
    const VisualPhysicsOn physics;
    ASSERT_TRUE(physics.started);
    SimVis::SetPhysicsTerrain(&ground, nullptr);
    AnimatorVisual& rifleman = Create(5, kRifleman);
    Frame();
    if (BehavioursOf(rifleman) == 0 ||
        rifleman.GetPrimary()->GetModel()->GetAnimationData() == nullptr)
    {
        GTEST_SKIP() << "the sample rifleman's model holds no behaviours or animation data";
    }
    const uint64_t ragdolls = AnimatorVisual::GetRagdollCount();
    const uint64_t orphaned = AnimatorVisual::GetOrphanedCount();
    m_executor->FireEvent(5, "Death");
    EXPECT_EQ(AnimatorVisual::GetRagdollCount(), ragdolls + 1);
    EXPECT_EQ(AnimatorVisual::GetOrphanedCount(), orphaned + 1);
    const Phy::OrphanManager& orphans = Phy::OrphanManager::General();
    ASSERT_EQ(orphans.GetOrphanCount(), 1u);
    AnimatorVisual* copy = orphans.GetOrphans()[0].visual;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &rifleman);
    ASSERT_NE(copy->GetRagdoll(), nullptr);
    EXPECT_EQ(rifleman.GetRagdoll(), nullptr);
    // The copy's primary model holds the ragdoll in its animation state, with its group.
    const Havok::HavokAnimationState* state = copy->GetPrimary()->FindAnimationState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetActiveRagdoll(), copy->GetRagdoll());
    EXPECT_EQ(state->GetRagdollKey(), copy->GetRagdollGroup());
    EXPECT_TRUE(copy->GetRagdollGroup().IsValid());
    EXPECT_TRUE(copy->IsOrphaned());
    EXPECT_FALSE(rifleman.IsOrphaned());
    EXPECT_TRUE(rifleman.IsVisible());
    EXPECT_NE(copy->GetPhysicsFlags() & AnimatorVisual::kPhysicsRagdoll, 0);
    EXPECT_TRUE(copy->GetPrimary()->IsHeldPoseDriving());
    const std::vector<float> start = BoneHeights(*copy);
    ASSERT_FALSE(start.empty());

    // Each visualisation frame steps the world. No view culls here, so the copy's update is
    // asked for each frame (a view would run the force-update list instead). The free ragdoll
    // freezes once it has lain still a second.
    int frames = 0;
    for (; frames < 180 && copy->IsRagdollMoving(); ++frames)
    {
        Viz::Manager::Instance()->RequestUpdate(copy->GetId());
        Frame();
    }
    EXPECT_FALSE(copy->IsRagdollMoving()) << frames << " frames";
    const std::vector<float> end = BoneHeights(*copy);
    ASSERT_EQ(end.size(), start.size());
    float lowest = end[0];
    float dropped = 0.0f;
    for (size_t i = 0; i < end.size(); ++i)
    {
        lowest = std::min(lowest, end[i]);
        dropped = std::max(dropped, start[i] - end[i]);
    }
    // The body lies down on the ground: its bones came down and none sank through it.
    EXPECT_GT(dropped, 0.3f);
    EXPECT_GT(lowest, -0.3f);

    // Ending the ragdoll gives it back to the world; the skeleton animates again.
    copy->RagdollEnd();
    EXPECT_EQ(copy->GetRagdoll(), nullptr);
    EXPECT_EQ(state->GetActiveRagdoll(), nullptr);
    EXPECT_EQ(copy->GetPhysicsFlags() & AnimatorVisual::kPhysicsRagdoll, 0);
    EXPECT_FALSE(copy->GetPrimary()->IsHeldPoseDriving());
}

// The mortar shell throws things about when the match says it came down (its progress reaches
// 1), once; in flight it throws nothing.
TEST_F(SampleMatchTest, TheMortarShellsImpactAddsOneExplosion)
{
    const VisualPhysicsOn physics;
    ASSERT_TRUE(physics.started);
    AnimatorVisual& shell = Create(6, kShell);
    Frame();
    if (BehavioursOf(shell) == 0)
    {
        GTEST_SKIP() << "the sample shell's model holds no behaviours";
    }
    Phy::World* world = Phy::GetCurrentWorld();
    ASSERT_NE(world, nullptr);
    const size_t before = world->GetOwnedPhantomCount();
    const uint64_t explosions = SimVis::GetExplosionCount();
    struct Case
    {
        float progress;
        size_t added;
    };
    for (const Case c : {Case{0.5f, 0}, Case{1.0f, 1}, Case{1.0f, 1}})
    {
        m_executor->SetVariable(6, "projectile_progress", c.progress, false);
        Frame();
        EXPECT_EQ(world->GetOwnedPhantomCount(), before + c.added) << c.progress;
        EXPECT_EQ(SimVis::GetExplosionCount(), explosions + c.added) << c.progress;
    }
}

namespace
{
constexpr const char* kCrate = "art\\props\\crate";

// A crate placed as a visual while the visual physics runs: its box is a body of the world that
// stands on the ground, and an explosion beside it throws it away from the blast.
TEST_F(SampleMatchTest, TheCrateIsABodyThatAnExplosionThrows)
{
    const FlatGround ground;
    const VisualPhysicsOn physics;
    ASSERT_TRUE(physics.started);
    SimVis::SetPhysicsTerrain(&ground, nullptr);
    AnimatorVisual& crate = Create(7, kCrate);
    ASSERT_EQ(crate.GetAttachmentCount(), 1u);
    const AnimatorAttachment& box = crate.GetAttachment(0);
    ASSERT_NE(box.GetPhyAnimator(), nullptr);
    EXPECT_EQ(box.GetPhyAnimator()->GetBodies().size(), 1u);
    EXPECT_NE(crate.GetFlags() & AnimatorVisual::kPhysicsEnabled, 0u);
    EXPECT_TRUE(crate.IsRigPhysicsAwake());
    // Its "healthy" part makes it a damage model of its own blueprint; the primary stays shown.
    EXPECT_NE(box.GetFlags() & AnimatorAttachment::kDamageOwn, 0u);
    EXPECT_FALSE(box.IsDetached());

    const auto run = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            SimVis::UpdatePhysics(1.0f / 30.0f);
            Viz::Manager::Instance()->RequestUpdate(crate.GetId());
            Frame();
        }
    };
    run(30);
    const Math::Vector3f rest = crate.GetTransform().Row(3);
    EXPECT_NEAR(rest.x, 0.0f, 0.05f);
    EXPECT_NEAR(rest.y, 0.0f, 0.1f);
    EXPECT_NEAR(rest.z, 0.0f, 0.05f);

    // An explosion two metres to the crate's -x side, strong enough to throw 20 kg.
    SimVis::VisualPhysicsInterface::Instance().ApplySphereImpulse({-2.0f, 0.0f, 0.0f}, 6, 120.0f,
                                                                  20.0f);
    run(20);
    const Math::Vector3f thrown = crate.GetTransform().Row(3);
    EXPECT_GT(thrown.x, rest.x + 0.3f);
    EXPECT_NEAR(thrown.z, rest.z, 0.3f);
}

// A shell that comes down throws a crate near where the simulation has it land, though the
// shell is still drawn at its launch, ten metres off (the drawn visual trails the simulation).
TEST_F(SampleMatchTest, TheShellsExplosionIsWhereTheSimulationHasItLand)
{
    const FlatGround ground;
    const VisualPhysicsOn physics;
    ASSERT_TRUE(physics.started);
    SimVis::SetPhysicsTerrain(&ground, nullptr);
    Math::Matrix43f at = Math::Matrix43f::Identity();
    at.SetRow(3, {10.0f, 0.0f, 0.0f});
    m_executor->VisualCreate(7, kCrate, at, true, kHalf);
    auto* crate = dynamic_cast<AnimatorVisual*>(m_executor->FindVisual(7));
    ASSERT_NE(crate, nullptr);
    AnimatorVisual& shell = Create(6, kShell);
    Frame();
    if (BehavioursOf(shell) == 0)
    {
        GTEST_SKIP() << "the sample shell's model holds no behaviours";
    }
    // The simulation's newest step has the shell beside the crate; drawn, it is at the origin.
    at.SetRow(3, {8.5f, 0.5f, 0.0f});
    m_executor->SetTransform(6, at, true, 1.0f);
    EXPECT_EQ(shell.GetTransform().Row(3), (Math::Vector3f{0.0f, 0.0f, 0.0f}));
    const uint64_t pushed = Phy::GetPushedBodyCount();
    m_executor->SetVariable(6, "projectile_progress", 1.0f, false);
    for (int i = 0; i < 10; ++i)
    {
        SimVis::UpdatePhysics(1.0f / 30.0f);
        Viz::Manager::Instance()->RequestUpdate(crate->GetId());
        Frame();
    }
    EXPECT_GT(Phy::GetPushedBodyCount(), pushed);
    EXPECT_GT(crate->GetTransform().Row(3).x, 10.0f) << "pushed away from the blast";
}
}  // namespace

namespace
{
// The mean model-space x of the bones the copy's ragdoll table holds.
float MeanBoneX(AnimatorVisual& visual)
{
    Havok::SkeletonBinding* table =
        visual.GetPrimary()->GetSkeletonBindings().FindBinding(visual.GetRagdollGroup());
    if (table == nullptr || table->GetPose().model.empty())
    {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const Math::Matrix43f& bone : table->GetPose().model)
    {
        sum += bone.Row(3).x;
    }
    return sum / static_cast<float>(table->GetPose().model.size());
}

// A rifleman that dies while running along +x keeps going as a ragdoll (launched with its
// smoothed velocity); one that dies standing falls where it stood.
TEST_F(SampleMatchTest, TheDeathLaunchFollowsTheRiflemansMotion)
{
    const FlatGround ground;
    const VisualPhysicsOn physics;
    ASSERT_TRUE(physics.started);
    SimVis::SetPhysicsTerrain(&ground, nullptr);
    struct Case
    {
        uint32_t id;
        float speed;  // along +x, units a second
        bool launched;
    };
    for (const Case c : {Case{8, 0.0f, false}, Case{9, 3.0f, true}})
    {
        SCOPED_TRACE(c.speed);
        AnimatorVisual& rifleman = Create(c.id, kRifleman);
        Frame();
        if (BehavioursOf(rifleman) == 0 ||
            rifleman.GetPrimary()->GetModel()->GetAnimationData() == nullptr)
        {
            GTEST_SKIP() << "the sample rifleman's model holds no behaviours or animation data";
        }
        Math::Matrix43f at = Math::Matrix43f::Identity();
        for (int frame = 0; frame < 30; ++frame)
        {
            at.SetRow(3, {c.speed * static_cast<float>(frame) / 30.0f, 0.0f, 0.0f});
            m_executor->SetTransform(c.id, at, false, 0.0f);
            Viz::Manager::Instance()->RequestUpdate(rifleman.GetId());
            Frame();
        }
        EXPECT_NEAR(rifleman.GetVelocity().x, c.speed * 0.95f, c.speed * 0.1f + 1e-3f);
        const size_t before = Phy::OrphanManager::General().GetOrphanCount();
        m_executor->FireEvent(c.id, "Death");
        ASSERT_EQ(Phy::OrphanManager::General().GetOrphanCount(), before + 1);
        AnimatorVisual* copy = Phy::OrphanManager::General().GetOrphans().back().visual;
        ASSERT_NE(copy->GetRagdoll(), nullptr);
        const float start = MeanBoneX(*copy);
        for (int frame = 0; frame < 10; ++frame)
        {
            SimVis::UpdatePhysics(1.0f / 30.0f);
            Viz::Manager::Instance()->RequestUpdate(copy->GetId());
            Frame();
        }
        const float moved = MeanBoneX(*copy) - start;
        if (c.launched)
        {
            EXPECT_GT(moved, 0.5f);
        }
        else
        {
            EXPECT_LT(std::fabs(moved), 0.3f);
        }
    }
}
}  // namespace

namespace
{
// "marker_remember" on the sample rifleman: the alias finds the marker it names, at the same
// place; an unknown marker or an empty alias leaves nothing behind.
TEST_F(SampleMatchTest, MarkerRememberNamesAMarkerOfTheRifleman)
{
    AnimatorVisual& rifleman = Create(10, kRifleman);
    Frame();
    const int32_t muzzle = rifleman.FindMarker("muzzle");
    if (muzzle == -1)
    {
        GTEST_SKIP() << "the sample rifleman's model has no marker \"muzzle\"";
    }
    const CommandBPDatabase& commands = *CommandBPDatabase::Instance();
    dca::CommandFunction* function = commands.FindFunction("marker_remember");
    ASSERT_NE(function, nullptr);
    dca::ActionCommand command;
    command.bp = commands.FindCommandBP("marker_remember");
    ASSERT_NE(command.bp, nullptr);
    struct Case
    {
        const char* alias;
        const char* marker;
        bool found;
    };
    const Case cases[] = {
        {"aim", "muzzle", true},
        {"grip", "hand_r", true},
        {"nowhere", "no_such_marker", false},
        {"", "muzzle", false},
    };
    for (const Case& c : cases)
    {
        command.arguments = {{dca::GetKey(c.alias), {}}, {dca::GetKey(c.marker), {}}};
        const dca::CommandCall call{&command, &rifleman.GetDCAContext(), nullptr};
        function->Execute(call, 0.0f, rifleman.GetDCAContext(), nullptr);
        if (c.alias[0] == '\0')
        {
            continue;
        }
        const int32_t handle = rifleman.FindMarker(c.alias);
        EXPECT_EQ(handle != -1, c.found) << c.alias;
        if (!c.found)
        {
            continue;
        }
        Math::Matrix43f aliased;
        Math::Matrix43f named;
        ASSERT_TRUE(rifleman.GetMarkerTransform(handle, aliased));
        ASSERT_TRUE(rifleman.GetMarkerTransform(rifleman.FindMarker(c.marker), named));
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_EQ(aliased.Row(row).x, named.Row(row).x) << c.alias;
            EXPECT_EQ(aliased.Row(row).y, named.Row(row).y) << c.alias;
            EXPECT_EQ(aliased.Row(row).z, named.Row(row).z) << c.alias;
        }
    }
    // The two markers are apart, so each alias found its own (the muzzle is in front).
    Math::Matrix43f aim;
    Math::Matrix43f grip;
    ASSERT_TRUE(rifleman.GetMarkerTransform(rifleman.FindMarker("aim"), aim));
    ASSERT_TRUE(rifleman.GetMarkerTransform(rifleman.FindMarker("grip"), grip));
    EXPECT_GT(aim.Row(3).z - grip.Row(3).z, 0.5f);
}
}  // namespace

namespace
{
// A crate made before the visual physics world (a loaded map's prop) gets its body when the
// world starts, and loses it when the world stops.
TEST_F(SampleMatchTest, ACrateMadeBeforeTheWorldGetsItsBodyWhenTheWorldStarts)
{
    AnimatorVisual& crate = Create(11, kCrate);
    ASSERT_EQ(crate.GetAttachmentCount(), 1u);
    EXPECT_EQ(crate.GetAttachment(0).GetPhyAnimator(), nullptr);
    {
        const VisualPhysicsOn physics;
        ASSERT_TRUE(physics.started);
        ASSERT_NE(crate.GetAttachment(0).GetPhyAnimator(), nullptr);
        EXPECT_EQ(crate.GetAttachment(0).GetPhyAnimator()->GetBodies().size(), 1u);
        EXPECT_NE(crate.GetFlags() & AnimatorVisual::kPhysicsEnabled, 0u);
    }
    EXPECT_EQ(crate.GetAttachment(0).GetPhyAnimator(), nullptr);
}
}  // namespace
