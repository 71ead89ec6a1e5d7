// The physics side of the animator visuals: with the visual physics running, a visual orphaned
// onto an animator and a rig hands a copy wearing the new attachment to the orphan manager and
// hides; without it (the setting "Physics" 0) nothing is copied, taken or hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/systemconfig.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/simvis/commandfunctions/physicscommandfunctions.h"
#include "game/simvis/orphanmanager.h"
#include "game/simvis/testphysicsblueprints.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/havok/phyblueprintnodes.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyanimator.h"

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

    // The physics file beside a model of the data folder ("art/units/hatch").
    void WritePhysics(const std::string& model,
                      const std::vector<animtest::PhysicsSystemDesc>& systems)
    {
        const std::vector<uint8_t> bytes = animtest::PhysicsFileBytes(systems);
        m_data.Write(model + "_physics.phyb", std::string(bytes.begin(), bytes.end()));
    }
    AnimatorVisual* Make(const char* blueprint)
    {
        auto* visual =
            new AnimatorVisual(-1, Blueprint(blueprint), Math::Matrix43f::Identity(), 1u);
        EXPECT_EQ(visual, Viz::Manager::Instance()->AddObject(visual, m_factory));
        visual->Initialise();
        return visual;
    }
    static Phy::PhyAnimator* AnimatorOf(const AnimatorVisual& visual, size_t index)
    {
        return visual.GetAttachment(index).GetPhyAnimator();
    }
    static Dictionary::Key Key(const char* text) { return Dictionary::Instance().GetKey(text); }

    AnimatorVisualFactory* m_factory = nullptr;
};

// Rig actions on a hatch whose "healthy" part is its box and whose "open" part is its lid: the
// action makes the part's bodies in place of the others, once; the motion type reaches them;
// subtracting it takes them out.
TEST_F(AnimatorVisualPhysicsTest, RigActionsMakeAndRemoveTheirPartsBodies)
{
    SetPhysics(2);
    ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    AddModel({"DATA:art\\units\\hatch", {}, {}, {}, true, "box", "lid"});
    WritePhysics("art/units/hatch", {{"healthy", {"box"}}, {"open", {"lid"}}});
    WriteAbp("art/units/hatch.abp", "model = { 'hatch' }\n");
    AnimatorVisual* hatch = Make("art\\units\\hatch");
    ASSERT_NE(AnimatorOf(*hatch, 0), nullptr);
    ASSERT_EQ(AnimatorOf(*hatch, 0)->GetBodies().size(), 1u);
    EXPECT_TRUE(hatch->IsRigPhysicsAwake());

    for (int i = 0; i < 2; ++i)
    {
        hatch->AddRigAction(Key("open"));
    }
    EXPECT_EQ(hatch->GetRigActions().size(), 1u);
    EXPECT_NE(hatch->GetPhysicsFlags() & AnimatorVisual::kPhysicsRig, 0u);
    EXPECT_NE(hatch->GetStage2Pending() & AnimatorVisual::kStage2RigPose, 0u);
    const std::vector<Phy::Entity*>& bodies = AnimatorOf(*hatch, 0)->GetBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_STREQ(bodies[0]->GetOwner()->GetName(), "lid");

    hatch->SetRigMotionType(Dictionary::Key::INVALID, Phy::kMotionKeyframed);
    EXPECT_EQ(AnimatorOf(*hatch, 0)->GetBodies()[0]->GetMotionMode(), Phy::kMotionKeyframed);
    EXPECT_FALSE(hatch->IsRigPhysicsAwake());

    hatch->SubtractRigAction(Key("open"));
    EXPECT_TRUE(hatch->GetRigActions().empty());
    EXPECT_EQ(hatch->GetPhysicsFlags() & AnimatorVisual::kPhysicsRig, 0u);
    EXPECT_TRUE(AnimatorOf(*hatch, 0)->GetBodies().empty());

    // An orphan manager letting the hatch go ends its rig actions: their bodies go too.
    hatch->AddRigAction(Key("open"));
    ASSERT_EQ(AnimatorOf(*hatch, 0)->GetBodies().size(), 1u);
    Phy::OrphanManager& manager = Phy::OrphanManager::General();
    ASSERT_TRUE(manager.CanTake(hatch));
    manager.Take(hatch);
    EXPECT_TRUE(manager.LetGo(hatch));
    EXPECT_TRUE(hatch->GetRigActions().empty());
    EXPECT_EQ(hatch->GetPhysicsFlags() & AnimatorVisual::kPhysicsRig, 0u);
    EXPECT_TRUE(AnimatorOf(*hatch, 0)->GetBodies().empty());
}

// A tank wrecked: its turret, a damage model with a "wreck" part, breaks off into a copy that
// wears only the turret on that part's bodies; the tank drops the turret at its next stage 2.
// The copy goes to the rig manager when the tank's own physics is jointed.
TEST_F(AnimatorVisualPhysicsTest, AWreckedTurretBreaksOffIntoAnOrphan)
{
    struct Case
    {
        const char* name;
        bool jointed;
    };
    for (const Case& c : {Case{"tank", false}, Case{"jointed_tank", true}})
    {
        SCOPED_TRACE(c.name);
        SetPhysics(2);
        ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
        const std::string tank = std::string("art/units/") + c.name;
        AddModel({"DATA:art\\units\\" + std::string(c.name), {}, {}, {}, true, "box", "lid"});
        // The second model of a blueprint is its "_rubble" one: here the turret.
        AddModel({"DATA:art\\units\\" + std::string(c.name) + "_rubble",
                  {},
                  {},
                  {},
                  true,
                  "box",
                  "lid"});
        WritePhysics(tank, {{"healthy", {"box", "lid"}, c.jointed}});
        WritePhysics(tank + "_rubble", {{"healthy", {"box"}}, {"wreck", {"lid"}}});
        WriteAbp(tank + ".abp", std::string("model = { '") + c.name + "', 'turret' }\n");
        AnimatorVisual* source = Make(("art\\units\\" + std::string(c.name)).c_str());
        ASSERT_EQ(source->GetAttachmentCount(), 2u);
        // The turret is a damage model of the tank's own: hidden until it breaks off.
        EXPECT_TRUE(source->GetAttachment(1).IsDetached());

        source->SetState(dca::GetKey("damage_state"), dca::GetKey("wreck"));
        source->UpdateStage2(1.0f / 30.0f);
        Phy::OrphanManager& manager =
            c.jointed ? Phy::OrphanManager::Rig() : Phy::OrphanManager::General();
        ASSERT_EQ(manager.GetOrphanCount(), 1u);
        const AnimatorVisual* copy = manager.GetOrphans()[0].visual;
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->GetAttachment(0).IsDetached());
        EXPECT_FALSE(copy->GetAttachment(1).IsDetached());
        ASSERT_NE(AnimatorOf(*copy, 1), nullptr);
        ASSERT_EQ(AnimatorOf(*copy, 1)->GetBodies().size(), 1u);
        EXPECT_STREQ(AnimatorOf(*copy, 1)->GetBodies()[0]->GetOwner()->GetName(), "lid");
        EXPECT_TRUE(source->IsVisible());
        EXPECT_EQ(source->GetPendingPhysicsBreakCount(), 1u);
        source->UpdateStage2(1.0f / 30.0f);
        EXPECT_EQ(source->GetPendingPhysicsBreakCount(), 0u);
        EXPECT_TRUE(source->GetAttachment(1).IsDetached());
        SimVis::StopPhysics();
        Inv::Warehouse::Instance().Flush();
    }
}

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
