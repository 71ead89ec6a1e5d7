// The animator visuals' models drawn by the views on the null device: one draw per mesh of a
// visible visual, the team colour's paint 0 for that draw only, and one lighting record per
// drawn attachment, released after a frame without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightgridimpl.h"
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
        if (!pm::StartOffscreenDevice(UseGL(), kSide, kSide, reason))
        {
            if (UseGL() && !pm::Device::GetGLUnavailableReason().empty())
            {
                GTEST_SKIP() << reason;
            }
            FAIL() << reason;
        }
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
    static constexpr int32_t kSide = 64;
    virtual bool UseGL() const { return false; }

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

namespace
{
class AnimatorModelPictureTest : public AnimatorModelDrawTest
{
protected:
    bool UseGL() const override { return true; }
};

float HueOf(float r, float g, float b)
{
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    if (high - low <= 0.0f)
    {
        return 0.0f;
    }
    float hue = high == r   ? (g - b) / (high - low)
                : high == g ? 2.0f + (b - r) / (high - low)
                            : 4.0f + (r - g) / (high - low);
    hue *= 60.0f;
    return hue < 0.0f ? hue + 360.0f : hue;
}

// A camera straight above the cube, looking down (its up along +z).
Math::Camera TopDownCamera()
{
    Math::Matrix4f transform;
    const Math::Vector3f rows[4] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 4, 0}};
    for (int i = 0; i < 4; ++i)
    {
        transform.m[i][0] = rows[i].x;
        transform.m[i][1] = rows[i].y;
        transform.m[i][2] = rows[i].z;
        transform.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    Math::Camera camera;
    camera.SetAspect(1.0f);
    camera.SetNearFarDistances(0.5f, 20.0f);
    camera.SetTransform(transform);
    camera.Update();
    return camera;
}

// The pixel at the middle of a grab, and its hue.
uint32_t MiddlePixel(const pm::Device::FrameGrab& grab)
{
    return grab.pixels[static_cast<size_t>(grab.height / 2) * static_cast<size_t>(grab.width) +
                       static_cast<size_t>(grab.width / 2)];
}
float HueOfPixel(uint32_t pixel)
{
    return HueOf(static_cast<float>((pixel >> 16) & 0xFFu),
                 static_cast<float>((pixel >> 8) & 0xFFu), static_cast<float>(pixel & 0xFFu));
}
}  // namespace

// Under the test's sun (heading 30, pitch 50) the top of a cube seen from above shows its
// owner's paint 0 (a blue), not the material's own magenta.
TEST_F(AnimatorModelPictureTest, TheUnitShowsItsPaintUnderTheSun)
{
    ra::Atmosphere atmosphere;
    atmosphere.SetSunDirection(30.0f, 50.0f);
    std::unique_ptr<AnimatorVisual> unit = Unit();
    AnimatorVisual::TeamColourRecord team;
    team.colours[0] = {0.1f, 0.3f, 0.9f, 1.0f};
    unit->SetTeamColour(team, Dictionary::Key());

    const Math::Camera camera = TopDownCamera();
    pm::View view;
    std::memcpy(view.view, &camera.GetView().m[0][0], sizeof(view.view));
    std::memcpy(view.projection, &camera.GetProjection().m[0][0], sizeof(view.projection));

    pm::Device& device = *pm::Device::Instance();
    ASSERT_TRUE(device.BeginScene());
    device.Clear(pm::kClearColour | pm::kClearDepth, 0xFF000000u, 1.0f, 0);
    device.SetView(view);
    AnimatorModelLighting lighting;
    EXPECT_EQ(DrawAnimatorVisualModels({unit.get()}, nullptr, &lighting), 1);
    device.EndScene();
    std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
    ASSERT_NE(grab, nullptr);
    const uint32_t pixel =
        grab->pixels[static_cast<size_t>(grab->height / 2) * static_cast<size_t>(grab->width) +
                     static_cast<size_t>(grab->width / 2)];
    const float r = static_cast<float>((pixel >> 16) & 0xFFu);
    const float g = static_cast<float>((pixel >> 8) & 0xFFu);
    const float b = static_cast<float>(pixel & 0xFFu);
    ASSERT_GT(b, 20.0f) << std::hex << pixel << ": the top is lit";
    const float paintHue = HueOf(0.1f, 0.3f, 0.9f);
    const float hue = HueOf(r, g, b);
    EXPECT_LT(std::fabs(hue - paintHue), 20.0f) << std::hex << pixel;
}

// The world view on GL: the frame keeps the clear colour where nothing is drawn and shows the
// unit in its paint under the sun where it stands.
TEST_F(AnimatorModelPictureTest, TheWorldViewDrawsTheUnitOverItsClearColour)
{
    ra::Atmosphere atmosphere;
    atmosphere.SetSunDirection(30.0f, 50.0f);
    std::unique_ptr<AnimatorVisual> unit = Unit();
    AnimatorVisual::TeamColourRecord team;
    team.colours[0] = {0.9f, 0.2f, 0.1f, 1.0f};
    unit->SetTeamColour(team, Dictionary::Key());
    const Math::Camera camera = TopDownCamera();
    WorldView view(nullptr, [&camera]() -> const Math::Camera& { return camera; });
    Viz::ViewRenderLists lists;
    lists.animatorVisuals.push_back(unit.get());

    pm::Device& device = *pm::Device::Instance();
    const pm::DeviceCallCounts countsBefore = device.GetCallCounts();
    ASSERT_TRUE(device.BeginScene());
    view.BeginRender();
    view.Render(lists);
    EXPECT_TRUE(view.EndRender());
    device.EndScene();
    std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->pixels[0], WorldView::kClearColour) << std::hex << grab->pixels[0];
    const uint32_t middle = MiddlePixel(*grab);
    ASSERT_GT((middle >> 16) & 0xFFu, 40u) << std::hex << middle << ": the top is lit";
    EXPECT_LT(std::fabs(HueOfPixel(middle) - HueOf(0.9f, 0.2f, 0.1f)), 20.0f) << std::hex << middle;
    // The cube and the three stencil passes, which leave the picture alone while no unit wrote
    // stencil.
    EXPECT_EQ(device.GetCallCounts().drawItems - countsBefore.drawItems, 4);
    EXPECT_EQ(device.GetCallCounts().refusedDraws - countsBefore.refusedDraws, 0);
    EXPECT_GE(view.GetLastDrawCalls(), 1);
}

// The shadow maps' casters: the same models drawn with the "shadow" program in place of their
// own, unlit.
TEST_F(AnimatorModelPictureTest, ModelsDrawWithTheShadowProgram)
{
    std::unique_ptr<AnimatorVisual> unit = Unit();
    pm::Device& device = *pm::Device::Instance();
    ASSERT_NE(device.GetShader("shadow"), nullptr);
    const Dictionary::Key shadow = Dictionary::Instance().GetKey("shadow");
    const pm::DeviceCallCounts before = device.GetCallCounts();
    ASSERT_TRUE(device.BeginScene());
    EXPECT_EQ(DrawAnimatorVisualModels({unit.get()}, &shadow, nullptr), 1);
    device.EndScene();
    EXPECT_EQ(device.GetCallCounts().drawItems - before.drawItems, 1);
    EXPECT_EQ(device.GetCallCounts().refusedDraws - before.refusedDraws, 0);
}

namespace
{
// A camera above (x, 0, 0), looking down (its up along +z).
Math::Camera TopDownCameraAt(float x)
{
    Math::Camera camera = TopDownCamera();
    Math::Matrix4f transform = camera.GetTransform();
    transform.m[3][0] = x;
    camera.SetTransform(transform);
    camera.Update();
    return camera;
}

// A 4 x 4 grid over the 256 x 256 metres about the origin: red light in the west column going
// to blue in the east one (the constant term only).
std::unique_ptr<LightGridImpl> RedToBlueGrid()
{
    std::vector<LightGridCell> cells(16);
    for (int32_t row = 0; row < 4; ++row)
    {
        for (int32_t column = 0; column < 4; ++column)
        {
            const float east = static_cast<float>(column) / 3.0f;
            cells[static_cast<size_t>(column + row * 4)].coefficients[0] = {
                0.1f + 1.5f * (1.0f - east), 0.1f, 0.1f + 1.5f * east};
        }
    }
    auto grid = std::make_unique<LightGridImpl>();
    EXPECT_TRUE(grid->SetCells(-128.0f, 128.0f, -128.0f, 128.0f, 4, 4, std::move(cells), 0.0f));
    return grid;
}
}  // namespace

// The light grid tints a unit by where it stands: the same grey unit under a weak sun shows red
// on its lit top at the grid's western end and blue at its eastern end.
TEST_F(AnimatorModelPictureTest, TheSameUnitAtTheGridsRedAndBlueEndsSwapsItsDominantChannel)
{
    ra::Atmosphere atmosphere;
    atmosphere.SetSunDirection(30.0f, 50.0f);
    atmosphere.SetSunIntensity(0.2f);
    atmosphere.SetLightGrid(RedToBlueGrid());
    atmosphere.ApplySunLight();
    ASSERT_EQ(LightManager::Instance()->GetLightGrid(), atmosphere.GetLightGrid());

    struct Case
    {
        float x;
        bool redAbove;
    } const cases[] = {{-112.0f, true}, {112.0f, false}};
    pm::Device& device = *pm::Device::Instance();
    for (const Case& c : cases)
    {
        Math::Matrix43f at = Math::Matrix43f::Identity();
        at.SetRow(3, {c.x, 0.0f, 0.0f});
        auto unit = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\cube"), at, 1u);
        AnimatorVisual::TeamColourRecord team;
        team.colours[0] = {0.8f, 0.8f, 0.8f, 1.0f};
        unit->SetTeamColour(team, Dictionary::Key());
        const Math::Camera camera = TopDownCameraAt(c.x);
        pm::View view;
        std::memcpy(view.view, &camera.GetView().m[0][0], sizeof(view.view));
        std::memcpy(view.projection, &camera.GetProjection().m[0][0], sizeof(view.projection));
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, 0xFF000000u, 1.0f, 0);
        device.SetView(view);
        AnimatorModelLighting lighting;
        EXPECT_EQ(DrawAnimatorVisualModels({unit.get()}, nullptr, &lighting), 1);
        device.EndScene();
        std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
        ASSERT_NE(grab, nullptr);
        const uint32_t pixel = MiddlePixel(*grab);
        const int32_t red = static_cast<int32_t>((pixel >> 16) & 0xFFu);
        const int32_t blue = static_cast<int32_t>(pixel & 0xFFu);
        ASSERT_GT(std::max(red, blue), 40) << std::hex << pixel << ": the top is lit";
        if (c.redAbove)
        {
            EXPECT_GT(red, blue + 30) << "at x " << c.x << std::hex << ": " << pixel;
        }
        else
        {
            EXPECT_GT(blue, red + 30) << "at x " << c.x << std::hex << ": " << pixel;
        }
    }
}
