// The animator visuals' models drawn by the views on the null device: one draw per mesh of a
// visible visual, the team colour's paint 0 for that draw only, and one lighting record per
// drawn attachment, released after a frame without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/runtimestruct.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/visualcommandfunctions.h"
#include "game/viz/worldview.h"
#include "shared/dataconditionaction/dcaaction.h"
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

// A unit that shows behind others is drawn twice (its hidden parts marked, then lit) with a
// stencil state each time and the stencil off after; without such units nothing changes.
TEST_F(AnimatorModelDrawTest, OccludedUnitsDrawTwiceWithTheirStencilStates)
{
    std::unique_ptr<AnimatorVisual> building = Unit();
    std::unique_ptr<AnimatorVisual> unit = Unit();
    std::unique_ptr<AnimatorVisual> other = Unit();
    const dca::Key flag = dca::GetKey("unitOcclusionFlag");
    unit->ApplyOcclusion({0, 1, flag, 5});
    other->ApplyOcclusion({0, 1, flag, 9});
    pm::Device& device = *pm::Device::Instance();
    struct Case
    {
        std::vector<Viz::Object*> visuals;
        int32_t draws;
        int32_t stencilStates;
    } const cases[] = {
        {{building.get()}, 1, 0},
        {{unit.get(), building.get()}, 3, 3},
        {{unit.get(), building.get(), other.get()}, 5, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.visuals.size());
        AnimatorModelLighting lighting;
        ASSERT_TRUE(device.BeginScene());
        const int32_t before = Submitted();
        const int32_t statesBefore = device.GetSurfaceCallCounts().stencilStates;
        EXPECT_EQ(DrawAnimatorVisualModelsWithOcclusion(c.visuals, nullptr, &lighting),
                  static_cast<int32_t>(c.visuals.size()));
        EXPECT_EQ(Submitted() - before, c.draws);
        EXPECT_EQ(device.GetSurfaceCallCounts().stencilStates - statesBefore, c.stencilStates);
        EXPECT_EQ(lighting.GetCount(), c.visuals.size()) << "one record each, the units' kept";
        device.EndScene();
    }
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

namespace
{
// A command of literal arguments run on the visual's own context.
void RunOnVisual(dca::CommandFunction& function, AnimatorVisual& visual,
                 const std::vector<std::string>& arguments)
{
    dca::ActionCommand command;
    for (const std::string& text : arguments)
    {
        command.arguments.push_back({dca::GetKey(text.c_str()), dca::Key::INVALID});
    }
    AnimatorDCAContext& context = visual.GetDCAContext();
    function.Execute({&command, &context, nullptr}, 0.0f, context, nullptr);
}

// "set_team_colour" with the primary colour (0xRRGGBBAA) and greys for the rest.
void SetPrimaryColour(AnimatorVisual& visual, const std::string& primary)
{
    SimVis::SetTeamColour function;
    RunOnVisual(function, visual,
                {primary, "0", "0x808080FF", "0", "0x808080FF", "0", "0x808080FF", "0", "badge",
                 "stripes"});
}

// The world view's frame of the lists, grabbed, and written as a picture into the test's
// working folder (the build's test folder under ctest).
std::unique_ptr<pm::Device::FrameGrab> DrawWorldFrame(WorldView& view, Viz::ViewRenderLists& lists,
                                                      const std::string& picture)
{
    pm::Device& device = *pm::Device::Instance();
    if (!device.BeginScene())
    {
        return nullptr;
    }
    view.BeginRender();
    view.Render(lists);
    view.EndRender();
    device.EndScene();
    std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
    if (grab != nullptr)
    {
        const std::string path = (std::filesystem::current_path() / picture).string();
        EXPECT_TRUE(pm::WritePNG(path, grab->pixels.data(), grab->width, grab->height)) << path;
    }
    return grab;
}

}  // namespace

// A unit right under a building, seen from above, shows through it in its occlusion class's
// colour (the class colour's channel leads over the grey building); "off" leaves the building
// grey, and a unit in the open shows its own paint.
TEST_F(AnimatorModelPictureTest, AUnitBehindTheBuildingShowsItsOcclusionColourOverIt)
{
    ra::Atmosphere atmosphere;
    atmosphere.SetSunDirection(30.0f, 50.0f);
    struct Case
    {
        const char* mode;
        bool hidden;       // under the building, else alone in the open
        int32_t stencil;   // the value its hidden parts write
        int32_t dominant;  // the channel that leads in the middle (0 red, 1 green, 2 blue); -1
                           // none: the building's grey or the unit's own paint
    } const cases[] = {
        {"self", true, 1, 1}, {"ally", true, 2, 2},    {"enemy", true, 3, 0},
        {"off", true, 0, -1}, {"enemy", false, 3, -1},
    };
    const Math::Camera camera = TopDownCamera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode) + (c.hidden ? ", hidden" : ", in the open"));
        std::unique_ptr<AnimatorVisual> building = Unit();
        SetPrimaryColour(*building, "0xB0B0B0FF");
        Math::Matrix43f at = Math::Matrix43f::Identity();
        at.SetRow(3, {0.0f, -1.5f, 0.0f});
        auto unit = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\cube"), at, 1u);
        SetPrimaryColour(*unit, "0xE0D020FF");
        SimVis::ApplyUnitOcclusionSetting occlusion;
        RunOnVisual(occlusion, *unit, {c.mode});
        EXPECT_EQ(OcclusionStencilOf(*unit), c.stencil);
        EXPECT_EQ(OcclusionStencilOf(*building), 0);

        WorldView view(nullptr, [&camera]() -> const Math::Camera& { return camera; });
        Viz::ViewRenderLists lists;
        if (c.hidden)
        {
            lists.animatorVisuals = {unit.get(), building.get()};  // the unit first on purpose
        }
        else
        {
            lists.animatorVisuals = {unit.get()};
        }
        const std::string picture =
            std::string("unit_occlusion_") + c.mode + (c.hidden ? "" : "_open") + ".png";
        std::unique_ptr<pm::Device::FrameGrab> grab = DrawWorldFrame(view, lists, picture);
        ASSERT_NE(grab, nullptr);
        EXPECT_EQ(grab->pixels[0], WorldView::kClearColour) << "nothing drawn at the corner";

        // The 4 x 4 pixels about the middle.
        for (int32_t y = grab->height / 2 - 2; y < grab->height / 2 + 2; ++y)
        {
            for (int32_t x = grab->width / 2 - 2; x < grab->width / 2 + 2; ++x)
            {
                const uint32_t pixel = grab->pixels[static_cast<size_t>(y * grab->width + x)];
                const int32_t channels[3] = {static_cast<int32_t>((pixel >> 16) & 0xFFu),
                                             static_cast<int32_t>((pixel >> 8) & 0xFFu),
                                             static_cast<int32_t>(pixel & 0xFFu)};
                ASSERT_GT(std::max({channels[0], channels[1], channels[2]}), 60)
                    << std::hex << pixel << ": the top is lit";
                if (c.dominant >= 0)
                {
                    for (int32_t other = 0; other < 3; ++other)
                    {
                        if (other != c.dominant)
                        {
                            EXPECT_GT(channels[c.dominant], channels[other] + 30)
                                << std::hex << pixel;
                        }
                    }
                }
                else if (c.hidden)
                {
                    EXPECT_LE(std::max({channels[0], channels[1], channels[2]}) -
                                  std::min({channels[0], channels[1], channels[2]}),
                              8)
                        << std::hex << pixel << ": the building's grey";
                }
                else
                {
                    EXPECT_LT(std::fabs(HueOfPixel(pixel) - HueOf(0xE0, 0xD0, 0x20)), 20.0f)
                        << std::hex << pixel << ": the unit's own paint";
                }
            }
        }
    }
}

// "set_team_colour" repaints a unit: the world view shows the first primary colour's hue, and
// after the second command the new one's.
TEST_F(AnimatorModelPictureTest, ARecolouredUnitShowsTheNewHue)
{
    ra::Atmosphere atmosphere;
    atmosphere.SetSunDirection(30.0f, 50.0f);
    std::unique_ptr<AnimatorVisual> unit = Unit();
    const Math::Camera camera = TopDownCamera();
    WorldView view(nullptr, [&camera]() -> const Math::Camera& { return camera; });
    Viz::ViewRenderLists lists;
    lists.animatorVisuals.push_back(unit.get());
    struct Case
    {
        const char* primary;
        float r, g, b;
        const char* picture;
    } const cases[] = {
        {"0xE02010FF", 0xE0, 0x20, 0x10, "team_colour_first.png"},
        {"0x2040E0FF", 0x20, 0x40, 0xE0, "team_colour_recoloured.png"},
        {"0x20E040FF", 0x20, 0xE0, 0x40, "team_colour_recoloured_again.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.primary);
        SetPrimaryColour(*unit, c.primary);
        ASSERT_TRUE(unit->GetTeamColour().set);
        std::unique_ptr<pm::Device::FrameGrab> grab = DrawWorldFrame(view, lists, c.picture);
        ASSERT_NE(grab, nullptr);
        const uint32_t middle = MiddlePixel(*grab);
        ASSERT_GT(std::max({(middle >> 16) & 0xFFu, (middle >> 8) & 0xFFu, middle & 0xFFu}), 40u)
            << std::hex << middle << ": the top is lit";
        EXPECT_LT(std::fabs(HueOfPixel(middle) - HueOf(c.r, c.g, c.b)), 20.0f)
            << std::hex << middle;
        EXPECT_EQ(grab->pixels[0], WorldView::kClearColour) << "the rest keeps the clear colour";
    }
}
