// The "occlusion" and "teamcolour" scenes (occlusionscene.h): the sample bunker and raiders as
// animator visuals drawn by the world view, their occlusion settings and team colours given by
// the game's own command functions, each picture checked at the raiders' places.

#include "rendershot/occlusionscene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/visualcommandfunctions.h"
#include "game/viz/worldview.h"
#include "rendershot/rendershotscene.h"
#include "rendershot/scenes.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/screenshot.h"

namespace rendershot
{
namespace
{
using namespace rendershot::occlusion;

// What the scenes share: the lit world, the camera and the drawing of a frame.
class Stage
{
public:
    Stage() : m_camera(MakeCamera())
    {
        // Called before the atmosphere is made and again after it is gone, so that the call never
        // runs while this stage's atmosphere exists.
        ForgetFolderDefaults();
        m_atmosphere = std::make_unique<ra::Atmosphere>();
        m_atmosphere->SetSunDirection(kSunHeading, kSunPitch);
    }
    ~Stage()
    {
        // Reset by hand because members are destroyed only after the destructor's body: without
        // this line the call below would run with the atmosphere still alive.
        m_atmosphere.reset();
        ForgetFolderDefaults();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // A visual of the blueprint standing at `at`; null when the blueprint has no models.
    static std::unique_ptr<AnimatorVisual> Visual(const char* name, const Math::Vector3f& at)
    {
        const Inv::RefBase blueprint(Inv::Warehouse::Instance().GetResource(
            name, GetAnimatorBlueprintType(), Inv::Warehouse::kGetImmediate));
        Math::Matrix43f transform = Math::Matrix43f::Identity();
        // Row 3 holds the translation (row vectors); the other rows stay identity, so a visual is
        // neither turned nor scaled.
        transform.SetRow(3, at);
        auto visual = std::make_unique<AnimatorVisual>(-1, blueprint, transform, 1u);
        // Without attachments there would be nothing to read in the picture, so this counts as a
        // failure; both scenes turn the null into exit code 1.
        if (visual->GetAttachmentCount() == 0)
        {
            std::fprintf(stderr, "rendershot: %s has no models\n", name);
            return nullptr;
        }
        return visual;
    }

    // One world-view frame of the visuals, grabbed; written as `screenName` when one is given.
    std::unique_ptr<pm::Device::FrameGrab> Frame(const std::vector<Viz::Object*>& visuals,
                                                 const std::string& screenName) const
    {
        // The view gets the camera by reference to this stage's member; the view is local to the
        // call, so the reference cannot outlive the stage.
        WorldView view(nullptr, [this]() -> const Math::Camera& { return m_camera; });
        Viz::ViewRenderLists lists;
        // Raw pointers only: the caller keeps the visuals alive until the frame is drawn.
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
        // Grabbed once the scene has ended. If the screenshot then fails, the good grab is dropped
        // and null returned, so null means either not drawn or not written. An empty name skips
        // the screenshot.
        std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
        if (grab != nullptr && !screenName.empty() &&
            !ScreenshotManager::Instance().TakeScreenshot(screenName, false, false))
        {
            return nullptr;
        }
        return grab;
    }

    // The picture's pixel where a world point lands (0 off the picture).
    uint32_t PixelAt(const pm::Device::FrameGrab& grab, const Math::Vector3f& world) const
    {
        int32_t column = 0;
        int32_t row = 0;
        // The size test and the range test in PixelOf together keep the index below inside the
        // grab. As the picture is 720 rows high, row 0 from the top is read from grab row 719.
        if (grab.width != kWidth || grab.height != kHeight ||
            !PixelOf(m_camera, world, column, row))
        {
            return 0;
        }
        // The grab's rows run bottom up.
        return grab.pixels[static_cast<size_t>(kHeight - 1 - row) * static_cast<size_t>(kWidth) +
                           static_cast<size_t>(column)];
    }

private:
    std::unique_ptr<ra::Atmosphere> m_atmosphere;
    Math::Camera m_camera;
};

// Runs a command function on the visual with the texts as its arguments.
void RunOnVisual(dca::CommandFunction& function, AnimatorVisual& visual,
                 const std::vector<std::string>& arguments)
{
    dca::ActionCommand command;
    for (const std::string& text : arguments)
    {
        // Arguments are told apart by position, so their order matters; numbers too go in as the
        // key of their text.
        command.arguments.push_back({dca::GetKey(text.c_str()), dca::Key::INVALID});
    }
    AnimatorDCAContext& context = visual.GetDCAContext();
    function.Execute({&command, &context, nullptr}, 0.0f, context, nullptr);
}

void SetOcclusion(AnimatorVisual& visual, const char* mode)
{
    SimVis::ApplyUnitOcclusionSetting occlusion;
    RunOnVisual(occlusion, visual, {mode});
}

// Channel 0 red, 1 green, 2 blue of a 0xAARRGGBB pixel.
int32_t Channel(uint32_t pixel, int32_t index)
{
    // The shift is 16, 8 or 0: 0xFF40A0FF gives 0x40, 0xA0 and 0xFF for the indices 0, 1 and 2.
    return static_cast<int32_t>((pixel >> (16 - 8 * index)) & 0xFFu);
}

// The hue in degrees, from 0 up to 360. The channels' scale cancels out, so 0..255 serves as well
// as 0..1. For 32, 64, 224 blue is highest: 4 + (32 - 64) / 192 = 3.83, times 60 is 230.
float HueOf(float r, float g, float b)
{
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    // Greys and black have no hue and would divide by zero; they give 0, the same as pure red, so
    // a caller has to rule them out itself.
    if (high - low <= 0.0f)
    {
        return 0.0f;
    }
    float hue = high == r   ? (g - b) / (high - low)
                : high == g ? 2.0f + (b - r) / (high - low)
                            : 4.0f + (r - g) / (high - low);
    hue *= 60.0f;
    // Negative when red is highest and blue exceeds green: 200, 0, 100 gives -30, returned as 330.
    return hue < 0.0f ? hue + 360.0f : hue;
}

Math::Vector3f Chest(const Math::Vector3f& feet)
{
    return {feet.x, feet.y + kChest, feet.z};
}
}  // namespace

int RunOcclusionScene(const std::string& screenName)
{
    // Declared first so that it is destroyed last: the visuals and grabs below go before the
    // atmosphere does.
    const Stage stage;
    std::unique_ptr<AnimatorVisual> bunker = Stage::Visual(kBunker, {0.0f, 0.0f, 0.0f});
    std::vector<std::unique_ptr<AnimatorVisual>> raiders;
    for (const HiddenRaider& hidden : kHidden)
    {
        raiders.push_back(Stage::Visual(kRaider, hidden.at));
    }
    // The raider in the open comes last, so that indices 0 to 2 match kHidden and kClassColours.
    raiders.push_back(Stage::Visual(kRaider, kOpen));
    // Tested only after all are loaded, so each blueprint without models has had its message
    // printed.
    if (bunker == nullptr ||
        std::any_of(raiders.begin(), raiders.end(), [](const auto& r) { return r == nullptr; }))
    {
        return 1;
    }
    std::vector<Viz::Object*> visuals = {bunker.get()};
    for (const auto& raider : raiders)
    {
        visuals.push_back(raider.get());
    }
    // First with the occlusion off (not written): the wall and the raider in the open as they
    // are; then with the classes set.
    std::unique_ptr<pm::Device::FrameGrab> off = stage.Frame(visuals, "");
    for (size_t i = 0; i < kHidden.size(); ++i)
    {
        SetOcclusion(*raiders[i], kHidden[i].mode);
    }
    // The same setting as a hidden raider's, to show that it changes nothing where no building
    // stands in front.
    SetOcclusion(*raiders.back(), "enemy");
    // Only the settings differ from the first frame; the visuals, camera and sun are the same,
    // which lets the two be compared pixel by pixel.
    std::unique_ptr<pm::Device::FrameGrab> on = stage.Frame(visuals, screenName);
    if (off == nullptr || on == nullptr)
    {
        std::fprintf(stderr, "rendershot: %s was not drawn or not written\n", screenName.c_str());
        return 1;
    }
    std::string failure;
    std::string shown;
    for (size_t i = 0; i < kHidden.size(); ++i)
    {
        const uint32_t wall = stage.PixelAt(*off, Chest(kHidden[i].at));
        const uint32_t tinted = stage.PixelAt(*on, Chest(kHidden[i].at));
        char text[64];
        std::snprintf(text, sizeof text, "%s%s #%06X over #%06X", i == 0 ? "" : ", ",
                      kHidden[i].mode, tinted & 0xFFFFFFu, wall & 0xFFFFFFu);
        shown += text;
        for (int32_t channel = 0; channel < 3; ++channel)
        {
            // The mean of class colour and bare wall, rounded down. For "ally" red is 64; over a
            // wall red of 100 that makes 82, and 70 to 94 passes.
            const int32_t expected =
                (Channel(kClassColours[i], channel) + Channel(wall, channel)) / 2;
            // A black wall pixel, which is also what PixelAt gives off the picture, fails outright
            // instead of serving as the base of the mix.
            if ((wall & 0xFFFFFFu) == 0 ||
                std::abs(Channel(tinted, channel) - expected) > kChannelTolerance)
            {
                failure = kHidden[i].mode;
            }
        }
    }
    const uint32_t openOff = stage.PixelAt(*off, Chest(kOpen));
    const uint32_t openOn = stage.PixelAt(*on, Chest(kOpen));
    // Compared exactly, alpha included and with no tolerance, as nothing may tint this raider.
    if ((openOff & 0xFFFFFFu) == 0 || openOn != openOff)
    {
        failure = failure.empty() ? "the raider in the open" : failure;
    }
    std::printf(
        "occlusion: %s, three raiders behind the bunker %s in their class colours (%s), the one "
        "in the open %s\n",
        screenName.c_str(), failure.empty() ? "shown" : "NOT shown", shown.c_str(),
        openOn == openOff ? "as it is" : "changed");
    return failure.empty() ? 0 : 1;
}

int RunTeamColourScene(const std::string& screenName)
{
    const Stage stage;
    std::vector<std::unique_ptr<AnimatorVisual>> raiders;
    std::vector<Viz::Object*> visuals;
    for (const Recoloured& raider : kRecoloured)
    {
        raiders.push_back(Stage::Visual(kRaider, raider.at));
        if (raiders.back() == nullptr)
        {
            return 1;
        }
        SimVis::SetTeamColour function;
        // The three other colours are greys, which have no hue of their own, so a hue read from
        // the raider points to the primary colour.
        RunOnVisual(function, *raiders.back(),
                    {raider.primary, "0", "0x808080FF", "0", "0x808080FF", "0", "0x808080FF", "0",
                     "badge", "stripes"});
        // Points at the visual itself, not at the vector's element, so it stays valid when raiders
        // grows.
        visuals.push_back(raiders.back().get());
    }
    std::unique_ptr<pm::Device::FrameGrab> grab = stage.Frame(visuals, screenName);
    if (grab == nullptr)
    {
        std::fprintf(stderr, "rendershot: %s was not drawn or not written\n", screenName.c_str());
        return 1;
    }
    bool matched = true;
    std::string shown;
    for (size_t i = 0; i < kRecoloured.size(); ++i)
    {
        const Recoloured& raider = kRecoloured[i];
        const uint32_t pixel = stage.PixelAt(*grab, Chest(raider.at));
        const float hue =
            HueOf(static_cast<float>(Channel(pixel, 0)), static_cast<float>(Channel(pixel, 1)),
                  static_cast<float>(Channel(pixel, 2)));
        const float wanted = HueOf(raider.r, raider.g, raider.b);
        // Rules out black, whose hue reads as 0, and pixels too dark for a steady hue: the
        // brightest channel must be at least 41.
        const bool lit = std::max({Channel(pixel, 0), Channel(pixel, 1), Channel(pixel, 2)}) > 40;
        // A plain difference that does not wrap at 360. It suits the wanted hues, 230 and 132,
        // which accept 210 to 250 and 112 to 152; a primary colour near red would need wrapping.
        matched = matched && lit && std::fabs(hue - wanted) < kHueTolerance;
        char text[80];
        std::snprintf(text, sizeof text, "%s%s: hue %.0f for %.0f", i == 0 ? "" : ", ",
                      raider.primary, static_cast<double>(hue), static_cast<double>(wanted));
        shown += text;
    }
    std::printf("team colour: %s, two raiders recoloured by set_team_colour %s (%s)\n",
                screenName.c_str(), matched ? "show their new hues" : "do NOT show their hues",
                shown.c_str());
    return matched ? 0 : 1;
}
}  // namespace rendershot
