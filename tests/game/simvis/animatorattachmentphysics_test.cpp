// An attachment's physics component over the visual physics world: the animator and its bodies
// made from the model's physics blueprint, the visual's physics flag, the damage-part flags, the
// impulse threshold, a model without a skeleton, and no physics at all with "Physics" 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/debug/content.h"
#include "engine/util/systemconfig.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/testphysicsblueprints.h"
#include "game/simvis/visualphysics.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyanimator.h"

namespace
{
// One dynamic box "box" in each named system.
Inv::RefBase AddPhysics(const char* name, const std::vector<std::string>& systems)
{
    // The file image is built in memory from the system names and parsed from there, so no physics
    // file has to exist in a data folder.
    std::vector<animtest::PhysicsSystemDesc> descs;
    for (const std::string& system : systems)
    {
        descs.push_back({system});
    }
    const std::vector<uint8_t> bytes = animtest::PhysicsFileBytes(descs);
    auto* blueprint = new Havok::HavokPhyBluePrint();
    blueprint->LoadFromMemory(name, bytes.data(), bytes.size());
    // The new blueprint is never deleted here: it goes to the warehouse as a resource, and the
    // returned reference is what callers pass on.
    return Inv::RefBase(Inv::Warehouse::Instance().AddResource(
        blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
}

class AttachmentPhysicsTest : public animtest::Fixture
{
protected:
    // The base fixture comes up first and the settings second, because Start writes a setting.
    // TearDown undoes the two in the opposite order.
    void SetUp() override
    {
        Fixture::SetUp();
        SystemConfig::Initialize();
    }
    void TearDown() override
    {
        // The order matters: attachments were built on the visual's context, so they go before the
        // visual, and both go before the world whose bodies they may use.
        m_attachments.clear();
        m_visual.reset();
        SimVis::StopPhysics();
        SystemConfig::Shutdown();
        Fixture::TearDown();
    }
    // Writes the "Physics" setting, starts the world and makes the visual, in that order, since
    // the setting decides whether a world starts. The result is the world's: with setting 0 it is
    // false, yet the visual exists and can still take attachments.
    bool Start(int32_t setting)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), setting);
        const bool started = SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; });
        Math::Matrix43f at = Math::Matrix43f::Identity();
        // Height 5 rather than 0 lets a test tell a body placed at the visual from one left at the
        // origin.
        at.SetRow(3, {0.0f, 5.0f, 0.0f});
        m_visual = std::make_unique<AnimatorVisual>(-1, Inv::RefBase(), at, 1u);
        return started;
    }
    // An attachment of the visual over a model with the physics blueprint.
    AnimatorAttachment& Attach(const animtest::ModelDesc& model, const Inv::RefBase& physics,
                               bool primary, bool own)
    {
        // Each attachment lives on the heap, so the reference returned below stays valid when
        // later calls make the vector grow.
        m_attachments.push_back(
            std::make_unique<AnimatorAttachment>(AddModel(model), &m_visual->GetDCAContext()));
        AnimatorAttachment& attachment = *m_attachments.back();
        // The primary flag, the blueprint and the place are all set before Init, which must find
        // them when it makes the physics. The flag is added to the existing flags so that the
        // defaults survive.
        if (primary)
        {
            attachment.SetFlags(attachment.GetFlags() | AnimatorAttachment::kPrimary);
        }
        attachment.SetPhysicsBlueprint(physics);
        attachment.SetTransform(m_visual->GetTransform());
        attachment.Init(0.0f, *m_visual, own);
        return attachment;
    }

    // Members are destroyed in reverse order, so the attachments declared below go before this
    // visual even without the explicit clearing in TearDown.
    std::unique_ptr<AnimatorVisual> m_visual;
    std::vector<std::unique_ptr<AnimatorAttachment>> m_attachments;
};

TEST_F(AttachmentPhysicsTest, TheBlueprintsDefaultRigBecomesBodiesOfTheWorld)
{
    ASSERT_TRUE(Start(2));
    const Inv::RefBase physics = AddPhysics("crate_physics.phyb", {"healthy"});
    AnimatorAttachment& box =
        Attach({"DATA:art\\crate", {}, {}, {}, true, "box"}, physics, true, true);
    Phy::PhyAnimator* animator = box.GetPhyAnimator();
    ASSERT_NE(animator, nullptr);
    // Asserted rather than expected, because the code below indexes body 0.
    ASSERT_EQ(animator->GetBodies().size(), 1u);
    // A primary attachment that got its animator raises the physics flag on the visual itself; the
    // two tests without physics check that it stays down.
    EXPECT_NE(m_visual->GetFlags() & AnimatorVisual::kPhysicsEnabled, 0u);
    EXPECT_TRUE(box.PhysicsHandle()->IsActive());
    EXPECT_FALSE(box.PhysicsFlagClear());
    // The body stands where the visual does (its bone is at the model's origin).
    Math::Matrix43f placed;
    animator->GetBodies()[0]->GetTransform(placed);
    EXPECT_NEAR(placed.Row(3).y, 5.0f, 1e-4f);

    // An impulse of length 0.001 or less is ignored; a longer one reaches the body.
    struct Case
    {
        Math::Vector3f impulse;
        bool moves;
    };
    // The cases share one body and its velocity carries over, so the two that must not move it
    // come first. They leave x at 0, below the 0.5 limit, and only the impulse of 10 lifts it
    // above.
    for (const Case& c : {Case{{0.0f, 0.0f, 0.0f}, false}, Case{{0.001f, 0.0f, 0.0f}, false},
                          Case{{10.0f, 0.0f, 0.0f}, true}})
    {
        box.ApplyImpulse(c.impulse);
        Math::Vector3f velocity;
        // The velocity is read straight after the impulse, without a world step between, so
        // gravity and damping play no part in the comparison.
        animator->GetBodies()[0]->GetLinearVelocity(velocity);
        EXPECT_EQ(velocity.x > 0.5f, c.moves) << c.impulse.x;
    }

    // The visual goes where the body went.
    SimVis::UpdatePhysics(0.1f);
    // The step moves only the body; this call carries its place over to the visual. A speed above
    // 0.5 held for 0.1 seconds covers more than 0.05, so the limit of 0.02 leaves some slack. The
    // height falls below the starting 5 because the box is dynamic and nothing holds it up.
    box.UpdatePose(*m_visual);
    EXPECT_GT(m_visual->GetTransform().Row(3).x, 0.02f);
    EXPECT_LT(m_visual->GetTransform().Row(3).y, 5.0f);

    // Stopping the world takes the bodies out; the attachment keeps no animator.
    SimVis::StopPhysics();
    // The attachment outlives the world here, so the animator must be asked for again: the pointer
    // taken at the top of the test must not be used after the stop. TearDown stops the world a
    // second time, which StopPhysics has to accept.
    EXPECT_EQ(box.GetPhyAnimator(), nullptr);
}

TEST_F(AttachmentPhysicsTest, WithoutTheWorldNoAttachmentGetsPhysics)
{
    // Model and blueprint are the same as in the test above, so the setting alone accounts for the
    // missing animator.
    ASSERT_FALSE(Start(0));
    const Inv::RefBase physics = AddPhysics("crate_physics.phyb", {"healthy"});
    AnimatorAttachment& box =
        Attach({"DATA:art\\crate", {}, {}, {}, true, "box"}, physics, true, true);
    EXPECT_EQ(box.GetPhyAnimator(), nullptr);
    EXPECT_FALSE(box.PhysicsFlagClear());
    EXPECT_EQ(m_visual->GetFlags() & AnimatorVisual::kPhysicsEnabled, 0u);
    // Nothing is expected of the result: the call only has to return when there is no animator to
    // pass the impulse to.
    box.ApplyImpulse({10.0f, 0.0f, 0.0f});
}

TEST_F(AttachmentPhysicsTest, AModelWithoutASkeletonGetsNoPhysics)
{
    ASSERT_TRUE(Start(2));
    const Inv::RefBase physics = AddPhysics("crate_physics.phyb", {"healthy"});
    // The error count runs on across tests, so it is read before attaching and compared as a
    // difference: exactly one new error.
    const size_t errors = dbContent::GetErrorCount();
    AnimatorAttachment& box = Attach({"DATA:art\\crate", {}, {}, {}, false}, physics, true, true);
    EXPECT_EQ(dbContent::GetErrorCount(), errors + 1);
    EXPECT_EQ(box.GetPhyAnimator(), nullptr);
    EXPECT_EQ(m_visual->GetFlags() & AnimatorVisual::kPhysicsEnabled, 0u);
}

TEST_F(AttachmentPhysicsTest, DamagePartsMarkTheAttachment)
{
    ASSERT_TRUE(Start(2));
    struct Case
    {
        const char* model;
        std::vector<std::string> systems;
        bool primary;
        bool own;
        uint32_t flags;  // of kDamageOwn, kDetached and kDamageAdded
    };
    // A damage system gives kDamageOwn when the attachment is the visual's own and kDamageAdded
    // when it is not, as the third row shows. The non-primary "wreck" is also detached, while the
    // primary "light_damage" is not. "lid" is no damage name and sets none of the three.
    const Case cases[] = {
        {"DATA:art\\wreck_a",
         {"wreck"},
         false,
         true,
         AnimatorAttachment::kDamageOwn | AnimatorAttachment::kDetached},
        {"DATA:art\\wreck_b", {"light_damage"}, true, true, AnimatorAttachment::kDamageOwn},
        {"DATA:art\\wreck_c", {"heavy_damage"}, false, false, AnimatorAttachment::kDamageAdded},
        {"DATA:art\\wreck_d", {"lid"}, false, true, 0u},
    };
    // The flags also hold the defaults and perhaps kPrimary, so only these three bits are
    // compared.
    constexpr uint32_t kMask = AnimatorAttachment::kDamageOwn | AnimatorAttachment::kDetached |
                               AnimatorAttachment::kDamageAdded;
    for (const Case& c : cases)
    {
        // Skipping 9 characters drops the "DATA:art\" prefix: the first case becomes
        // "wreck_a_physics.phyb". Each case thus has its own resource name and cannot be given the
        // blueprint of another.
        const Inv::RefBase physics =
            AddPhysics((std::string(c.model + 9) + "_physics.phyb").c_str(), c.systems);
        const AnimatorAttachment& attachment =
            Attach({c.model, {}, {}, {}, true, "box"}, physics, c.primary, c.own);
        EXPECT_EQ(attachment.GetFlags() & kMask, c.flags) << c.model;
    }
}
}  // namespace
