// The physics side of the animator visuals: with the visual physics running, a visual orphaned
// onto an animator and a rig hands a copy wearing the new attachment to the orphan manager and
// hides; without it (the setting "Physics" 0) nothing is copied, taken or hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/util/systemconfig.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/simvis/commandfunctions/physicscommandfunctions.h"
#include "game/simvis/orphanmanager.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace
{
class AnimatorVisualPhysicsTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        AddModel({"DATA:art\\units\\soldier"});
        AddModel({"DATA:art\\units\\gibs"});
        WriteAbp("art/units/soldier.abp", "model = { 'soldier' }\n");
        WriteAbp("art/units/gibs.abp", "model = { 'gibs' }\n");
        SystemConfig::Initialize();
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_factory = new AnimatorVisualFactory();
        Viz::Manager::Instance()->RegisterFactory(m_factory, "anim");
    }
    void TearDown() override
    {
        SimVis::StopPhysics();
        Viz::Manager::Shutdown();
        SystemConfig::Shutdown();
        Fixture::TearDown();
    }
    static void SetPhysics(int32_t value)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), value);
    }
    AnimatorVisual* Soldier()
    {
        auto* visual = new AnimatorVisual(-1, Blueprint("art\\units\\soldier"),
                                          Math::Matrix43f::Identity(), 1u);
        EXPECT_EQ(visual, Viz::Manager::Instance()->AddObject(visual, m_factory));
        visual->Initialise();
        return visual;
    }
    static bool Holds(const Phy::OrphanManager& manager, const AnimatorVisual* visual)
    {
        const auto& orphans = manager.GetOrphans();
        return std::any_of(orphans.begin(), orphans.end(),
                           [visual](const auto& orphan) { return orphan.visual == visual; });
    }

    AnimatorVisualFactory* m_factory = nullptr;
};

TEST_F(AnimatorVisualPhysicsTest, AnOrphanOntoARigGoesToItsManagerAndTheSourceHides)
{
    SetPhysics(2);
    ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    AnimatorVisual* source = Soldier();
    ASSERT_TRUE(source->IsVisible());
    AnimatorVisual* copy =
        source->OrphanToAnimatorAndTransition(dca::GetKey("art\\units\\gibs"), dca::GetKey("gib"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    // A soldier without rig physics goes to the general manager.
    EXPECT_TRUE(Holds(Phy::OrphanManager::General(), copy));
    EXPECT_FALSE(Holds(Phy::OrphanManager::Rig(), copy));
    EXPECT_FALSE(Holds(Phy::OrphanManager::General(), source));
    EXPECT_TRUE(copy->IsOrphaned());
    EXPECT_TRUE(copy->IsVisible());
    EXPECT_FALSE(source->IsVisible());
    EXPECT_TRUE(source->IsOrphaned());
    // The copy wears the new attachment beside its primary (a visual keeps its primary).
    EXPECT_NE(copy->FindAttachment(Dictionary::Instance().GetKey("art\\units\\gibs")), nullptr);
    EXPECT_EQ(copy->GetAttachmentCount(), 2u);
}

TEST_F(AnimatorVisualPhysicsTest, TheOrphanCommandHandsTheVisualOver)
{
    SetPhysics(2);
    ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    AnimatorVisual* source = Soldier();
    const std::unique_ptr<dca::CommandFunction> orphan =
        SimVis::MakePhysicsCommandFunction("physics_orphan_to_animator_and_transition_to_rig");
    dca::ActionCommand command;
    command.arguments.push_back({dca::GetKey("art\\units\\gibs"), dca::Key::INVALID});
    command.arguments.push_back({dca::GetKey("gib"), dca::Key::INVALID});
    AnimatorDCAContext& context = source->GetDCAContext();
    orphan->Execute({&command, &context, nullptr}, 0.0f, context, nullptr);
    ASSERT_EQ(Phy::OrphanManager::General().GetOrphanCount(), 1u);
    EXPECT_NE(Phy::OrphanManager::General().GetOrphans()[0].visual, source);
    EXPECT_FALSE(source->IsVisible());
}

TEST_F(AnimatorVisualPhysicsTest, WithoutTheWorldNothingIsCopiedTakenOrHidden)
{
    SetPhysics(0);
    ASSERT_FALSE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    AnimatorVisual* source = Soldier();
    std::vector<Viz::Object*> before;
    Viz::Manager::Instance()->GetLiveObjects(before);
    EXPECT_EQ(
        source->OrphanToAnimatorAndTransition(dca::GetKey("art\\units\\gibs"), dca::GetKey("gib")),
        nullptr);
    EXPECT_EQ(source->RagdollAndOrphan(), nullptr);
    source->RagdollBegin();
    EXPECT_FALSE(source->HasRagdoll());
    std::vector<Viz::Object*> after;
    Viz::Manager::Instance()->GetLiveObjects(after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(source->IsVisible());
    EXPECT_FALSE(source->IsOrphaned());
    EXPECT_EQ(Phy::OrphanManager::General().GetOrphanCount(), 0u);
}
}  // namespace
