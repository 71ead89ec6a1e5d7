// One model of an animator visual: its place, picking in model space, its material from the
// model's "material" property, cloning, and a model reloaded under it.
#include "game/simvis/animatorattachment.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
class AnimatorAttachmentTest : public animtest::Fixture
{
protected:
    // A visual without attachments to own the context.
    AnimatorVisual m_visual{-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u};
};

TEST_F(AnimatorAttachmentTest, PickingARotatedAndScaledAttachment)
{
    // The unit box (half extents 1) scaled by 2, turned a quarter about y, at (10, 0, 0): it
    // covers x 8..12, y -2..2, z -2..2.
    const Inv::RefBase model = AddModel({"DATA:art\\props\\crate"});
    AnimatorAttachment attachment(model, &m_visual.GetDCAContext());
    attachment.Init(0.0f, m_visual, true);
    Math::Matrix43f placed = Math::Matrix43RotationY(Math::kPi / 2.0f);
    placed.SetRow(3, {10.0f, 0.0f, 0.0f});
    attachment.SetScale(2.0f);
    attachment.SetTransform(placed);

    struct RayCase
    {
        Math::Rayf ray;
        bool hits;
        float hitZ;
    };
    const RayCase rays[] = {
        {{{10.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}}, true, -2.0f},
        {{{11.5f, 1.5f, 10.0f}, {0.0f, 0.0f, -1.0f}}, true, 2.0f},
        {{{12.5f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f},  // beside
        {{{10.0f, 2.5f, -10.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f},  // above
    };
    for (const RayCase& c : rays)
    {
        Math::Vector3f hit;
        ASSERT_EQ(c.hits, attachment.IntersectRay(c.ray, hit, 0, 0)) << c.ray.origin.x;
        if (c.hits)
        {
            EXPECT_NEAR(c.hitZ, hit.z, 1e-4f);
            EXPECT_NEAR(c.ray.origin.x, hit.x, 1e-4f);
        }
    }
    struct SphereCase
    {
        Math::Spheref sphere;
        bool hits;
    };
    const SphereCase spheres[] = {
        {{{10.0f, 3.5f, 0.0f}, 2.0f}, true},
        {{{10.0f, 3.5f, 0.0f}, 1.0f}, false},
        {{{13.5f, 0.0f, 0.0f}, 1.0f}, false},
        {{{12.5f, 0.0f, 0.0f}, 1.0f}, true},
    };
    for (const SphereCase& c : spheres)
    {
        Math::Vector3f hit;
        EXPECT_EQ(c.hits, attachment.IntersectSphere(c.sphere, hit, 0, 0))
            << c.sphere.centre.x << " " << c.sphere.radius;
    }
    // Without a mesh for the damage state nothing is hit.
    Math::Vector3f hit;
    EXPECT_FALSE(attachment.IntersectRay(rays[0].ray, hit, 0, AnimatorVisual::kNoDamageState));
    const Math::OBBf box = attachment.GetWorldBox();
    EXPECT_NEAR(10.0f, box.centre.x, 1e-4f);
    EXPECT_NEAR(2.0f, box.extents[0], 1e-4f);
}

TEST_F(AnimatorAttachmentTest, MaterialFromTheModelPropertyAndNoDamageFlagsWithoutPhysics)
{
    ASSERT_TRUE(MaterialManager::Create());
    animtest::ModelDesc steel{"DATA:art\\props\\girder"};
    auto made = animtest::MakeModel(steel);
    ra::CustomAttribute material;
    material.name = Dictionary::Instance().GetKey("material");
    material.SetKey(Dictionary::Instance().GetKey("steel"));
    made->GetAttributes().GetCustomAttributes().push_back(material);
    const Inv::RefBase model(Inv::Warehouse::Instance().AddResource(
        made.release(), ra::RenderModelTypeInfo::Instance()));
    const Inv::RefBase plain = AddModel({"DATA:art\\props\\plain"});

    AnimatorAttachment withMaterial(model, &m_visual.GetDCAContext());
    AnimatorAttachment without(plain, &m_visual.GetDCAContext());
    EXPECT_EQ(-1, withMaterial.GetMaterialId());
    withMaterial.Init(0.0f, m_visual, true);
    without.Init(0.0f, m_visual, false);
    EXPECT_EQ(MaterialManager::Instance()->FindMaterial(Dictionary::Instance().GetKey("steel")),
              withMaterial.GetMaterialId());
    EXPECT_LE(0, withMaterial.GetMaterialId());
    EXPECT_EQ(-1, without.GetMaterialId());
    EXPECT_EQ(AnimatorAttachment::kDefaultFlags, withMaterial.GetFlags());
    EXPECT_EQ(AnimatorAttachment::kDefaultFlags, without.GetFlags());
    EXPECT_FALSE(withMaterial.PhysicsFlagClear());

    // A clone keeps the place, the material and the flags; its id starts at 0.
    withMaterial.SetId(3);
    withMaterial.SetScale(2.0f);
    AnimatorAttachment copy(withMaterial, 1, &m_visual.GetDCAContext());
    EXPECT_EQ(0, copy.GetId());
    EXPECT_EQ(withMaterial.GetMaterialId(), copy.GetMaterialId());
    EXPECT_EQ(withMaterial.GetRenderTransform(), copy.GetRenderTransform());
    EXPECT_NE(withMaterial.PhysicsHandle(), copy.PhysicsHandle());
    withMaterial.Reset();
    EXPECT_EQ(-1, withMaterial.GetMaterialId());
    MaterialManager::Destroy();
    EXPECT_TRUE(AnimatorAttachment::IsDamagePartName("wreck"));
    EXPECT_FALSE(AnimatorAttachment::IsDamagePartName("hull"));
}

TEST_F(AnimatorAttachmentTest, ReloadedModelReachesOnlyLiveAttachments)
{
    const Inv::RefBase model = AddModel({"DATA:art\\props\\barrel"});
    auto* first = dynamic_cast<ra::RenderModel*>(model.GetResourceData());
    ASSERT_NE(nullptr, first);
    auto live = std::make_unique<AnimatorAttachment>(model, &m_visual.GetDCAContext());
    auto gone = std::make_unique<AnimatorAttachment>(model, &m_visual.GetDCAContext());
    EXPECT_EQ(2u, first->GetReloadListenerCount());
    gone.reset();  // its callback leaves the model with it
    EXPECT_EQ(1u, first->GetReloadListenerCount());

    // The visual's context has entered the live attachment's behaviours.
    AnimatorDCAContext& context = m_visual.GetDCAContext();
    context.EnterContainer(live->GetModelInstance().GetBehaviours());

    // A reload hands a new model over: the live attachment moves to it.
    const Inv::RefBase fresh(Inv::Warehouse::Instance().AddHiddenResource(
        animtest::MakeModel({"DATA:art\\props\\barrel", {"roll"}}).release(),
        ra::RenderModelTypeInfo::Instance()));
    first->NotifyReloadListeners(fresh);
    EXPECT_EQ(fresh.GetResource(), live->GetModel().GetResource());
    EXPECT_EQ(fresh.GetResourceData(), live->GetModelInstance().GetModel());
    EXPECT_EQ(0u, first->GetReloadListenerCount());
    auto* second = dynamic_cast<ra::RenderModel*>(fresh.GetResourceData());
    EXPECT_EQ(1u, second->GetReloadListenerCount());
    // The context holds the new instance's container only.
    EXPECT_EQ(1u, context.GetEnteredCount());
    EXPECT_TRUE(context.IsEntered(live->GetModelInstance().GetBehaviours()));
    context.LeaveContainer(live->GetModelInstance().GetBehaviours());
    live.reset();
    EXPECT_EQ(0u, second->GetReloadListenerCount());
    // Nothing is left to reach (a freed attachment would be reached here).
    first->NotifyReloadListeners(fresh);
    second->NotifyReloadListeners(model);
}
}  // namespace
