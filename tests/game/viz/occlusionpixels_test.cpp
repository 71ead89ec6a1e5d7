// The sample soldier and bunker drawn by the world view on GL: a soldier behind the bunker shows
// its occlusion class's colour over the bunker, one in the open does not, and a soldier
// recoloured by "set_team_colour" shows the new hue. Each frame is written as a PNG into the
// test's working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/visualcommandfunctions.h"
#include "game/viz/worldview.h"
#include "pixelcamera.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/renderanim.h"

namespace
{
// Draws real models through WorldView into a 128 x 128 frame and judges the result by single
// pixels. SetUp brings up the data aliases, the device, the render module and the camera in that
// order, and TearDown undoes them from the other end. A test makes visuals with Visual, changes
// them with RunOnVisual, draws and grabs them with Frame, then reads the colour under a world
// point with PixelAt. Frame and PixelAt share m_camera, so the point looked up is the point that
// was drawn.
constexpr const char* kDataSource = "occlusion-pixels-data";
// Both sources sit under the one alias "DATA" and are removed by alias and source name, so the two
// names must differ.
constexpr const char* kGeneratedSource = "occlusion-pixels-generated";
constexpr int32_t kSide = 128;
constexpr const char* kBunker = "art\\races\\vendrake\\structures\\ember_bunker";
constexpr const char* kSoldier = "art\\races\\vendrake\\troops\\cinder_raider";
// The stencil passes' colours: self, ally, enemy.
constexpr uint32_t kClassColours[3] = {0xFF40E040u, 0xFF40A0FFu, 0xFFFF4030u};

class OcclusionPixelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 1));
        ForgetFolderDefaults();
        std::string reason;
        if (!pm::StartOffscreenDevice(true, kSide, kSide, reason))
        {
            // Without GL the test is skipped; a device that fails when GL gave no such reason is a
            // real failure. Both macros return from SetUp, and the test body is then not run.
            if (!pm::Device::GetGLUnavailableReason().empty())
            {
                GTEST_SKIP() << reason;
            }
            FAIL() << reason;
        }
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_NE(LightManager::Instance(), nullptr) << "the module's, lighting the models";
        // Made after ra::Startup and dropped before ra::Shutdown. The sun stays fixed, which the
        // exact comparison of the soldier in the open relies on.
        m_atmosphere = std::make_unique<ra::Atmosphere>();
        m_atmosphere->SetSunDirection(30.0f, 40.0f);
        // In front of the bunker (it stands 6 x 4 x 6 about the origin), a little above it.
        m_camera =
            pixeltest::LookAt({0.0f, 3.0f, -14.0f}, {0.0f, 1.5f, 0.0f}, kSide, kSide, 100.0f);
        m_camera.Update();
    }
    // Runs even when SetUp stopped early, so m_atmosphere may still be null; resetting an empty
    // pointer does nothing. The warehouse is flushed while the render module and the device are
    // still up.
    void TearDown() override
    {
        m_atmosphere.reset();
        Inv::Warehouse::Instance().Flush();
        ForgetFolderDefaults();
        ra::Shutdown();
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }

    static std::unique_ptr<AnimatorVisual> Visual(const char* name, const Math::Vector3f& at)
    {
        const Inv::RefBase blueprint(Inv::Warehouse::Instance().GetResource(
            name, GetAnimatorBlueprintType(), Inv::Warehouse::kGetImmediate));
        // Row 3 holds the translation; the other rows stay identity, so the model is neither
        // turned nor scaled.
        Math::Matrix43f transform = Math::Matrix43f::Identity();
        transform.SetRow(3, at);
        return std::make_unique<AnimatorVisual>(-1, blueprint, transform, 1u);
    }

    // One world-view frame of the visuals, written as `picture`.
    std::unique_ptr<pm::Device::FrameGrab> Frame(const std::vector<Viz::Object*>& visuals,
                                                 const std::string& picture)
    {
        // The written-out return type makes the lambda hand back m_camera itself; without it the
        // lambda would return a copy.
        WorldView view(nullptr, [this]() -> const Math::Camera& { return m_camera; });
        Viz::ViewRenderLists lists;
        lists.animatorVisuals = visuals;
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
            // Only an EXPECT, so a picture that can't be written fails the test but its pixels are
            // still compared.
            EXPECT_TRUE(pm::WritePNG(path, grab->pixels.data(), grab->width, grab->height)) << path;
        }
        return grab;
    }

    uint32_t PixelAt(const pm::Device::FrameGrab& grab, const Math::Vector3f& world) const
    {
        int32_t x = 0;
        int32_t y = 0;
        // Project counts y from the top, so y = 0 in a 128-row grab is stored row 127, starting at
        // index 16256.
        EXPECT_TRUE(pixeltest::Project(m_camera, world, grab.width, grab.height, x, y));
        // The grab's rows run bottom up.
        return grab
            .pixels[static_cast<size_t>(grab.height - 1 - y) * static_cast<size_t>(grab.width) +
                    static_cast<size_t>(x)];
    }

    std::unique_ptr<ra::Atmosphere> m_atmosphere;
    Math::Camera m_camera;
};

// Runs a command function directly on one visual, with each argument text turned into a key as a
// parsed command would carry it.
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

// Index 0 is red, 1 green, 2 blue, from a 0xAARRGGBB pixel: 0xFF40E040 gives 64, 224, 64.
int32_t Channel(uint32_t pixel, int32_t index)
{
    return static_cast<int32_t>((pixel >> (16 - 8 * index)) & 0xFFu);
}

// Only ratios of differences count, so 0..255 channels work as well as 0..1. For 0x20, 0x40, 0xE0
// blue is highest: 4 + (32 - 64) / 192 = 3.83, times 60 is 230 degrees.
float HueOf(float r, float g, float b)
{
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    // A grey has no hue and would divide by zero below.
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
}  // namespace

// Behind the bunker the soldier's place on the bunker's wall is half the class colour over the
// wall as drawn without occlusion; "off" and a soldier in the open leave the picture as it is.
TEST_F(OcclusionPixelsTest, ASoldierBehindTheBunkerShowsItsClassColourOverIt)
{
    // The line from the eye to this point crosses the bunker's front, z = -3, at a height of about
    // 1.85, so the wall covers it. The models stand at y = 0; 0.9 is a point up the soldier's
    // body.
    const Math::Vector3f behind{0.0f, 0.9f, 6.0f};
    // The line to this point passes z = -3 at x of about -3.9, outside the bunker's half width of
    // 3.
    const Math::Vector3f open{-5.0f, 0.9f, 0.0f};
    std::unique_ptr<AnimatorVisual> bunker = Visual(kBunker, {0.0f, 0.0f, 0.0f});
    ASSERT_GT(bunker->GetAttachmentCount(), 0u);
    struct Case
    {
        const char* mode;
        int32_t colour;  // index into the class colours; -1 none
    } const cases[] = {{"off", -1}, {"self", 0}, {"ally", 1}, {"enemy", 2}};
    // "off" has to stay the first case: it fills these two references, and the later cases compare
    // against them.
    uint32_t wall = 0;         // the bunker's wall where the hidden soldier is, as "off" draws it
    uint32_t openSoldier = 0;  // the soldier in the open, as "off" draws it
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // New soldiers for each case, so no occlusion setting carries over from the case before;
        // the bunker is shared.
        std::unique_ptr<AnimatorVisual> hidden = Visual(kSoldier, {behind.x, 0.0f, behind.z});
        std::unique_ptr<AnimatorVisual> seen = Visual(kSoldier, {open.x, 0.0f, open.z});
        ASSERT_GT(hidden->GetAttachmentCount(), 0u);
        for (AnimatorVisual* soldier : {hidden.get(), seen.get()})
        {
            SimVis::ApplyUnitOcclusionSetting occlusion;
            RunOnVisual(occlusion, *soldier, {c.mode});
        }
        std::unique_ptr<pm::Device::FrameGrab> grab =
            Frame({hidden.get(), bunker.get(), seen.get()},
                  std::string("bunker_occlusion_") + c.mode + ".png");
        ASSERT_NE(grab, nullptr);
        const uint32_t atWall = PixelAt(*grab, behind);
        const uint32_t atOpen = PixelAt(*grab, open);
        // The mask drops alpha, so a pure black pixel counts as nothing drawn.
        ASSERT_NE(atWall & 0xFFFFFFu, 0u) << "the bunker's wall is drawn there";
        ASSERT_NE(atOpen & 0xFFFFFFu, 0u) << "the soldier in the open is drawn";
        if (c.colour < 0)
        {
            wall = atWall;
            openSoldier = atOpen;
            continue;
        }
        const uint32_t colour = kClassColours[c.colour];
        for (int32_t channel = 0; channel < 3; ++channel)
        {
            // With "self", green 224 over a wall green of 100 gives 162, and 150 to 174 passes;
            // the bare wall's 100 would not.
            const int32_t expected = (Channel(colour, channel) + Channel(wall, channel)) / 2;
            EXPECT_NEAR(Channel(atWall, channel), expected, 12)
                << "channel " << channel << std::hex << ": " << atWall << " over " << wall;
        }
        EXPECT_EQ(atOpen, openSoldier) << "a soldier in sight keeps its own look";
    }
}

// The soldier takes the hue of each primary colour "set_team_colour" gives it.
TEST_F(OcclusionPixelsTest, ARecolouredSoldierShowsTheNewHue)
{
    // The one soldier serves both cases, so the second also shows that a new colour replaces the
    // earlier one.
    const Math::Vector3f at{0.0f, 0.9f, 0.0f};
    std::unique_ptr<AnimatorVisual> soldier = Visual(kSoldier, {at.x, 0.0f, at.z});
    ASSERT_GT(soldier->GetAttachmentCount(), 0u);
    struct Case
    {
        const char* primary;
        float r, g, b;
        const char* picture;
    } const cases[] = {
        {"0x2040E0FF", 0x20, 0x40, 0xE0, "soldier_team_colour_blue.png"},
        {"0x20C040FF", 0x20, 0xC0, 0x40, "soldier_team_colour_green.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.primary);
        SimVis::SetTeamColour function;
        // The colour texts are red first and alpha last, unlike the grabbed pixels. The other
        // three colours are the same grey, which has no hue of its own to add.
        RunOnVisual(function, *soldier,
                    {c.primary, "0", "0x808080FF", "0", "0x808080FF", "0", "0x808080FF", "0",
                     "badge", "stripes"});
        ASSERT_TRUE(soldier->GetTeamColour().set);
        std::unique_ptr<pm::Device::FrameGrab> grab = Frame({soldier.get()}, c.picture);
        ASSERT_NE(grab, nullptr);
        const uint32_t pixel = PixelAt(*grab, at);
        // In a very dark pixel a single step in one channel can swing the hue widely, so
        // brightness is checked first.
        ASSERT_GT(std::max({Channel(pixel, 0), Channel(pixel, 1), Channel(pixel, 2)}), 40)
            << std::hex << pixel << ": the soldier is lit";
        // The expected hues are 230 and 132 degrees. Both lie far enough from 0 and 360 that a
        // plain difference needs no wrap-around.
        EXPECT_LT(std::fabs(HueOf(static_cast<float>(Channel(pixel, 0)),
                                  static_cast<float>(Channel(pixel, 1)),
                                  static_cast<float>(Channel(pixel, 2))) -
                            HueOf(c.r, c.g, c.b)),
                  20.0f)
            << std::hex << pixel;
    }
}
