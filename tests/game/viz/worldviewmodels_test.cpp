// The animator visuals' models drawn by the views on the null device: one draw per mesh of a
// visible visual, the team colour's paint 0 for that draw only, and one lighting record per
// drawn attachment, released after a frame without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/util/runtimestruct.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/worldview.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/rendermodel.h"

namespace
{
class AnimatorModelDrawTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The shaders of the source tree beside the test's own folder: the models' materials
        // take their variables from them.
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kShaderSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        std::string reason;
        ASSERT_TRUE(pm::StartOffscreenDevice(false, 320, 200, reason)) << reason;
        ASSERT_TRUE(LightManager::Create());
        std::unique_ptr<ra::RenderModel> cube = ra::MakeDefaultRenderModel("DATA:art\\units\\cube");
        ASSERT_NE(cube, nullptr);
        m_cube = cube.get();
        ASSERT_NE(Inv::Warehouse::Instance().AddResource(cube.release(),
                                                         ra::RenderModelTypeInfo::Instance()),
                  nullptr);
        WriteAbp("art/units/cube.abp", "model = { 'cube' }\n");
    }
    void TearDown() override
    {
        LightManager::Destroy();
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kShaderSource);
        Fixture::TearDown();
    }
    static constexpr const char* kShaderSource = "model-draw-shaders";

    std::unique_ptr<AnimatorVisual> Unit()
    {
        return std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\cube"),
                                                Math::Matrix43f::Identity(), 1u);
    }
    Math::Vector4f MaterialColour() const
    {
        const ra::Material& material = *m_cube->GetObjectBag().GetMaterials().GetActive()[0].object;
        Math::Vector4f colour;
        const void* at = material.GetMaterialValues().GetVoidPtr(
            RunTimeStruct::Ref(Dictionary::Instance().GetKey("diffuseColour"), 1,
                               RunTimeStruct::GetTypeInfo_Math_Vector4f()));
        EXPECT_NE(at, nullptr);
        if (at != nullptr)
        {
            std::memcpy(&colour, at, sizeof colour);
        }
        return colour;
    }
    static int32_t Submitted()
    {
        const pm::DeviceCallCounts counts = pm::Device::Instance()->GetCallCounts();
        return counts.drawItems + counts.refusedDraws;
    }

    ra::RenderModel* m_cube = nullptr;  // the warehouse's
};
}  // namespace

TEST_F(AnimatorModelDrawTest, VisibleVisualsDrawTheirModelsInTheirPaint)
{
    std::unique_ptr<AnimatorVisual> painted = Unit();
    std::unique_ptr<AnimatorVisual> plain = Unit();
    std::unique_ptr<AnimatorVisual> hidden = Unit();
    ASSERT_EQ(painted->GetAttachmentCount(), 1u);
    AnimatorVisual::TeamColourRecord team;
    team.colours[0] = {0.2f, 0.4f, 0.6f, 1.0f};
    painted->SetTeamColour(team, Dictionary::Key());
    hidden->SetVisible(false);
    const Math::Vector4f own = MaterialColour();

    AnimatorModelLighting lighting;
    const size_t litBefore = LightManager::Instance()->GetLitObjectCount();
    ASSERT_TRUE(pm::Device::Instance()->BeginScene());
    const int32_t before = Submitted();
    EXPECT_EQ(
        DrawAnimatorVisualModels({painted.get(), plain.get(), hidden.get()}, nullptr, &lighting),
        2);
    EXPECT_EQ(Submitted() - before, 2) << "one cube each";
    EXPECT_EQ(MaterialColour(), own) << "the paint is the colour of its own draw only";
    EXPECT_EQ(lighting.GetCount(), 2u);
    EXPECT_EQ(LightManager::Instance()->GetLitObjectCount() - litBefore, 2u);

    // A frame without the plain one releases its record; unlit drawing keeps none.
    EXPECT_EQ(DrawAnimatorVisualModels({painted.get()}, nullptr, &lighting), 1);
    EXPECT_EQ(lighting.GetCount(), 1u);
    EXPECT_EQ(DrawAnimatorVisualModels({painted.get()}, nullptr, nullptr), 1);
    pm::Device::Instance()->EndScene();
}
