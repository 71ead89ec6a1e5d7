// The sky and the fog on the GL device (OpenGL through EGL on the software rasteriser; skipped
// with EGL's error when no device can be made): the ash_fields ground drawn through the game
// view from a low camera looking across the map, under an atmosphere whose sky is the test
// dome "art/sky/test_sky" (made through the engine world's atmosphere interface) and whose
// fog ends before the far ground. Then a blend of that atmosphere into another over 2 s, with
// frames at 0, 1 and 2 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/gameengine/atmosphereinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/gameview.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/pixelcamera.h"
#include "game/viz/scene.h"
#include "game/viz/terrainvisual.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "support/ashfieldsstart.h"
#include "support/renderdevice.h"

namespace
{
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr uint32_t kClear = 0xFF000000u;
// The dome's ramp (data/texmake/sky.lua), zenith to horizon.
constexpr uint32_t kZenith = 0xFF1030A0u;
constexpr uint32_t kHorizon = 0xFFC0D0E0u;
constexpr uint32_t kFog = 0xFFE08040u;
// The blend's fogs: from blue-grey to red.
constexpr uint32_t kBlendFrom = 0xFF404A60u;
constexpr uint32_t kBlendTo = 0xFFF02010u;
constexpr float kFogStart = 12.0f;
constexpr float kFogEnd = 45.0f;
constexpr float kFrameTime = 0.1f;

using Grab = pm::Device::FrameGrab;

uint32_t PixelAt(const Grab& grab, int32_t x, int32_t y)
{
    return grab.pixels[static_cast<size_t>(grab.height - 1 - y) * grab.width + x];
}

int32_t Channel(uint32_t argb, int shift)
{
    return static_cast<int32_t>((argb >> shift) & 0xFFu);
}

// The largest channel difference of two colours, 0 .. 255.
int32_t ColourDistance(uint32_t a, uint32_t b)
{
    int32_t most = 0;
    for (const int shift : {0, 8, 16})
    {
        most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
    }
    return most;
}

float Luminance(uint32_t argb)
{
    return 0.299f * static_cast<float>(Channel(argb, 16)) +
           0.587f * static_cast<float>(Channel(argb, 8)) +
           0.114f * static_cast<float>(Channel(argb, 0));
}

ra::ColourRamp OneColour(uint32_t colour)
{
    return {{0.0f, colour}, {1.0f, colour}};
}

// What the blend read back at one of its frames.
struct BlendFrame
{
    Grab grab;
    float pitch = 0.0f;
    uint32_t sunColour = 0;
    float fogEnd = 0.0f;
    uint32_t fogColour = 0;
};

struct SkyPictures
{
    std::string skip;
    bool skyMade = false;
    Math::Camera camera;
    Grab sky;
    // Ground points straight ahead, near (before the fog starts) and far (past its end).
    bool nearSeen = false, farSeen = false;
    int32_t nearX = 0, nearY = 0, farX = 0, farY = 0;
    int32_t horizonRow = 0;  // the row of the far ground point
    std::vector<BlendFrame> blend;
};

Grab DrawFrame()
{
    pm::Device* device = pm::Device::Instance();
    Grab grab;
    if (device->BeginScene())
    {
        RunActiveScenes();
        device->EndScene();
    }
    if (const std::unique_ptr<Grab> frame = device->GrabScreen())
    {
        grab = *frame;
    }
    return grab;
}

// Lets the visual manager make and update what it was asked for, then draws.
Grab Settle(WorldVisContext& context)
{
    for (int i = 0; i < 3; ++i)
    {
        Viz::Manager::Instance()->Update(kFrameTime);
        context.GetGiantShadowMap().Update(context.GetAtmosphere(), kFrameTime);
    }
    return DrawFrame();
}

void Render(SkyPictures& p)
{
    Viz::Manager::Initialize();
    Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                              AnimatorVisualFactory::kPrefix);
    CreateSceneRegistry();
    ShadowMapManager::Create();
    CreateMiniMapBlipSet();
    {
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        auto* terrain =
            world != nullptr ? dynamic_cast<Dirt::Terrain*>(world->GetTerrain()) : nullptr;
        if (terrain != nullptr)
        {
            auto mirror = std::make_unique<Dirt::HeightMirror>(*terrain);
            terrain->AttachRenderState(std::make_unique<Dirt::TerrainRenderState>(
                *terrain, *mirror, *pm::Device::Instance()));
            AtmosphereInterface skyHost;
            {
                WorldVisContext context;
                context.SetTerrain(terrain);
                context.SetHeightMirror(mirror.get());
                context.SetAtmosphere(std::make_unique<ra::Atmosphere>());
                ra::Atmosphere& atmosphere = *context.GetAtmosphere();
                ra::AtmosphereData& data = atmosphere.GetData();
                data.sun.heading = 30.0f;
                data.sun.pitch = 50.0f;
                data.fog.start = kFogStart;
                data.fog.end = kFogEnd;
                data.fog.skyBlendHeight = 150.0f;
                data.fog.colours = OneColour(kFog);
                atmosphere.SetSkyHost(&skyHost);
                ra::SkySettings sky;
                sky.model = "art/sky/test_sky";
                atmosphere.SetSkySettings(sky);
                atmosphere.ApplyAll();
                p.skyMade = atmosphere.GetSkyModel() != ra::kNoSkyModel;

                // From the middle of the south edge across the map, a little above the ground.
                const float length = mirror->GetWorldLength();
                const Math::Vector3f from{0.0f, 0.0f, -0.42f * length};
                const float ground = mirror->GetHeight(from.x, from.z);
                const Math::Vector3f eye{from.x, ground + 4.0f, from.z};
                const Math::Vector3f ahead{0.0f, ground + 2.0f, from.z + 60.0f};
                p.camera = pixeltest::LookAt(eye, ahead, kWidth, kHeight, 1500.0f);
                context.PushCamera(&p.camera);
                CreateTerrainVisuals(*Viz::Manager::Instance(), terrain, mirror.get());
                auto view = std::make_unique<GameView>(&context);
                view->Setup(false, false, &atmosphere);

                p.sky = Settle(context);
                const auto groundPoint = [&](float distance, int32_t& x, int32_t& y)
                {
                    const float z = eye.z + distance;
                    return pixeltest::Project(p.camera, {0.0f, mirror->GetHeight(0.0f, z), z},
                                              kWidth, kHeight, x, y);
                };
                // The nearest ground in sight, short of where the fog starts.
                for (float distance = 2.0f; distance < kFogStart && !p.nearSeen; distance += 0.5f)
                {
                    p.nearSeen = groundPoint(distance, p.nearX, p.nearY) && p.nearY < kHeight - 2;
                }
                p.farSeen = groundPoint(2.0f * kFogEnd, p.farX, p.farY);
                p.horizonRow = p.farY;

                // The blend: from a blue-grey fog and a low white sun to a red fog and a high
                // red sun, over 2 s.
                data.sun.pitch = 40.0f;
                data.sun.colour = 0xFF00FFFFu;
                data.fog.colours = OneColour(kBlendFrom);
                data.fog.skyBlendHeight = 400.0f;
                atmosphere.ApplyAll();
                AtmosphereBlender blender(&atmosphere,
                                          [](const std::string&)
                                          {
                                              auto target = std::make_unique<ra::Atmosphere>();
                                              ra::AtmosphereData& to = target->GetData();
                                              to.sun.pitch = 80.0f;
                                              to.sun.colour = 0xFFFFFFFFu;
                                              to.fog.start = kFogStart;
                                              to.fog.end = 2.0f * kFogEnd;
                                              to.fog.skyBlendHeight = 400.0f;
                                              to.fog.colours = OneColour(kBlendTo);
                                              return target;
                                          });
                blender.StartBlend("blend", 2.0f);
                for (int second = 0; second <= 2; ++second)
                {
                    if (second > 0)
                    {
                        blender.UpdateBlend(1.0f);
                    }
                    BlendFrame frame;
                    frame.grab = Settle(context);
                    float heading = 0.0f;
                    atmosphere.GetSunDirection(heading, frame.pitch);
                    frame.sunColour = atmosphere.GetSunColour();
                    frame.fogEnd = atmosphere.GetFogEnd();
                    frame.fogColour = atmosphere.GetFogColours().front().colour;
                    p.blend.push_back(frame);
                }
                view.reset();
            }
            terrain->AttachRenderState(nullptr);
        }
    }
    DestroyMiniMapBlipSet();
    ShadowMapManager::Destroy();
    DestroySceneRegistry();
    Viz::Manager::Shutdown();
}

const SkyPictures& GetPictures()
{
    static const std::unique_ptr<SkyPictures> pictures = []
    {
        auto made = std::make_unique<SkyPictures>();
        std::string reason;
        if (!testsupport::StartTestDevice(true, kWidth, kHeight, reason))
        {
            made->skip = "no EGL device: " + reason;
            return made;
        }
        const bool generated =
            fs::FilePath::AddAlias("DATA", "sky-pixels-generated", AFL2_GENERATED_DATA, 1);
        const bool ownsConfig = !SystemConfig::IsInitialized();
        if (ownsConfig)
        {
            SystemConfig::Initialize();
        }
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Shadows"), 0);
        ScriptingLibraries::Register();
        const bool module = ra::Startup("Data:");
        Render(*made);
        Inv::Warehouse::Instance().Flush();
        if (module)
        {
            ra::Shutdown();
        }
        ScriptingLibraries::Unregister();
        if (ownsConfig)
        {
            SystemConfig::Shutdown();
        }
        if (generated)
        {
            fs::FilePath::RemoveAlias("DATA", "sky-pixels-generated");
        }
        testsupport::StopTestDevice();
        return made;
    }();
    return *pictures;
}

#define AFL2_REQUIRE_SKY_PICTURES(p)      \
    const SkyPictures& p = GetPictures(); \
    if (!p.skip.empty())                  \
    {                                     \
        GTEST_SKIP() << p.skip;           \
    }

// Whether each channel of the colour lies between those of the two (within a margin).
bool Between(uint32_t colour, uint32_t a, uint32_t b, int32_t margin)
{
    for (const int shift : {0, 8, 16})
    {
        const int32_t low = std::min(Channel(a, shift), Channel(b, shift)) - margin;
        const int32_t high = std::max(Channel(a, shift), Channel(b, shift)) + margin;
        if (Channel(colour, shift) < low || Channel(colour, shift) > high)
        {
            return false;
        }
    }
    return true;
}

// The mean colour of the rows above the row, as (r, g, b).
std::array<float, 3> MeanAbove(const Grab& grab, int32_t row)
{
    std::array<double, 3> sum{};
    size_t count = 0;
    for (int32_t y = 0; y < row; ++y)
    {
        for (int32_t x = 0; x < grab.width; ++x)
        {
            const uint32_t pixel = PixelAt(grab, x, y);
            sum[0] += Channel(pixel, 16);
            sum[1] += Channel(pixel, 8);
            sum[2] += Channel(pixel, 0);
            ++count;
        }
    }
    std::array<float, 3> mean{};
    for (size_t c = 0; c < 3; ++c)
    {
        mean[c] = count > 0 ? static_cast<float>(sum[c] / static_cast<double>(count)) : 0.0f;
    }
    return mean;
}
}  // namespace

TEST(SkyPixels, TheDomeShowsItsRampAndTheFarGroundTheFog)
{
    AFL2_REQUIRE_SKY_PICTURES(p);
    ASSERT_TRUE(p.skyMade) << "the dome was not made";
    ASSERT_EQ(p.sky.width, kWidth);
    // The top rows: the dome's ramp, not the clear colour, darker (nearer the zenith's deep
    // blue) at the top than lower down.
    for (const int32_t x : {5, kWidth / 2, kWidth - 6})
    {
        const uint32_t top = PixelAt(p.sky, x, 1);
        EXPECT_NE(top, kClear) << "x " << x;
        EXPECT_TRUE(Between(top, kZenith, kHorizon, 6)) << std::hex << top;
        EXPECT_GT(Channel(top, 0), Channel(top, 16)) << std::hex << top;  // blue over red
        EXPECT_LT(Luminance(top), Luminance(PixelAt(p.sky, x, kHeight / 6)));
    }
    // The ground near the horizon lies within 10 % of the fog colour; the near ground not.
    ASSERT_TRUE(p.farSeen);
    ASSERT_TRUE(p.nearSeen);
    const uint32_t far = PixelAt(p.sky, p.farX, p.farY);
    EXPECT_LE(ColourDistance(far, kFog), 26) << std::hex << far;
    const uint32_t near = PixelAt(p.sky, p.nearX, p.nearY);
    EXPECT_GT(ColourDistance(near, kFog), 26) << std::hex << near;
    EXPECT_NE(near, kClear);
}

TEST(SkyPixels, ABlendMovesTheSunTheFogAndTheSkyColour)
{
    AFL2_REQUIRE_SKY_PICTURES(p);
    ASSERT_EQ(p.blend.size(), 3u);
    // Read back at 0, 1 and 2 s: halfway is pitch 60 and a red channel of 127.
    const float pitch[3] = {40.0f, 60.0f, 80.0f};
    const int32_t red[3] = {0, 127, 255};
    const float fogEnd[3] = {kFogEnd, 1.5f * kFogEnd, 2.0f * kFogEnd};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(p.blend[i].pitch, pitch[i]) << i;
        EXPECT_EQ(Channel(p.blend[i].sunColour, 16), red[i]) << i;
        EXPECT_FLOAT_EQ(p.blend[i].fogEnd, fogEnd[i]) << i;
    }
    EXPECT_EQ(p.blend[1].fogColour, 0xFF983538u);  // each channel halfway, truncated
    // The sky above the horizon turns from blue-grey towards red, frame by frame.
    const int32_t horizon = std::max(1, p.horizonRow);
    const std::array<float, 3> means[3] = {MeanAbove(p.blend[0].grab, horizon),
                                           MeanAbove(p.blend[1].grab, horizon),
                                           MeanAbove(p.blend[2].grab, horizon)};
    EXPECT_LT(means[0][0] + 2.0f, means[1][0]);
    EXPECT_LT(means[1][0] + 2.0f, means[2][0]);
    EXPECT_GT(means[0][2], means[1][2]);
    EXPECT_GT(means[1][2], means[2][2]);
}
